// The program frame: the colour pairs, the work file's directory, the
// title screen and the only ways out besides the normal end. It stands
// below the prompts and the file work, which call it; tovset/ calls them all.
#ifndef FRAME_FRAME_H
#define FRAME_FRAME_H

#include <stddef.h>

#include "frame/notes.h"
#include "frame/shared.h"

// Colour pairs: text colour, then background.
enum {
    PROMPT_FG = 7,
    PROMPT_BG = 1,
    FIELD_FG = 14,
    FIELD_BG = 4,
    WARN_FG = 14,
    WARN_BG = 1,
    TITLE_FG = 7,
    TITLE_BG = 4,
    STATUS_FG = 0,
    STATUS_BG = 1,
    RESTORED_FG = 7,
    RESTORED_BG = 0,
};
void set_colors(short text, long back);

// Set for a run without a terminal (an answers file): er_exit then ends
// the lines on standard output, writes its message on standard error (in
// UTF-8, as the lines, after "tovset: ", and with the system's reason in
// brackets when a call failed) and ends with status 1 without waiting for
// a key, and a write-protected installation disk is a fatal error, there
// being nobody to remove the tab.
extern int no_user;

// The DOS directory the work file is made in (--work-dir, or work_dir in
// an answers file) as a full DOS name; "" for the directory the run
// started in, the installation disk.
extern char work_dir[ANS_BUF];
// Make the DOS directory dir the work file's. 0, or -1 when it is no
// existing directory.
int work_dir_set(const char *dir);
// The DOS name of the work file `name` in that directory, into out (n
// bytes).
void work_path(const char *name, char *out, size_t n);

// A run's start: no_user as given (1 for a run without a terminal), no
// message kept, and the platform's run state (progress, breaks, open
// files) as at the start of the process, whatever an earlier run in it
// left behind by ending inside its work.
void frame_start(int unattended);

// Keep a message for standard error until the terminal has been given
// back; late_flush, at every end the frame makes, writes it then.
void late_note(const char *msg);
void late_flush();

void start_screen();
// The fatal end. err is the errno of the call that failed, 0 when none
// did; the screen shows the message alone, as it always has.
[[noreturn]] void er_exit(const char *erm, int err = 0);
[[noreturn]] void mem_err();
[[noreturn]] void inst_cancel();

#endif
