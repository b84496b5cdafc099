// A temporary directory as drive C:, current and at its root; /dev as D:
// where there is one.
// The hooks and streams a test leaves are cleared with it.
#ifndef TESTS_PLATFORM_DISK_FIXTURE_H
#define TESTS_PLATFORM_DISK_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "platform/files/dosfile.h"
#include "platform/files/drives.h"
#include "platform/hooks/hooks.h"
#include "tests/support/tmpdir.h"

inline std::string disk_here;    // the host directory of the disk in use

struct disk {
    tmpdir t;
    disk()
    {
        disk_here = t.dir;
        drv_clear();
        EXPECT_EQ(drv_map('C', t.dir.c_str()), 0);
#ifndef _WIN32
        EXPECT_EQ(drv_map('D', "/dev"), 0);   // Windows has no directory of devices
#endif
        EXPECT_EQ(drv_start(t.dir.c_str()), 0);
    }
    ~disk()
    {
        dcloseall();
        dfault_read(nullptr, 0);
        dfault_write(nullptr, 0);
        dfault_sync(nullptr, 0);
    }
    std::string operator/(const std::string &name) const { return t / name; }
};

#endif
