// The file work of an installation: the copies, the loader file and the
// line insertions. Each reports on its progress row and ends the run
// through er_exit on any failure.
#ifndef FILEWORK_FILEWORK_H
#define FILEWORK_FILEWORK_H

#include <stddef.h>

void copyfile(const char *fpath, const char *fnme);
void makelisp();

// Where addline puts its line: first, last, or nowhere (then the file is
// only rewritten without every line equal to it).
enum { LINE_LAST = 0, LINE_FIRST = 1, LINE_DROP = -1 };
void addline(short locat, const char *fname, const char *string);

// The text makelisp writes for these command names, with a newline where
// the file has its line ends, into out (n bytes, as much as fits and a
// terminator). Returns the length of the whole text, as snprintf does.
size_t lisp_text(const char *ct, const char *tk, char *out, size_t n);

#endif
