// The program frame: the answers and blank lines the whole run shares, the
// colour pairs, and the only ways out besides the normal end. The prompts
// and the file work include this header and nothing else of tovset/.
#ifndef TOVSET_FRAME_H
#define TOVSET_FRAME_H

#include "tovset/notes.h"

// Run answers and blank lines, taken by tovset_main for the whole run.
extern char *drive;    // 3: the install drive, one upper-case letter
extern char *path;     // 81: install directory with drive and colon
extern char *ctname;   // 81: command name for Change Text
extern char *tkname;   // 81: command name for Change Property
extern char *bl1;      // 81: 80 spaces
extern char *bl;       // 241: 240 spaces
extern char er_msg[200];

// Colour pairs: text colour, then background.
enum {
    PROMPT_FG = 7, PROMPT_BG = 1,
    FIELD_FG = 14, FIELD_BG = 4,
    WARN_FG = 14, WARN_BG = 1,
    TITLE_FG = 7, TITLE_BG = 4,
    STATUS_FG = 0, STATUS_BG = 1,
    RESTORED_FG = 7, RESTORED_BG = 0,
};
void set_colors(short text, long back);

void start_screen();
[[noreturn]] void er_exit(const char *erm);
[[noreturn]] void mem_err();
[[noreturn]] void inst_cancel();

// The whole run, from the buffers to the end; never returns.
[[noreturn]] void tovset_main();

#endif
