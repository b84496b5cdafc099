// DOS paths to host paths: the drive letter, the two separators, "." and
// "..", and each drive's current directory, taken from the drive table.
#ifndef PLATFORM_FILES_DOSPATH_H
#define PLATFORM_FILES_DOSPATH_H

#include <stddef.h>

// Resolve a DOS path to a host path. A drive letter and colon may lead
// ("X:" alone is X's current directory); without one the path is on the
// current drive. Both \ and / separate names; a path that does not start
// with one is below the drive's current directory. "." and ".." are taken
// here, ".." staying at the root, so the result never leaves the drive's
// root. Existing names are matched without regard to case. -1 when the
// path is empty, the drive is not mapped or the result does not fit in n
// bytes; 0 otherwise (the file need not exist).
int dos_host(const char *dospath, char *host, size_t n);

#endif
