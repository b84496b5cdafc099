// The process contract through the C library alone, for a host whose own
// command line, environment and paths are UTF-8 and that has no drive
// letters of its own: POSIX, and the in-memory twin on every host, whose
// process is the real one and only its files are in memory.
#include "platform/process/hostproc.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

void host_args(int *, char ***)
{
    // the bytes of the command line are the host's own: UTF-8
}

int host_env(const char *name, char *out, size_t n)
{
    const char *v = getenv(name);
    if (!v)
        return 0;
    if (snprintf(out, n, "%s", v) >= (int)n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 1;
}

int host_home(char *out, size_t n)
{
    return host_env("HOME", out, n);
}

int host_letters()
{
    return 0;
}

int host_say(int err, const char *text, size_t n)
{
    FILE *f = err ? stderr : stdout;
    return fwrite(text, 1, n, f) == n ? 0 : -1;
}
