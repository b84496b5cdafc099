// The answers and blank lines the whole run shares, and the size of a
// fatal message: all that the summary and the run log need of the frame,
// which calls them at its ends.
#ifndef FRAME_SHARED_H
#define FRAME_SHARED_H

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

#endif
