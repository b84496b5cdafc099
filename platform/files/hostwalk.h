// The walk from DOS names to host paths and back, the same road on every
// host, built on the host's own calls (hostfs.h) in hostwalk.cpp.
#ifndef PLATFORM_FILES_HOSTWALK_H
#define PLATFORM_FILES_HOSTWALK_H

#include <stddef.h>

extern "C" {

int host_absolute(const char *p);  // 1 for an absolute path
// An absolute directory in a plain form: no doubled or trailing separators,
// no "." names. 0, or -1 when it does not fit in n bytes.
int host_clean(const char *dir, char *out, size_t n);
// 1 when the host's entry name `entry`, read as UTF-8, is the DOS name
// `name` without regard to case; 0 otherwise, and always for an entry
// that no DOS name can spell (no UTF-8, or beyond the code page).
int host_match(const char *entry, const char *name);
// Where `dir` lies under the directory `root` (both absolute; links in
// either are followed, so a root reached through a link still holds it):
// the names below the root as a DOS path, "\" for the root itself. Returns
// the depth of the root (the length of its real form, so that of two roots
// holding dir the deeper one gives more), or -1 when root does not hold it
// or a name below it is one DOS cannot spell.
int host_below(const char *root, const char *dir, char *rel, size_t n);
// The host path of the DOS names `rel` ("\A\B", already free of "." and
// "..") under `root`. The host spells a DOS name (code page 437) in
// Unicode, so that it reads as it did on the PC. Each name is looked up
// with host_find_entry; from the first name that finds nothing on, names
// are put in DOS's capitals. 0, or -1 when the result does not fit in n
// bytes.
int host_join(const char *root, const char *rel, char *out, size_t n);
// The directory holding the absolute path p, into out: its root stays
// whole ("/", "C:\"). 0, or -1 when p has no directory or does not fit.
int host_dir_of(const char *p, char *out, size_t n);

}  // extern "C"

#endif
