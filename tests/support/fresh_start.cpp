// Linked into every unit test binary: each test starts from a fresh run
// and with every test hook off, whatever the test before it left, so that
// the tests pass in any order (scripts/test runs each binary shuffled).
#include <gtest/gtest.h>

#include "tests/support/fresh.h"

namespace {

struct fresh_start : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        fresh_test();
    }
};

const bool added = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_start);
    return true;
}();

}  // namespace
