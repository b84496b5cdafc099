// The host's file contract: every call into the host's file system is
// here, behind plain functions over host paths and handles, and each host
// (posix/, win32/, the in-memory twin in memfs/) implements all of it. The
// drive table, the DOS path rules and the buffered streams above it know
// no host; nor do the FAT volumes in image files (fat/), which files/
// stands on too. The walk every host shares is in files/hostwalk.h, the
// process's own calls (arguments, environment, standard output) in
// platform/process/hostproc.h.
#ifndef PLATFORM_HOSTFS_H
#define PLATFORM_HOSTFS_H

#include <stddef.h>
#include <stdint.h>

// Room for the longest host path, terminator included. A path that does not
// fit is an error everywhere (ENAMETOOLONG), never cut.
enum { HOST_PATH = 4096 };

// C names, the same on every host, so that a test build can put a shim over
// some of these calls with the linker's --wrap (platform/hooks/).
extern "C" {

// ---- paths ----
//
// What each host gives (in its own hostfs file): its separators, its
// roots, the real form of a path and the look-up of one name in one
// directory.

char host_sep();          // the separator the host writes
int host_is_sep(char c);  // 1 for a character that separates names
// The root at the start of p ("/", "C:\", "\\server\share\"), in its
// clean form into out: the number of p's bytes it takes, 0 when p is not
// absolute, -1 when it does not fit in n bytes.
int host_root(const char *p, char *out, size_t n);
// The real form of an absolute path: links resolved where it exists, the
// clean form (host_clean) otherwise. 0 or -1.
int host_real(const char *p, char *out, size_t n);
// The entry of directory `dir` that the DOS name `name` finds, as the
// host spells it: 1 with it in out, 0 when there is none. A host whose
// file system matches case itself answers with the name in DOS's
// capitals, without reading the directory.
int host_find_entry(const char *dir, const char *name, char *out, size_t n);

int host_cwd(char *out, size_t n);  // 0 or -1
// The real form of the existing directory p (absolute, or relative to the
// current directory), links resolved, into out. 0, or -1 with errno
// (ENOENT, ENOTDIR, ...) when p is no directory or does not fit.
int host_dir(const char *p, char *out, size_t n);
// The host's own drive of this letter, where the host has drive letters
// (Windows): its root ("C:\\") in out, 0; -1 when it has no such drive, and
// on every host without drive letters.
int host_drive(char letter, char *out, size_t n);

// ---- files ----

// Every file the work opens is a regular one (links followed), and no
// open ever waits: a FIFO, a device or a socket is refused (EINVAL), a
// directory too (EISDIR), before anything is read, written or emptied.
int host_open_read(const char *p);   // handle, or -1
int host_open_write(const char *p);  // emptied or created; handle or -1
// A file made here and now: -1 with EEXIST when anything at all stands
// under the name (a file, a link, even one to nothing, a directory), so
// nothing is ever overwritten or followed.
int host_open_new(const char *p);
// An existing regular file, for reading (wr 0) or writing, emptied (wr 1),
// or for writing over its bytes from its start without emptying it first
// (wr 2; Windows empties it as for 1); refused as the two above refuse.
int host_open_plain(const char *p, int wr);
// A regular file or a new name, opened to add to its end, each write
// going there whole even while another process adds to it too. Nothing
// that could block or take a terminal is opened (EINVAL); the handle is
// never one of the standard streams'.
int host_open_append(const char *p);
int64_t host_read(int h, void *buf, int64_t n);  // bytes, 0 at the end, -1
// Writes all n bytes unless a write fails; returns the bytes written, so
// less than n means a failure (errno says which).
int64_t host_write(int h, const void *buf, int64_t n);
int host_close(int h);  // 0 or -1
int host_sync(int h);   // 0 or -1 (errno says why)
// Start putting bytes from..from+n of the file (n 0: to its end) on the
// disk without waiting for them. 0, or -1 where the host cannot (nothing
// is lost: a sync does it all then).
int host_writeback(int h, int64_t from, int64_t n);
int64_t host_size(int h);  // a regular file's size, or -1
int host_plain(int h);     // 1 for a regular file
// ---- images ----
// A disk image is one regular file read and written in place at
// positions, as a disk is, through one handle held for the whole run.

// An existing regular file for reading (wr 0) or reading and writing,
// never emptied, never made, never waiting; refused as host_open_plain
// refuses (EISDIR, EINVAL). Handle or -1.
int host_open_image(const char *p, int wr);
// Up to n bytes from offset `off`: fewer only at the file's end; -1.
int64_t host_pread(int h, void *buf, int64_t n, int64_t off);
// All n bytes at offset `off` unless a write fails: the bytes written,
// so less than n means a failure (errno says which).
int64_t host_pwrite(int h, const void *buf, int64_t n, int64_t off);
// The whole file's write lock on the image open at h, of the kind that
// emulators take and look at (an open-file-description lock over every
// byte on POSIX, which QEMU's own locks see and flock does not; a lock of
// the whole range on the handle on Windows, where it also keeps every
// other handle's reads and writes out). Never waits: 0 taken, 1 another
// handle or program holds a lock on the file, -1 no lock is to be had
// here (errno). Let go by host_unlock or the handle's close.
int host_lock_image(int h);

// Let the kernel move up to n bytes between two plain files at their
// current offsets. Bytes moved, 0 at the source's end, -1 when it cannot
// (the caller falls back to reading and writing).
int64_t host_kcopy(int to, int from, int64_t n);

// ---- names ----

// What stands at p, links followed: nothing (0), a regular file, a
// directory, or anything else (a FIFO, a device, a socket, or what the
// host cannot tell).
enum { HOST_NONE = 0, HOST_FILE, HOST_DIR, HOST_OTHER };
int host_kind(const char *p);
int host_mkdir(const char *p);  // one directory; 0 or -1
// The entries of directory p to the disk: a name made or removed in it
// stays so after a power cut. 0 or -1 (errno says why).
int host_syncdir(const char *p);
int host_remove(const char *p);               // a file; 0 or -1
int host_same(const char *a, const char *b);  // 1 for one existing file
// 1 when new entries could be made in the directory p now: it is a
// directory, on a mount that takes writes, and the user may write there.
int host_can_add(const char *p);
int host_rmdir(const char *p);  // an empty directory; 0 or -1
// The number of entries of directory p, "." and ".." not counted; -1
// when it cannot be read.
int host_entries(const char *p);
// The name of entry i (from 0) of directory p, "." and ".." not counted,
// in the order the host lists them: 1 with it in out, 0 past the last
// one, -1 when the directory cannot be read or the name does not fit.
int host_entry(const char *p, long i, char *out, size_t n);
// A new file beside the regular file p, to hold the content that is to
// take p's place (host_replace, in hostreplace.h, is built of this and
// the calls below): made here and now under a name no other run uses,
// with p's permissions (and, where this process may give them, its owner
// and group), or the usual ones when nothing stands at p. The handle,
// open for writing, with the new file's path in out; -1 with errno, EACCES
// when p carries the user's read-only mark (no write permission for
// anyone; the read-only attribute), which a replacement would set aside.
// Its name is p's with HOST_BESIDE and a part of its own after it, so
// that one a run killed in its replace left behind is known for what it
// is, and never taken for a file of the user's.
#define HOST_BESIDE ".tovset-"
int host_open_beside(const char *p, char *out, size_t n);
// Give the file `from` the name `to` in the same directory in one step,
// replacing the file that stands under `to`: 0, or -1 with errno (`from`
// then stays as it was).
int host_rename_over(const char *from, const char *to);

// ---- checks before a run writes ----

// Open the regular file p for writing without emptying it, never waiting,
// and close it again: 0 when the rewrite's own open would be let through;
// -1 with errno when not (EPERM for an append-only or immutable file,
// EROFS, EACCES, EINVAL for anything but a regular file).
int host_try_write(const char *p);
// 0 when the file p can be replaced through a new file beside it: its
// directory takes a new name, the file carries no read-only mark (EACCES,
// as host_open_beside), and the host shows no flag on the file or its
// directory that forbids it (immutable, append-only). -1 with errno.
int host_try_replace(const char *p);
// The bytes the file system holding the existing path p has free for the
// run, into *avail, which file system it is, into *fs (the same for two
// paths on one), and the unit it hands out room in, into *block (a file
// takes whole blocks: 100 bytes take one, a new directory one too). 0, or
// -1 with errno.
int host_room(const char *p, int64_t *avail, uint64_t *fs, int64_t *block);

// ---- locks ----
// Runs that change one file take turns through exclusive locks held on
// open handles: closing the handle, or the end of the process however it
// comes, lets the lock go, so a run that died holds nothing. A lock is the
// file's, not its name's: two paths of one file (a link, two mappings of
// one directory) reach the same lock.

// A handle on the regular file p for holding its lock alone: nothing is
// read, written or emptied through it, and the open never waits. It is
// open for writing where the file allows (some network file systems lock
// only such handles), else for reading. With `follow` 0 a link under the
// name is refused (ELOOP) instead of followed. -1 with errno: EISDIR for a
// directory, EINVAL for anything else that is not a regular file.
int host_open_lock(const char *p, int follow);
// Take the exclusive lock of the file open at h (a handle of any open
// here), without waiting: 0 taken; 1 another handle holds it, in this
// process or another, so try again later; -1 no lock is to be had here
// (ENOLCK, EINVAL, ENOTSUP: a file system that gives none), errno says why.
int host_trylock(int h);
// Let the lock of the handle go, before the handle is closed: a close that
// fails must not leave the file locked against the run's next look at it.
void host_unlock(int h);
// 1 when the name p, no link followed, names the file open at h: a lock
// taken on a file that another run removed meanwhile guards nothing. 0
// when it names another file or nothing, -1 when that cannot be told
// (errno says why): a caller that tries again on 0 would loop on it.
int host_is(int h, const char *p);
// Give the file `from` the name `to` in the same directory only when
// nothing stands under `to`, never replacing it: 0; -1 with EEXIST when
// something does, or with ENOTSUP where the file system cannot make a name
// without replacing (`from` then stays as it was); errno says why.
int host_rename_new(const char *from, const char *to);
// Wait about ms milliseconds, between two tries of a lock; a signal may
// end the wait early.
void host_nap(int ms);

// Who holds a lock file, where a file system gives no locks: this
// process's id, the name of the machine it runs on (0, or -1 when it has
// none to give), and whether a process of that id lives on this machine
// (1), is gone (0), or cannot be told (-1).
long host_pid();
int host_machine(char *out, size_t n);
int host_alive(long pid);

}  // extern "C"

#endif
