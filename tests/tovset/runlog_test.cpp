// One-off answers with --set, and the record --log keeps of a run: read
// back line by line after interactive and unattended runs, with a break
// in the middle of a step, and when the log would be a file the run
// changes.
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>

#include <regex>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/hooks/hooks.h"
#include "platform/hostfs.h"
#include "frame/frame.h"
#include "tovset/options.h"
#include "frame/runlog.h"
#include "tovset/tovset_main.h"
#include "tests/support/install_world.h"
#include "tests/support/rows.h"
#include "tests/support/unattended_run.h"

namespace {

options opt;

// An unattended run with this answers file ("" for none) and these --set
// answers, as main makes it: its end goes into the log too.
outcome unattended(install_world &w, const char *answers, const std::vector<const char *> &sets,
                   const std::string &log = "")
{
    std::string file = answers ? ua_answers(w, answers) : "";
    start_world(w, "");
    opt = {};
    opt.answers = answers ? file.c_str() : nullptr;
    for (const char *s : sets)
        opt.set[opt.sets++] = s;
    opt.log = log.empty() ? nullptr : log.c_str();
    if (opt.log) {
        EXPECT_EQ(log_open(opt.log), 0);
    }
    return ua_run(opt);
}

// The lines of the log, each checked for its time stamp, which is then
// taken off.
std::vector<std::string> log_lines(const std::string &file)
{
    static const std::regex stamp(
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} ");
    std::vector<std::string> lines;
    std::string text = get_file(file);
    for (size_t i = 0, e; i < text.size(); i = e + 1) {
        e = text.find('\n', i);
        if (e == std::string::npos) {
            ADD_FAILURE() << "a line without its end: " << text.substr(i);
            break;
        }
        std::string l = text.substr(i, e - i);
        std::smatch m;
        if (!std::regex_search(l, m, stamp) || m.position(0) != 0) {
            ADD_FAILURE() << "no time stamp: " << l;
            lines.push_back(l);
        } else {
            lines.push_back(l.substr((size_t)m.length(0)));
        }
    }
    return lines;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

// The host path of rel under the world, in the host's own spelling (one
// separator between names), as the log gives it.
std::string host(const install_world &w, const std::string &rel)
{
    std::string p = w.t / rel, out;
    for (size_t i = 0; i < p.size(); i++)
        if (!(i > 0 && (p[i] == '/' || p[i] == '\\') && p[i] == p[i - 1]))
            out += p[i];
    return out;
}

// The steps of a default installation into C:\DIR, as the log gives them.
std::string default_steps(const install_world &w, const std::string &dir = "RUVCAD")
{
    std::string dos = dir, rel = dir;
    for (char &c : dos)
        c = c == '/' ? '\\' : c;
    std::string s = "step Write C:\\" + dos + "\\TOVIK.LSP (" + host(w, "C/" + rel + "/TOVIK.LSP") +
                    "): Completed.\n";
    for (const std::string &f : product_files)
        s += "step Copy C:\\" + dos + "\\" + f + " (" + host(w, "C/" + rel + "/" + f) +
             "): Completed.\n";
    s += "step Change C:\\AUTOEXEC.BAT (" + host(w, "C/AUTOEXEC.BAT") + "): Completed.\n";
    s += "step Change C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP (" +
         host(w, "C/ACADR13/COMMON/SUPPORT/ACAD.LSP") + "): Completed.\n";
    return s;
}

}  // namespace

// --set over the file's line for a key, beside the file's answers, alone,
// and each way it is refused, named by the key it gives.
TEST(set, answers_over_beside_and_without_the_file)
{
    const struct {
        const char *what;
        const char *answers;  // nullptr: no --answers
        std::vector<const char *> sets;
        int status;
        std::string made, err;  // made: a file the run leaves, under the world
    } cases[] = {
        {"over the file", "directory = \\A\n", {"directory=\\B"}, 0, "C/B/TOVIK.LSP", ""},
        {"beside the file", "directory = \\A\n", {" drive = d "}, 0, "D/A/TOVIK.LSP", ""},
        {"alone", nullptr, {"drive=D", "autoexec=no"}, 0, "D/RUVCAD/TOVIK.LSP", ""},
        {"a refused answer",
         nullptr,
         {"drive=E"},
         2,
         "",
         "tovset: --set drive: drive E: is not mapped\n"},
        {"a value its key never takes",
         "",
         {"autoexec=maybe"},
         2,
         "",
         "tovset: --set autoexec: autoexec: \"maybe\" is not yes or no\n"},
        {"an unknown key",
         nullptr,
         {"colour=red"},
         2,
         "",
         "tovset: --set colour: unknown key \"colour\"\n"},
        {"no value",
         nullptr,
         {"drive"},
         2,
         "",
         "tovset: --set drive: not a \"key = value\" line\n"},
        {"a key twice",
         nullptr,
         {"drive=c", "drive=d"},
         2,
         "",
         "tovset: --set drive: drive is given a second time with --set\n"},
        {"the file's own mistakes still by line",
         "\ncolour = red\n",
         {"drive=d"},
         2,
         "",
         "tovset: " + std::string("FILE") + ":2: unknown key \"colour\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        install_world w;
        outcome o = unattended(w, c.answers, c.sets);
        EXPECT_EQ(o.status, c.status);
        std::string err = c.err;
        size_t at = err.find("FILE");
        if (at != std::string::npos)
            err.replace(at, 4, w.t / "answers.txt");
        EXPECT_EQ(o.err, err);
        if (!c.made.empty()) {
            EXPECT_TRUE(path_exists(w.t / c.made)) << o.out;
        } else {
            EXPECT_FALSE(path_exists(w.c + "/RUVCAD")) << o.out;
        }
    }
}

TEST(runlog, an_unattended_run_is_recorded_line_by_line)
{
    install_world w;
    std::string log = w.t / "run.log";
    put_file(log, "an earlier run\n");
    outcome o = unattended(w, "directory = \\RUVCAD\nct_name = X1\n", {"acadlsp=yes"}, log);
    ASSERT_EQ(o.status, 0) << o.err;
    std::string text = get_file(log);
    // What was in the file stays, and the record follows it.
    ASSERT_EQ(text.compare(0, 15, "an earlier run\n"), 0);
    put_file(w.t / "run.log.tail", text.substr(15));
    std::string got = joined(log_lines(w.t / "run.log.tail"));
    std::string want = "answer drive = C (the default)\n"
                       "answer directory = C:\\RUVCAD (given)\n"
                       "answer ct_name = X1 (given)\n"
                       "answer tk_name = TK (the default)\n"
                       "answer autoexec = yes (the default)\n"
                       "answer autoexec_dir = C:\\ (the default)\n"
                       "answer acadlsp = yes (given)\n"
                       "answer acadlsp_dir = C:\\ACADR13\\COMMON\\SUPPORT (the default)\n"
                       "answer create = no (the default)\n"
                       "step Make directory C:\\RUVCAD (" +
                       host(w, "C/RUVCAD") + "): Completed.\n" + default_steps(w) +
                       "end status 0\n";
    EXPECT_EQ(got, want);
}

TEST(runlog, an_interactive_run_is_recorded_up_to_its_end)
{
    install_world w;
    std::string log = w.t / "run.log";
    // Every default but a new directory, which the question makes.
    start_world(w, "\r\\NEW\\SUB\r\r\r\r\r\r\r\r\r\r\r");
    ASSERT_EQ(log_open(log.c_str()), 0);
    opt = {};
    tovset_options(&opt);
    int st = hl_run(tovset_main);
    tovset_options(nullptr);
    ASSERT_EQ(st, 0);
    std::string got = joined(log_lines(log));
    std::string steps = default_steps(w, "NEW/SUB");
    std::string want = "step Make directory C:\\NEW (" + host(w, "C/NEW") +
                       "): Completed.\n"
                       "step Make directory C:\\NEW\\SUB (" +
                       host(w, "C/NEW/SUB") +
                       "): Completed.\n"
                       "answer drive = C (the default)\n"
                       "answer directory = C:\\NEW\\SUB (given)\n"
                       "answer ct_name = CT (the default)\n"
                       "answer tk_name = TK (the default)\n"
                       "answer autoexec = yes (the default)\n"
                       "answer autoexec_dir = C:\\ (the default)\n"
                       "answer acadlsp = yes (the default)\n"
                       "answer acadlsp_dir = C:\\ACADR13\\COMMON\\SUPPORT (the default)\n"
                       "answer create = no (the default)\n" +
                       steps + "end status 0\n";
    EXPECT_EQ(got, want);
}

// A break inside a copy: that step is recorded as not finished, and the
// status is the break's.
TEST(runlog, a_break_records_the_step_it_stopped)
{
    install_world w;
    std::string log = w.t / "run.log";
    start_world(w, "\r\r\r\r\r\r\r\r\r");
    hl_break_at(3, 130);
    ASSERT_EQ(log_open(log.c_str()), 0);
    opt = {};
    tovset_options(&opt);
    int st = hl_run(tovset_main);
    tovset_options(nullptr);
    hl_break_at(0, 0);
    ASSERT_EQ(st, 130);
    std::vector<std::string> lines = log_lines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "end status 130");
    EXPECT_NE(lines[lines.size() - 2].find(": not finished, the run was stopped."),
              std::string::npos)
        << joined(lines);
}

// A log that is a file the run reads or changes: refused before anything
// is written there or anywhere, and a log the open made is taken away
// again.
TEST(runlog, the_log_is_none_of_the_files_of_the_run)
{
    const struct {
        std::string file;  // under the world; "answers" the answers file
        std::string dos;   // "" for the host path
        bool existed;
        bool reads;
        const char *answers = "";
    } cases[] = {
        {"C/AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT", true, false},
        {"C/ACADR13/COMMON/SUPPORT/ACAD.LSP", "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP", true,
         false},
        {"disk/TOVIK.TMP", "A:\\TOVIK.TMP", false, false},
        {"disk/TOVIKNEW.TMP", "A:\\TOVIKNEW.TMP", false, false},
        {"disk/TOVIKTMP.REC", "A:\\TOVIKTMP.REC", false, false},
        {"disk/TOVIKPRB.TMP", "A:\\TOVIKPRB.TMP", false, false},
        {"C/TOVIKTMP.WHR", "C:\\TOVIKTMP.WHR", false, false},
        {"C/TEMP/TOVIK.TMP", "C:\\TEMP\\TOVIK.TMP", false, false, "work_dir = C:\\TEMP\n"},
        {"C/RUVCAD/TOVIK.DOC", "C:\\RUVCAD\\TOVIK.DOC", false, false},
        // What the run only reads: a line added there would go into every
        // later installation.
        {"disk/TOVIK.DOC", "A:\\TOVIK.DOC", true, true},
        {"disk/_TOVIK.LSP", "A:\\_TOVIK.LSP", true, true},
        {"disk/TOVSET.EXE", "A:\\TOVSET.EXE", true, true},
        {"answers.txt", "", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        install_world w;
        mkdir((w.c + "/RUVCAD").c_str(), 0755);
        mkdir((w.c + "/TEMP").c_str(), 0755);
        work_dir[0] = 0;
        std::string log = w.t / c.file;
        put_file(w.t / "answers.txt", c.answers);
        std::string before = get_file(log);
        outcome o = unattended(w, c.answers, {}, log);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "tovset: --log " + log + ": it is " + (c.dos.empty() ? log : c.dos) +
                             (c.reads ? ", which this run reads\n" : ", which this run changes\n"));
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(path_exists(log), c.existed);
        EXPECT_EQ(get_file(log), before);
        EXPECT_FALSE(path_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    }
}

// What a dead run left and this one takes away is said, not done in
// silence: a line of its own among the unattended run's lines, and a
// note in the log with the host path.
TEST(runlog, a_dead_runs_leftover_taken_away_is_said_and_recorded)
{
    install_world w;
    std::string log = w.t / "run.log";
    put_file(w.disk + "/TOVIKNEW.TMP", "half a first pa");
    put_file(w.disk + "/TOVIKTMP.REC", "");
    outcome o = unattended(w, "", {}, log);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(path_exists(w.disk + "/TOVIKNEW.TMP"));
    const std::string rec = "Removed A:\\TOVIKTMP.REC, left by a run that had stopped.\n",
                      temp = "Removed A:\\TOVIKNEW.TMP, left by a run that had stopped.\n";
    // Each where it happens, the row it came in begun again after it.
    const std::string row = "Modifying C:\\AUTOEXEC.BAT...\n";
    EXPECT_NE(o.out.find(row + rec + row + temp + "Modifying C:\\AUTOEXEC.BAT...Completed.\n"),
              std::string::npos)
        << o.out;
    std::string got = joined(log_lines(log));
    EXPECT_NE(got.find("note Removed A:\\TOVIKTMP.REC (" + host(w, "disk/TOVIKTMP.REC") +
                       "), left by a run that had stopped.\n"
                       "note Removed A:\\TOVIKNEW.TMP (" +
                       host(w, "disk/TOVIKNEW.TMP") + "), left by a run that had stopped.\n"),
              std::string::npos)
        << got;
}

namespace {

// The other run, which holds AUTOEXEC.BAT for a few of this run's tries.
int held = -1;

void let_go_after_two(int n)
{
    if (n == 2 && held >= 0) {
        host_close(held);
        held = -1;
    }
}

}  // namespace

// Whatever an unattended run says on standard error is in its log, whole,
// the system's reason with it: a warning as a warning, a refusal or a
// failure as an error, or as the end of the step it stopped. What it says
// on standard output alone (a wait for another run) is a note.
TEST(runlog, every_refusal_and_failure_is_in_the_log_with_its_reason)
{
    const std::string nospc = strerror(ENOSPC);
    const struct {
        const char *what;
        const char *answers;
        std::vector<const char *> sets;
        std::function<void(install_world &)> setup;
        int status;
        std::string want;  // a line of the log; FILE the answers file, @ the copy's host path
    } cases[] = {
        {"an answer --set gives that is refused",
         nullptr,
         {"drive=E"},
         nullptr,
         2,
         "error --set drive: drive E: is not mapped"},
        {"a line of the answers file",
         "\ncolour = red\n",
         {},
         nullptr,
         2,
         "error FILE:2: unknown key \"colour\""},
        {"a default the answers refuse",
         "create = no\nacadlsp_dir = C:\\NONE\n",
         {},
         nullptr,
         2,
         "error FILE:2: C:\\NONE\\ACAD.LSP not found (create = yes makes it, empty)"},
        {"a check before the first write",
         "",
         {},
         [](install_world &w) {
             put_file(w.disk + "/TOVIK.TMP", "SET RUVCAD=C:\\OLD\r\n");
             put_file(w.disk + "/TOVIKTMP.REC", "C:\\AUTOEXEC.BAT " + w.bat(w.c) + "\n");
         },
         1,
         "error cannot install: A:\\TOVIK.TMP already exists: it holds the whole new content of "
         "C:\\AUTOEXEC.BAT (BAT); copy it there, then delete it"},
        {"a copy that fails",
         "",
         {},
         [](install_world &) { dfault_write("TOVIK.DCL", 0); },
         1,
         "step Copy C:\\RUVCAD\\TOVIK.DCL (@): Error - cannot write "
         "C:\\RUVCAD\\TOVIK.DCL, TOVSET cancelled. (" +
             nospc + ")"},
        {"a lock waited for",
         "",
         {},
         [](install_world &w) {
             held = host_open_lock(w.bat(w.c).c_str(), 1);
             ASSERT_GE(held, 0);
             ASSERT_EQ(host_trylock(held), 0);
             hook_naps(let_go_after_two);
         },
         0,
         "note Waiting for another program or TOVSET run to finish with C:\\AUTOEXEC.BAT."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        install_world w;
        std::string log = w.t / "run.log";
        if (c.setup)
            c.setup(w);
        outcome o = unattended(w, c.answers, c.sets, log);
        hooks_reset();
        if (held >= 0)
            host_close(held);
        held = -1;
        EXPECT_EQ(o.status, c.status) << o.err;
        std::vector<std::string> lines = log_lines(log);
        std::string got = joined(lines);
        std::string want = c.want;
        for (size_t at; (at = want.find("FILE")) != std::string::npos;)
            want.replace(at, 4, w.t / "answers.txt");
        for (size_t at; (at = want.find("(BAT)")) != std::string::npos;)
            want.replace(at, 5, "(" + w.bat(w.c) + ")");  // as the record has it
        for (size_t at; (at = want.find('@')) != std::string::npos;)
            want.replace(at, 1, host(w, "C/RUVCAD/TOVIK.DCL"));
        EXPECT_NE(got.find(want + "\n"), std::string::npos) << got;
        // Each line on standard error, as it is there.
        for (size_t i = 0, e; i < o.err.size(); i = e + 1) {
            e = o.err.find('\n', i);
            std::string l = o.err.substr(i, e - i);
            ASSERT_EQ(l.compare(0, 8, "tovset: "), 0) << l;
            l = l.substr(8);
            if (l.compare(0, 9, "warning: ") == 0)
                l = "warning " + l.substr(9);
            EXPECT_NE(got.find(l + "\n"), std::string::npos) << l << "\n" << got;
        }
        EXPECT_EQ(lines.back(), "end status " + std::to_string(c.status));
    }
}

// On the screen the fatal message stands alone; the log has the system's
// reason after it, as the unattended run's line does.
TEST(runlog, a_fatal_error_on_the_screen_is_recorded_with_its_reason)
{
    install_world w;
    std::string log = w.t / "run.log";
    start_world(w, "\r\r\r\r\r\r\r\r\r");
    dfault_write("TOVIK.DCL", 0);
    ASSERT_EQ(log_open(log.c_str()), 0);
    opt = {};
    tovset_options(&opt);
    int st = hl_run(tovset_main);
    tovset_options(nullptr);
    hooks_reset();
    ASSERT_EQ(st, 0);
    EXPECT_EQ(win_line(win_find("Error - cannot write")),
              "Error - cannot write C:\\RUVCAD\\TOVIK.DCL, TOVSET cancelled.");
    std::string got = joined(log_lines(log));
    EXPECT_NE(got.find("step Copy C:\\RUVCAD\\TOVIK.DCL (" + host(w, "C/RUVCAD/TOVIK.DCL") +
                       "): Error - cannot write C:\\RUVCAD\\TOVIK.DCL, TOVSET cancelled. (" +
                       strerror(ENOSPC) + ")\n"),
              std::string::npos)
        << got;
}

// A removal's dry run on the screen gives a failed check as a row of its
// list; the log has it as the unattended run's line.
TEST(runlog, a_check_the_screen_lists_is_in_the_log)
{
    install_world w;
    std::string log = w.t / "run.log";
    ASSERT_EQ(unattended(w, "", {}).status, 0);
    put_file(w.disk + "/TOVIK.TMP", "SET RUVCAD=C:\\OLD\r\n");
    start_world(w, "\r\r\r\r\r\r\r\r  ");
    ASSERT_EQ(log_open(log.c_str()), 0);
    opt = {};
    opt.uninstall = 1;
    opt.dry_run = 1;
    tovset_options(&opt);
    int st = hl_run(tovset_main);
    tovset_options(nullptr);
    ASSERT_EQ(st, 0);
    const std::string why = "A:\\TOVIK.TMP already exists: it may hold the only copy of a file an "
                            "earlier run was changing";
    EXPECT_GT(win_find("Cannot remove: A:\\TOVIK.TMP already exists"), 0);
    std::string got = joined(log_lines(log));
    EXPECT_NE(got.find("error cannot remove: " + why + "\n"), std::string::npos) << got;
}
