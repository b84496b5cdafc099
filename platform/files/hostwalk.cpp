// The road from DOS names to host paths and back, the same on every host:
// cutting a host path into its root and names, the names' case as DOS
// matched it, the code page 437 names as the host's Unicode, and joining.
// A host gives only its separators, its roots and the look-up of one name
// in one directory (host_sep, host_is_sep, host_root, host_find_entry),
// and the real form of a path (host_real).
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/hostfs.h"
#include "platform/files/hostwalk.h"
#include "platform/text/append.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace {

int put_sep(char *out, size_t size, size_t *len)
{
    char s = host_sep();
    if (*len > 0 && out[*len - 1] == s)
        return 0;
    return text_append(out, size, len, &s, 1);
}

}  // namespace

int host_absolute(const char *p)
{
    char root[HOST_PATH];
    return p && host_root(p, root, sizeof root) > 0;
}

// A character of the entry at a time, against the name: a directory is
// searched by trying each of its entries, and most differ at their first
// character, so an entry is read only as far as it matches.
int host_match(const char *entry, const char *name)
{
    const unsigned char *p = (const unsigned char *)entry;
    size_t left = strlen(entry);
    for (;; name++) {
        unsigned long u = 0;
        int k = left > 0 ? utf8_get(p, left, &u) : 0;
        int c = left == 0 ? 0 : k > 0 ? cp437_code(u) : -1;
        if (c < 0 || dos_upper((unsigned char)c) != dos_upper((unsigned char)*name))
            return 0;
        if (left == 0)
            return 1;
        p += k;
        left -= (size_t)k;
    }
}

int host_clean(const char *dir, char *out, size_t n)
{
    int r = dir ? host_root(dir, out, n) : 0;
    if (r <= 0) {
        if (r == 0)
            errno = EINVAL;
        return -1;
    }
    size_t len = strlen(out);
    size_t k;
    for (const char *p = path_name(dir + r, 1, &k); k > 0; p = path_name(p + k, 1, &k)) {
        if (!(k == 1 && p[0] == '.') &&
            (put_sep(out, n, &len) < 0 || text_append(out, n, &len, p, k) < 0))
            return -1;
    }
    return 0;
}

int host_below(const char *root, const char *dir, char *rel, size_t n)
{
    char r[HOST_PATH], d[HOST_PATH];
    if (host_real(root, r, sizeof r) < 0 || host_real(dir, d, sizeof d) < 0)
        return -1;
    size_t depth = strlen(r), rl = depth;
    // Only a root ends in its separator: "/" and "C:\" hold what follows
    // them, the separator included.
    if (rl > 0 && r[rl - 1] == host_sep())
        rl--;
    if (strncmp(d, r, rl) != 0 || (d[rl] != 0 && d[rl] != host_sep()))
        return -1;

    // The names as DOS names: a directory whose host name DOS cannot
    // spell is not on the drive for a DOS program.
    char dos[HOST_PATH];
    if (dos_of_utf8(d + rl, dos, sizeof dos) < 0)
        return -1;
    size_t len = 0;
    rel[0] = 0;
    if (text_append(rel, n, &len, "\\", 1) < 0)
        return -1;
    for (const char *p = dos; *p; p++) {
        if (p == dos && *p == host_sep())
            continue;
        char c = *p == host_sep() ? '\\' : *p;
        if (text_append(rel, n, &len, &c, 1) < 0)
            return -1;
    }
    return (int)depth;
}

int host_dir_of(const char *p, char *out, size_t n)
{
    char root[HOST_PATH];
    int r = host_root(p, root, sizeof root);
    if (r <= 0 || snprintf(out, n, "%s", p) >= (int)n) {
        errno = r < 0 ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    size_t k = strlen(out);
    while (k > (size_t)r && !host_is_sep(out[k - 1]))
        k--;
    while (k > (size_t)r && host_is_sep(out[k - 1]))
        k--;
    if (k < (size_t)r)
        k = (size_t)r;
    // a root written without its separator ("C:") is given its clean form
    if (k == (size_t)r)
        return snprintf(out, n, "%s", root) < (int)n ? 0 : -1;
    out[k] = 0;
    return 0;
}

int host_join(const char *root, const char *rel, char *out, size_t n)
{
    size_t len = 0;
    if (n == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    out[0] = 0;
    if (text_append(out, n, &len, root, strlen(root)) < 0)
        return -1;
    int missing = 0;
    const char *p = rel;
    char name[HOST_PATH], found[HOST_PATH];
    for (int r; (r = dos_next_name(&p, name, sizeof name)) != 0;) {
        if (r < 0)
            return -1;
        // An existing entry as the host spells it; from the first name
        // that finds none on, the capitals in Unicode, as nothing below a
        // missing name can exist.
        if (missing || !host_find_entry(out, name, found, sizeof found)) {
            missing = 1;
            for (char *c = name; *c; c++)
                *c = (char)dos_upper((unsigned char)*c);
            if (dos_utf8(name, found, sizeof found) < 0)
                return -1;
        }
        if (put_sep(out, n, &len) < 0 || text_append(out, n, &len, found, strlen(found)) < 0)
            return -1;
    }
    return 0;
}
