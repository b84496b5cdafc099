// Files by DOS path, in text or binary mode, through the layer's own
// buffered streams. Text mode reads CR LF as one newline and stops at a
// Ctrl-Z; it writes each newline as CR LF. Binary mode translates nothing.
#ifndef SCREEN_DOSFILE_H
#define SCREEN_DOSFILE_H

#include <stddef.h>

struct dfile;

// mode: "r", "w", "rb", "wb". Opening for writing empties an existing file
// and creates a missing one. nullptr when it cannot be opened.
dfile *dopen(const char *path, const char *mode);
int dclose(dfile *f);               // 0, or -1 if a write or the close failed
int dgetc(dfile *f);                // next character, or -1 at the end
int dputc(int c, dfile *f);         // c, or -1 on failure
int dputs(const char *s, dfile *f); // >= 0, or -1 on failure
// Bounded line read: at most n-1 characters, up to and including the next
// newline; nullptr at the end of the file (or on a read error).
char *dgets(char *buf, int n, dfile *f);
long dlength(dfile *f);             // the file's length, or -1
int derror(dfile *f);               // 1 after a failed read or write
int dsync(dfile *f);                // flush to the disk; 0 or -1

int dexists(const char *path);      // 1 if anything is there
int dmkdir(const char *path);       // 0 or -1
int dremove(const char *path);      // 0 or -1
int dsame(const char *a, const char *b);  // 1 if both name one existing file

// Move up to n bytes from `from` to `to`, both binary, as a loop of dgetc
// and dputc would, in whatever way is fastest; n < 0 means up to the end of
// `from`. Returns the bytes written; fewer than n when `from` ended early
// or a read or write failed (derror on each stream tells which).
long dcopy(dfile *to, dfile *from, long n);

void dcloseall();                   // close every open stream (end of a run)

// Test hooks: make reads or writes of streams whose DOS path contains
// `name` (without regard to case) fail, as a bad sector or a full disk
// would, once `after` more bytes have gone through; nullptr turns it off.
void dfault_read(const char *name, long after);
void dfault_write(const char *name, long after);

#endif
