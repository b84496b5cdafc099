// The program frame: the answers and blank lines the whole run shares, the
// colour pairs, and the only ways out besides the normal end. It stands
// below the prompts and the file work, which call it; tovset/ calls them all.
#ifndef FRAME_FRAME_H
#define FRAME_FRAME_H

#include <stddef.h>

#include "frame/notes.h"

// An answer, and each line built from one, fits a screen row: at most
// ANS_MAX characters in a buffer of ANS_BUF bytes. bl1 is a row of blanks;
// bl, three rows, wipes whatever a long answer left past its row.
enum { ANS_MAX = 80, ANS_BUF = ANS_MAX + 1, BL1_LEN = 80, BL_LEN = 240 };

// Run answers and blank lines, taken by tovset_main for the whole run.
extern char *drive;   // 3: the install drive, one upper-case letter
extern char *path;    // ANS_BUF: install directory with drive and colon
extern char *ctname;  // ANS_BUF: command name for Change Text
extern char *tkname;  // ANS_BUF: command name for Change Property
extern char *bl1;     // BL1_LEN spaces
extern char *bl;      // BL_LEN spaces
// A fatal message: two names of up to 128 characters each, the work
// file's among them, fit whole with the text around them.
extern char er_msg[400];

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
