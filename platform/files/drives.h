// The drive table: which host directory each DOS drive letter stands for,
// the current drive and each drive's current directory, and the DOS path
// rules that turn a DOS path into a host path under a drive's root.
#ifndef PLATFORM_FILES_DRIVES_H
#define PLATFORM_FILES_DRIVES_H

#include <stddef.h>

void drv_clear();                                // no drive mapped
// Map a letter (either case) to an absolute host directory, whose root is
// then its current directory. 0, or -1 for a bad letter, a directory that
// is not absolute or does not fit.
int drv_map(char letter, const char *hostdir);
// TOVSET_DRIVE_A..Z (values that are not absolute are passed over); C: is
// the host's root when none maps a drive. Then drv_start with the
// process's current directory.
void drv_from_env();
// Make the drive holding this host directory (the deepest mapped root) the
// current one, with that directory as its current directory; every other
// drive's current directory is its root. When none holds it, the directory
// becomes the root of A: (or of the first letter not mapped). 0, or -1
// when hostcwd is not absolute or no letter is left.
int drv_start(const char *hostcwd);
char drv_current();                              // 'A'..'Z'
int drv_mapped(char letter);                     // 1 or 0
const char *drv_root(char letter);      // host directory, nullptr if unmapped
const char *drv_dir(char letter);       // DOS current dir ("\" or "\A\B"), or nullptr

// Resolve a DOS path to a host path. A drive letter and colon may lead
// ("X:" alone is X's current directory); without one the path is on the
// current drive. Both \ and / separate names; a path that does not start
// with one is below the drive's current directory. "." and ".." are taken
// here, ".." staying at the root, so the result never leaves the drive's
// root. Existing names are matched without regard to case. -1 when the
// path is empty, the drive is not mapped or the result does not fit in n
// bytes; 0 otherwise (the file need not exist).
int dos_host(const char *dospath, char *host, size_t n);
// The full DOS name of a path, as DOS shows it: drive, colon, the names
// from the root with "." and ".." taken, in capitals ("A:\TOVIK.TMP" for
// "tovik.tmp" on drive A: at its root). 0, or -1 as for dos_host.
int dos_full(const char *dospath, char *out, size_t n);

#endif
