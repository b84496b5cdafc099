// STUB
#include "questions.h"
short inkey(short, short def, short) { return def; }
short get_drive(char *, const char *, const char *) { return 0; }
short get_string(char *, const char *, const char *) { return 0; }
short get_yesno(const char *, char def) { return def; }
short get_path(const char *, char *, const char *) { return 0; }
short get_fpath(char *, const char *, const char *, const char *) { return 0; }
