// The test builds' shim over the host's file access: the linker's --wrap
// sends the platform's calls of the functions below here (__wrap_host_x),
// and they call the host's own (__real_host_x). The shim keeps the host
// path of each file opened through it, so that the faults and the holds
// can pick their files by name.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "platform/process/hostproc.h"

extern "C" {
int __real_host_open_read(const char *p);
int __real_host_open_write(const char *p);
int __real_host_open_new(const char *p);
int __real_host_open_plain(const char *p, int wr);
int __real_host_close(int h);
int64_t __real_host_read(int h, void *buf, int64_t n);
int64_t __real_host_write(int h, const void *buf, int64_t n);
int64_t __real_host_kcopy(int to, int from, int64_t n);
int __real_host_open_image(const char *p, int wr);
int64_t __real_host_pread(int h, void *buf, int64_t n, int64_t off);
int64_t __real_host_pwrite(int h, const void *buf, int64_t n, int64_t off);
int __real_host_sync(int h);
int __real_host_syncdir(const char *p);
void __real_host_nap(int ms);
}

namespace {

// More files than the installer ever has open at once; one beyond them
// is not followed (no fault or hold reaches it).
enum { FILES = 32 };

// How a file was opened: to read from its start, to be written whole
// (emptied or made), made new, an existing one, or a disk image.
enum { READ, WRITE, NEW, PLAIN, IMAGE };

struct file {
    int used;
    int h;
    int how;
    char path[HOST_PATH];
};
file files[FILES];

struct fault {
    char name[HOST_PATH];
    int on;
    int64_t left;  // bytes still let through
    int err;       // a sync's answer
};
fault rfault, wfault, sfault;

void (*on_nap)(int) = nullptr;
int naps = 0;
int no_kcopy = 0;
long kcopies = 0;

char fold(char c)
{
    if (c >= 'a' && c <= 'z')
        return (char)(c - 'a' + 'A');
    return c == '\\' ? '/' : c;
}

int is_sep(char c)
{
    return c == '/' || c == '\\';
}

// 1 when `name` stands in `path` as whole names: after a separator (or at
// the start) and before one (or at the end).
int matches(const char *path, const char *name)
{
    size_t k = strlen(name);
    if (k == 0)
        return 1;
    for (const char *s = path; *s; s++) {
        if (s != path && !is_sep(s[-1]))
            continue;
        size_t i = 0;
        while (i < k && s[i] && fold(s[i]) == fold(name[i]))
            i++;
        if (i == k && (!s[k] || is_sep(s[k])))
            return 1;
    }
    return 0;
}

int hits(const fault *f, const char *path)
{
    return f->on && path && matches(path, f->name);
}

void set(fault *f, const char *name, int64_t left, int err)
{
    f->on = name && strlen(name) < sizeof f->name;
    if (f->on)
        memcpy(f->name, name, strlen(name) + 1);
    f->left = left < 0 ? 0 : left;
    f->err = err;
}

file *file_of(int h)
{
    for (file &f : files)
        if (f.used && f.h == h)
            return &f;
    return nullptr;
}

const char *path_of(int h)
{
    file *f = file_of(h);
    return f ? f->path : nullptr;
}

int opened(int h, const char *p, int how)
{
    if (h < 0 || strlen(p) >= HOST_PATH)
        return h;
    for (file &f : files)
        if (!f.used) {
            f.used = 1;
            f.h = h;
            f.how = how;
            memcpy(f.path, p, strlen(p) + 1);
            break;
        }
    return h;
}

// n bytes have gone into the file at h: when it is being written whole
// while another file is read from its start, that is a copy.
void put_in(int h, int64_t n)
{
    file *to = file_of(h);
    if (!to || n <= 0 || to->how != WRITE)
        return;
    for (const file &f : files)
        if (f.used && f.how == READ) {
            host_hold("COPY");
            return;
        }
}

// What a fault lets through of n bytes: n, fewer, or 0 with errno `err`
// when nothing more goes.
int64_t allowed(const fault *f, const char *path, int64_t n, int err)
{
    if (!hits(f, path))
        return n;
    if (f->left <= 0) {
        errno = err;
        return 0;
    }
    return n < f->left ? n : f->left;
}

void spent(fault *f, const char *path, int64_t n)
{
    if (n > 0 && hits(f, path))
        f->left -= n;
}

}  // namespace

void dfault_read(const char *name, int64_t after)
{
    set(&rfault, name, after, 0);
}

void dfault_write(const char *name, int64_t after)
{
    set(&wfault, name, after, 0);
}

void dfault_sync(const char *name, int err)
{
    set(&sfault, name, 0, err);
}

void dno_kcopy(int on)
{
    no_kcopy = on;
}

long hook_kcopies()
{
    return kcopies;
}

void hook_naps(void (*fn)(int))
{
    on_nap = fn;
    naps = 0;
}

void hooks_reset()
{
    set(&rfault, nullptr, 0, 0);
    set(&wfault, nullptr, 0, 0);
    set(&sfault, nullptr, 0, 0);
    hook_naps(nullptr);
    no_kcopy = 0;
    kcopies = 0;
}

extern "C" {

int __wrap_host_open_read(const char *p)
{
    return opened(__real_host_open_read(p), p, READ);
}

int __wrap_host_open_write(const char *p)
{
    return opened(__real_host_open_write(p), p, WRITE);
}

int __wrap_host_open_new(const char *p)
{
    return opened(__real_host_open_new(p), p, NEW);
}

int __wrap_host_open_plain(const char *p, int wr)
{
    // The hold of an edit comes once a file that held something is
    // emptied: its size is looked at first, only while the hold waits
    // (the hold itself clears the variable).
    int64_t before = 0;
    char v[HOST_PATH];
    if (wr && host_env("TOVSET_HOLD_EDIT", v, sizeof v) > 0 && v[0]) {
        int h = __real_host_open_read(p);
        if (h >= 0) {
            before = host_size(h);
            __real_host_close(h);
        }
    }
    int h = opened(__real_host_open_plain(p, wr), p, PLAIN);
    if (h >= 0 && before > 0)
        host_hold("EDIT");
    return h;
}

int __wrap_host_close(int h)
{
    file *f = file_of(h);
    if (f)
        f->used = 0;
    return __real_host_close(h);
}

int64_t __wrap_host_read(int h, void *buf, int64_t n)
{
    const char *p = path_of(h);
    int64_t k = allowed(&rfault, p, n, EIO);
    if (k == 0 && n > 0)
        return -1;
    int64_t r = __real_host_read(h, buf, k);
    spent(&rfault, p, r);
    return r;
}

int64_t __wrap_host_write(int h, const void *buf, int64_t n)
{
    const char *p = path_of(h);
    int64_t k = allowed(&wfault, p, n, ENOSPC);
    int64_t w = k > 0 ? __real_host_write(h, buf, k) : 0;
    spent(&wfault, p, w);
    put_in(h, w);
    // A full disk takes what fits, then says so.
    if (w == k && k < n)
        errno = ENOSPC;
    return w;
}

int __wrap_host_open_image(const char *p, int wr)
{
    return opened(__real_host_open_image(p, wr), p, IMAGE);
}

// An image's reads and writes at positions meet the faults of its name as
// a file's do.
int64_t __wrap_host_pread(int h, void *buf, int64_t n, int64_t off)
{
    const char *p = path_of(h);
    int64_t k = allowed(&rfault, p, n, EIO);
    if (k == 0 && n > 0)
        return -1;
    int64_t r = __real_host_pread(h, buf, k, off);
    spent(&rfault, p, r);
    if (r == k && k < n)
        errno = EIO;  // short: the image's reader takes it as a bad sector
    return r;
}

int64_t __wrap_host_pwrite(int h, const void *buf, int64_t n, int64_t off)
{
    const char *p = path_of(h);
    int64_t k = allowed(&wfault, p, n, ENOSPC);
    int64_t w = k > 0 ? __real_host_pwrite(h, buf, k, off) : 0;
    spent(&wfault, p, w);
    if (w == k && k < n)
        errno = ENOSPC;
    return w;
}

int64_t __wrap_host_kcopy(int to, int from, int64_t n)
{
    if (no_kcopy) {
        errno = EXDEV;
        return -1;
    }
    const char *pt = path_of(to), *pf = path_of(from);
    int64_t k = allowed(&rfault, pf, n, EIO);
    if (k > 0)
        k = allowed(&wfault, pt, k, ENOSPC);
    if (k == 0 && n > 0)
        return -1;
    int64_t c = __real_host_kcopy(to, from, k);
    if (c > 0)
        kcopies++;
    spent(&rfault, pf, c);
    spent(&wfault, pt, c);
    put_in(to, c);
    return c;
}

int __wrap_host_sync(int h)
{
    if (hits(&sfault, path_of(h))) {
        errno = sfault.err;
        return -1;
    }
    return __real_host_sync(h);
}

int __wrap_host_syncdir(const char *p)
{
    if (hits(&sfault, p)) {
        errno = sfault.err;
        return -1;
    }
    return __real_host_syncdir(p);
}

void __wrap_host_nap(int ms)
{
    if (on_nap)
        on_nap(++naps);
    __real_host_nap(ms);
}

}  // extern "C"
