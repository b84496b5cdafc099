// The installer under the tmux driver: a run with an installation disk of
// its own (the working directory) and a drive C: in the session's
// directory, and the checks every end-to-end test of it shares.
#ifndef TESTS_E2E_INSTALLER_H
#define TESTS_E2E_INSTALLER_H

#include <string>

#include "tmux_driver.h"

// The first question, on screen row 4 from column 4, and its answer field.
extern const char drive_question[];
enum { DRIVE_ROW = 4, DRIVE_FIELD_COL = 62 };

// A run of the installer: prog, the disk (s->dir/disk) as its working
// directory, drive C: (s->dir/C), a UTF-8 locale. Put files into the disk
// or the drive before e2e_start.
e2e_run installer_run(e2e_session *s, int cols = 80, int rows = 25);

// The drive question stands on the screen.
bool at_drive_question(const pane &p);

// Start the installer and wait for the drive question; false, with the
// screen in the test's log, when it does not come.
bool start_at_drive_question(e2e_session *s, pane *p);

// The terminal as the shell had it: the same modes, the shell's screen
// (not the alternate one) with its line, the cursor shown. tmux itself
// may move the shell's lines when the window was resized meanwhile: then
// the line is not looked for.
void expect_given_back(e2e_session *s, bool resized = false);

#endif
