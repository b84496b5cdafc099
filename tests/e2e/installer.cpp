/*
 * Sets up an installer run inside a session's own directory, drives it to known questions and
 * checks the terminal it leaves behind. The usual order is installer_run, which makes the empty
 * disk and drive C:, then put_demo to fill them, then start_at_drive_question, which starts the
 * run. The waits after that poll the captured pane with a predicate and hand back the capture that
 * decided it. Window rows and columns count from 1 and are turned into screen positions here.
 */
#include "tests/e2e/installer.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#ifndef TOVSET_BIN
#error "TOVSET_BIN: the installer to test, set by the build"
#endif
#ifndef TOVSET_HOOKS_BIN
#error "TOVSET_HOOKS_BIN: the installer's test build, set by the build"
#endif
#ifndef TOVSET_DEMO
#error "TOVSET_DEMO: the demo disk and drive of the repository, set by the build"
#endif

const char installer_bin[] = TOVSET_BIN;
const char installer_hooks_bin[] = TOVSET_HOOKS_BIN;
const char demo_dir[] = TOVSET_DEMO;

e2e_run installer_run(e2e_session *s, int cols, int rows)
{
    e2e_run r;
    r.prog = installer_bin;
    r.cwd = s->dir / "disk";
    mkdir(r.cwd.c_str(), 0755);
    mkdir((s->dir / "C").c_str(), 0755);
    // The user's state directory the session's own, never the tester's.
    r.env = {{"TOVSET_DRIVE_C", s->dir / "C"},
             {"LC_ALL", "C.UTF-8"},
             {"XDG_STATE_HOME", s->dir / "state"}};
    r.cols = cols;
    r.rows = rows;
    return r;
}

bool at_drive_question(const pane &p)
{
    // The length in bytes serves as a width in cells, which holds while the question has one byte
    // to a cell.
    return pane_text(p, DRIVE_ROW, 4, (int)strlen(txt_q_drive)) == txt_q_drive;
}

bool start_at_drive_question(e2e_session *s, pane *p)
{
    return start_at_drive_question(s, installer_run(s), p);
}

// On a timeout *p is dumped into the log, so p must not be null here.
bool start_at_drive_question(e2e_session *s, const e2e_run &r, pane *p)
{
    if (!e2e_start(s, r))
        return false;
    bool ok = e2e_wait(s, at_drive_question, p);
    if (!ok)
        ADD_FAILURE() << "no drive question; the screen:\n" << pane_dump(*p);
    return ok;
}

void expect_given_back(e2e_session *s, bool resized)
{
    // A fatal failure leaves only this function; the caller goes on to its next statement.
    ASSERT_TRUE(e2e_ended(s)) << "the run has not ended";
    EXPECT_EQ(e2e_stty(s, "after"), e2e_stty(s, "before")) << "terminal modes";
    e2e_expect_screen(s, [&](const pane &p) {
        EXPECT_EQ(e2e_format(s, "#{alternate_on} #{cursor_flag}"), "0 1")
            << "the shell's screen and a visible cursor";
        if (!resized) {
            EXPECT_EQ(pane_text(p, 1, 1, (int)strlen(e2e_shell_line)), e2e_shell_line)
                << "the shell's line";
        }
    });
}

void put_demo(e2e_session *s, e2e_run *r, const std::string &d)
{
    const std::string demo = demo_dir;
    std::string out, err;
    // The "/." copies a folder's contents into the directory that installer_run made, not the
    // folder itself as a level below it.
    const std::vector<std::vector<std::string>> copies = {
        {"cp", "-R", demo + "/disk/.", r->cwd},
        {"cp", installer_bin, r->cwd + "/TOVSET.EXE"},
        {"cp", "-R", demo + "/C/.", s->dir / "C"},
    };
    for (const auto &argv : copies)
        ASSERT_EQ(run_plain(argv, &out, &err), 0) << argv[0] << " " << argv[2] << ": " << err;
    if (!d.empty()) {
        mkdir(d.c_str(), 0755);
        ASSERT_EQ(run_plain({"cp", "-R", demo + "/C/.", d}, &out, &err), 0) << err;
        r->env.push_back({"TOVSET_DRIVE_D", d});
    }
}

std::string win_text(const pane &p, int row)
{
    return rtrim(pane_text(p, row + WIN_TOP - 1, WIN_LEFT, WIN_WIDTH));
}

int win_find(const pane &p, const std::string &text)
{
    // Each row is searched alone, so text that wraps onto a second row is not found.
    for (int r = 1; r <= WIN_ROWS; r++)
        if (win_text(p, r).find(text) != std::string::npos)
            return r;
    return 0;
}

bool wait_win_row(e2e_session *s, int row, const std::string &text, pane *last)
{
    return wait_win_at(s, row, 1, text, last);
}

bool win_has_at(const pane &p, int row, int col, const std::string &text)
{
    // The width ends at screen column 79: from column 1 it is screen columns 4 to 79, 76 cells.
    // What follows the text in the row does not matter.
    return pane_text(p, row + 2, col + 3, 77 - col).compare(0, text.size(), text) == 0;
}

bool wait_win_at(e2e_session *s, int row, int col, const std::string &text, pane *last)
{
    // A capture of its own, since last may be null while the failure message needs the screen.
    pane p;
    bool ok = e2e_wait(
        s, [&](const pane &q) { return win_has_at(q, row, col, text); }, &p);
    if (!ok)
        ADD_FAILURE() << "window row " << row << " never showed \"" << text << "\" from column "
                      << col << "; the screen:\n"
                      << pane_dump(p);
    if (last)
        *last = p;
    return ok;
}

bool wait_removal_question(e2e_session *s, pane *last)
{
    const std::string more = "Press a key to see more...";
    // First row of the pause already answered. After Space the old screen may still be there with
    // its prompt; without this comparison it would count as a new pause and get a second key.
    std::string top;
    for (int pauses = 0; pauses < 20; pauses++) {
        bool asked = false;
        if (!e2e_wait(
                s,
                [&](const pane &q) {
                    asked = pane_has(q, "Shall I remove TOVIK as listed above");
                    return asked || (win_has_at(q, WIN_ROWS, 1, more) && win_text(q, 1) != top);
                },
                last))
            return false;
        if (asked)
            return true;
        top = win_text(*last, 1);
        e2e_keys(s, {"Space"});
    }
    return false;
}

int wait_status(e2e_session *s)
{
    // No exit status is negative, so -1 cannot be mistaken for one.
    int status = -1;
    if (!e2e_wait_exit(s, &status))
        return -1;
    return status;
}
