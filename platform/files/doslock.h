// Locks between runs, on files by DOS path: two runs that change one file
// take turns, and a run finds out whether a work file it comes upon is
// another live run's. A lock is held through a handle of its own and goes
// when that handle is closed or the process ends; two paths of one file
// reach the same lock.
#ifndef PLATFORM_FILES_DOSLOCK_H
#define PLATFORM_FILES_DOSLOCK_H

// A handle for the lock of the regular file at `path`, holding nothing
// yet; the open never waits and changes nothing. With `follow` 0 a link
// under the name is refused (ELOOP). -1 with errno: EISDIR for a
// directory, EINVAL for anything else that is not a regular file.
int dlock_open(const char *path, int follow);
// The same for a file outside the drives, by its host path.
int dlock_open_host(const char *host, int follow);
// Either open fails with EMFILE once the run holds as many locks as the
// table of them has places (more than a run ever needs at once), rather
// than hold one that the end of the run would not let go.
// Take the lock without waiting: 0 taken, 1 another run holds it, -1 the
// file system gives no locks (errno says why).
int dlock_try(int h);
// 1 when `path` (no link followed) still names the file the handle is on,
// 0 when it names another or none, -1 when that cannot be told (errno).
int dlock_is(int h, const char *path);
// Let the lock go with its handle; -1 is none.
void dlock_close(int h);
// Every lock this run holds let go (the end of a run; dcloseall does it).
void dlock_closeall();

#endif
