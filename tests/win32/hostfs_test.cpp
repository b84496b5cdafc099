// The Windows host file access where Windows differs from POSIX: a file
// another program holds open without sharing it (a CAD session keeps its
// ACAD.LSP so) fails at the open, at once and before anything is emptied,
// as a read-only file does on POSIX; devices live outside directories;
// a directory's entries are synced through a handle of the directory.
#include <errno.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/hostfs.h"
#include "platform/files/hostreplace.h"
#include "platform/process/hostproc.h"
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
        EXPECT_EQ(errno, EBUSY);  // said as what it is, not as a medium's fault
    }
    CloseHandle(other);

    EXPECT_EQ(get_file(p), "(princ)\r\n");
    int h = host_open_write(p.c_str());  // once let go, it opens
    EXPECT_GE(h, 0);
    EXPECT_EQ(host_close(h), 0);
}

TEST(hostfs, every_open_refuses_a_device)
{
    // Every directory holds the NUL device under its reserved name.
    tmpdir t;
    std::string nul = t / "NUL";
    struct {
        const char *what;
        int (*open)(const char *);
    } opens[] = {
        {"for reading", host_open_read},
        {"for writing", host_open_write},
        {"plain, for reading", [](const char *f) { return host_open_plain(f, 0); }},
        {"plain, for writing", [](const char *f) { return host_open_plain(f, 1); }},
        {"to append", host_open_append},
    };
    for (const auto &o : opens) {
        SCOPED_TRACE(o.what);
        errno = 0;
        EXPECT_EQ(o.open(nul.c_str()), -1);
        EXPECT_EQ(errno, EINVAL);
    }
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

// Virus scanners and indexers hold a file just written for a moment: a
// delete or a rename over it that meets such a hold waits for it to go,
// for about a second, instead of failing.
TEST(hostfs, deletes_and_renames_wait_a_moment_for_a_held_file)
{
    tmpdir t;
    std::string p = t / "TOVIK.TMP", q = t / "ACAD.LSP";
    put_file(p, "new");
    put_file(q, "old");
    for (int what = 0; what < 2; what++) {
        SCOPED_TRACE(what ? "rename over it" : "delete");
        std::string held = what ? q : p;
        std::wstring w(held.begin(), held.end());
        HANDLE other = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        // let go after a moment, as a scanner does
        HANDLE let_go = CreateThread(
            nullptr, 0,
            [](void *h) -> DWORD {
                Sleep(300);
                CloseHandle((HANDLE)h);
                return 0;
            },
            other, 0, nullptr);
        if (what)
            EXPECT_EQ(host_replace(q.c_str(), "new", 3), 0) << errno;
        else
            EXPECT_EQ(host_remove(p.c_str()), 0) << errno;
        WaitForSingleObject(let_go, INFINITE);
        CloseHandle(let_go);
    }
    EXPECT_FALSE(path_exists(p));
    EXPECT_EQ(get_file(q), "new");

    // one held for good still fails, as what it is
    put_file(p, "x");
    std::wstring w(p.begin(), p.end());
    HANDLE other = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(host_remove(p.c_str()), -1);
    EXPECT_EQ(errno, EBUSY);
    CloseHandle(other);
}

// The reasons a message gives: a name that is no UTF-8 is said to be one,
// not a fault of the medium; the environment and long paths in UTF-16.
TEST(hostfs, reasons_names_and_long_paths)
{
    tmpdir t;
    std::string bad = t / "RUV\x82";
    errno = 0;
    EXPECT_EQ(host_open_read(bad.c_str()), -1);
    EXPECT_EQ(errno, EILSEQ);

    SetEnvironmentVariableW(L"TOVSET_TEST_NAME", L"\x0141\x00f3"
                                                 L"d\x017a");
    char v[64];
    EXPECT_EQ(host_env("TOVSET_TEST_NAME", v, sizeof v), 1);
    EXPECT_STREQ(v, "\xc5\x81\xc3\xb3"
                    "d\xc5\xba");
    char small[4];
    EXPECT_EQ(host_env("TOVSET_TEST_NAME", small, sizeof small), -1);
    SetEnvironmentVariableW(L"TOVSET_TEST_NAME", nullptr);
    EXPECT_EQ(host_env("TOVSET_TEST_NAME", v, sizeof v), 0);

    std::string deep = t.dir;
    while (deep.size() < 300) {
        deep += "\\a-rather-long-folder-name";
        ASSERT_EQ(host_mkdir(deep.c_str()), 0) << deep.size();
    }
    std::string f = deep + "\\TOVIK.LSP";
    int h = host_open_new(f.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(host_write(h, "x", 1), 1);
    EXPECT_EQ(host_close(h), 0);
    EXPECT_EQ(host_kind(f.c_str()), HOST_FILE);
    EXPECT_EQ(host_remove(f.c_str()), 0);
}

// The host's own removes, renames and locks, each against what can stand
// in its way: a file another program holds without sharing its removal, a
// read-only file, nothing at all, another handle's lock. Each failure says
// what it is, and leaves both names as they were. (A rename over a
// read-only file is refused by Windows, not by Wine: the replacement keeps
// the mark itself, host_open_beside.)
TEST(hostfs, removes_renames_and_locks_against_what_stands_in_their_way)
{
    enum { NONE, HELD, READ_ONLY, LOCKED };
    const struct {
        const char *what;
        int in_way;  // what stands at B
        int call;    // 0 remove B, 1 rename A over B, 2 rename A to B anew, 3 lock B
        int want;
        int err, err2;  // the errno wanted (either)
    } cases[] = {
        {"remove a file held without sharing its removal", HELD, 0, -1, EBUSY, EBUSY},
        {"remove a read-only file", READ_ONLY, 0, -1, EACCES, EACCES},
        {"remove nothing", NONE, 0, -1, ENOENT, ENOENT},
        {"rename over a file held without sharing", HELD, 1, -1, EACCES, EBUSY},
        {"rename anew onto a file", READ_ONLY, 2, -1, EEXIST, EEXIST},
        {"lock a file another handle has locked", LOCKED, 3, 1, 0, 0},
        {"lock nothing", NONE, 3, -1, ENOENT, ENOENT},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        tmpdir t;
        const std::string a = t / "A.TMP", b = t / "B.TXT";
        std::wstring wb(b.begin(), b.end());
        put_file(a, "new");
        HANDLE held = INVALID_HANDLE_VALUE;
        int locked = -1;
        if (k.in_way != NONE)
            put_file(b, "old");
        if (k.in_way == HELD) {
            held = CreateFileW(wb.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        if (k.in_way == READ_ONLY) {
            ASSERT_TRUE(SetFileAttributesW(wb.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        if (k.in_way == LOCKED) {
            locked = host_open_lock(b.c_str(), 1);
            ASSERT_GE(locked, 0);
            ASSERT_EQ(host_trylock(locked), 0);
        }
        errno = 0;
        int r = -2, h = -1;
        switch (k.call) {
        case 0: r = host_remove(b.c_str()); break;
        case 1: r = host_rename_over(a.c_str(), b.c_str()); break;
        case 2: r = host_rename_new(a.c_str(), b.c_str()); break;
        default:
            h = host_open_lock(b.c_str(), 1);
            r = h < 0 ? -1 : host_trylock(h);
            break;
        }
        int e = errno;
        EXPECT_EQ(r, k.want);
        if (k.want < 0) {
            EXPECT_TRUE(e == k.err || e == k.err2) << e;
        }
        if (k.call != 3) {
            EXPECT_EQ(get_file(a), "new");
            if (k.in_way != NONE) {
                EXPECT_EQ(get_file(b), "old");
            }
        }
        if (h >= 0)
            host_close(h);
        if (locked >= 0) {
            // once the other handle lets go, the lock is to be had
            host_close(locked);
            h = host_open_lock(b.c_str(), 1);
            ASSERT_GE(h, 0);
            EXPECT_EQ(host_trylock(h), 0);
            host_close(h);
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        SetFileAttributesW(wb.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A lock file names a process by its id; whether that one still runs
// decides whether the file is taken away. A process that ended with the
// code that also means "still running" (259) is gone all the same, and
// so is one whose handle another process still holds.
TEST(hostfs, a_process_is_alive_while_it_runs_and_not_once_it_has_ended)
{
    EXPECT_EQ(host_alive(host_pid()), 1);
    for (long pid : {0L, -1L, 0x7ffffffcL}) {
        EXPECT_EQ(host_alive(pid), 0) << pid;
    }
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    for (UINT code : {0u, 1u, (UINT)STILL_ACTIVE}) {
        SCOPED_TRACE(code);
        // This program, made and kept from running: it lives until ended.
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        wchar_t line[] = L"child --gtest_list_tests";
        ASSERT_TRUE(CreateProcessW(self, line, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                   nullptr, &si, &pi));
        const long pid = (long)pi.dwProcessId;
        EXPECT_EQ(host_alive(pid), 1);
        ASSERT_TRUE(TerminateProcess(pi.hProcess, code));
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
        // its handle still held here: the id names the ended process
        EXPECT_EQ(host_alive(pid), 0);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}
