# What an installation holds beside the program, and the one CPack
# configuration of every package: on Linux a Debian package and a tarball
# of the same tree, on Windows a zip. `cmake --build B --target package`
# makes them, from a build configured with -DTOVSET_TESTS=OFF only: the
# program users get is built without the test machinery.
include(GNUInstallDirs)
set(TOVSET_PACKAGE_MAINTAINER "TOVSET packager <packager@example.org>" CACHE STRING
    "the Maintainer of the Debian package, Name <address>")

set(doc_out ${CMAKE_BINARY_DIR}/doc)
set(doc_files)
if(WIN32)
  # Plain texts with CR LF line ends, which every Notepad shows: the
  # manual page typeset for a terminal and stripped of its overstrikes,
  # the README for Windows users and the copyright file.
  find_program(GROFF_PROGRAM groff)
  find_program(COL_PROGRAM col)
  if(GROFF_PROGRAM AND COL_PROGRAM)
    add_custom_command(OUTPUT ${doc_out}/tovset.txt
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/doc_text.sh man ${PROJECT_SOURCE_DIR}/tovset.1
              ${doc_out}/tovset.txt
      DEPENDS ${PROJECT_SOURCE_DIR}/tovset.1 ${PROJECT_SOURCE_DIR}/cmake/doc_text.sh VERBATIM)
    list(APPEND doc_files ${doc_out}/tovset.txt)
  else()
    message(WARNING "groff or col not found: the zip gets no manual (scripts/deps win installs them)")
  endif()
  foreach(pair "doc/README-windows.txt:README.txt" "doc/copyright:COPYRIGHT.txt")
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${doc_out}/${to}
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/doc_text.sh crlf ${PROJECT_SOURCE_DIR}/${from}
              ${doc_out}/${to}
      DEPENDS ${PROJECT_SOURCE_DIR}/${from} ${PROJECT_SOURCE_DIR}/cmake/doc_text.sh VERBATIM)
    list(APPEND doc_files ${doc_out}/${to})
  endforeach()
  install(FILES ${doc_files} DESTINATION .)
else()
  # Where Debian puts them, compressed as it wants them: at the highest
  # level and without a name or a time in the header, so that the same
  # sources give the same bytes. The changelog of a native package is
  # read by Debian's tools: CHANGELOG.md in their format.
  add_custom_command(OUTPUT ${doc_out}/tovset.1.gz
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/tovset.1 ${doc_out}/tovset.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/tovset.1 VERBATIM)
  add_custom_command(OUTPUT ${doc_out}/changelog.gz
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/deb_changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            ${PROJECT_VERSION} ${TOVSET_PACKAGE_MAINTAINER} ${doc_out}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/deb_changelog.sh VERBATIM)
  list(APPEND doc_files ${doc_out}/tovset.1.gz ${doc_out}/changelog.gz)
  install(FILES ${doc_out}/tovset.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${doc_out}/changelog.gz ${PROJECT_SOURCE_DIR}/doc/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tovset)
endif()
file(MAKE_DIRECTORY ${doc_out})

if(NOT WIN32 AND NOT TOVSET_TESTS)
  # A build that makes the Linux packages takes the flags Debian builds
  # its own with, every hardening among them (immediate binding, the
  # fortified functions), from dpkg-buildflags run in the source tree, so
  # that its file prefix map leaves no path of the build machine in the
  # program. The Windows build does not: its linker takes no -z relro/now.
  find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
  if(DPKG_BUILDFLAGS_PROGRAM)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      if(kind STREQUAL LDFLAGS)
        target_link_options(tovset_flags INTERFACE ${flags})
      else()
        target_compile_options(tovset_flags INTERFACE ${flags})
      endif()
    endforeach()
  else()
    message(WARNING "dpkg-buildflags not found: the packages are built without Debian's hardening flags")
  endif()
endif()
add_custom_target(tovset_docs ALL DEPENDS ${doc_files})

set(CPACK_PACKAGE_NAME tovset)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the TOVSET authors")
set(CPACK_PACKAGE_CONTACT ${TOVSET_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer of the TOVIK add-on onto DOS drives")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/package-config.cmake.in
               ${CMAKE_BINARY_DIR}/package-config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package-config.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tovset-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGE_FILE_NAME tovset-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  # tovset_2.0_amd64.deb: a native version, without a Debian revision.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TOVSET_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "TOVSET installs TOVIK, a LISP add-on for a CAD program, onto the DOS drives\n"
      "of a DOS emulator or of host directories that stand for DOS drives: a\n"
      "text-mode installer of the old PC kind, with its questions and defaults,\n"
      "file copies and edits of AUTOEXEC.BAT and ACAD.LSP, or unattended from an\n"
      "answers file.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
endif()
include(CPack)
