// POSIX paths, shared by the hosts that name files with them: the host's
// own file system and the in-memory one of the tests. The string work is
// done once in hostpath.cpp; each of them gives the two look-ups below.
#ifndef PLATFORM_POSIX_HOSTPATH_H
#define PLATFORM_POSIX_HOSTPATH_H

#include <stddef.h>

// Host names are the UTF-8 of the DOS names (code page 437).
//
// The entry of directory `dir` that the DOS name `name` finds: the entry
// spelled as its UTF-8 first, else the smallest in byte order of those
// that are the name without regard to case. 1 with the entry's name in
// out, 0 when there is none.
int host_find_entry(const char *dir, const char *name, char *out, size_t n);
// 1 when the host's entry name `entry`, read as UTF-8, is the DOS name
// `name` without regard to case; 0 otherwise, and always for an entry
// that no DOS name can spell (no UTF-8, or beyond the code page).
int host_match(const char *entry, const char *name);
// The real form of an absolute path: links resolved where there are any,
// the clean form (host_clean) otherwise. 0 or -1.
int host_real(const char *p, char *out, size_t n);

#endif
