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

int dlock_open(const char *path, int follow)
{
    static dos_place at;
    if (dos_place_of(path, &at, 0) < 0)
        return -1;
    switch (at.kind) {
    // Inside a disk image the image's own lock, held for the whole run,
    // stands for each file in it: there is none of a file's to take.
    case DRV_IMAGE: errno = ENOLCK; return -1;
    default: break;
    }
    int h = host_open_lock(at.path, follow);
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
    static dos_place at;
    if (dos_place_of(path, &at, 0) < 0)
        return 0;
    switch (at.kind) {
    case DRV_IMAGE: return 0;  // no lock handle is ever on one
    default: return host_is(h, at.path);
    }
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
