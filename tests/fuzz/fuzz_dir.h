// The one temporary directory of a fuzzing process, gone when it ends.
// Every run writes files, so it goes on a memory file system where the
// host has one.
#ifndef TESTS_FUZZ_FUZZ_DIR_H
#define TESTS_FUZZ_FUZZ_DIR_H

#include <stdlib.h>
#include <sys/stat.h>

#include "tests/support/tmpdir.h"

inline const tmpdir &fuzz_dir()
{
    static const bool in_memory = [] {
        struct stat st;
        return !getenv("TMPDIR") && stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) &&
               setenv("TMPDIR", "/dev/shm", 0) == 0;
    }();
    (void)in_memory;
    static const tmpdir t;
    return t;
}

#endif
