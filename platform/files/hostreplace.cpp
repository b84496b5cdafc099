#include "platform/files/hostreplace.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/hostwalk.h"
#include "platform/hostfs.h"

int host_replace(const char *p, const char *bytes, int64_t n)
{
    // A device, a FIFO or a directory under the name stays what it is; a
    // link is followed, and its target gets the new bytes, the link
    // staying a link.
    int kind = host_kind(p);
    if (kind == HOST_DIR || kind == HOST_OTHER) {
        errno = kind == HOST_DIR ? EISDIR : EINVAL;
        return -1;
    }
    char target[HOST_PATH], tmp[HOST_PATH], dir[HOST_PATH];
    if (kind == HOST_FILE) {
        if (host_real(p, target, sizeof target) != 0)
            return -1;
    } else if (snprintf(target, sizeof target, "%s", p) >= (int)sizeof target) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (host_dir_of(target, dir, sizeof dir) != 0)
        return -1;
    int h = host_open_beside(target, tmp, sizeof tmp);
    if (h < 0)
        return -1;
    // On the disk before it takes p's place: a power cut after the rename
    // must find the new bytes under the name, not an empty file.
    int r = host_write(h, bytes, n) == n && host_sync(h) == 0 ? 0 : -1;
    int e = errno;
    if (host_close(h) != 0 && r == 0) {
        r = -1;
        e = errno;
    }
    if (r == 0 && host_rename_over(tmp, target) != 0) {
        r = -1;
        e = errno;
    }
    if (r != 0) {
        host_remove(tmp);
        errno = e;
        return -1;
    }
    // The rename itself on the disk; until then a power cut may bring the
    // old file back, so a directory whose sync fails is a failure. A file
    // system that cannot sync a directory at all has nothing more to give.
    if (host_syncdir(dir) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP)
        return 0;
    return -1;
}
