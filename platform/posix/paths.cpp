// The POSIX host's paths: one tree, names between slashes, no drive
// letters. The in-memory twin names its files by the same paths on every
// host, and links this too.
#include <errno.h>

#include "platform/hostfs.h"

char host_sep()
{
    return '/';
}

int host_is_sep(char c)
{
    return c == '/';
}

int host_root(const char *p, char *out, size_t n)
{
    if (p[0] != '/')
        return 0;
    if (n < 2) {
        errno = ENAMETOOLONG;
        return -1;
    }
    out[0] = '/';
    out[1] = 0;
    return 1;
}

int host_drive(char, char *, size_t)
{
    return -1;  // a POSIX host has one tree and no letters
}
