// A test build's hold on POSIX: TOVSET_HOLD_<where> names a FIFO, and the
// run waits in it until a byte is written into it or its writer goes. A
// signal meanwhile does not end the wait; the test lets it go.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/hooks/hooks.h"

void host_hold(const char *where)
{
    char name[40];
    snprintf(name, sizeof name, "TOVSET_HOLD_%s", where);
    const char *f = getenv(name);
    if (!f || !*f)
        return;
    int h = open(f, O_RDONLY | O_CLOEXEC);
    // Once: the places it names are passed many times.
    unsetenv(name);
    if (h < 0)
        return;
    char b;
    while (read(h, &b, 1) < 0 && errno == EINTR) {
    }
    close(h);
}
