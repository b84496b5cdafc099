// The host's locks and its rename that never replaces, on real files: what
// the runs that change one file take turns by.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/doslock.h"
#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "tests/support/tmpdir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

// Two handles opened on one path stand in for two runs: host_trylock gives 0 to the one that takes
// the lock and 1 to the one that finds it held. Nothing unlocks a explicitly; closing it is what
// lets b in.
TEST(hostlock, one_holder_at_a_time_until_its_handle_closes)
{
    tmpdir t;
    std::string p = t / "AUTOEXEC.BAT";
    put_file(p, "@ECHO OFF\r\n");
    int a = host_open_lock(p.c_str(), 1), b = host_open_lock(p.c_str(), 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(host_trylock(a), 0);
    EXPECT_EQ(host_trylock(b), 1) << "a second handle, as a second run has";
    // The lock blocks nobody's reads or writes of the file.
    int r = host_open_read(p.c_str());
    ASSERT_GE(r, 0);
    char buf[16];
    // The 11 bytes are the whole text, CR and LF included, read through a third handle while a
    // still holds the lock.
    EXPECT_EQ(host_read(r, buf, sizeof buf), 11);
    EXPECT_EQ(host_close(r), 0);
    EXPECT_EQ(host_close(a), 0);
    EXPECT_EQ(host_trylock(b), 0) << "let go with its handle";
    EXPECT_EQ(host_close(b), 0);
    EXPECT_EQ(get_file(p), "@ECHO OFF\r\n") << "nothing written or emptied";
}

TEST(hostlock, only_a_regular_file_is_opened_for_its_lock)
{
    tmpdir t;
    // Cleared first, so that the value checked below can only come from this call and not from an
    // earlier failure.
    errno = 0;
    EXPECT_EQ(host_open_lock(t.dir.c_str(), 1), -1);
    EXPECT_EQ(errno, EISDIR);
    errno = 0;
    // Opening for a lock must not create the file: a missing name fails with ENOENT.
    EXPECT_EQ(host_open_lock((t / "NONE").c_str(), 1), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(hostlock, a_name_taken_by_another_file_is_seen)
{
    tmpdir t;
    std::string p = t / "TOVIKTMP.REC";
    put_file(p, "");
    int h = host_open_lock(p.c_str(), 0);
    ASSERT_GE(h, 0);
    // host_is asks whether the name still leads to the file the handle has open. A lock on a file
    // that has lost its name would not keep out a run that opens the name afresh.
    EXPECT_EQ(host_is(h, p.c_str()), 1);
    EXPECT_EQ(host_close(h), 0);

    h = host_open_lock(p.c_str(), 0);
    ASSERT_GE(h, 0);
#ifdef _WIN32
    ASSERT_EQ(host_close(h), 0);  // an open file keeps its name here
    ASSERT_EQ(host_remove(p.c_str()), 0);
    put_file(p, "");
    int g = host_open_lock(p.c_str(), 0);
    ASSERT_GE(g, 0);
    // A name with no file under it gives 0, the same answer as a name that leads to another file.
    EXPECT_EQ(host_is(g, (t / "NONE").c_str()), 0);
    EXPECT_EQ(host_close(g), 0);
#else
    ASSERT_EQ(host_remove(p.c_str()), 0);
    EXPECT_EQ(host_is(h, p.c_str()), 0) << "removed";
    // h still holds the removed file open, so the system cannot give its identity to the new one,
    // and the two are sure to differ.
    put_file(p, "");
    EXPECT_EQ(host_is(h, p.c_str()), 0) << "another file under the name";
    EXPECT_EQ(host_close(h), 0);
#endif
}

TEST(hostlock, the_rename_never_replaces)
{
    tmpdir t;
    std::string from = t / "TOVIKNEW.TMP", to = t / "TOVIK.TMP";
    put_file(from, "new");
    put_file(to, "kept");
    errno = 0;
    // The refusal must leave both files as they were, so source and target are each read back.
    EXPECT_EQ(host_rename_new(from.c_str(), to.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(get_file(to), "kept");
    EXPECT_EQ(get_file(from), "new");

    ASSERT_EQ(host_remove(to.c_str()), 0);
    EXPECT_EQ(host_rename_new(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(get_file(to), "new");
    EXPECT_FALSE(path_exists(from));
}

#ifndef _WIN32
TEST(hostlock, two_paths_of_one_file_are_one_lock)
{
    tmpdir t;
    std::string p = t / "AUTOEXEC.BAT", hard = t / "HARD.BAT", soft = t / "SOFT.BAT";
    put_file(p, "REM\r\n");
    // A hard link and a symbolic link both reach the file a has locked, so the lock must follow
    // the file and not the spelling of its path.
    ASSERT_EQ(link(p.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(p.c_str(), soft.c_str()), 0);
    int a = host_open_lock(p.c_str(), 1);
    ASSERT_EQ(host_trylock(a), 0);
    for (const std::string &other : {hard, soft}) {
        int b = host_open_lock(other.c_str(), 1);
        ASSERT_GE(b, 0) << other;
        EXPECT_EQ(host_trylock(b), 1) << other;
        // Closing b must not drop the lock a holds: the turn for soft, after hard's handle is
        // closed, still expects 1.
        EXPECT_EQ(host_close(b), 0);
    }
    // With 0 as second argument a symbolic link is refused, while the 1 used in the loop follows
    // it.
    errno = 0;
    EXPECT_EQ(host_open_lock(soft.c_str(), 0), -1) << "a link where none may be";
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(host_close(a), 0);
}
#endif

// The run's locks are held in a table of their own: the end of a run lets
// every one go, and a run that would hold more than the table has places
// is refused one, never left holding a lock nothing lets go.
TEST(hostlock, the_end_of_a_run_lets_every_lock_go_and_the_table_never_overflows)
{
    tmpdir t;
    std::vector<std::string> files;
    // Nine files for eight places: the first eight fill the table and the last is the one refused.
    for (int i = 0; i < 9; i++) {
        files.push_back(t / ("F" + std::to_string(i)));
        put_file(files.back(), "x");
    }
    std::vector<int> hs;
    for (int i = 0; i < 8; i++) {
        hs.push_back(dlock_open_host(files[(size_t)i].c_str(), 1));
        ASSERT_GE(hs.back(), 0);
        ASSERT_EQ(dlock_try(hs.back()), 0);
    }
    errno = 0;
    EXPECT_EQ(dlock_open_host(files[8].c_str(), 1), -1);
    EXPECT_EQ(errno, EMFILE);
    // Still 8, so the refused open left no handle behind.
    EXPECT_EQ(hook_open_files(nullptr, 0), 8);

    dlock_closeall();
    EXPECT_EQ(hook_open_files(nullptr, 0), 0);
    for (const std::string &f : files) {
        // Opened past the table, as another run would, so a lock left over from dlock_closeall
        // would show as 1.
        int other = host_open_lock(f.c_str(), 1);
        ASSERT_GE(other, 0);
        EXPECT_EQ(host_trylock(other), 0) << f << " still locked";
        host_close(other);
    }
    int h = dlock_open_host(files[0].c_str(), 1);
    EXPECT_GE(h, 0) << "a place again";
    dlock_close(h);
}
