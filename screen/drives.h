// The drive table: which host directory each DOS drive letter stands for,
// the current drive and each drive's current directory, and the DOS path
// rules that turn a DOS path into a host path under a drive's root.
#ifndef SCREEN_DRIVES_H
#define SCREEN_DRIVES_H

#include <stddef.h>

void drv_clear();                                // no drive mapped
int drv_map(char letter, const char *hostdir);   // 0, or -1 if not absolute
void drv_from_env();      // TOVSET_DRIVE_A..Z; C: is / when none is set
// Make the drive holding this host directory (the deepest mapped root) the
// current one, with that directory as its current directory. When none
// holds it, the directory becomes the root of A: (or of the first letter
// not mapped). 0, or -1 when hostcwd is not absolute.
int drv_start(const char *hostcwd);
char drv_current();                              // 'A'..'Z'
int drv_mapped(char letter);                     // 1 or 0

// Resolve a DOS path to a host path, matching existing names without
// regard to case. -1 when the drive is not mapped or the result does not
// fit in n bytes; 0 otherwise (the file need not exist).
int dos_host(const char *dospath, char *host, size_t n);

#endif
