// Host file access on POSIX systems.
#include "platform/hostfs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/files/dosname.h"
#include "platform/files/hostwalk.h"

#ifdef __linux__
#include <linux/fs.h>
#endif

static_assert(HOST_PATH >= PATH_MAX, "a host path must fit the kernel's limit");

// ---- paths (their syntax in paths.cpp) ----

int host_cwd(char *out, size_t n)
{
    return getcwd(out, n) ? 0 : -1;
}

int host_real(const char *p, char *out, size_t n)
{
    char real[PATH_MAX];
    if (realpath(p, real))
        p = real;
    return host_clean(p, out, n);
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

// The name as its UTF-8 first, so that the usual case costs one look;
// else the directory read for the smallest name in byte order that is
// the DOS name without regard to case.
int host_find_entry(const char *dir, const char *name, char *out, size_t n)
{
    char probe[HOST_PATH], spelt[HOST_PATH];
    struct stat st;
    size_t dl = strlen(dir);
    int sep = !(dl > 0 && dir[dl - 1] == '/');
    if (dos_utf8(name, spelt, sizeof spelt) < 0)
        return 0;
    if (snprintf(probe, sizeof probe, "%s%s%s", dir, sep ? "/" : "", spelt) < (int)sizeof probe &&
        lstat(probe, &st) == 0) {
        snprintf(out, n, "%s", spelt);
        return 1;
    }

    DIR *d = opendir(dir);
    if (!d)
        return 0;
    int found = 0;
    while (struct dirent *e = readdir(d)) {
        if (!host_match(e->d_name, name))
            continue;
        if (!found || strcmp(e->d_name, out) < 0) {
            // an entry's name fits a host path
            snprintf(out, n, "%s", e->d_name);
            found = 1;
        }
    }
    closedir(d);
    return found;
}

// ---- files ----

namespace {

// Only a regular file is opened for the work. A FIFO without a writer
// holds the open, and every read after it, for ever; /dev/zero never ends
// and fills the disk it is copied to; opening a device can act by itself
// (a tape rewinds, a terminal becomes the controlling one). So the name is
// looked at before any open (not_plain), and the descriptor again after
// it (plain_open), for what may have taken the name's place in between;
// the open itself never waits.

// What the look before the open found when it is no regular file: -1,
// with EISDIR for a directory and EINVAL for anything else.
int not_plain(const struct stat *st)
{
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    return -1;
}

// The open of p with the flags `how`, which never waits, then the look
// through the descriptor: anything but a regular file is let go again
// (EINVAL) before anything is read or written; a regular file's reads and
// writes wait as usual. The descriptor's size into *size when asked.
int plain_open(const char *p, int how, off_t *size = nullptr)
{
    int h = open(p, how | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (h < 0)
        return -1;
    struct stat st;
    if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(h);
        errno = EINVAL;
        return -1;
    }
    int fl = fcntl(h, F_GETFL);
    if (fl >= 0)
        fcntl(h, F_SETFL, fl & ~O_NONBLOCK);
    if (size)
        *size = st.st_size;
    return h;
}

// Links are followed. A file opened for writing is emptied only once it
// is known to be one (unless `empty` is 0); a missing one is made. One
// that is empty already is not cut again: on ext4 a cut marks the file to
// be written out at its close, and it costs a journal entry of its own.
int open_regular(const char *p, int how, int empty)
{
    struct stat st;
    if (stat(p, &st) == 0 && !S_ISREG(st.st_mode))
        return not_plain(&st);
    off_t size = 0;
    int h = plain_open(p, how, &size);
    if (h < 0)
        return -1;
    if (empty && size > 0 && (how & O_ACCMODE) != O_RDONLY && ftruncate(h, 0) != 0) {
        int e = errno;
        close(h);
        errno = e;
        return -1;
    }
    return h;
}

}  // namespace

int host_open_read(const char *p)
{
    return open_regular(p, O_RDONLY, 0);
}

int host_open_write(const char *p)
{
    return open_regular(p, O_WRONLY | O_CREAT, 1);
}

int host_open_new(const char *p)
{
    // With O_EXCL a link is never followed, not even a dangling one;
    // O_NOFOLLOW says so once more.
    return open(p, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int host_open_plain(const char *p, int wr)
{
    return open_regular(p, wr ? O_WRONLY : O_RDONLY, wr == 1);
}

int host_open_append(const char *p)
{
    // Looked at before the open, so that a FIFO or a device is never
    // opened at all, and again through the handle, for what took the name
    // meanwhile.
    // A directory is refused as anything else is: a log's error says
    // only that it is no regular file.
    struct stat st;
    if (stat(p, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    int h = plain_open(p, O_WRONLY | O_APPEND | O_CREAT);
    if (h < 0)
        return -1;
    // Where a standard stream was closed the file would take its number
    // and get what is written there.
    if (h <= 2) {
        int k = fcntl(h, F_DUPFD_CLOEXEC, 3);
        close(h);
        h = k;
    }
    return h;
}

int64_t host_read(int h, void *buf, int64_t n)
{
    for (;;) {
        ssize_t r = read(h, buf, (size_t)n);
        if (r >= 0 || errno != EINTR)
            return (int64_t)r;
    }
}

namespace {

// Every byte of buf, at off, or at the file's own position for an off
// below 0: the count written, short only where the system refused the
// rest (errno says why).
int64_t write_all(int h, const void *buf, int64_t n, int64_t off)
{
    const char *b = (const char *)buf;
    int64_t done = 0;
    while (done < n) {
        size_t k = (size_t)(n - done);
        ssize_t w = off < 0 ? write(h, b + done, k) : pwrite(h, b + done, k, (off_t)(off + done));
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

}  // namespace

int64_t host_write(int h, const void *buf, int64_t n)
{
    return write_all(h, buf, n, -1);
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

int host_writeback(int h, int64_t from, int64_t n)
{
    return sync_file_range(h, (off_t)from, (off_t)n, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : -1;
}

int64_t host_size(int h)
{
    struct stat st;
    if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return (int64_t)st.st_size;
}

int host_plain(int h)
{
    struct stat st;
    return fstat(h, &st) == 0 && S_ISREG(st.st_mode);
}

// ---- images ----

int host_open_image(const char *p, int wr)
{
    int h = open_regular(p, wr ? O_RDWR : O_RDONLY, 0);
    // An image is read a sector or a cluster here and there: read-ahead
    // would fill the page cache with what is never wanted (and, in a
    // sparse image, with pages of zeros for each hole it passes).
    if (h >= 0)
        posix_fadvise(h, 0, 0, POSIX_FADV_RANDOM);
    return h;
}

int64_t host_pread(int h, void *buf, int64_t n, int64_t off)
{
    char *b = (char *)buf;
    int64_t done = 0;
    while (done < n) {
        ssize_t r = pread(h, b + done, (size_t)(n - done), (off_t)(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return done ? done : -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

int64_t host_pwrite(int h, const void *buf, int64_t n, int64_t off)
{
    if (off < 0) {
        errno = EINVAL;
        return 0;
    }
    return write_all(h, buf, n, off);
}

int host_lock_image(int h)
{
#ifdef F_OFD_SETLK
    struct flock l;
    memset(&l, 0, sizeof l);
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;  // from byte 0, l_len 0: to the end, however far it grows
    int r;
    while ((r = fcntl(h, F_OFD_SETLK, &l)) != 0 && errno == EINTR) {
    }
    if (r == 0)
        return 0;
    if (errno == EACCES || errno == EAGAIN)
        return 1;
    if (errno == EOPNOTSUPP || errno == EINVAL)
        errno = ENOTSUP;
    return -1;
#else
    (void)h;
    errno = ENOTSUP;
    return -1;
#endif
}

int64_t host_kcopy(int to, int from, int64_t n)
{
    for (;;) {
        ssize_t c = copy_file_range(from, nullptr, to, nullptr, (size_t)n, 0);
        if (c >= 0)
            return (int64_t)c;
        if (errno != EINTR)
            return -1;
    }
}

// ---- names ----

int host_kind(const char *p)
{
    struct stat st;
    // A name that leads nowhere is nothing; a failing look (EIO) cannot
    // tell what stands there.
    if (stat(p, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP ||
                       errno == ENAMETOOLONG
                   ? HOST_NONE
                   : HOST_OTHER;
    return S_ISREG(st.st_mode) ? HOST_FILE : S_ISDIR(st.st_mode) ? HOST_DIR : HOST_OTHER;
}

int host_mkdir(const char *p)
{
    return mkdir(p, 0777) == 0 ? 0 : -1;
}

int host_syncdir(const char *p)
{
    int h = open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (h < 0)
        return -1;
    int r = fsync(h);
    int e = errno;
    close(h);
    errno = e;
    return r == 0 ? 0 : -1;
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

int host_can_add(const char *p)
{
    // access() answers EROFS for a read-only mount, also to root.
    return host_kind(p) == HOST_DIR && access(p, W_OK | X_OK) == 0;
}

int host_rmdir(const char *p)
{
    return rmdir(p) == 0 ? 0 : -1;
}

int host_entries(const char *p)
{
    DIR *d = opendir(p);
    if (!d)
        return -1;
    int n = 0;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            n++;
    closedir(d);
    return n;
}

int host_entry(const char *p, long i, char *out, size_t n)
{
    DIR *d = opendir(p);
    if (!d)
        return -1;
    int r = 0;
    long k = 0;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 || k++ != i)
            continue;
        r = snprintf(out, n, "%s", e->d_name) < (int)n ? 1 : -1;
        break;
    }
    closedir(d);
    return r;
}

int host_open_beside(const char *p, char *out, size_t n)
{
    struct stat st;
    int had = stat(p, &st) == 0;
    // The user's read-only mark: a file nobody may write. Root could write
    // it anyway, and a rename would set the mark aside for anyone.
    if (had && (st.st_mode & 0222) == 0) {
        errno = EACCES;
        return -1;
    }
    if (snprintf(out, n, "%s" HOST_BESIDE "XXXXXX", p) >= (int)n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int h = mkostemp(out, O_CLOEXEC);
    if (h < 0)
        return -1;
    // mkostemp makes it for its owner alone: a file that was there gives
    // its permissions (and, for root, its owner and group), a new one,
    // meant to be handed to other machines, gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = had ? st.st_mode & 07777 : 0666 & ~mask;
    if (fchmod(h, mode) != 0 || (had && geteuid() == 0 && fchown(h, st.st_uid, st.st_gid) != 0)) {
        int e = errno;
        close(h);
        unlink(out);
        errno = e;
        return -1;
    }
    return h;
}

int host_rename_over(const char *from, const char *to)
{
    return rename(from, to) == 0 ? 0 : -1;
}

// ---- locks ----

int host_open_lock(const char *p, int follow)
{
    // Looked at before the open: opening a device can do something by
    // itself (a tape rewinds), and a FIFO would hold the open.
    struct stat st;
    if ((follow ? stat(p, &st) : lstat(p, &st)) != 0)
        return -1;
    if (!follow && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    if (!S_ISREG(st.st_mode))
        return not_plain(&st);
    int nofollow = follow ? 0 : O_NOFOLLOW;
    int h = plain_open(p, O_RDWR | nofollow);
    if (h < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))
        h = plain_open(p, O_RDONLY | nofollow);
    return h;
}

int host_trylock(int h)
{
    int r;
    while ((r = flock(h, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r == 0)
        return 0;
    if (errno == EWOULDBLOCK)
        return 1;
        // Where the file system has only fcntl locks (a network one that
        // wants its exclusive locks on a handle open for writing): the lock of
        // the open file description (F_OFD_SETLK), which only this handle's
        // close lets go, as flock's. The older F_SETLK lock is the process's,
        // and the close of any other handle of the file in the process lets it
        // go: the run reads and writes the files it locks through handles of
        // their own, so such a lock would be gone while the run still counted
        // on it. Where that is all there is, no lock is to be had.
#ifndef F_OFD_SETLK
    errno = ENOTSUP;
    return -1;
#else
    struct flock l;
    memset(&l, 0, sizeof l);
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    const int cmd = F_OFD_SETLK;
    while ((r = fcntl(h, cmd, &l)) != 0 && errno == EINTR) {
    }
    if (r == 0)
        return 0;
    if (errno == EACCES || errno == EAGAIN)
        return 1;
    if (errno == EOPNOTSUPP || errno == EBADF)
        errno = ENOTSUP;
    return -1;
#endif
}

void host_unlock(int h)
{
    flock(h, LOCK_UN);
#ifdef F_OFD_SETLK
    struct flock l;
    memset(&l, 0, sizeof l);
    l.l_type = F_UNLCK;
    l.l_whence = SEEK_SET;
    fcntl(h, F_OFD_SETLK, &l);
#endif
}

int host_is(int h, const char *p)
{
    struct stat a, b;
    if (fstat(h, &a) != 0)
        return -1;
    if (lstat(p, &b) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int host_rename_new(const char *from, const char *to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return -1;
    // A file system that cannot rename so: a second name, which link
    // never puts over anything, then the first one taken away.
    if (link(from, to) != 0) {
        if (errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP || errno == EMLINK ||
            errno == EXDEV)
            errno = ENOTSUP;
        return -1;
    }
    // Should the old name stay, it is one more name of the same bytes,
    // which the next run takes away as a leftover.
    unlink(from);
    return 0;
}

void host_nap(int ms)
{
    struct timespec t;
    t.tv_sec = ms / 1000;
    t.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&t, nullptr);
}

long host_pid()
{
    return (long)getpid();
}

int host_machine(char *out, size_t n)
{
    if (n < 2 || gethostname(out, n - 1) != 0)
        return -1;
    out[n - 1] = 0;
    return out[0] ? 0 : -1;
}

int host_alive(long pid)
{
    if (pid <= 0)
        return 0;
    // A process of another user answers EPERM: it is there all the same.
    if (kill((pid_t)pid, 0) == 0 || errno == EPERM)
        return 1;
    return errno == ESRCH ? 0 : -1;
}

int host_try_write(const char *p)
{
    // No O_TRUNC: nothing of the file changes. An append-only file refuses
    // this open, as it refuses the rewrite's; access() would let it pass.
    int h = plain_open(p, O_WRONLY);
    if (h < 0)
        return -1;
    close(h);
    return 0;
}

namespace {

// The flags the host keeps on a file or directory that forbid changing
// it: 0 when none is set or the host shows none.
int fixed_flags(const char *p)
{
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
    int h = open(p, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (h < 0)
        return 0;
    int fl = 0;
    int r = ioctl(h, FS_IOC_GETFLAGS, &fl);
    close(h);
    return r == 0 && (fl & (FS_IMMUTABLE_FL | FS_APPEND_FL));
#else
    (void)p;
    return 0;
#endif
}

}  // namespace

int host_try_replace(const char *p)
{
    char real[PATH_MAX];
    if (!realpath(p, real))
        return -1;
    // The user's read-only mark is kept, as host_open_beside keeps it.
    struct stat st;
    if (stat(real, &st) == 0 && (st.st_mode & 0222) == 0) {
        errno = EACCES;
        return -1;
    }
    char dir[PATH_MAX];
    snprintf(dir, sizeof dir, "%s", real);
    char *slash = strrchr(dir, '/');
    if (slash == dir)
        slash[1] = 0;
    else if (slash)
        *slash = 0;
    // access() answers EROFS for a read-only mount, also to root.
    if (access(dir, W_OK | X_OK) != 0)
        return -1;
    if (fixed_flags(real) || fixed_flags(dir)) {
        errno = EPERM;
        return -1;
    }
    return 0;
}

int host_room(const char *p, int64_t *avail, uint64_t *fs, int64_t *block)
{
    struct statvfs v;
    struct stat st;
    if (statvfs(p, &v) != 0 || stat(p, &st) != 0)
        return -1;
    // Room is counted in fragments, the unit f_bavail is in.
    *avail = (int64_t)v.f_bavail * (int64_t)v.f_frsize;
    *fs = (uint64_t)st.st_dev;
    *block = v.f_frsize > 0 ? (int64_t)v.f_frsize : 1;
    return 0;
}
