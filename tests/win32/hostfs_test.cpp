// The Windows host file access where Windows differs from POSIX: a file
// another program holds open without sharing it (a CAD session keeps its
// ACAD.LSP so) fails at the open for writing, at once and before anything
// is emptied, as a read-only file does on POSIX.
#include <errno.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/files/hostfs.h"
#include "tests/support/tmpdir.h"

TEST(hostfs, a_file_held_open_by_another_program_is_refused_not_emptied)
{
    tmpdir t;
    std::string p = t / "ACAD.LSP";
    put_file(p, "(princ)\r\n");
    std::wstring w(p.begin(), p.end());
    HANDLE other = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    errno = 0;
    EXPECT_EQ(host_open_write(p.c_str()), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(host_open_read(p.c_str()), -1);
    CloseHandle(other);

    EXPECT_EQ(get_file(p), "(princ)\r\n");
    int h = host_open_write(p.c_str());   // once let go, it opens
    EXPECT_GE(h, 0);
    EXPECT_EQ(host_close(h), 0);
}
