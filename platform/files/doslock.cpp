#include "platform/files/doslock.h"

#include <errno.h>

#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"

namespace {

// The handles open for locks, so that the end of a run lets every lock go
// even where the process lives on (the tests' runs).
enum { HELD = 8 };
int held[HELD] = {-1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

int dlock_open_host(const char *host, int follow)
{
    int *place = nullptr;
    for (int &k : held)
        if (k < 0) {
            place = &k;
            break;
        }
    if (!place) {
        errno = EMFILE;
        return -1;
    }
    int h = host_open_lock(host, follow);
    if (h >= 0)
        *place = h;
    return h;
}

int dlock_open(const char *path, int follow)
{
    static dos_place at;
    if (dos_place_of(path, &at, 0) < 0)
        return -1;
    switch (at.kind) {
    // Inside a disk image the image's own lock, held for the whole run,
    // stands for each file in it: there is none of a file's to take.
    case DRV_IMAGE: errno = ENOLCK; return -1;
    default: return dlock_open_host(at.path, follow);
    }
}

int dlock_try(int h)
{
    return host_trylock(h);
}

int dlock_is(int h, const char *path)
{
    static dos_place at;
    if (dos_place_of(path, &at, 0) < 0)
        return -1;
    switch (at.kind) {
    case DRV_IMAGE: return 0;  // no lock handle is ever on one
    default: return host_is(h, at.path);
    }
}

void dlock_close(int h)
{
    if (h < 0)
        return;
    // What went wrong before the letting go is what the caller tells.
    int e = errno;
    for (int &k : held)
        if (k == h)
            k = -1;
    host_unlock(h);
    host_close(h);
    errno = e;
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
