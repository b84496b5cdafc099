// Runs of the built installer at once, as several installs started together
// from shared disks onto one drive C: every line of AUTOEXEC.BAT and
// ACAD.LSP that was there stays, and each run's own line is there once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/texts.h"
#include "tests/support/tmpdir.h"

namespace {

// The installer in dir with these arguments, its standard input on
// /dev/null, its output in files; when the hold's FIFO is named, its test
// build, which holds there.
pid_t start(const std::string &dir, const std::vector<std::string> &args, const std::string &out,
            const std::string &err, const std::string &hold, bool no_locks = false)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (no_locks)
            setenv("LD_PRELOAD", TOVSET_NOLOCKS, 1);
        for (char c = 'A'; c <= 'Z'; c++)
            unsetenv((std::string("TOVSET_DRIVE_") + c).c_str());
        unsetenv("TOVSET_HOLD_EDIT");
        if (!hold.empty())
            setenv("TOVSET_HOLD_EDIT", hold.c_str(), 1);
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(126);
        const char *bin = hold.empty() ? TOVSET_BIN : TOVSET_HOOKS_BIN;
        std::vector<char *> v{const_cast<char *>(bin)};
        for (const std::string &a : args)
            v.push_back(const_cast<char *>(a.c_str()));
        v.push_back(nullptr);
        execv(bin, v.data());
        _exit(127);
    }
    return pid;
}

std::vector<std::string> lines_of(const std::string &s)
{
    std::vector<std::string> v;
    size_t at = 0;
    while (at < s.size()) {
        size_t e = s.find("\r\n", at);
        if (e == std::string::npos)
            e = s.size();
        v.push_back(s.substr(at, e - at));
        at = e + 2;
    }
    return v;
}

// Each of `want` in `have`, in its order (other lines may come between).
bool keeps_in_order(const std::vector<std::string> &have, const std::vector<std::string> &want)
{
    size_t j = 0;
    for (size_t i = 0; i < have.size() && j < want.size(); i++)
        if (have[i] == want[j])
            j++;
    return j == want.size();
}

int count(const std::vector<std::string> &v, const std::string &s)
{
    int n = 0;
    for (const std::string &x : v)
        n += x == s;
    return n;
}

// Wait for a state, looking often; false once it has not come in a time
// no healthy run needs (the suite's limit would otherwise hide which).
template <class F>
bool until(F done)
{
    for (int i = 0; i < 6000; i++) {
        if (done())
            return true;
        struct timespec t = {0, 20 * 1000 * 1000};
        nanosleep(&t, nullptr);
    }
    return done();
}

}  // namespace

TEST(concurrency, eight_runs_at_once_onto_one_drive_lose_no_line)
{
    tmpdir t;
    const std::string c = t / "C", sup = c + "/ACADR13/COMMON/SUPPORT";
    ASSERT_EQ(system(("mkdir -p '" + sup + "'").c_str()), 0);
    std::string bat = "@ECHO OFF\r\n", lsp = "(setvar \"CMDECHO\" 0)\r\n";
    for (int i = 0; i < 20000; i++) {
        char line[80];
        snprintf(line, sizeof line, "REM workstation %05d\r\n", i);
        bat += line;
        snprintf(line, sizeof line, "(setq station%05d %d)\r\n", i, i);
        lsp += line;
    }
    put_file(c + "/AUTOEXEC.BAT", bat);
    put_file(sup + "/ACAD.LSP", lsp);
    const int disks = 4, runs = 8;
    for (int d = 0; d < disks; d++) {
        std::string disk = t / ("disk" + std::to_string(d));
        ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
        for (const std::string &f : product_files)
            put_file(disk + "/" + f, f + " of the installation disk\r\n");
    }
    const std::string fifo = t / "hold";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Run 0 first, held inside its rewrite of AUTOEXEC.BAT, before its
    // first new byte; then the seven others, which must wait for it.
    std::vector<pid_t> pid(runs);
    std::vector<std::string> out(runs), err(runs);
    int hold = -1;
    for (int r = 0; r < runs; r++) {
        std::string disk = t / ("disk" + std::to_string(r % disks));
        std::string ans = t / ("run" + std::to_string(r) + ".ans");
        put_file(ans, "directory = \\RUN" + std::to_string(r) + "\n");
        out[r] = t / ("out" + std::to_string(r));
        err[r] = t / ("err" + std::to_string(r));
        pid[r] = start(disk, {"--drive", "C=" + c, "--answers", ans}, out[r], err[r],
                       r == 0 ? fifo : "");
        ASSERT_GT(pid[r], 0);
        if (r == 0) {
            // Open once the run has come to the hold, which opens it too;
            // kept open, the run waits there for its byte.
            hold = open(fifo.c_str(), O_WRONLY);
            ASSERT_GE(hold, 0);
            ASSERT_EQ(get_file(c + "/AUTOEXEC.BAT"), bat) << "held at the rewrite's start";
        }
    }
    const std::string waiting =
        "Waiting for another program or TOVSET run to finish with C:\\AUTOEXEC.BAT.\n";
    bool all_wait = until([&] {
        for (int r = 1; r < runs; r++)
            if (get_file(out[r]).find(waiting) == std::string::npos)
                return false;
        return true;
    });
    int waited = 0;
    for (int r = 1; r < runs; r++)
        waited += get_file(out[r]).find(waiting) != std::string::npos;
    EXPECT_TRUE(all_wait) << waited << " of " << runs - 1 << " runs came to wait";
    // Run 0 goes on.
    ASSERT_EQ(write(hold, "g", 1), 1);
    close(hold);

    for (int r = 0; r < runs; r++) {
        int st = 0;
        ASSERT_EQ(waitpid(pid[r], &st, 0), pid[r]);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << "run " << r << " ended " << st << ": " << get_file(err[r]);
        // On standard error at most the warning that an earlier run's SET
        // line now comes after this one's.
        std::string e = get_file(err[r]);
        EXPECT_TRUE(e.empty() || (e.compare(0, 22, "tovset: warning: line ") == 0 &&
                                  e.find(" sets RUVCAD again") != std::string::npos &&
                                  e.find('\n') == e.size() - 1))
            << "run " << r << ": " << e;
    }

    const std::vector<std::string> bat_now = lines_of(get_file(c + "/AUTOEXEC.BAT"));
    const std::vector<std::string> lsp_now = lines_of(get_file(sup + "/ACAD.LSP"));
    EXPECT_TRUE(keeps_in_order(bat_now, lines_of(bat))) << "AUTOEXEC.BAT lost lines";
    EXPECT_TRUE(keeps_in_order(lsp_now, lines_of(lsp))) << "ACAD.LSP lost lines";
    EXPECT_EQ(bat_now.size(), lines_of(bat).size() + runs);
    EXPECT_EQ(lsp_now.size(), lines_of(lsp).size() + 1);
    for (int r = 0; r < runs; r++)
        EXPECT_EQ(count(bat_now, "SET RUVCAD=C:\\RUN" + std::to_string(r)), 1) << "run " << r;
    EXPECT_EQ(count(lsp_now, txt_load_line), 1);
    for (int d = 0; d < disks; d++)
        for (const char *f : {"TOVIK.TMP", "TOVIKNEW.TMP", "TOVIKTMP.REC"})
            EXPECT_FALSE(path_exists(t / ("disk" + std::to_string(d)) + "/" + f)) << d << f;
    printf("concurrency: %d runs from %d disks, %d of them waited; AUTOEXEC.BAT %zu lines, "
           "ACAD.LSP %zu lines\n",
           runs, disks, waited, bat_now.size(), lsp_now.size());
}

// Two installations on one drive C:, the load line of ACAD.LSP shared. The
// removal of the second, held inside its rewrite of AUTOEXEC.BAT, runs at
// once with a reinstall of the first, which must wait for it there: the
// first is whole afterwards, the second gone, and the load line is there
// once.
TEST(concurrency, a_removal_beside_the_reinstall_of_the_other_installation)
{
    tmpdir t;
    const std::string c = t / "C", sup = c + "/ACADR13/COMMON/SUPPORT", disk = t / "disk";
    ASSERT_EQ(system(("mkdir -p '" + sup + "' '" + disk + "'").c_str()), 0);
    std::string bat = "@ECHO OFF\r\n", lsp = "(setvar \"CMDECHO\" 0)\r\n";
    for (int i = 0; i < 20000; i++) {
        char line[80];
        snprintf(line, sizeof line, "REM workstation %05d\r\n", i);
        bat += line;
        snprintf(line, sizeof line, "(setq station%05d %d)\r\n", i, i);
        lsp += line;
    }
    put_file(c + "/AUTOEXEC.BAT", bat);
    put_file(sup + "/ACAD.LSP", lsp);
    for (const std::string &f : product_files)
        put_file(disk + "/" + f, f + " of the installation disk\r\n");
    const std::string first = t / "first.ans", second = t / "second.ans";
    put_file(first, "");
    put_file(second, "directory = \\SECOND\n");
    const std::string out0 = t / "out0", err0 = t / "err0", out1 = t / "out1", err1 = t / "err1";
    for (const std::string &ans : {first, second}) {
        pid_t p = start(disk, {"--drive", "C=" + c, "--answers", ans}, out0, err0, "");
        int st = 0;
        ASSERT_EQ(waitpid(p, &st, 0), p);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << get_file(err0);
    }

    const std::string fifo = t / "hold";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t removal =
        start(disk, {"--drive", "C=" + c, "--answers", second, "--uninstall"}, out0, err0, fifo);
    ASSERT_GT(removal, 0);
    int hold = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(hold, 0);
    // A removal's new content is shorter: the file is emptied first.
    ASSERT_EQ(get_file(c + "/AUTOEXEC.BAT"), "") << "held with the file emptied";
    pid_t reinstall = start(disk, {"--drive", "C=" + c, "--answers", first}, out1, err1, "");
    ASSERT_GT(reinstall, 0);
    const std::string waiting =
        "Waiting for another program or TOVSET run to finish with C:\\AUTOEXEC.BAT.\n";
    EXPECT_TRUE(until([&] { return get_file(out1).find(waiting) != std::string::npos; }))
        << get_file(out1);
    ASSERT_EQ(write(hold, "g", 1), 1);
    close(hold);

    for (pid_t p : {removal, reinstall}) {
        int st = 0;
        ASSERT_EQ(waitpid(p, &st, 0), p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << st << ": " << get_file(p == removal ? err0 : err1)
            << get_file(p == removal ? out0 : out1);
    }
    EXPECT_NE(get_file(out0).find("Kept in C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP"),
              std::string::npos)
        << get_file(out0);

    // The first whole, the second gone.
    for (const std::string &f : product_files)
        EXPECT_EQ(get_file(c + "/RUVCAD/" + f), f + " of the installation disk\r\n") << f;
    EXPECT_TRUE(path_exists(c + "/RUVCAD/TOVIK.LSP"));
    EXPECT_FALSE(path_exists(c + "/SECOND"));
    const std::vector<std::string> bat_now = lines_of(get_file(c + "/AUTOEXEC.BAT"));
    const std::vector<std::string> lsp_now = lines_of(get_file(sup + "/ACAD.LSP"));
    EXPECT_TRUE(keeps_in_order(bat_now, lines_of(bat))) << "AUTOEXEC.BAT lost lines";
    EXPECT_TRUE(keeps_in_order(lsp_now, lines_of(lsp))) << "ACAD.LSP lost lines";
    EXPECT_EQ(count(bat_now, "SET RUVCAD=C:\\RUVCAD"), 1);
    EXPECT_EQ(count(bat_now, "SET RUVCAD=C:\\SECOND"), 0);
    EXPECT_EQ(bat_now.size(), lines_of(bat).size() + 1);
    EXPECT_EQ(count(lsp_now, txt_load_line), 1);
    EXPECT_EQ(lsp_now.size(), lines_of(lsp).size() + 1);
}

// The same on a file system that gives no locks: runs from one disk take
// turns through the lock file beside its work files, each says once that
// there are no locks, and no line is lost.
TEST(concurrency, runs_at_once_without_locks_lose_no_line)
{
    tmpdir t;
    const std::string c = t / "C", disk = t / "disk";
    ASSERT_EQ(mkdir(c.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    std::string bat = "@ECHO OFF\r\n";
    for (int i = 0; i < 40000; i++) {
        char line[80];
        snprintf(line, sizeof line, "REM workstation %05d\r\n", i);
        bat += line;
    }
    put_file(c + "/AUTOEXEC.BAT", bat);
    for (const std::string &f : product_files)
        put_file(disk + "/" + f, f + " of the installation disk\r\n");
    const int runs = 4;
    std::vector<pid_t> pid(runs);
    std::vector<std::string> out(runs), err(runs);
    for (int r = 0; r < runs; r++) {
        std::string ans = t / ("run" + std::to_string(r) + ".ans");
        put_file(ans, "directory = \\RUN" + std::to_string(r) + "\nacadlsp = no\n");
        out[r] = t / ("out" + std::to_string(r));
        err[r] = t / ("err" + std::to_string(r));
        pid[r] = start(disk, {"--drive", "C=" + c, "--answers", ans}, out[r], err[r], "", true);
        ASSERT_GT(pid[r], 0);
    }
    for (int r = 0; r < runs; r++) {
        int st = 0;
        ASSERT_EQ(waitpid(pid[r], &st, 0), pid[r]);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << "run " << r << " ended " << st << ": " << get_file(err[r]);
        EXPECT_NE(get_file(err[r]).find("tovset: warning: The disk of A:\\TOVIK.TMP gives no "
                                        "locks: runs that share it take turns through "
                                        "A:\\TOVIKTMP.LCK.\n"),
                  std::string::npos)
            << "run " << r << ": " << get_file(err[r]);
    }
    const std::vector<std::string> bat_now = lines_of(get_file(c + "/AUTOEXEC.BAT"));
    EXPECT_TRUE(keeps_in_order(bat_now, lines_of(bat))) << "AUTOEXEC.BAT lost lines";
    EXPECT_EQ(bat_now.size(), lines_of(bat).size() + runs);
    for (int r = 0; r < runs; r++)
        EXPECT_EQ(count(bat_now, "SET RUVCAD=C:\\RUN" + std::to_string(r)), 1) << "run " << r;
    for (const char *f : {"TOVIK.TMP", "TOVIKNEW.TMP", "TOVIKTMP.REC", "TOVIKTMP.LCK"})
        EXPECT_FALSE(path_exists(disk + "/" + f)) << f;
}
