// The test builds' shim over the host's file access: the linker's --wrap
// sends the platform's calls of the functions below here (__wrap_host_x),
// and they call the host's own (__real_host_x). Every call of the host's
// file contract passes here. The shim keeps the host path of each file
// opened through it, so that the faults and the holds can pick their
// files by name, and a fault can make any call fail.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "platform/process/hostproc.h"

extern "C" {
// The host's own calls, each of the type the contract gives it.
decltype(host_open_read) __real_host_open_read;
// decltype of a function's name gives its whole type, so each of these lines declares a function
// with the contract's own parameters. No body is needed: with --wrap=host_x the linker binds
// __real_host_x to the host's host_x.
decltype(host_open_write) __real_host_open_write;
decltype(host_open_new) __real_host_open_new;
decltype(host_open_plain) __real_host_open_plain;
decltype(host_open_append) __real_host_open_append;
decltype(host_open_lock) __real_host_open_lock;
decltype(host_open_beside) __real_host_open_beside;
decltype(host_open_image) __real_host_open_image;
decltype(host_pread) __real_host_pread;
decltype(host_pwrite) __real_host_pwrite;
decltype(host_lock_image) __real_host_lock_image;
decltype(host_close) __real_host_close;
decltype(host_read) __real_host_read;
decltype(host_write) __real_host_write;
decltype(host_kcopy) __real_host_kcopy;
decltype(host_sync) __real_host_sync;
decltype(host_writeback) __real_host_writeback;
decltype(host_size) __real_host_size;
decltype(host_plain) __real_host_plain;
decltype(host_syncdir) __real_host_syncdir;
decltype(host_kind) __real_host_kind;
decltype(host_mkdir) __real_host_mkdir;
decltype(host_remove) __real_host_remove;
decltype(host_same) __real_host_same;
decltype(host_can_add) __real_host_can_add;
decltype(host_rmdir) __real_host_rmdir;
decltype(host_entries) __real_host_entries;
decltype(host_rename_over) __real_host_rename_over;
decltype(host_rename_new) __real_host_rename_new;
decltype(host_try_write) __real_host_try_write;
decltype(host_try_replace) __real_host_try_replace;
decltype(host_room) __real_host_room;
decltype(host_trylock) __real_host_trylock;
decltype(host_unlock) __real_host_unlock;
decltype(host_is) __real_host_is;
decltype(host_find_entry) __real_host_find_entry;
decltype(host_dir) __real_host_dir;
decltype(host_real) __real_host_real;
decltype(host_cwd) __real_host_cwd;
decltype(host_nap) __real_host_nap;
}

namespace {

// More files than the installer ever has open at once; a run that opens
// more is stopped at once, as every later fault and count would miss them.
enum { FILES = 32 };

// How a file was opened: to read from its start, to be written whole
// (emptied or made), made new, an existing one, a disk image, or for
// anything else (a lock, an append).
enum { READ, WRITE, NEW, PLAIN, IMAGE, OTHER };

// One slot of the table of open files. The other fields mean something only while used is set; a
// closed slot keeps its old handle and path until opened() fills it again.
struct file {
    int used;
    int h;
    // One of READ to OTHER. Only put_in looks at it, to tell a copy (a WRITE file filled while a
    // READ file is open) from other writing.
    int how;
    char path[HOST_PATH];
};
// Static, so every slot starts zeroed and free. The used flag matters even then, as a zeroed slot
// would otherwise pass for handle 0.
file files[FILES];

// A fault that picks files by name: the byte faults use left, the sync fault uses err. While on is
// 0 the rest is stale and hits() ignores it.
struct fault {
    char name[HOST_PATH];
    int on;
    // One count shared by all the files that match, not one for each: with 100 left, 60 bytes into
    // one file leave 40 for the next.
    int64_t left;  // bytes still let through
    int err;       // a sync's answer
};
fault rfault, wfault, sfault;

// The fault of any call (dfault_call).
struct call_fault {
    // The contract's name of the call, without the __wrap_ prefix; empty for any call.
    char call[64];
    char name[HOST_PATH];
    int on;
    long nth;  // matching calls still to come before the first that fails
    int from_on;
    int err;
    // Kept after a single fault has switched itself off, so a test can still ask afterwards
    // whether it struck; dfault_call sets it back to 0.
    long struck;
} cfault;

// The watcher set by hook_calls. failing() runs it, so it hears of a call before the host is
// asked.
void (*on_call)(const char *, const char *) = nullptr;

void (*on_nap)(int) = nullptr;
// Waits counted since hook_naps last set the hook; it moves only while a hook is set.
int naps = 0;
int no_kcopy = 0;
long kcopies = 0;

// Brings a character to the form names are compared in: ASCII letters in capitals, a backslash as
// a slash, so "ruvcad\tovik.hlx" compares equal to "RUVCAD/TOVIK.HLX".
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
    // Tries each start of a name in turn. For the path "/d/RUVCAD/TOVIK.HLX", "ruvcad" matches at
    // the R, because a separator follows its six characters; "tovik" does not match, because a dot
    // follows it.
    for (const char *s = path; *s; s++) {
        if (s != path && !is_sep(s[-1]))
            continue;
        size_t i = 0;
        // The test of s[i] stops the comparison at the end of the path, so a name longer than what
        // remains never reads past the terminator.
        while (i < k && s[i] && fold(s[i]) == fold(name[i]))
            i++;
        if (i == k && (!s[k] || is_sep(s[k])))
            return 1;
    }
    return 0;
}

// A null path, which path_of gives for a handle that is not in the table, never hits, not even
// with the name "" that matches every path.
int hits(const fault *f, const char *path)
{
    return f->on && path && matches(path, f->name);
}

// Sets a named fault or, with a null name, turns it off. A name that does not fit with its
// terminator turns it off too, rather than being cut and matching other files. A negative count
// becomes 0, which fails the first byte.
void set(fault *f, const char *name, int64_t left, int err)
{
    f->on = name && strlen(name) < sizeof f->name;
    if (f->on)
        memcpy(f->name, name, strlen(name) + 1);
    f->left = left < 0 ? 0 : left;
    f->err = err;
}

// The slot of an open handle, or null when the handle did not come through the opens here. The
// host may give a closed handle's number out again, so only slots in use are compared.
file *file_of(int h)
{
    for (file &f : files)
        if (f.used && f.h == h)
            return &f;
    return nullptr;
}

// The path is a pointer into the table, not a copy: it holds while the slot stays in use, and must
// not be kept past the close.
const char *path_of(int h)
{
    file *f = file_of(h);
    return f ? f->path : nullptr;
}

// The last step of every open: it enters the handle in the table and passes it on. The faults by
// name, the copy hold and the count of open files all rest on this entry.
int opened(int h, const char *p, int how)
{
    // A failed open takes no slot, and its errno reaches the caller as the host left it.
    if (h < 0)
        return h;
    for (file &f : files)
        if (!f.used) {
            f.used = 1;
            f.h = h;
            f.how = how;
            snprintf(f.path, sizeof f.path, "%s", p);
            return h;
        }
    fprintf(stderr, "hooks: more than %d files open at once (%s): the table is full\n", FILES, p);
    abort();
}

// A call of the contract: told to the watcher, and 0, or the errno it is
// to fail with when the fault strikes it.
int failing(const char *call, const char *path)
{
    // A handle without a slot gives no path. As "" it can still be told to the watcher, and a
    // fault whose name is "" still matches it.
    if (!path)
        path = "";
    // The watcher comes before the look at the fault, so a fault it sets or turns off already
    // counts for the call in hand.
    if (on_call)
        on_call(call, path);
    call_fault &f = cfault;
    if (!f.on || (f.call[0] && strcmp(f.call, call) != 0))
        return 0;
    // A name with a leading separator is compared exactly, case and kind of separator included;
    // any other goes through the looser matches().
    if (is_sep(f.name[0]) ? strcmp(path, f.name) != 0 : !matches(path, f.name))
        return 0;
    // Only calls that matched both the call and the name count down. With nth 3, the first two
    // take it to 2 and then 1 and go through, and the third is struck.
    if (f.nth > 1) {
        f.nth--;
        return 0;
    }
    f.struck++;
    // Without from_on the fault strikes once and is off. With it, nth stays at 1, so each later
    // match is struck as well.
    if (!f.from_on)
        f.on = 0;
    return f.err;
}

// For calls that are given a handle: the path is the one kept when the file was opened.
int failing_h(const char *call, int h)
{
    return failing(call, path_of(h));
}

// The failure of a call: -1 with errno e.
int fails(int e)
{
    errno = e;
    return -1;
}

// n bytes have gone into the file at h: when it is being written whole
// while another file is read from its start, that is a copy.
void put_in(int h, int64_t n)
{
    file *to = file_of(h);
    if (!to || n <= 0 || to->how != WRITE)
        return;
    // Any file open for reading from its start will do as the source; the two are not paired. This
    // runs at each write, and host_hold itself sees to it that only the first arrival waits.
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
    // A file the fault does not name gets all of n, and errno is left alone.
    if (!hits(f, path))
        return n;
    if (f->left <= 0) {
        errno = err;
        return 0;
    }
    // With 10 bytes left, a request for 25 is cut to 10 and one for 4 passes whole. The count is
    // not lowered here but in spent(), once it is known how much the host really moved.
    return n < f->left ? n : f->left;
}

void spent(fault *f, const char *path, int64_t n)
{
    // A failed call's -1 must not be taken off, as that would add a byte to the count; so only
    // what moved is spent.
    if (n > 0 && hits(f, path))
        f->left -= n;
}

}  // namespace

// The err of a byte fault is never looked at, hence the 0: the wrappers hand EIO or ENOSPC to
// allowed() themselves.
void dfault_read(const char *name, int64_t after)
{
    set(&rfault, name, after, 0);
}

void dfault_write(const char *name, int64_t after)
{
    set(&wfault, name, after, 0);
}

// A sync fault has no use for the byte count; it strikes every matching sync until it is turned
// off.
void dfault_sync(const char *name, int err)
{
    set(&sfault, name, 0, err);
}

void dfault_call(const char *call, const char *name, long nth, int from_on, int err)
{
    call_fault &f = cfault;
    // A null or a text too long for its field turns the fault off, so the copies below are never
    // cut.
    f.on = name && call && strlen(name) < sizeof f.name && strlen(call) < sizeof f.call;
    if (f.on) {
        snprintf(f.call, sizeof f.call, "%s", call);
        snprintf(f.name, sizeof f.name, "%s", name);
    }
    // The first match is number 1; 0 or less is taken as 1. The count starts afresh with each
    // setting, as does the number struck.
    f.nth = nth < 1 ? 1 : nth;
    f.from_on = from_on;
    f.err = err;
    f.struck = 0;
}

long dfault_struck()
{
    return cfault.struck;
}

void hook_calls(void (*fn)(const char *, const char *))
{
    on_call = fn;
}

// Counts the slots in use. The path given is that of the first one in the table, which need not be
// the file opened first; with none open, path is left untouched.
int hook_open_files(char *path, size_t n)
{
    int k = 0;
    for (const file &f : files)
        if (f.used) {
            if (k++ == 0 && path && n)
                snprintf(path, n, "%s", f.path);
        }
    return k;
}

void hook_close_files()
{
    for (file &f : files)
        if (f.used) {
            // The real close is called directly, so neither the watcher nor a fault of host_close
            // sees it, and the slot is freed whatever the close answers.
            f.used = 0;
            __real_host_close(f.h);
        }
}

void dno_kcopy(int on)
{
    no_kcopy = on;
}

long hook_kcopies()
{
    return kcopies;
}

// Setting a hook, or nullptr, starts the count again, so the first wait after it is number 1.
void hook_naps(void (*fn)(int))
{
    on_nap = fn;
    naps = 0;
}

// The table of files is left alone: handles still open stay open and counted until they are closed
// or hook_close_files is called.
void hooks_reset()
{
    set(&rfault, nullptr, 0, 0);
    set(&wfault, nullptr, 0, 0);
    set(&sfault, nullptr, 0, 0);
    dfault_call(nullptr, nullptr, 0, 0, 0);
    hook_calls(nullptr);
    hook_naps(nullptr);
    no_kcopy = 0;
    kcopies = 0;
}

extern "C" {

// The pattern of nearly all the wrappers: ask failing() first, answer the contract's failure with
// its errno if it strikes, and otherwise call the host. An open also passes its result through
// opened().
int __wrap_host_open_read(const char *p)
{
    if (int e = failing("host_open_read", p))
        return fails(e);
    return opened(__real_host_open_read(p), p, READ);
}

int __wrap_host_open_write(const char *p)
{
    if (int e = failing("host_open_write", p))
        return fails(e);
    return opened(__real_host_open_write(p), p, WRITE);
}

int __wrap_host_open_new(const char *p)
{
    if (int e = failing("host_open_new", p))
        return fails(e);
    return opened(__real_host_open_new(p), p, NEW);
}

int __wrap_host_open_plain(const char *p, int wr)
{
    if (int e = failing("host_open_plain", p))
        return fails(e);
    // The hold of an edit comes once a file that held something is
    // opened to be emptied or written over, before its first new byte:
    // its size is looked at first, only while the hold waits (the hold
    // itself clears the variable).
    int64_t before = 0;
    char v[HOST_PATH];
    // wr 0 changes nothing in the file, so only the two ways of writing are looked at. Without the
    // variable, or with it empty, the file is not opened a second time.
    if (wr && host_env("TOVSET_HOLD_EDIT", v, sizeof v) > 0 && v[0]) {
        // The look goes through the real calls, so the watcher does not hear of it, no fault can
        // strike it and it takes no slot. It has to come before the real open, which may empty the
        // file and lose the size.
        int h = __real_host_open_read(p);
        if (h >= 0) {
            before = __real_host_size(h);
            __real_host_close(h);
        }
    }
    int h = opened(__real_host_open_plain(p, wr), p, PLAIN);
    // No hold when the open was refused or the file was empty. With wr 1 the hold falls while the
    // file is already emptied and nothing new is in it.
    if (h >= 0 && before > 0)
        host_hold("EDIT");
    return h;
}

int __wrap_host_open_append(const char *p)
{
    if (int e = failing("host_open_append", p))
        return fails(e);
    return opened(__real_host_open_append(p), p, OTHER);
}

int __wrap_host_open_lock(const char *p, int follow)
{
    if (int e = failing("host_open_lock", p))
        return fails(e);
    return opened(__real_host_open_lock(p, follow), p, OTHER);
}

int __wrap_host_open_beside(const char *p, char *out, size_t n)
{
    if (int e = failing("host_open_beside", p))
        return fails(e);
    int h = __real_host_open_beside(p, out, n);
    // The slot keeps the new file's path, as faults on its writes go by that. The new name has
    // HOST_BESIDE after p's own, so a write fault on "TOVIK.HLX" does not match the file beside
    // it. On failure out may hold nothing, so p is passed.
    return opened(h, h >= 0 ? out : p, NEW);
}

int __wrap_host_lock_image(int h)
{
    if (int e = failing_h("host_lock_image", h))
        return fails(e);
    return __real_host_lock_image(h);
}

int __wrap_host_close(int h)
{
    // Asked before the slot is freed, as the path comes from the slot.
    int e = failing_h("host_close", h);
    file *f = file_of(h);
    // Freed even when the close is to fail, since the handle is closed in either case and its
    // number may come back with the next open.
    if (f)
        f->used = 0;
    int r = __real_host_close(h);
    return e ? fails(e) : r;
}

int64_t __wrap_host_read(int h, void *buf, int64_t n)
{
    const char *p = path_of(h);
    if (int e = failing("host_read", p))
        return fails(e);
    // A read that crosses the limit comes back short, with the bytes before the bad place. With 10
    // left, a read of 25 gives at most 10; if it gave all 10, the next one fails with EIO.
    int64_t k = allowed(&rfault, p, n, EIO);
    // A request for 0 bytes also gives k 0 but is no failure, so it goes on to the host.
    if (k == 0 && n > 0)
        return -1;
    int64_t r = __real_host_read(h, buf, k);
    spent(&rfault, p, r);
    return r;
}

int64_t __wrap_host_write(int h, const void *buf, int64_t n)
{
    const char *p = path_of(h);
    if (int e = failing("host_write", p)) {
        // This call reports a failure by a count below n, not by -1, so a struck write answers 0.
        errno = e;
        return 0;
    }
    int64_t k = allowed(&wfault, p, n, ENOSPC);
    // With 30 bytes left, a write of 100 puts 30 in and answers 30 with ENOSPC; the next finds
    // nothing left and answers 0 with ENOSPC. If the host itself stops short of k, the errno set
    // below is not applied.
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
    if (int e = failing("host_open_image", p))
        return fails(e);
    return opened(__real_host_open_image(p, wr), p, IMAGE);
}

// An image's reads and writes at positions meet the faults of its name as
// a file's do.
int64_t __wrap_host_pread(int h, void *buf, int64_t n, int64_t off)
{
    const char *p = path_of(h);
    if (int e = failing("host_pread", p))
        return fails(e);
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
    if (int e = failing("host_pwrite", p)) {
        errno = e;
        return 0;
    }
    int64_t k = allowed(&wfault, p, n, ENOSPC);
    // No put_in here: writes into an image never set off the copy hold.
    int64_t w = k > 0 ? __real_host_pwrite(h, buf, k, off) : 0;
    spent(&wfault, p, w);
    if (w == k && k < n)
        errno = ENOSPC;
    return w;
}

int64_t __wrap_host_kcopy(int to, int from, int64_t n)
{
    if (no_kcopy) {
        // EXDEV is the errno of a copy between two file systems; the caller falls back to reading
        // and writing blocks.
        errno = EXDEV;
        return -1;
    }
    const char *pt = path_of(to), *pf = path_of(from);
    // The call's fault and the watcher go by the target's path; the source matters only to the
    // read fault below.
    if (int e = failing("host_kcopy", pt))
        return fails(e);
    int64_t k = allowed(&rfault, pf, n, EIO);
    // The smaller allowance wins: of 100 bytes, with 60 left to read and 40 to write, 40 are
    // copied. When the read fault lets nothing through, the write fault is not asked, so errno
    // stays EIO.
    if (k > 0)
        k = allowed(&wfault, pt, k, ENOSPC);
    if (k == 0 && n > 0)
        return -1;
    int64_t c = __real_host_kcopy(to, from, k);
    // An answer of 0, the end of the source, or -1 moved nothing and is not counted.
    if (c > 0)
        kcopies++;
    // The bytes were both read and written, so they come off both counts, each where its own file
    // matches.
    spent(&rfault, pf, c);
    spent(&wfault, pt, c);
    put_in(to, c);
    return c;
}

int __wrap_host_sync(int h)
{
    if (int e = failing_h("host_sync", h))
        return fails(e);
    // The call fault has its turn first; the sync fault stands in for the host only when that one
    // let the call through.
    if (hits(&sfault, path_of(h)))
        return fails(sfault.err);
    return __real_host_sync(h);
}

int __wrap_host_writeback(int h, int64_t from, int64_t n)
{
    if (int e = failing_h("host_writeback", h))
        return fails(e);
    return __real_host_writeback(h, from, n);
}

int64_t __wrap_host_size(int h)
{
    if (int e = failing_h("host_size", h))
        return fails(e);
    return __real_host_size(h);
}

int __wrap_host_plain(int h)
{
    // The contract answers 1 or 0 here, and a -1 would read as true. So a failure is 0, not a
    // regular file, with errno set.
    if (int e = failing_h("host_plain", h)) {
        errno = e;
        return 0;
    }
    return __real_host_plain(h);
}

int __wrap_host_syncdir(const char *p)
{
    if (int e = failing("host_syncdir", p))
        return fails(e);
    if (hits(&sfault, p))
        return fails(sfault.err);
    return __real_host_syncdir(p);
}

int __wrap_host_kind(const char *p)
{
    // What a failed look answers: the host cannot tell.
    if (int e = failing("host_kind", p)) {
        errno = e;
        return HOST_OTHER;
    }
    return __real_host_kind(p);
}

int __wrap_host_mkdir(const char *p)
{
    if (int e = failing("host_mkdir", p))
        return fails(e);
    return __real_host_mkdir(p);
}

int __wrap_host_remove(const char *p)
{
    if (int e = failing("host_remove", p))
        return fails(e);
    return __real_host_remove(p);
}

int __wrap_host_same(const char *a, const char *b)
{
    // A fault picks this call by its first path only; b is never matched. The answer of a failure
    // is 0, not the same file.
    if (int e = failing("host_same", a)) {
        errno = e;
        return 0;
    }
    return __real_host_same(a, b);
}

int __wrap_host_can_add(const char *p)
{
    if (int e = failing("host_can_add", p)) {
        errno = e;
        return 0;
    }
    return __real_host_can_add(p);
}

int __wrap_host_rmdir(const char *p)
{
    if (int e = failing("host_rmdir", p))
        return fails(e);
    return __real_host_rmdir(p);
}

int __wrap_host_entries(const char *p)
{
    if (int e = failing("host_entries", p))
        return fails(e);
    return __real_host_entries(p);
}

int __wrap_host_rename_over(const char *from, const char *to)
{
    // Named by the target: to fail the step that puts a new file in place, a fault gives the final
    // name, not that of the file beside it.
    if (int e = failing("host_rename_over", to))
        return fails(e);
    return __real_host_rename_over(from, to);
}

int __wrap_host_rename_new(const char *from, const char *to)
{
    if (int e = failing("host_rename_new", to))
        return fails(e);
    return __real_host_rename_new(from, to);
}

int __wrap_host_try_write(const char *p)
{
    if (int e = failing("host_try_write", p))
        return fails(e);
    return __real_host_try_write(p);
}

int __wrap_host_try_replace(const char *p)
{
    if (int e = failing("host_try_replace", p))
        return fails(e);
    return __real_host_try_replace(p);
}

int __wrap_host_room(const char *p, int64_t *avail, uint64_t *fs, int64_t *block)
{
    if (int e = failing("host_room", p))
        return fails(e);
    return __real_host_room(p, avail, fs, block);
}

int __wrap_host_trylock(int h)
{
    // A struck try answers -1, that no lock is to be had, and not 1, which would mean that another
    // handle holds it and send the caller to try again.
    if (int e = failing_h("host_trylock", h))
        return fails(e);
    return __real_host_trylock(h);
}

void __wrap_host_unlock(int h)
{
    failing_h("host_unlock", h);  // nothing to answer: the lock goes anyway
    __real_host_unlock(h);
}

int __wrap_host_is(int h, const char *p)
{
    // Matched on the name asked about, not on the path kept for h. The failure is -1, cannot be
    // told, which callers must keep apart from 0, another file or none.
    if (int e = failing("host_is", p))
        return fails(e);
    return __real_host_is(h, p);
}

int __wrap_host_find_entry(const char *dir, const char *name, char *out, size_t n)
{
    // Matched on the directory searched, not on the name looked for; a failure answers as if there
    // were no such entry.
    if (int e = failing("host_find_entry", dir)) {
        errno = e;
        return 0;
    }
    return __real_host_find_entry(dir, name, out, n);
}

int __wrap_host_dir(const char *p, char *out, size_t n)
{
    if (int e = failing("host_dir", p))
        return fails(e);
    return __real_host_dir(p, out, n);
}

int __wrap_host_real(const char *p, char *out, size_t n)
{
    if (int e = failing("host_real", p))
        return fails(e);
    return __real_host_real(p, out, n);
}

int __wrap_host_cwd(char *out, size_t n)
{
    if (int e = failing("host_cwd", ""))
        return fails(e);
    return __real_host_cwd(out, n);
}

void __wrap_host_nap(int ms)
{
    // The watcher still hears of the wait, and a fault that matches it is used up, though its
    // errno is dropped.
    failing("host_nap", "");  // a wait cannot fail
    if (on_nap)
        on_nap(++naps);
    __real_host_nap(ms);
}

}  // extern "C"

// Each shim of the type of the call it stands for.
static_assert(std::is_same<decltype(__wrap_host_open_read), decltype(host_open_read)>::value,
              "host_open_read");
// C names carry no types, so the linker would join a shim to its call even if their parameters
// differed; these checks stop the build instead. A call newly wrapped needs its __real_
// declaration, its shim and a check here, and its own --wrap at the link.
static_assert(std::is_same<decltype(__wrap_host_open_write), decltype(host_open_write)>::value,
              "host_open_write");
static_assert(std::is_same<decltype(__wrap_host_open_new), decltype(host_open_new)>::value,
              "host_open_new");
static_assert(std::is_same<decltype(__wrap_host_open_plain), decltype(host_open_plain)>::value,
              "host_open_plain");
static_assert(std::is_same<decltype(__wrap_host_open_append), decltype(host_open_append)>::value,
              "host_open_append");
static_assert(std::is_same<decltype(__wrap_host_open_lock), decltype(host_open_lock)>::value,
              "host_open_lock");
static_assert(std::is_same<decltype(__wrap_host_open_beside), decltype(host_open_beside)>::value,
              "host_open_beside");
static_assert(std::is_same<decltype(__wrap_host_open_image), decltype(host_open_image)>::value,
              "host_open_image");
static_assert(std::is_same<decltype(__wrap_host_pread), decltype(host_pread)>::value, "host_pread");
static_assert(std::is_same<decltype(__wrap_host_pwrite), decltype(host_pwrite)>::value,
              "host_pwrite");
static_assert(std::is_same<decltype(__wrap_host_lock_image), decltype(host_lock_image)>::value,
              "host_lock_image");
static_assert(std::is_same<decltype(__wrap_host_close), decltype(host_close)>::value, "host_close");
static_assert(std::is_same<decltype(__wrap_host_read), decltype(host_read)>::value, "host_read");
static_assert(std::is_same<decltype(__wrap_host_write), decltype(host_write)>::value, "host_write");
static_assert(std::is_same<decltype(__wrap_host_kcopy), decltype(host_kcopy)>::value, "host_kcopy");
static_assert(std::is_same<decltype(__wrap_host_sync), decltype(host_sync)>::value, "host_sync");
static_assert(std::is_same<decltype(__wrap_host_writeback), decltype(host_writeback)>::value,
              "host_writeback");
static_assert(std::is_same<decltype(__wrap_host_size), decltype(host_size)>::value, "host_size");
static_assert(std::is_same<decltype(__wrap_host_plain), decltype(host_plain)>::value, "host_plain");
static_assert(std::is_same<decltype(__wrap_host_syncdir), decltype(host_syncdir)>::value,
              "host_syncdir");
static_assert(std::is_same<decltype(__wrap_host_kind), decltype(host_kind)>::value, "host_kind");
static_assert(std::is_same<decltype(__wrap_host_mkdir), decltype(host_mkdir)>::value, "host_mkdir");
static_assert(std::is_same<decltype(__wrap_host_remove), decltype(host_remove)>::value,
              "host_remove");
static_assert(std::is_same<decltype(__wrap_host_same), decltype(host_same)>::value, "host_same");
static_assert(std::is_same<decltype(__wrap_host_can_add), decltype(host_can_add)>::value,
              "host_can_add");
static_assert(std::is_same<decltype(__wrap_host_rmdir), decltype(host_rmdir)>::value, "host_rmdir");
static_assert(std::is_same<decltype(__wrap_host_entries), decltype(host_entries)>::value,
              "host_entries");
static_assert(std::is_same<decltype(__wrap_host_rename_over), decltype(host_rename_over)>::value,
              "host_rename_over");
static_assert(std::is_same<decltype(__wrap_host_rename_new), decltype(host_rename_new)>::value,
              "host_rename_new");
static_assert(std::is_same<decltype(__wrap_host_try_write), decltype(host_try_write)>::value,
              "host_try_write");
static_assert(std::is_same<decltype(__wrap_host_try_replace), decltype(host_try_replace)>::value,
              "host_try_replace");
static_assert(std::is_same<decltype(__wrap_host_room), decltype(host_room)>::value, "host_room");
static_assert(std::is_same<decltype(__wrap_host_trylock), decltype(host_trylock)>::value,
              "host_trylock");
static_assert(std::is_same<decltype(__wrap_host_unlock), decltype(host_unlock)>::value,
              "host_unlock");
static_assert(std::is_same<decltype(__wrap_host_is), decltype(host_is)>::value, "host_is");
static_assert(std::is_same<decltype(__wrap_host_find_entry), decltype(host_find_entry)>::value,
              "host_find_entry");
static_assert(std::is_same<decltype(__wrap_host_dir), decltype(host_dir)>::value, "host_dir");
static_assert(std::is_same<decltype(__wrap_host_real), decltype(host_real)>::value, "host_real");
static_assert(std::is_same<decltype(__wrap_host_cwd), decltype(host_cwd)>::value, "host_cwd");
static_assert(std::is_same<decltype(__wrap_host_nap), decltype(host_nap)>::value, "host_nap");
