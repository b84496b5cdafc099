// The room check on a real file system that hands out room in pages: drive
// C: a tmpfs of a private mount namespace, in sizes of 4 KiB steps across
// what the installation needs; the dry run and the real run agree at every
// size, and a run the check lets through completes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "frame/frame.h"
#include "tovset/options.h"
#include "tests/support/install_world.h"
#include "tests/support/readonly.h"
#include "tests/support/unattended_run.h"

namespace {

// Drive C: as a fresh tmpfs of `size` bytes holding AUTOEXEC.BAT and
// ACAD.LSP; false when it cannot be mounted.
bool fresh_c(const install_world &w, int64_t size)
{
    umount2(w.c.c_str(), MNT_DETACH);
    std::string opts = "size=" + std::to_string(size);
    if (mount("tmpfs", w.c.c_str(), "tmpfs", 0, opts.c_str()) != 0)
        return false;
    mkdir((w.c + "/ACADR13").c_str(), 0755);
    mkdir((w.c + "/ACADR13/COMMON").c_str(), 0755);
    mkdir((w.c + "/ACADR13/COMMON/SUPPORT").c_str(), 0755);
    put_file(w.bat(w.c), old_autoexec);
    put_file(w.lsp(w.c), old_acadlsp);
    return true;
}

outcome run(const install_world &w, const std::string &answers, int dry)
{
    start_world(w, "");
    work_dir[0] = 0;
    options o = {};
    o.answers = answers.c_str();
    o.dry_run = dry;
    return ua_run(o);
}

}  // namespace

TEST(room, dry_run_and_real_run_agree_on_a_tmpfs_at_every_size)
{
    install_world w;
    const std::string answers = ua_answers(w, "");
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!ro_detail::own_namespace() ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            !fresh_c(w, 4096 * 4))
            _exit(77);
        // What the full drive says it wants, and what it holds already.
        struct statvfs v;
        if (statvfs(w.c.c_str(), &v) != 0)
            _exit(77);
        const int64_t held = (int64_t)(v.f_blocks - v.f_bfree) * (int64_t)v.f_frsize;
        outcome full = run(w, answers, 1);
        size_t at = full.err.find(" bytes wanted");
        EXPECT_NE(at, std::string::npos) << full.err;
        const int64_t need =
            at == std::string::npos ? 0 : atoll(full.err.c_str() + full.err.rfind(' ', at - 1) + 1);
        int passed = 0, refused = 0;
        for (int k = -8; k <= 8 && need > 0; k++) {
            const int64_t size = held + need + k * 4096;
            if (size <= held)
                continue;
            SCOPED_TRACE("a drive C: of " + std::to_string(size) + " bytes");
            EXPECT_TRUE(fresh_c(w, size));
            outcome dry = run(w, answers, 1);
            outcome real = run(w, answers, 0);
            EXPECT_EQ(dry.status, real.status) << dry.err << real.err;
            if (real.status == 0) {
                passed++;
                EXPECT_EQ(get_file(w.bat(w.c)), "SET RUVCAD=C:\\RUVCAD\r\n" + old_autoexec);
            } else {
                refused++;
                EXPECT_NE(real.err.find("not enough room on the disk of C:\\"), std::string::npos)
                    << real.err;
                EXPECT_FALSE(path_exists(w.c + "/RUVCAD")) << "written before the check failed";
            }
        }
        EXPECT_GT(passed, 0);
        EXPECT_GT(refused, 0);
        umount2(w.c.c_str(), MNT_DETACH);
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here (no private mount namespace)";
    EXPECT_EQ(WEXITSTATUS(st), 0);
}
#endif
