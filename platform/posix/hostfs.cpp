// Host file access on POSIX systems.
#include "platform/files/hostfs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static_assert(HOST_PATH >= PATH_MAX, "a host path must fit the kernel's limit");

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

// Names compared as DOS did: ASCII letters without regard to case, every
// other byte as it is.
int same_name(const char *a, const char *b)
{
    for (;; a++, b++) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z')
            x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (unsigned char)(y - 'A' + 'a');
        if (x != y)
            return 0;
        if (!x)
            return 1;
    }
}

// The real form of an absolute path: links resolved when it exists, the
// clean form when it does not.
int real_form(const char *p, char *out, size_t n)
{
    char real[PATH_MAX];
    if (realpath(p, real))
        p = real;
    return host_clean(p, out, n);
}

// The entry of `dir` matching `name` without regard to case: an exact
// match first, else the smallest match in byte order. 1 with the name in
// out, 0 when there is none.
int find_entry(const char *dir, const char *name, char *out, size_t n)
{
    char probe[HOST_PATH];
    struct stat st;
    size_t len = 0;
    probe[0] = 0;
    if (put(probe, sizeof probe, &len, dir, strlen(dir)) == 0 &&
        (len > 0 && probe[len - 1] == '/' ? 0 : put(probe, sizeof probe, &len, "/", 1)) == 0 &&
        put(probe, sizeof probe, &len, name, strlen(name)) == 0 &&
        lstat(probe, &st) == 0) {
        snprintf(out, n, "%s", name);
        return 1;
    }

    DIR *d = opendir(dir);
    if (!d)
        return 0;
    int found = 0;
    while (struct dirent *e = readdir(d)) {
        if (!same_name(e->d_name, name))
            continue;
        if (!found || strcmp(e->d_name, out) < 0) {
            // a match is the same length as name, which fits
            snprintf(out, n, "%s", e->d_name);
            found = 1;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

// ---- paths ----

int host_absolute(const char *p)
{
    return p && p[0] == '/';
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

int host_cwd(char *out, size_t n)
{
    return getcwd(out, n) ? 0 : -1;
}

int host_dir(const char *p, char *out, size_t n)
{
    char real[PATH_MAX];
    struct stat st;
    if (!p || !*p) {
        errno = ENOENT;
        return -1;
    }
    if (!realpath(p, real) || stat(real, &st) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return host_clean(real, out, n);
}

int host_below(const char *root, const char *dir, char *rel, size_t n)
{
    char r[HOST_PATH], d[HOST_PATH];
    if (real_form(root, r, sizeof r) < 0 || real_form(dir, d, sizeof d) < 0)
        return -1;
    size_t rl = strlen(r);
    const char *rest;
    if (strcmp(r, "/") == 0)
        rest = d;                      // "/a/b", or "/" itself
    else if (strncmp(d, r, rl) == 0 && (d[rl] == 0 || d[rl] == '/'))
        rest = d + rl;                 // "/a/b", or ""
    else
        return -1;

    size_t len = 0;
    rel[0] = 0;
    if (put(rel, n, &len, "\\", 1) < 0)
        return -1;
    for (const char *p = rest; *p; p++) {
        if (p == rest && *p == '/')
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
    while (*p) {
        while (*p == '\\')
            p++;
        const char *e = p;
        while (*e && *e != '\\')
            e++;
        size_t k = (size_t)(e - p);
        if (k == 0)
            break;
        char name[HOST_PATH], found[HOST_PATH];
        if (k >= sizeof name) {
            errno = ENAMETOOLONG;
            return -1;
        }
        memcpy(name, p, k);
        name[k] = 0;
        const char *use = name;
        if (!missing && find_entry(out, name, found, sizeof found))
            use = found;
        else
            missing = 1;     // nothing below a missing name can exist
        if (missing)
            for (char *c = name; *c; c++)
                if (*c >= 'a' && *c <= 'z')
                    *c = (char)(*c - 'a' + 'A');
        if (!(len > 0 && out[len - 1] == '/') && put(out, n, &len, "/", 1) < 0)
            return -1;
        if (put(out, n, &len, use, strlen(use)) < 0)
            return -1;
        p = e;
    }
    return 0;
}

int host_drive(char, char *, size_t)
{
    return -1;      // a POSIX host has one tree and no letters
}

// ---- files ----

int host_open_read(const char *p)
{
    int h = open(p, O_RDONLY | O_CLOEXEC);
    if (h < 0)
        return -1;
    struct stat st;
    if (fstat(h, &st) == 0 && S_ISDIR(st.st_mode)) {
        // a directory is not a file to read, as on the old system
        close(h);
        errno = EISDIR;
        return -1;
    }
    return h;
}

int host_open_write(const char *p)
{
    return open(p, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

long host_read(int h, void *buf, long n)
{
    for (;;) {
        ssize_t r = read(h, buf, (size_t)n);
        if (r >= 0 || errno != EINTR)
            return (long)r;
    }
}

long host_write(int h, const void *buf, long n)
{
    const char *p = (const char *)buf;
    long done = 0;
    while (done < n) {
        ssize_t w = write(h, p + done, (size_t)(n - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (w == 0) {
            errno = ENOSPC;
            break;
        }
        done += w;
    }
    return done;
}

int host_close(int h)
{
    // Linux closes the descriptor even when close reports an error, so a
    // retry on EINTR could close someone else's; report it instead.
    return close(h) == 0 ? 0 : -1;
}

int host_sync(int h)
{
    return fsync(h) == 0 ? 0 : -1;
}

int host_writeback(int h, long long from, long long n)
{
    return sync_file_range(h, from, n, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : -1;
}

long long host_size(int h)
{
    struct stat st;
    if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return (long long)st.st_size;
}

int host_plain(int h)
{
    struct stat st;
    return fstat(h, &st) == 0 && S_ISREG(st.st_mode);
}

long long host_kcopy(int to, int from, long long n)
{
    for (;;) {
        ssize_t c = copy_file_range(from, nullptr, to, nullptr, (size_t)n, 0);
        if (c >= 0)
            return (long long)c;
        if (errno != EINTR)
            return -1;
    }
}

// ---- names ----

int host_exists(const char *p)
{
    struct stat st;
    return stat(p, &st) == 0;
}

int host_mkdir(const char *p)
{
    return mkdir(p, 0777) == 0 ? 0 : -1;
}

int host_remove(const char *p)
{
    return unlink(p) == 0 ? 0 : -1;
}

int host_same(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
