// The answers of an installation typed in a real terminal, saved with
// --save-answers, and replayed with --answers on another machine's fresh
// drives: the same files, byte for byte. A dry run and a removal there
// with the same file.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/e2e/installer.h"
#include "tests/support/tree.h"

namespace {

const char complete[] = "Installation complete, press any key to return to system.";

// The installer without a terminal, in the disk of s, drive C: in s.
int plain_run(e2e_session *s, const std::vector<std::string> &args, std::string *out,
              std::string *err)
{
    std::vector<std::string> argv = {"env", "-C", s->dir / "disk",
                                     "TOVSET_DRIVE_C=" + (s->dir / "C"), TOVSET_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_plain(argv, out, err);
}

}  // namespace

TEST(e2e_answers, a_saved_installation_replays_to_the_same_files)
{
    e2e_session typed;
    e2e_run r = installer_run(&typed);
    ASSERT_NO_FATAL_FAILURE(put_demo(&typed, &r));
    const std::string saved = typed.dir / "answers.txt";
    r.args = {"--save-answers", saved};

    pane p;
    ASSERT_TRUE(start_at_drive_question(&typed, r, &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 3, "Enter the path for TOVIK <\\RUVCAD> ? ", &p));
    e2e_type(&typed, "\\TOVIK\\PRG");
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 4, "Name entered to access Change Text <CT> ? ", &p));
    e2e_type(&typed, "CT2");
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 5, "Name entered to access Change Property <TK> ? ", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 14, "and add it to your AUTOEXEC.BAT file <Y> ? ", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 15, "Where is AUTOEXEC.BAT located <C:\\> ? ", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 17, "Should I modify your ACAD.LSP file", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 18, "Where is ACAD.LSP located", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(e2e_wait_text(&typed, complete, &p)) << pane_dump(p);
    e2e_keys(&typed, {"Space"});
    ASSERT_EQ(wait_status(&typed), 0);
    expect_given_back(&typed);
    const std::map<std::string, std::string> installed = tree_of(typed.dir / "C");
    ASSERT_TRUE(installed.count("/TOVIK/PRG/TOVIK.LSP")) << get_file(saved);

    // Another machine: the same disk and drive, untouched.
    e2e_session other;
    e2e_run o = installer_run(&other);
    ASSERT_NO_FATAL_FAILURE(put_demo(&other, &o));
    const std::map<std::string, std::string> fresh = tree_of(other.dir / "C");
    std::string out, err;

    EXPECT_EQ(plain_run(&other, {"--answers", saved, "--dry-run"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find("Make directory C:\\TOVIK\\PRG (" + (other.dir / "C/TOVIK/PRG") + ")\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(tree_of(other.dir / "C") == fresh) << "the dry run changed the drive";

    EXPECT_EQ(plain_run(&other, {"--answers", saved}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.substr(0, 20), "Installing files...\n");
    EXPECT_EQ(out.substr(out.size() - 23), "Installation complete.\n");
    EXPECT_TRUE(tree_of(other.dir / "C") == installed) << get_file(saved);
    EXPECT_TRUE(tree_of(other.dir / "disk") == tree_of(typed.dir / "disk"));

    // Taken back with the same answers, the drive is as it came.
    EXPECT_EQ(plain_run(&other, {"--answers", saved, "--uninstall"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    std::map<std::string, std::string> back = tree_of(other.dir / "C");
    EXPECT_EQ(back["/TOVIK"], "<dir>") << out;
    back.erase("/TOVIK");
    // Its rewrite ends the last line of ACAD.LSP, as the insertion did.
    const std::string lsp = "/ACADR13/COMMON/SUPPORT/ACAD.LSP";
    EXPECT_EQ(back[lsp], fresh.at(lsp) + "\r\n");
    back[lsp] = fresh.at(lsp);
    EXPECT_TRUE(back == fresh) << out;
}

// Its lines read by nobody (the reader gone before the first one): the
// installation is still whole and ends as it would have, quietly, as a
// pipe into head wants it; the log says so. Lines that cannot be written
// to a file (a full disk) are lost for good: that fails the run, with the
// system's reason.
TEST(e2e_answers, a_reader_gone_away_does_not_cut_the_installation_short)
{
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full disk" : "the reader gone");
        e2e_session s;
        e2e_run r = installer_run(&s);
        ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
        const std::string answers = s.dir / "answers.txt", log = s.dir / "run.log";
        put_file(answers, "");
        const std::string disk = s.dir / "disk", c = s.dir / "C";

        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        close(out[0]);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int to = full ? open("/dev/full", O_WRONLY) : out[1];
            dup2(to, 1);
            dup2(err[1], 2);
            if (chdir(disk.c_str()) == 0 && setenv("TOVSET_DRIVE_C", c.c_str(), 1) == 0)
                execl(TOVSET_BIN, TOVSET_BIN, "--answers", answers.c_str(), "--log", log.c_str(),
                      (char *)nullptr);
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        std::string msg;
        char buf[512];
        ssize_t n;
        while ((n = read(err[0], buf, sizeof buf)) > 0)
            msg.append(buf, (size_t)n);
        close(err[0]);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
        EXPECT_EQ(WEXITSTATUS(st), full ? 1 : 0);
        EXPECT_EQ(msg, full ? "tovset: write error on standard output (" +
                                  std::string(strerror(ENOSPC)) + ")\n"
                            : "");
        const std::string record = get_file(log);
        EXPECT_EQ(record.find("note Standard output was closed by its reader before the run "
                              "ended.\n") != std::string::npos,
                  !full)
            << record;
        EXPECT_NE(record.find(full ? "end status 1\n" : "end status 0\n"), std::string::npos)
            << record;
        const auto t = tree_of(c);
        EXPECT_TRUE(t.count("/RUVCAD/CATALOG.TXT"));
        EXPECT_EQ(t.at("/AUTOEXEC.BAT").substr(0, 22), "SET RUVCAD=C:\\RUVCAD\r\n");
        EXPECT_NE(t.at("/ACADR13/COMMON/SUPPORT/ACAD.LSP").find("tovik.lsp"), std::string::npos);
    }
}
