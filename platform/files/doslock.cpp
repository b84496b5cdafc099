#include "platform/files/doslock.h"

#include "platform/files/dospath.h"
#include "platform/hostfs.h"

namespace {

// The handles open for locks, so that the end of a run lets every lock go
// even where the process lives on (the tests' runs).
enum { HELD = 8 };
int held[HELD] = {-1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

int dlock_open(const char *path, int follow)
{
    char host[HOST_PATH];
    if (dos_host(path, host, sizeof host) < 0)
        return -1;
    int h = host_open_lock(host, follow);
    if (h < 0)
        return -1;
    for (int &k : held)
        if (k < 0) {
            k = h;
            return h;
        }
    // More than a run ever holds at once: let it go unlisted.
    return h;
}

int dlock_try(int h)
{
    return host_trylock(h);
}

int dlock_is(int h, const char *path)
{
    char host[HOST_PATH];
    return dos_host(path, host, sizeof host) == 0 && host_is(h, host);
}

void dlock_close(int h)
{
    if (h < 0)
        return;
    for (int &k : held)
        if (k == h)
            k = -1;
    host_unlock(h);
    host_close(h);
}

void dlock_closeall()
{
    for (int &k : held)
        if (k >= 0) {
            host_unlock(k);
            host_close(k);
            k = -1;
        }
}
