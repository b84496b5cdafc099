/*
 * Turns sync failures meaning "unsupported" into success.
 */
#include "platform/files/dossync.h"

#include <errno.h>

int sync_taken(int r)
{
    // errno may be stale unless r is negative.
    if (r < 0 && (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP))
        return 0;
    return r;
}
