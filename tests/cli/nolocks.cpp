// Put before the C library (LD_PRELOAD), a file system that gives no
// locks, as some network mounts: every flock and fcntl lock asked for is
// refused with ENOLCK; letting go and every other fcntl work as ever. The
// C library's headers are left out, which declare these otherwise; the
// numbers are Linux's.
#include <dlfcn.h>
#include <errno.h>

namespace {

const int LOCK_UN_ = 8;
const int F_SETLK_ = 6, F_SETLKW_ = 7, F_OFD_SETLK_ = 37, F_OFD_SETLKW_ = 38;

int is_lock(int cmd)
{
    return cmd == F_SETLK_ || cmd == F_SETLKW_ || cmd == F_OFD_SETLK_ || cmd == F_OFD_SETLKW_;
}

int pass(const char *name, int fd, int cmd, void *arg)
{
    int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, cmd, arg);
}

}  // namespace

extern "C" {

int flock(int, int op)
{
    if (op & LOCK_UN_)
        return 0;
    errno = ENOLCK;
    return -1;
}

int fcntl(int fd, int cmd, void *arg)
{
    if (is_lock(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    return pass("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, void *arg)
{
    if (is_lock(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    return pass("fcntl64", fd, cmd, arg);
}
}
