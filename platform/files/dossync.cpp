#include "platform/files/dossync.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

char *hook_name = nullptr;
int hook_err = 0;

}  // namespace

int dos_contains(const char *s, const char *part)
{
    size_t k = strlen(part);
    for (; *s; s++) {
        size_t i = 0;
        for (; i < k; i++) {
            unsigned char a = (unsigned char)s[i], b = (unsigned char)part[i];
            if (!a)
                return 0;
            if (a >= 'A' && a <= 'Z')
                a = (unsigned char)(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = (unsigned char)(b - 'A' + 'a');
            if (a != b)
                break;
        }
        if (i == k)
            return 1;
    }
    return k == 0;
}

void dfault_sync(const char *name, int err)
{
    free(hook_name);
    hook_name = nullptr;
    if (name) {
        size_t k = strlen(name) + 1;
        hook_name = (char *)malloc(k);
        if (hook_name)
            memcpy(hook_name, name, k);
    }
    hook_err = err;
}

int sync_hooked(const char *dospath)
{
    if (!hook_name || !dospath || !dos_contains(dospath, hook_name))
        return 0;
    errno = hook_err;
    return 1;
}

int sync_taken(int r)
{
    if (r < 0 && (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP))
        return 0;
    return r;
}
