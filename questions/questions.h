// The console questions: the key reader and the prompts. Each prompt
// returns only with a valid answer; Escape at a single-key question ends
// the run through inst_cancel. A prompt asks on the rows below the text
// position it is called at (the call row), keeps using the rows it noted
// there even when its own writes scroll the window, and returns with the
// prompt colours in force.
#ifndef QUESTIONS_QUESTIONS_H
#define QUESTIONS_QUESTIONS_H

enum { INK_LETTER = 1, INK_YESNO = 2 };

// Wait for a letter (INK_LETTER, returned in the case typed) or for Y or N
// (INK_YESNO, returned as 'Y' or 'N'); Enter stands for def, esc cancels.
short inkey(short mode, short def, short esc);

// One upper-case letter whose root exists, into drive (2 bytes). Leaves
// the text position at the start of the call row.
short get_drive(char *drive, const char *prompt, const char *def);

// A command name of letters and digits, into nme (ANS_BUF bytes). Leaves the
// text position at the start of its question row.
short get_string(char *nme, const char *prompt, const char *def);

// 'Y' or 'N'. Leaves the text position at the start of its question row.
short get_yesno(const char *prompt, char def);

// The install directory on the drive letter, made when missing, with drive
// and colon into out (ANS_BUF bytes; at most 63 characters are accepted).
// Leaves the text position at the start of its question row, two below the
// call row.
short get_path(const char *letter, char *out, const char *def);

// The full path of fname in the directory asked for, the file made empty
// when the user wants it, into retpath (ANS_BUF bytes). Leaves the text
// position at the start of the row below its question row.
short get_fpath(char *retpath, const char *prompt, const char *def, const char *fname);

// 1 when the last get_fpath made its file at the create question.
extern int fpath_made;

// While set, the questions only ask: the directory question makes no
// directory and takes a missing one as it is composed, and the
// file-location question asks no create question and takes a missing
// file's path as it is.
extern int ask_only;

#endif
