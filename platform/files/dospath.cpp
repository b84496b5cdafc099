// The DOS path rules, the same on every host: the drive letter, the two
// separators, "." and "..", and the current directory of each drive. Only
// the last step, finding the names on the disk, is the host's.
#include <errno.h>
#include <string.h>

#include "platform/files/drives.h"
#include "platform/files/hostfs.h"

namespace {

int is_sep(char c)
{
    return c == '\\' || c == '/';
}

// Take the names of p, one after the other, into the DOS path `out` of
// length *len ("" is the root): "." is passed over, ".." drops the last
// name and does nothing at the root, any other name is added after a
// backslash. -1 when the result does not fit in n bytes.
int add_names(char *out, size_t n, size_t *len, const char *p)
{
    while (*p) {
        while (is_sep(*p))
            p++;
        const char *e = p;
        while (*e && !is_sep(*e))
            e++;
        size_t k = (size_t)(e - p);
        if (k == 1 && p[0] == '.') {
            // stays where it is
        } else if (k == 2 && p[0] == '.' && p[1] == '.') {
            while (*len > 0 && out[*len - 1] != '\\')
                (*len)--;
            if (*len > 0)
                (*len)--;          // the backslash before the dropped name
            out[*len] = 0;
        } else if (k > 0) {
            if (*len + 1 + k + 1 > n) {
                errno = ENAMETOOLONG;
                return -1;
            }
            out[(*len)++] = '\\';
            memcpy(out + *len, p, k);
            *len += k;
            out[*len] = 0;
        }
        p = e;
    }
    return 0;
}

}  // namespace

int dos_full(const char *dospath, char *out, size_t n)
{
    if (!dospath || !*dospath || n < 4) {
        errno = n < 4 ? ENAMETOOLONG : ENOENT;
        return -1;
    }
    const char *p = dospath;
    char letter = drv_current();
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
        letter = p[0];
        p += 2;
    }
    if (!drv_root(letter)) {
        errno = ENOENT;
        return -1;
    }
    size_t len = 0;
    out[0] = 0;
    if (!is_sep(*p) && add_names(out + 2, n - 2, &len, drv_dir(letter)) < 0)
        return -1;
    if (add_names(out + 2, n - 2, &len, p) < 0)
        return -1;
    if (len == 0) {
        out[2] = '\\';
        out[3] = 0;
    }
    out[0] = letter;
    out[1] = ':';
    for (char *c = out; *c; c++)
        if (*c >= 'a' && *c <= 'z')
            *c = (char)(*c - 'a' + 'A');
    return 0;
}

int dos_host(const char *dospath, char *host, size_t n)
{
    if (!dospath || !*dospath) {
        errno = ENOENT;
        return -1;
    }
    const char *p = dospath;
    char letter = drv_current();
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
        letter = p[0];
        p += 2;
    }
    const char *root = drv_root(letter);
    if (!root) {
        errno = ENOENT;
        return -1;
    }

    char names[HOST_PATH];
    size_t len = 0;
    names[0] = 0;
    if (!is_sep(*p) && add_names(names, sizeof names, &len, drv_dir(letter)) < 0)
        return -1;
    if (add_names(names, sizeof names, &len, p) < 0)
        return -1;
    return host_join(root, names, host, n);
}
