// A file replaced whole on real files, and the test hooks that fail any
// call of the host's file contract: each step of the replacement is a
// call the hooks see, and every failure leaves the old file.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hostfs.h"
#include "platform/files/hostreplace.h"
#include "platform/hooks/hooks.h"
#include "tests/support/tmpdir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

std::vector<std::string> calls;

void note(const char *call, const char *)
{
    calls.push_back(call);
}

struct replace : ::testing::Test {
    void TearDown() override
    {
        hooks_reset();
    }
};

}  // namespace

TEST_F(replace, each_step_is_a_call_the_hooks_see)
{
    tmpdir t;
    std::string p = t / "dosbox.conf";
    put_file(p, "old");
    calls.clear();
    hook_calls(note);
    ASSERT_EQ(host_replace(p.c_str(), "new text", 8), 0);
    hook_calls(nullptr);
    EXPECT_EQ(get_file(p), "new text");
    const std::vector<std::string> steps = {"host_open_beside", "host_write",       "host_sync",
                                            "host_close",       "host_rename_over", "host_syncdir"};
    size_t at = 0;
    for (const std::string &c : calls)
        if (at < steps.size() && c == steps[at])
            at++;
    EXPECT_EQ(at, steps.size()) << "the steps, in their order, among the calls";
}

// Whichever step fails, the file is the old one and nothing is left beside
// it; only a directory sync that fails comes after the new file is in
// place, and is still said.
TEST_F(replace, a_failed_step_leaves_the_old_file_and_says_why)
{
    const struct {
        const char *call;
        int err;
        const char *after;
    } steps[] = {
        {"host_open_beside", EACCES, "old"}, {"host_write", ENOSPC, "old"},
        {"host_sync", EIO, "old"},           {"host_close", EIO, "old"},
        {"host_rename_over", EBUSY, "old"},  {"host_syncdir", EIO, "new"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.call);
        tmpdir t;
        std::string p = t / "dosbox.conf";
        put_file(p, "old");
        dfault_call(s.call, "", 1, 0, s.err);
        errno = 0;
        EXPECT_EQ(host_replace(p.c_str(), "new", 3), -1);
        EXPECT_EQ(errno, s.err);
        EXPECT_EQ(dfault_struck(), 1);
        dfault_call(nullptr, nullptr, 0, 0, 0);
        EXPECT_EQ(get_file(p), s.after);
        char open_path[HOST_PATH];
        EXPECT_EQ(hook_open_files(open_path, sizeof open_path), 0) << open_path;
        EXPECT_EQ(host_entries(t.dir.c_str()), 1) << "a new file left beside it";
    }
}

// The user's read-only mark is kept, root's rights or not: the file is
// refused, not replaced, and the check before a run says so first.
TEST_F(replace, a_file_marked_read_only_is_not_replaced)
{
    tmpdir t;
    std::string p = t / "dosbox.conf";
    put_file(p, "old");
#ifdef _WIN32
    std::wstring w(p.begin(), p.end());
    ASSERT_TRUE(SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
#endif
    errno = 0;
    EXPECT_EQ(host_try_replace(p.c_str()), -1);
    EXPECT_EQ(errno, EACCES);
    errno = 0;
    EXPECT_EQ(host_replace(p.c_str(), "new", 3), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(get_file(p), "old");
    EXPECT_EQ(host_entries(t.dir.c_str()), 1);
#ifdef _WIN32
    SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

// A fault strikes the n-th matching call once, or from it on, and only
// calls of its name on files of its name.
TEST_F(replace, a_fault_strikes_its_call_once_or_from_then_on)
{
    tmpdir t;
    for (const char *f : {"A", "B"})
        put_file(t / f, "x");
    const std::string a = t / "A", b = t / "B";
    for (int from_on : {0, 1}) {
        SCOPED_TRACE(from_on ? "from then on" : "once");
        dfault_call("host_kind", "A", 2, from_on, EIO);
        std::vector<int> got;
        for (int i = 0; i < 4; i++) {
            got.push_back(host_kind(a.c_str()));
            EXPECT_EQ(host_kind(b.c_str()), HOST_FILE);
        }
        const std::vector<int> want =
            from_on ? std::vector<int>{HOST_FILE, HOST_OTHER, HOST_OTHER, HOST_OTHER}
                    : std::vector<int>{HOST_FILE, HOST_OTHER, HOST_FILE, HOST_FILE};
        EXPECT_EQ(got, want);
        EXPECT_EQ(dfault_struck(), from_on ? 3 : 1);
    }
    dfault_call(nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(host_kind(a.c_str()), HOST_FILE);
}

// A close that fails still lets its handle go, as the system's does; every
// kind of open is counted while it stays open.
TEST_F(replace, every_open_is_counted_until_it_is_closed)
{
    tmpdir t;
    std::string p = t / "A";
    put_file(p, "x");
    int hs[] = {host_open_read(p.c_str()), host_open_lock(p.c_str(), 1),
                host_open_append(p.c_str())};
    char path[HOST_PATH];
    EXPECT_EQ(hook_open_files(path, sizeof path), 3);
    EXPECT_EQ(std::string(path), p);
    dfault_call("host_close", "", 1, 1, EIO);
    for (int h : hs)
        EXPECT_EQ(host_close(h), -1);
    EXPECT_EQ(hook_open_files(nullptr, 0), 0);
}

TEST_F(replace, more_files_than_the_table_holds_stop_the_run_loudly)
{
    tmpdir t;
    std::string p = t / "A";
    put_file(p, "x");
    EXPECT_DEATH(
        {
            for (int i = 0; i < 40; i++)
                host_open_read(p.c_str());
        },
        "the table is full");
}
