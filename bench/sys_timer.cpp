// The C library's fsync and close, timed. An executable's own definition of
// a function wins over the shared library's for every call in it, so the
// file layer, linked in statically, comes here; the system calls themselves
// are made directly, leaving nothing else changed.
#include "bench/sys_timer.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

double fsync_total = 0, close_total = 0;

}  // namespace

double now_seconds()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void sys_timer_reset()
{
    fsync_total = close_total = 0;
}

double sys_fsync_seconds() { return fsync_total; }
double sys_close_seconds() { return close_total; }

extern "C" int fsync(int fd)
{
    double t = now_seconds();
    int r = (int)syscall(SYS_fsync, fd);
    fsync_total += now_seconds() - t;
    return r;
}

extern "C" int close(int fd)
{
    double t = now_seconds();
    int r = (int)syscall(SYS_close, fd);
    close_total += now_seconds() - t;
    return r;
}
