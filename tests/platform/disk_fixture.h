// A temporary directory as drive C:, current and at its root; /dev as D:
// where there is one.
// It starts and ends a test fresh (no hooks, no open streams).
#ifndef TESTS_PLATFORM_DISK_FIXTURE_H
#define TESTS_PLATFORM_DISK_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "platform/files/dosfile.h"
#include "platform/files/drives.h"
#include "platform/hooks/hooks.h"
#include "tests/support/fresh.h"
#include "tests/support/tmpdir.h"

inline std::string disk_here;  // the host directory of the disk in use

struct disk {
    tmpdir t;
    disk()
    {
        fresh_test();
        disk_here = t.dir;
        drv_clear();
        EXPECT_EQ(drv_map('C', t.dir.c_str()), 0);
#ifndef _WIN32
        EXPECT_EQ(drv_map('D', "/dev"), 0);  // Windows has no directory of devices
#endif
        EXPECT_EQ(drv_start(t.dir.c_str()), 0);
    }
    ~disk()
    {
        fresh_test();
    }
    std::string operator/(const std::string &name) const
    {
        return t / name;
    }
};

#endif
