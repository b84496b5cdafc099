// The removal of an installation, and the looks at files it shares with
// the listings of a dry run.
#ifndef TOVSET_UNINSTALL_H
#define TOVSET_UNINSTALL_H

#include <stddef.h>
#include <stdint.h>

struct answers;

// Remove what an installation with these answers made (the run answers
// hold the drive, the install directory and the command names), writing
// each step through _outtext as the progress rows do; with `dry` only
// list it. Kept files and lines are listed either way. Returns what it
// came to, as the exit status of a removal: 0 all of it removed, 3 some
// of it kept, 4 nothing of it found. A dry run returns what the real one
// would.
int remove_installed(const answers *a, int dry);

// The last line of the removal remove_installed just made (or listed,
// with `dry`) for its status, into out (n bytes); "" for a dry run that
// would remove it all.
void removal_line(int status, int dry, char *out, size_t n);

// Go through the lines of the text file fname (nothing when it is not
// there): with `dry`, each line equal to `want` is listed as one the edit
// drops; with `near` (NEAR_SET: another SET RUVCAD= line, NEAR_LOAD:
// another line naming tovik.lsp), each line that only looks like it is
// listed as kept. With `keep`, each line equal to want is listed as kept
// for that reason instead. The number of lines equal to want, or -1 when
// the file cannot be read through (errno says why).
enum { NEAR_NONE, NEAR_SET, NEAR_LOAD };
int scan_lines(const char *fname, const char *want, int near, int dry, const char *keep = nullptr);

int same_text(const char *a, const char *text);

// A row that names line ln of fname and its text, after `what`
// ("\nKept in ", "\nDrop from "), with "..." after a text cut short.
void line_row(const char *what, const char *fname, int64_t ln, const char *text, int cut);

// The size of the file by DOS name, as the listings give it; -1 when it
// cannot be opened or is no regular file.
int64_t size_of(const char *name);

#endif
