# Read by ctest once the tests of test_e2e are listed (their names are in
# e2e_tests): every test of a suite whose name holds "faults" is labelled
# faults as well as e2e, so that `ctest -L faults` runs them alone and
# `ctest -LE faults` leaves them out. gtest_discover_tests cannot give one
# test of a binary a label of its own, and it splits a list of labels.
foreach(t IN LISTS e2e_tests)
  if(t MATCHES "faults[^.]*\\.")
    set_tests_properties("${t}" PROPERTIES LABELS "e2e;faults")
  endif()
endforeach()
