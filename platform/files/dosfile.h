// Files by DOS path, in text or binary mode, through the layer's own
// buffered streams. Text mode reads CR LF as one newline (a lone CR stays a
// CR) and stops at a Ctrl-Z; it writes each newline as CR LF. Binary mode
// translates nothing. Sizes and counts are 64-bit.
//
// Writes are buffered: a write that fails on the disk may only show at the
// next flush, so dclose (or dsync) is where a writer learns of it. A stream
// on which a read or write failed stays failed.
#ifndef PLATFORM_FILES_DOSFILE_H
#define PLATFORM_FILES_DOSFILE_H

#include <stddef.h>

struct dfile;

// mode: "r", "w", "rb", "wb" ("rt", "wt" as "r", "w"). Opening for writing
// empties an existing file and creates a missing one. nullptr when it
// cannot be opened (a directory cannot be opened either way).
dfile *dopen(const char *path, const char *mode);
// Flushes and closes. 0, or -1 if any write, the flush or the close failed.
int dclose(dfile *f);
int dgetc(dfile *f);                // next character, or -1 at the end
int dputc(int c, dfile *f);         // c as unsigned char, or -1 on failure
int dputs(const char *s, dfile *f); // >= 0, or -1 on failure
int dwrite(const char *p, long n, dfile *f);    // n characters; 0 or -1
// Bounded line read, as fgets: at most n-1 characters, up to and including
// the next newline; nullptr at the end of the file or on a read error (a
// line that a failed read cut short is not delivered).
char *dgets(char *buf, int n, dfile *f);
// The same read, giving the number of characters stored (which may hold
// NUL bytes), or -1 where dgets gives nullptr.
long dgetln(char *buf, int n, dfile *f);
long long dlength(dfile *f);   // a regular file's size, or -1 (e.g. a device)
int derror(dfile *f);     // 1 after a failed read or write
int dsync(dfile *f);      // flush, and to the disk; 0 or -1

int dexists(const char *path);      // 1 if anything is there (as stat sees)
int dmkdir(const char *path);       // one directory; 0 or -1
int dremove(const char *path);      // a file; 0 or -1
// 1 if both name one existing file, also through a link of either kind.
int dsame(const char *a, const char *b);

// Move up to n bytes from `from` to `to`, both binary, as a loop of dgetc
// and dputc would, in whatever way is fastest; n < 0 means up to the end of
// `from`. Returns the bytes that reached `to`'s file (nothing is left
// waiting in its buffer); fewer than n when `from` ended early or a read
// or write failed (derror on each stream tells which).
long long dcopy(dfile *to, dfile *from, long long n);

// Copy the lines of text stream `from` to text stream `to`, as a loop of
// dgets and dputs would with a line buffer of any size: each line goes
// out ended by one newline (a last line without one gets it), lines of any
// length pass whole, and every line whose text is the n characters at
// `drop` (n < 4000; none when drop is nullptr) is left out. 0, or -1 when
// a read or a write failed (derror on each stream tells which) or the
// streams are not both text.
int dcopy_lines(dfile *to, dfile *from, const char *drop, long n);

// From now on hand what is written to `f` to the disk as it goes, without
// waiting for it: a later dsync, or the flush a file system may make at the
// close of a rewritten file, then has little left to wait for, and the
// disk works while the program does. 0, or -1 (nothing changes) where the
// host cannot.
int dwriteback(dfile *f);

void dcloseall();                   // close every open stream (end of a run)

// Test hooks: make reads or writes of streams whose DOS path, as given to
// dopen, contains `name` (without regard to case) fail, as a bad sector or
// a full disk would, once `after` more bytes of the file have gone through
// (one count for all such streams; a write failure is ENOSPC). The bytes
// before it are read or written. A hook stays until nullptr turns it off.
void dfault_read(const char *name, long long after);
void dfault_write(const char *name, long long after);

#endif
