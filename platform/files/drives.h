// The drive table: which host directory each DOS drive letter stands for,
// the current drive and each drive's current directory. The paths on it
// are in platform/files/dospath.h.
#ifndef PLATFORM_FILES_DRIVES_H
#define PLATFORM_FILES_DRIVES_H

#include <stddef.h>

void drv_clear();  // no drive mapped
// Map a letter (either case) to an absolute host directory, whose root is
// then its current directory. 0, or -1 for a bad letter, a directory that
// is not absolute or does not fit.
int drv_map(char letter, const char *hostdir);
// Where the host has drive letters of its own, every letter not mapped
// onto a directory yet becomes the host's drive of that letter. 1 when
// there was any (never on a host without drive letters).
int drv_native();
// drv_start with the process's current directory, once the drives are
// mapped; when that directory cannot be had, the current drive is C: (or
// the first mapped one) at its root.
void drv_start_here();
// Make the drive holding this host directory (the deepest mapped root) the
// current one, with that directory as its current directory; every other
// drive's current directory is its root. When none holds it, the directory
// becomes the root of A: (or of the first letter not mapped). 0, or -1
// when hostcwd is not absolute or no letter is left.
int drv_start(const char *hostcwd);
char drv_current();           // 'A'..'Z'
int drv_mapped(char letter);  // 1 or 0
// 1 for a letter that is the host's own drive (drv_native), whose names
// follow the host's rules rather than DOS's.
int drv_own(char letter);
const char *drv_root(char letter);  // host directory, nullptr if unmapped
const char *drv_dir(char letter);   // DOS current dir ("\" or "\A\B"), or nullptr

#endif
