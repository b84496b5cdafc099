// The few POSIX calls the unit tests make to set up their files, on
// Windows. The cross build puts this in front of every test source, so the
// tests read the same on both hosts. What Windows cannot do (a named pipe
// in a directory) fails, and the test that needs it is left out there.
#ifndef TESTS_SUPPORT_WIN_COMPAT_H
#define TESTS_SUPPORT_WIN_COMPAT_H
#ifdef _WIN32

// truncate and the like on 64-bit sizes, as on the POSIX host
#define _FILE_OFFSET_BITS 64

#include <direct.h>
#include <stdlib.h>
#include <unistd.h>

// the C library's truncate takes a 32-bit length whatever the offset bits
#define truncate truncate64

inline int mkdir(const char *p, int)
{
    return _mkdir(p);
}

inline int setenv(const char *name, const char *value, int)
{
    return _putenv_s(name, value);
}

inline int unsetenv(const char *name)
{
    return _putenv_s(name, "");
}

inline char *realpath(const char *p, char *out)
{
    return _fullpath(out, p, 4096);
}

inline int mkfifo(const char *, int)
{
    return -1;
}

int symlink(const char *to, const char *at);  // win_compat.cpp
int link(const char *to, const char *at);

#endif
#endif
