// DOS names as the host spells them, and DOS's capitals.
//
// A DOS name is code page 437 bytes; on the host it is the Unicode of
// those characters (UTF-8 here, which a host with wide names widens), so
// that an accented name reads on the host as it did on the PC. Case is
// folded as DOS folded it: the ASCII letters, and the accented small
// letters whose capital the code page holds (e acute and E acute, u and
// U umlaut, ...). The small letters it has no capital for stay as they are.
#ifndef PLATFORM_FILES_DOSNAME_H
#define PLATFORM_FILES_DOSNAME_H

#include <stddef.h>
#include <stdio.h>

// The capital DOS gives code c, or c itself.
unsigned char dos_upper(unsigned char c);
// 1 when a and b are one DOS name without regard to case.
int dos_same(const char *a, const char *b);

// The case of the ASCII letters alone, for the words of a command line, a
// configuration or a line of text (SET, mount, yes, a drive letter): a
// letter beyond ASCII is no letter of such a word, and stays as it is.
int ascii_upper(int c);
int ascii_lower(int c);
// The ASCII letters of s in capitals, in place.
void ascii_caps(char *s);
// 1 when a and b are the same text but for the case of ASCII letters.
int ascii_same(const char *a, const char *b);
// The same for the n bytes at a, which need no terminator, and b.
int ascii_same_n(const char *a, size_t n, const char *b);
// What follows `word` at the start of s, but for the case of ASCII
// letters, or nullptr when s does not begin with it.
const char *ascii_begins(const char *s, const char *word);
// The UTF-8 of the DOS name s into out (n bytes). 0, or -1 (ENAMETOOLONG)
// when it does not fit.
int dos_utf8(const char *s, char *out, size_t n);
// Write the DOS text s to the host stream f in UTF-8, as fputs writes:
// a line of the installer's own that is read outside its screen. 0, or
// EOF on a write error.
int dos_fputs(const char *s, FILE *f);
// The DOS name a host's UTF-8 name stands for, into out. 0, or -1 when s
// is no UTF-8 or has a character the code page lacks (EILSEQ: DOS cannot
// name it), or it does not fit (ENAMETOOLONG).
int dos_of_utf8(const char *s, char *out, size_t n);
// A host name as the screen can show it, into out (n bytes): its
// characters in code page 437, "?" for each one the page lacks.
void dos_shown(const char *host, char *out, size_t n);

// The next name of a path at p, past the separators before it: DOS's
// (backslash and slash), or with `host` the host's own (host_is_sep). Its
// length goes to *k, 0 at the end of the path. Every walk over the names
// of a path takes them so:
//   for (p = path_name(p, 0, &k); k > 0; p = path_name(p + k, 0, &k))
const char *path_name(const char *p, int host, size_t *k);

// The next name of the DOS path *p (the names stand between backslashes)
// into name (n bytes), and *p moved past it. 1, 0 when no name is left,
// or -1 (ENAMETOOLONG) when it does not fit.
int dos_next_name(const char **p, char *name, size_t n);

#endif
