// The console questions: the key reader and the prompts. Each prompt
// returns only with a valid answer; Escape at a single-key question ends
// the run through inst_cancel.
#ifndef QUESTIONS_QUESTIONS_H
#define QUESTIONS_QUESTIONS_H

enum { KEY_LETTER = 1, KEY_YESNO = 2 };

short inkey(short mode, short def, short esc);
short get_drive(char *drive, const char *prompt, const char *def);
short get_string(char *nme, const char *prompt, const char *def);
short get_yesno(const char *prompt, char def);
short get_path(const char *drive, char *path, const char *def);
short get_fpath(char *retpath, const char *prompt, const char *def,
                const char *fname);

#endif
