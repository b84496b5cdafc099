// The installer under the tmux driver: a run with an installation disk of
// its own (the working directory) and a drive C: in the session's
// directory, and the checks every end-to-end test of it shares.
#ifndef TESTS_E2E_INSTALLER_H
#define TESTS_E2E_INSTALLER_H

#include <string>
#include <vector>

#include "tests/e2e/tmux_driver.h"
#include "tests/support/rows.h"
#include "tests/support/texts.h"

// The first question (txt_q_drive) stands on screen row 4 from column 4;
// its answer field.
enum { DRIVE_ROW = 4, DRIVE_FIELD_COL = 62 };

// The installer under test, its test build (the one a test can hold at a
// point of the file work, tovset-hooks) and the repository's demo folder
// (its disk/ and C/), as the build names them.
extern const char installer_bin[];
extern const char installer_hooks_bin[];
extern const char demo_dir[];

// A run of the installer: prog, the disk (s->dir/disk) as its working
// directory, drive C: (s->dir/C), a UTF-8 locale. Put files into the disk
// or the drive before e2e_start.
e2e_run installer_run(e2e_session *s, int cols = 80, int rows = 25);

// The demo installation disk and the demo drive C: under the run's disk
// and drive C:, with the installer under test as TOVSET.EXE on the disk.
// A second drive, copied from the demo C: too, when d is given: mapped
// as drive D: of the run.
void put_demo(e2e_session *s, e2e_run *r, const std::string &d = "");

// The drive question stands on the screen.
bool at_drive_question(const pane &p);

// Start the installer and wait for the drive question; false, with the
// screen in the test's log, when it does not come.
bool start_at_drive_question(e2e_session *s, pane *p);
bool start_at_drive_question(e2e_session *s, const e2e_run &r, pane *p);

// Row n of the text window (screen row n + 2, columns 4 to 79), without
// its trailing blanks; the window row that holds text, or 0.
std::string win_text(const pane &p, int row);
int win_find(const pane &p, const std::string &text);
// Window row n holds text from column col (1: begins with it).
bool win_has_at(const pane &p, int row, int col, const std::string &text);

// Wait until window row n begins with text (or holds it from column col);
// false, with the screen in the test's log, when it does not.
bool wait_win_row(e2e_session *s, int row, const std::string &text, pane *last);
bool wait_win_at(e2e_session *s, int row, int col, const std::string &text,
                 pane *last);  // from column col

// After the removal's questions: its list let go on from each pause on
// the window's last row (with Space) until the question stands there;
// false, with the screen in *last, when it does not come.
bool wait_removal_question(e2e_session *s, pane *last);

// The installer's exit status once it has ended (128 + n for signal n),
// or -1 when it does not end within the bound of every wait.
int wait_status(e2e_session *s);

// The terminal as the shell had it: the same modes, the shell's screen
// (not the alternate one) with its line, the cursor shown. tmux itself
// may move the shell's lines when the window was resized meanwhile: then
// the line is not looked for.
void expect_given_back(e2e_session *s, bool resized = false);

#endif
