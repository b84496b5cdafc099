// The file work of an installation: the copies, the loader file and the
// line insertions. Each reports on its progress row and ends the run
// through er_exit on any failure.
#ifndef FILEWORK_FILEWORK_H
#define FILEWORK_FILEWORK_H

#include <stddef.h>
#include <stdint.h>

// A line of a text file as the edits and the removal read it: 500
// characters and the terminator, the length DOS's own tools took. The
// reply to the write-protect retry is read into one too.
enum { LINE_BUF = 501 };

void copyfile(const char *fpath, const char *fnme);
void makelisp();
// The names makelisp and copyfile made in the directory `dir`, on the disk
// with one sync after the last of them: a file whose row said "Completed."
// is whole on the disk from then on (before, a power cut may leave it out).
// Before the first edit and the last message.
void copies_done(const char *dir);

// Where addline puts its line: first, last, or nowhere (then the file is
// only rewritten without every line equal to it). Each line of the old
// text is shown to `look` as the edit reads it (dcopy_lines), the file
// being read once.
struct dline;
enum { LINE_LAST = 0, LINE_FIRST = 1, LINE_DROP = -1 };
void addline(short locat, const char *fname, const char *string,
             void (*look)(const dline *l) = nullptr);

// The edit's reading of the file without its writes, under the file's
// lock: each line shown to `look` as addline shows it, or with `first`
// only those dscan_lines shows, and the count of lines in *lines. 0, or 1
// when the edit would drop what follows the text (a Ctrl-Z that is the
// file's last byte); -1 when the file cannot be read.
int addline_scan(const char *fname, const char *string, void (*look)(const dline *l),
                 const char *first = nullptr, int64_t *lines = nullptr);

// The DOSBox configuration `file` (a host path) with `line` put into its
// [autoexec] section (add 1) or taken out of it (add 0), on its own
// progress row "Modifying FILE...".
void dosbox_set(const char *file, const char *line, int add);

// The text makelisp writes for these command names, with a newline where
// the file has its line ends, into out (n bytes, as much as fits and a
// terminator). Returns the length of the whole text, as snprintf does.
size_t lisp_text(const char *ct, const char *tk, char *out, size_t n);

#endif
