// The file layer's fsync and close, timed on their way to the C library.
#include "bench/sys_timer.h"

#include <time.h>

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

double sys_fsync_seconds()
{
    return fsync_total;
}
double sys_close_seconds()
{
    return close_total;
}

// The C library's calls, under the names the linker's --wrap gives them.
extern "C" int __real_fsync(int fd);
extern "C" int __real_close(int fd);

extern "C" int __wrap_fsync(int fd)
{
    double t = now_seconds();
    int r = __real_fsync(fd);
    fsync_total += now_seconds() - t;
    return r;
}

extern "C" int __wrap_close(int fd)
{
    double t = now_seconds();
    int r = __real_close(fd);
    close_total += now_seconds() - t;
    return r;
}
