// POSIX paths, shared by the hosts that name files with them: the host's
// own file system and the in-memory one of the tests. The string work is
// done once in hostpath.cpp; each of them gives the two look-ups below.
#ifndef PLATFORM_POSIX_HOSTPATH_H
#define PLATFORM_POSIX_HOSTPATH_H

#include <stddef.h>

// The entry of directory `dir` matching `name` without regard to case: an
// exact match first, else the smallest match in byte order. 1 with the
// name in out, 0 when there is none.
int host_find_entry(const char *dir, const char *name, char *out, size_t n);
// The real form of an absolute path: links resolved where there are any,
// the clean form (host_clean) otherwise. 0 or -1.
int host_real(const char *p, char *out, size_t n);

#endif
