/*
 * Checks for room before it copies, so a failure also leaves *len unchanged.
 */
#include "platform/text/append.h"

#include <errno.h>
#include <string.h>

int text_append(char *out, size_t size, size_t *len, const char *s, size_t n)
{
    if (*len + n + 1 > size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(out + *len, s, n);
    *len += n;
    out[*len] = 0;
    return 0;
}
