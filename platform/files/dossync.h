// How the layer takes the answer of a sync, for streams and directories
// alike, and the test hook that answers in the host's place.
#ifndef PLATFORM_FILES_DOSSYNC_H
#define PLATFORM_FILES_DOSSYNC_H

// Test hook: every sync of a stream (dsync), or of the directory of a DOS
// path (dsyncdir), whose DOS path contains `name` (without regard to case)
// answers with errno `err` instead of the host: EIO as a failing disk,
// EINVAL as a file system that cannot sync. nullptr turns it off.
void dfault_sync(const char *name, int err);

// 1 when the hook answers for this DOS path; errno is then its error.
int sync_hooked(const char *dospath);
// A sync's result as the layer takes it: r, or 0 when the host cannot
// sync there at all (errno EINVAL or ENOTSUP: some FUSE and network
// mounts), for then there is nothing more to be had from it.
int sync_taken(int r);

// 1 when `part` occurs in `s`, ASCII letters compared without regard to
// case (the DOS names of the test hooks).
int dos_contains(const char *s, const char *part);

#endif
