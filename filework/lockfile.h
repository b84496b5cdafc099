// Turns between runs where a file system gives no locks: a lock file made
// exclusively beside the work files, holding the machine's name and the
// process id of the run that made it. One of a process of this machine
// that is gone is taken away; a live one is waited for; one of another
// machine (or one that says nothing) is waited for a while, and then the
// run stops, naming it.
#ifndef FILEWORK_LOCKFILE_H
#define FILEWORK_LOCKFILE_H

#include <stddef.h>

enum { LOCKFILE_HELD, LOCKFILE_NONE, LOCKFILE_FOREIGN };

// Take the lock file at the DOS path `path` (`shown` its full name),
// waiting as above, each wait a stop point. LOCKFILE_HELD; LOCKFILE_NONE
// when it cannot be made here (the work goes on without, as before);
// LOCKFILE_FOREIGN when another machine's run held it through the whole
// wait, its machine's name in `who` (n bytes).
int lockfile_take(const char *path, const char *shown, char *who, size_t n);
// Where there are locks after all: a lock file at `path` that a run of
// this machine which is gone left is taken away, and named.
void lockfile_clear(const char *path, const char *shown);
// The lock file taken let go: removed, on the disk too.
void lockfile_drop();
// None held by this edit: its start (a run stopped before it let its own
// go leaves it for the next to judge).
void lockfile_forget();

#endif
