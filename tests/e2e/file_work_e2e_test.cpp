// Breaks while the files are written: a signal or a Ctrl-C during the
// rewrite of AUTOEXEC.BAT waits until the file is whole again, and one
// during a long copy takes the half-made copy away. The run is held at the
// point by the installer's test build (a FIFO named in TOVSET_HOLD_EDIT or
// _COPY).
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/installer.h"

namespace {

// The installation proper starts after eight Enters from the drive question.
void answer_defaults(e2e_session *s)
{
    for (int i = 0; i < 8; i++)
        e2e_keys(s, {"Enter"});
}

// Open the hold's FIFO for writing once the run waits in it; -1 when it
// never comes to wait there.
int held_at(e2e_session *s, const std::string &fifo)
{
    int fd = -1;
    e2e_wait(
        s,
        [&](const pane &) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0;
        },
        nullptr);
    return fd;
}

// Start the run with the hold hook named `where` (EDIT or COPY) on a FIFO,
// answer every question with its default and, once the run waits in the
// hold, open the FIFO for writing: a byte written there lets it go on.
// -1 when the run never comes to the hold.
int start_held(e2e_session *s, e2e_run &r, const char *where)
{
    const std::string fifo = s->dir / "hold";
    if (mkfifo(fifo.c_str(), 0600) != 0)
        return -1;
    r.prog = installer_hooks_bin;
    r.env.push_back({std::string("TOVSET_HOLD_") + where, fifo});
    pane p;
    if (!start_at_drive_question(s, r, &p))
        return -1;
    answer_defaults(s);
    return held_at(s, fifo);
}

// The signals delivered to pid and still waiting for its handler, from
// the kernel's record (SigPnd and ShdPnd).
bool has_pending(int pid, int sig)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    unsigned long long mask = 0;
    while (std::getline(f, line))
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            mask |= std::stoull(line.substr(7), nullptr, 16);
    return mask & (1ULL << (sig - 1));
}

bool alive(int pid)
{
    return kill(pid, 0) == 0;
}

// The runs whose rewrite a break is tried on.
enum { ASKED, ANSWERS, REMOVAL };

// Start a run of this kind held in its first rewrite: an installation
// asked on the screen or from an answers file (AUTOEXEC.BAT), or a
// removal asked on the screen of what an answers run installed (ACAD.LSP,
// the first it takes back). The hold's FIFO open for writing, or -1.
int start_in_rewrite(e2e_session *s, e2e_run &r, int run)
{
    if (run == ASKED)
        return start_held(s, r, "EDIT");
    const std::string ans = s->dir / "ans", fifo = s->dir / "hold";
    put_file(ans, "");
    if (run == REMOVAL) {
        std::string out, err;
        int st = run_plain(
            {"env", "-C", r.cwd, "TOVSET_DRIVE_C=" + (s->dir / "C"), TOVSET_BIN, "--answers", ans},
            &out, &err);
        if (st != 0) {
            ADD_FAILURE() << "the installation to remove: " << err;
            return -1;
        }
    }
    if (mkfifo(fifo.c_str(), 0600) != 0)
        return -1;
    r.prog = installer_hooks_bin;
    r.env.push_back({"TOVSET_HOLD_EDIT", fifo});
    pane p;
    if (run == ANSWERS) {
        r.args = {"--answers", ans};
        if (!e2e_start(s, r))
            return -1;
    } else {
        r.args = {"--uninstall"};
        if (!start_at_drive_question(s, r, &p))
            return -1;
        answer_defaults(s);
        if (!wait_removal_question(s, &p)) {
            ADD_FAILURE() << pane_dump(p);
            return -1;
        }
        e2e_type(s, "y");
    }
    return held_at(s, fifo);
}

}  // namespace

// A hang-up, a terminate, an interrupt or a quit from outside, and a Ctrl-C
// typed, while the file stands emptied for its rewrite, in each kind of
// run: the run goes on until the file is whole and the work file gone
// (a removal's other file not begun), then ends with the signal's status
// and the terminal given back. The screen's run then gives its summary,
// and a run without a screen says on standard error what it had done.
TEST(e2e_file_work, a_break_in_the_rewrite_waits_until_the_file_is_whole)
{
    const struct {
        const char *name;
        int sig;  // 0: Ctrl-C typed
        int status;
    } ends[] = {
        {"SIGHUP", SIGHUP, 129},   {"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 130},
        {"SIGQUIT", SIGQUIT, 131}, {"Ctrl-C", 0, 130},
    };
    const char *const runs[] = {" asked on the screen", " from an answers file", " in a removal"};
    for (int run : {ASKED, ANSWERS, REMOVAL}) {
        for (const auto &e : ends) {
            SCOPED_TRACE(std::string(e.name) + runs[run]);
            e2e_session s;
            e2e_run r = installer_run(&s);
            put_demo(&s, &r);
            const std::string bat = s.dir / "C/AUTOEXEC.BAT",
                              lsp = s.dir / "C/ACADR13/COMMON/SUPPORT/ACAD.LSP";
            const std::string old_bat = get_file(bat), old_lsp = get_file(lsp);
            int fd = start_in_rewrite(&s, r, run);
            ASSERT_GE(fd, 0) << "never held in the rewrite";
            const std::string installed_bat = get_file(bat);
            // Held before the rewrite's first byte: a file whose new content
            // is shorter (the removal's) is emptied, a longer one written
            // over in place.
            EXPECT_EQ(get_file(run == REMOVAL ? lsp : bat), run == REMOVAL ? "" : old_bat)
                << "held at the rewrite's start";
            const int pid = e2e_pid(&s);
            ASSERT_GT(pid, 0);
            if (e.sig) {
                ASSERT_EQ(kill(pid, e.sig), 0);
                // Taken by the handler, and the run still there.
                ASSERT_TRUE(e2e_wait(
                    &s, [&](const pane &) { return !has_pending(pid, e.sig); }, nullptr));
                EXPECT_TRUE(alive(pid)) << "ended in the rewrite";
            } else {
                e2e_keys(&s, {"C-c"});
                // Taken in, as a byte or as the terminal's SIGINT.
                ASSERT_TRUE(e2e_wait(
                    &s, [&](const pane &) { return !has_pending(pid, SIGINT); }, nullptr));
            }
            ASSERT_EQ(write(fd, "x", 1), 1);
            close(fd);

            int status = -1;
            ASSERT_TRUE(e2e_wait_exit(&s, &status));
            EXPECT_EQ(status, e.status);
            if (run == REMOVAL) {
                // Whole again, without the line; the rest not begun.
                EXPECT_EQ(get_file(lsp), old_lsp + "\r\n");
                EXPECT_EQ(get_file(bat), installed_bat);
            } else {
                EXPECT_EQ(get_file(bat), "SET RUVCAD=C:\\RUVCAD\r\n" + old_bat);
            }
            EXPECT_EQ(access((r.cwd + "/TOVIK.TMP").c_str(), F_OK), -1) << "work file left";
            expect_given_back(&s);
            const char *said = run == ASKED
                                   ? "TOVSET was stopped before the installation was complete."
                               : run == ANSWERS ? "tovset: Changed C:\\AUTOEXEC.BAT"
                                                : nullptr;
            pane p;
            if (said) {
                EXPECT_TRUE(e2e_wait_text(&s, said, &p)) << pane_dump(p);
            }
        }
    }
}

// A Ctrl-C typed during the copy of a large (sparse) product file ends the
// run inside the copy: status 130, the half-made copy taken away, the
// copies before it kept.
TEST(e2e_file_work, ctrl_c_inside_a_long_copy_takes_the_half_copy_away)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    put_demo(&s, &r);
    // The first product file copied, made 5 GiB of holes.
    ASSERT_EQ(truncate((r.cwd + "/TOVSET.EXE").c_str(), 5LL << 30), 0);
    int fd = start_held(&s, r, "COPY");
    ASSERT_GE(fd, 0) << "never held in the copy";
    const std::string copy = s.dir / "C/RUVCAD/TOVSET.EXE";
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0) << "the copy is under way";
    e2e_keys(&s, {"C-c"});
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);

    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    EXPECT_EQ(status, 130);
    EXPECT_EQ(stat(copy.c_str(), &st), -1) << "half copy left, " << st.st_size << " bytes";
    EXPECT_EQ(get_file(s.dir / "C/RUVCAD/TOVIK.LSP").empty(), false) << "the loader kept";
    expect_given_back(&s);
}

// A key other than Ctrl-C typed while the files are written is no break:
// it waits, as type-ahead, and answers the completion message's key wait.
TEST(e2e_file_work, other_keys_typed_meanwhile_wait_for_the_next_read)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    put_demo(&s, &r);
    int fd = start_held(&s, r, "COPY");
    ASSERT_GE(fd, 0) << "never held in the copy";
    e2e_type(&s, "q");
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);

    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status)) << "the typed key was lost";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(get_file(s.dir / "C/AUTOEXEC.BAT").compare(0, 22, "SET RUVCAD=C:\\RUVCAD\r\n"), 0);
    expect_given_back(&s);
}

// A limit on the size of a file (ulimit -f) that the work file of a run
// from an answers file passes: the write fails and is reported, the run
// ends with status 1 instead of being killed, AUTOEXEC.BAT is as it was
// and no work file is left to stop the next run.
TEST(e2e_file_work, a_file_size_limit_fails_the_write_of_an_answers_run)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    put_demo(&s, &r);
    // Small products, a large AUTOEXEC.BAT: the limit falls in its first
    // pass (blocks of 512 or 1024 bytes, as the shell counts them).
    put_file(r.cwd + "/TOVSET.EXE", "MZ installer\r\n");
    const std::string bat = s.dir / "C/AUTOEXEC.BAT";
    std::string big = get_file(bat);
    while (big.size() < (2u << 20))
        big += "REM a line to make the file long, as some are\r\n";
    put_file(bat, big);
    const std::string ans = s.dir / "ans";
    put_file(ans, "");
    std::string out, err;
    int st = run_plain({"env", "-C", r.cwd, "TOVSET_DRIVE_C=" + (s.dir / "C"), "sh", "-c",
                        "ulimit -f 1000 && exec \"$0\" --answers \"$1\"", TOVSET_BIN, ans},
                       &out, &err);
    EXPECT_EQ(st, 1) << err;
    EXPECT_NE(err.find("Error - cannot write A:\\TOVIK"), std::string::npos) << err;
    EXPECT_NE(err.find("tovset: Wrote 12 files into C:\\RUVCAD"), std::string::npos) << err;
    EXPECT_TRUE(get_file(bat) == big) << "AUTOEXEC.BAT changed";
    std::string left;
    for (const char *tmp : {"TOVIK.TMP", "TOVIKNEW.TMP"})
        if (access((r.cwd + "/" + tmp).c_str(), F_OK) == 0)
            left += tmp;
    EXPECT_EQ(left, "") << "a work file left";
}

// A run killed inside its rewrite with its work file in a work directory:
// the next run, without that option, is led to the work file by the mark
// beside AUTOEXEC.BAT and stops before it writes anything, naming the file
// that holds the only whole copy; the cut AUTOEXEC.BAT is left for the user.
TEST(e2e_file_work, a_kill_in_the_rewrite_leaves_a_work_file_the_next_run_finds)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    put_demo(&s, &r);
    const std::string ans = s.dir / "ans", fifo = s.dir / "hold", temp = s.dir / "C/TEMP";
    put_file(ans, "");
    mkdir(temp.c_str(), 0755);
    const std::string bat = s.dir / "C/AUTOEXEC.BAT", old_bat = get_file(bat);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    r.prog = installer_hooks_bin;
    r.env.push_back({"TOVSET_HOLD_EDIT", fifo});
    r.args = {"--answers", ans, "--work-dir", "C:\\TEMP"};
    ASSERT_TRUE(e2e_start(&s, r));
    int fd = held_at(&s, fifo);
    ASSERT_GE(fd, 0) << "never held in the rewrite";
    ASSERT_EQ(get_file(bat), old_bat) << "held before the rewrite's first byte";
    const int pid = e2e_pid(&s);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    close(fd);
    const std::string whole = "SET RUVCAD=C:\\RUVCAD\r\n" + old_bat;
    ASSERT_TRUE(get_file(temp + "/TOVIK.TMP") == whole);

    for (const char *dir : {"", "C:\\"}) {
        SCOPED_TRACE(*dir ? "another work directory" : "no work directory");
        std::vector<std::string> cmd = {"env",
                                        "-C",
                                        r.cwd,
                                        "TOVSET_DRIVE_C=" + (s.dir / "C"),
                                        "XDG_STATE_HOME=" + (s.dir / "state"),
                                        TOVSET_BIN,
                                        "--answers",
                                        ans};
        if (*dir) {
            cmd.push_back("--work-dir");
            cmd.push_back(dir);
        }
        std::string out, err;
        EXPECT_EQ(run_plain(cmd, &out, &err), 1) << err;
        EXPECT_EQ(err, "tovset: cannot install: C:\\TEMP\\TOVIK.TMP already exists: it holds the "
                       "whole new content of C:\\AUTOEXEC.BAT (" +
                           bat + "); copy it there, then delete it\n");
        EXPECT_EQ(get_file(bat), old_bat) << "the next run wrote over the cut file";
        EXPECT_TRUE(get_file(temp + "/TOVIK.TMP") == whole);
    }
}
