// The Windows host file access where Windows differs from POSIX: a file
// another program holds open without sharing it (a CAD session keeps its
// ACAD.LSP so) fails at the open, at once and before anything is emptied,
// as a read-only file does on POSIX; devices live outside directories;
// a directory's entries are synced through a handle of the directory.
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

    struct {
        const char *what;
        int (*open)(const char *);
    } opens[] = {
        {"for writing", host_open_write},
        {"for reading", host_open_read},
        {"plain, for writing", [](const char *f) { return host_open_plain(f, 1); }},
        {"plain, for reading", [](const char *f) { return host_open_plain(f, 0); }},
    };
    for (const auto &o : opens) {
        SCOPED_TRACE(o.what);
        errno = 0;
        EXPECT_EQ(o.open(p.c_str()), -1);
        EXPECT_EQ(errno, EACCES);
    }
    CloseHandle(other);

    EXPECT_EQ(get_file(p), "(princ)\r\n");
    int h = host_open_write(p.c_str());   // once let go, it opens
    EXPECT_GE(h, 0);
    EXPECT_EQ(host_close(h), 0);
}

TEST(hostfs, a_plain_open_refuses_a_device)
{
    // Every directory holds the NUL device under its reserved name.
    tmpdir t;
    std::string nul = t / "NUL";
    for (int wr : {0, 1}) {
        errno = 0;
        EXPECT_EQ(host_open_plain(nul.c_str(), wr), -1) << wr;
        EXPECT_EQ(errno, EINVAL) << wr;
    }
    int h = host_open_read(nul.c_str());  // a product file may come from one
    EXPECT_GE(h, 0);
    EXPECT_EQ(host_plain(h), 0);
    EXPECT_EQ(host_close(h), 0);
}

TEST(hostfs, syncs_of_files_and_directories)
{
    tmpdir t;
    std::string f = t / "A.TXT", dir = t / "SUB";
    ASSERT_EQ(host_mkdir(dir.c_str()), 0);
    int h = host_open_new(f.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(host_write(h, "abc", 3), 3);
    EXPECT_EQ(host_sync(h), 0);
    EXPECT_EQ(host_close(h), 0);

    // A directory is synced, or its file system says it cannot be (which
    // the layer takes as done); nothing else.
    for (const std::string &d : {t.dir, dir}) {
        errno = 0;
        int r = host_syncdir(d.c_str());
        EXPECT_TRUE(r == 0 || errno == ENOTSUP) << d << ": " << r << " " << errno;
    }
    // What is no directory is an error, never "cannot sync".
    struct {
        std::string p;
        int err;
    } bad[] = {{t / "NONE", ENOENT}, {f, ENOTDIR}};
    for (const auto &b : bad) {
        errno = 0;
        EXPECT_EQ(host_syncdir(b.p.c_str()), -1) << b.p;
        EXPECT_EQ(errno, b.err) << b.p;
    }
}
