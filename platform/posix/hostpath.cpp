// The host paths of POSIX systems: absolute paths of names between slashes.
#include "platform/posix/hostpath.h"

#include <errno.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/hostfs.h"

namespace {

// Append n bytes of s at *len in out; -1 (ENAMETOOLONG) when they and the
// terminator do not fit.
int put(char *out, size_t size, size_t *len, const char *s, size_t n)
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

}  // namespace

int host_match(const char *entry, const char *name)
{
    char dos[HOST_PATH];
    return dos_of_utf8(entry, dos, sizeof dos) == 0 && dos_same(dos, name);
}

int host_absolute(const char *p)
{
    return p && p[0] == '/';
}

int host_drive(char, char *, size_t)
{
    return -1;      // a POSIX host has one tree and no letters
}

int host_clean(const char *dir, char *out, size_t n)
{
    if (!host_absolute(dir) || n < 2) {
        errno = n < 2 ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    size_t len = 0;
    out[0] = 0;
    const char *p = dir;
    while (*p) {
        while (*p == '/')
            p++;
        const char *e = p;
        while (*e && *e != '/')
            e++;
        size_t k = (size_t)(e - p);
        if (k > 0 && !(k == 1 && p[0] == '.')) {
            if (put(out, n, &len, "/", 1) < 0 || put(out, n, &len, p, k) < 0)
                return -1;
        }
        p = e;
    }
    if (len == 0)
        return put(out, n, &len, "/", 1);
    return 0;
}

int host_below(const char *root, const char *dir, char *rel, size_t n)
{
    char r[HOST_PATH], d[HOST_PATH];
    if (host_real(root, r, sizeof r) < 0 || host_real(dir, d, sizeof d) < 0)
        return -1;
    size_t rl = strlen(r);
    const char *rest;
    if (strcmp(r, "/") == 0)
        rest = d;                      // "/a/b", or "/" itself
    else if (strncmp(d, r, rl) == 0 && (d[rl] == 0 || d[rl] == '/'))
        rest = d + rl;                 // "/a/b", or ""
    else
        return -1;

    // The names as DOS names: a directory whose host name DOS cannot
    // spell is not on the drive for a DOS program.
    char dos[HOST_PATH];
    if (dos_of_utf8(rest, dos, sizeof dos) < 0)
        return -1;
    size_t len = 0;
    rel[0] = 0;
    if (put(rel, n, &len, "\\", 1) < 0)
        return -1;
    for (const char *p = dos; *p; p++) {
        if (p == dos && *p == '/')
            continue;
        char c = *p == '/' ? '\\' : *p;
        if (put(rel, n, &len, &c, 1) < 0)
            return -1;
    }
    return (int)rl;
}

int host_join(const char *root, const char *rel, char *out, size_t n)
{
    size_t len = 0;
    if (n == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    out[0] = 0;
    if (put(out, n, &len, root, strlen(root)) < 0)
        return -1;
    int missing = 0;
    const char *p = rel;
    char name[HOST_PATH], found[HOST_PATH];
    for (int r; (r = dos_next_name(&p, name, sizeof name)) != 0;) {
        if (r < 0)
            return -1;
        // An existing entry as the host spells it; from the first name
        // that finds none on, the capitals in UTF-8, as nothing below a
        // missing name can exist.
        if (missing || !host_find_entry(out, name, found, sizeof found)) {
            missing = 1;
            for (char *c = name; *c; c++)
                *c = (char)dos_upper((unsigned char)*c);
            if (dos_utf8(name, found, sizeof found) < 0)
                return -1;
        }
        if (!(len > 0 && out[len - 1] == '/') && put(out, n, &len, "/", 1) < 0)
            return -1;
        if (put(out, n, &len, found, strlen(found)) < 0)
            return -1;
    }
    return 0;
}
