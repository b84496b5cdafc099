// Runs on a file system that gives no locks, in memory: the work files'
// turn goes through a lock file beside them, said once; one of a gone
// process of this machine is taken away, a live one is waited for, and
// one of another machine stops the run after a while, naming it.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"
#include "frame/frame.h"
#include "tovset/options.h"
#include "tests/support/fresh.h"
#include "tests/support/install_world.h"
#include "tests/support/unattended_run.h"

namespace {

const char bat[] = "/C/AUTOEXEC.BAT";
const char lsp[] = "/C/ACADR13/COMMON/SUPPORT/ACAD.LSP";
const char lockfile[] = "/disk/TOVIKTMP.LCK";
const std::string no_locks =
    "tovset: warning: The disk of A:\\TOVIK.TMP gives no locks: runs that share it take turns "
    "through A:\\TOVIKTMP.LCK.\n";

void set_up(const char *lock_text)
{
    mem_reset();
    for (const std::string &f : product_files)
        ASSERT_EQ(mem_put((std::string("/disk/") + f).c_str(), product_bytes(f)), 0);
    ASSERT_EQ(mem_put(bat, old_autoexec), 0);
    ASSERT_EQ(mem_put(lsp, old_acadlsp), 0);
    ASSERT_EQ(mem_put("/disk/run.ans", ""), 0);
    if (lock_text) {
        ASSERT_EQ(mem_put(lockfile, lock_text), 0);
    }
    mem_cwd("/disk");
    drv_clear();
    drv_map('C', "/C");
    drv_start("/disk");
    mem_nolocks(true);
}

// The run, with `look` called at each of its looks for a break.
outcome run(void (*look)(int) = nullptr)
{
    fresh_run();
    hl_onlook(look);
    drv_start("/disk");
    work_dir[0] = 0;
    options o = {};
    o.answers = "/disk/run.ans";
    return ua_run(o);
}

bool installed()
{
    std::string b;
    return mem_get(bat, &b) && b == "SET RUVCAD=C:\\RUVCAD\r\n" + old_autoexec;
}

// The live run of the test lets its lock file go after a few looks once
// the copies are done: the edit is waiting for it by then.
int waits_seen;
void let_go_after_waits(int)
{
    std::string t;
    if (host_kind("/C/RUVCAD/CATALOG.TXT") == HOST_FILE && mem_get(lockfile, &t) &&
        t == "twin 555\n" && ++waits_seen == 3)
        host_remove(lockfile);
}

}  // namespace

TEST(lockfile, runs_without_locks_take_turns_through_a_lock_file)
{
    {
        SCOPED_TRACE("none there");
        set_up(nullptr);
        outcome o = run();
        EXPECT_EQ(o.status, 0) << o.err;
        // Both edits meet it; it is said once.
        EXPECT_EQ(o.err, no_locks);
        EXPECT_TRUE(installed());
        EXPECT_EQ(host_kind(lockfile), HOST_NONE) << "the lock file stayed";
    }
    {
        SCOPED_TRACE("a gone process's of this machine");
        set_up("twin 999\n");
        outcome o = run();
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("Removed A:\\TOVIKTMP.LCK, left by a run that had stopped.\n"),
                  std::string::npos)
            << o.out;
        EXPECT_TRUE(installed());
        EXPECT_EQ(host_kind(lockfile), HOST_NONE);
    }
    {
        SCOPED_TRACE("a live process's of this machine");
        set_up("twin 555\n");
        mem_alive(555);
        waits_seen = 0;
        outcome o = run(let_go_after_waits);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_GE(waits_seen, 3);
        EXPECT_NE(o.out.find("Waiting for another TOVSET run to finish with A:\\TOVIKTMP.LCK.\n"),
                  std::string::npos)
            << o.out;
        EXPECT_TRUE(installed());
    }
    for (const char *text : {"otherbox 17\n", "half a name"}) {
        SCOPED_TRACE(text);
        set_up(text);
        outcome o = run();
        EXPECT_EQ(o.status, 1);
        const std::string who = text[0] == 'o' ? "otherbox" : "a machine it does not name";
        EXPECT_NE(o.err.find("tovset: Error - A:\\TOVIKTMP.LCK is held by a run on " + who +
                             ", TOVSET cancelled.\ntovset: If no run is left there, delete it.\n"),
                  std::string::npos)
            << o.err;
        std::string b, l;
        EXPECT_TRUE(mem_get(bat, &b) && b == old_autoexec) << "changed without its turn";
        EXPECT_TRUE(mem_get(lockfile, &l) && l == text) << "another machine's lock file went";
    }
}
