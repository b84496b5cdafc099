// A file replaced whole, the same road on every host, built of the host's
// own calls (hostfs.h) in hostreplace.cpp, so that the test builds' hooks
// and the files in memory see each of its steps.
#ifndef PLATFORM_FILES_HOSTREPLACE_H
#define PLATFORM_FILES_HOSTREPLACE_H

#include <stdint.h>

extern "C" {

// Put the n bytes at `bytes` in place as the file p whole, or leave p as
// it was: they go into a new file beside it (host_open_beside), which is
// synced and then renamed over p, and the rename is synced in its
// directory. Only a regular file is replaced (EINVAL for anything else,
// EISDIR for a directory), keeping its permissions, and one the user
// marked read-only is not (EACCES); a link is followed and its target
// replaced. 0, or -1 (errno says why; no new file is left, and where only
// the directory's sync failed p is already the new file).
int host_replace(const char *p, const char *bytes, int64_t n);

}  // extern "C"

#endif
