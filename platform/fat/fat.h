// FAT12, FAT16 and FAT32 volumes inside a regular host file: a floppy or
// superfloppy image, a partition of an MBR disk image, a fixed VHD. Below
// platform/files/, which treats a volume like a directory drive; this
// folder knows only the host file contract (positioned reads and writes on
// one handle) and platform/text/.
//
// How it is used:
//   1. fat_split_name cuts "hdd.img@2" into the image's path and a
//      partition number (only when that whole name is not itself a file).
//   2. The caller opens the image with host_open_image, takes the whole
//      file's lock with host_lock_image (another program's lock, as an
//      emulator's, answers 1: refuse the run), and only then fat_mount:
//      nothing of the image is read before the lock is held. The handle
//      stays the caller's: fat_unmount leaves it open, and the caller
//      closes it (which lets the lock go) at the end of the run.
//   3. fat_mount reads the boot sector, the partition table, the FATs and
//      checks them; a failure leaves a phrase in `why` that follows the
//      drive's name: "C: (hdd.img) is " + why. FAT_DAMAGED wants the
//      screen's "... is damaged: WHY; check it with fsck.fat or CHKDSK",
//      FAT_FORMAT gives the whole phrase ("a dynamic VHD image; make a raw
//      one with qemu-img convert -O raw").
//   4. Before the first write: fat_dirty (not cleanly unmounted: write
//      nothing), fat_free and fat_clusters / fat_dir_need for the room.
//   5. Paths are DOS paths inside the volume, names between backslashes
//      ("\RUVCAD\ACAD.LSP", the leading backslash optional; "" or "\" is
//      the root), code page 437 bytes, 8.3 names folded as DOS folds them.
//      Only the short entries are found, made or listed; long-name slots
//      are left as they stand and go with their short entry when it is
//      removed.
//   6. Files are read through fat_open_read and written whole through
//      fat_open_write: the new bytes go into free clusters, and fat_commit
//      switches the directory entry to them in one sector write after the
//      data and both FATs are synced, then frees the old chain once that
//      sector is synced. A writer given up (fat_abandon, or an error)
//      leaves the file as it was.
//   7. fat_sync before the final message; fat_unmount at the end.
//
// Every call that can fail returns 0 (or a count) on success, -1 with
// errno for what a host directory would fail with too (ENOENT, EEXIST,
// ENOTDIR, EISDIR, ENOTEMPTY, EACCES for a read-only entry, ENOSPC, EIO,
// EINVAL for a name that is no 8.3 name), or one of the FAT_ codes below
// with the reason in fat_why. A volume found damaged once stays refused:
// every later write answers FAT_DAMAGED without touching the image. The
// chains a mount has followed are remembered, so that a cluster met in
// two of them is refused as a cross-link.
#ifndef PLATFORM_FAT_FAT_H
#define PLATFORM_FAT_FAT_H

#include <stddef.h>
#include <stdint.h>

struct fatvol;
struct fatfile;

enum {
    FAT_DAMAGED = -2,   // a check failed: fat_why says what
    FAT_FORMAT = -3,    // not a FAT volume this code takes: fat_why / why names it
    FAT_DIRTY = -4,     // marked not cleanly unmounted: nothing is written
    FAT_ROOTFULL = -5,  // the fixed root of FAT12/16 has no free entry
};

// A partition number beside an explicit one (1-4 primary, 5 on logical,
// as Linux numbers them): the first FAT partition of the table, or the
// one DOSBox's imgmount takes (the table's first non-empty entry).
enum { FAT_PART_FIRST = 0, FAT_PART_DOSBOX = -1 };

// "FILE@N" with N a partition number, when the whole argument names no
// file on the host: FILE into path, N into *part, 1. Otherwise the
// argument whole into path, *part FAT_PART_FIRST, 0. -1 (ENAMETOOLONG)
// when it does not fit.
int fat_split_name(const char *arg, char *path, size_t n, int *part);

// How a volume is mounted: to be read only, or written too; and as a
// power cut or a stop may have left it: its FAT copies are not compared
// at the mount but left to fat_check's relaxed rules, which the caller
// runs before anything else (the crash-state tests, and a run taking a
// volume it will write).
enum { FAT_READ = 0, FAT_WRITE = 1, FAT_AFTER_CUT = 2 };
// Mount the volume of the image open at handle h (`wr` FAT_READ or
// FAT_WRITE, with FAT_AFTER_CUT or not), partition `part`. 0 with
// *out, or -1 (errno), FAT_FORMAT, FAT_DAMAGED with the phrase in why (n
// bytes). Reads the boot sector,
// the partition table and the whole of both FATs once (comparing them and
// counting free clusters); memory stays small whatever the image's size.
int fat_mount(int h, int part, int wr, fatvol **out, char *why, size_t n);
// Let the volume go: its buffers freed, nothing written, the handle open.
void fat_unmount(fatvol *v);
// The reason of the last FAT_ answer on this volume ("" when none).
const char *fat_why(const fatvol *v);
// The partition the volume is (1-4, 5 on), 0 for a volume from the
// image's first sector; and the FAT type (12, 16, 32).
int fat_partition(const fatvol *v);
int fat_bits(const fatvol *v);
// 1 when the volume is marked not cleanly unmounted (FAT entry 1's clean
// bit cleared, or the boot sector's dirty flag set): every write answers
// FAT_DIRTY then.
int fat_dirty(const fatvol *v);

// ---- room ----
int64_t fat_cluster_bytes(const fatvol *v);
int64_t fat_free(const fatvol *v);                     // free bytes: free clusters * cluster size
int64_t fat_clusters(const fatvol *v, int64_t bytes);  // clusters a file of this size takes
// The clusters directory `dir` must grow by to take `entries` new
// entries (a new 8.3 entry takes one); FAT_ROOTFULL when it is the fixed
// root and has not so many free, -1 (errno), FAT_DAMAGED.
int64_t fat_dir_need(fatvol *v, const char *dir, int entries);

// ---- names ----
struct fatstat {
    int kind;             // HOST_NONE, HOST_FILE or HOST_DIR (platform/hostfs.h)
    int64_t size;         // a file's bytes
    unsigned attr;        // the entry's attribute byte (0x01 read-only, 0x20 archive, ...)
    uint32_t first;       // its first cluster, 0 for none
    unsigned date, time;  // DOS's date and time of the last write
};
// What path names: 0 with *st (kind HOST_NONE when nothing stands there
// but its directory exists), -1 (ENOENT when a directory on the way is
// missing, ENOTDIR when one is a file), FAT_DAMAGED.
int fat_stat(fatvol *v, const char *path, fatstat *st);
// The entries of directory `dir` one by one: *pos 0 at first; 1 with the
// next entry's 8.3 name ("ACAD.LSP", as stored, code page 437) in name and
// its kind in *kind, 0 at the end, -1 / FAT_DAMAGED. "." and "..", volume
// labels and long-name slots are passed over.
int fat_next(fatvol *v, const char *dir, int64_t *pos, char *name, size_t n, int *kind);
// The number of entries of directory `dir` as fat_next lists them, or
// -1 / FAT_DAMAGED.
int64_t fat_entries(fatvol *v, const char *dir);

// ---- changes ----
// Each is whole when it returns 0, written in the order that leaves the
// volume consistent after a power cut at any point, and synced, except
// the name of a new directory or file: that is written once what it names
// is on the disk, and goes there with the next sync (another change's, or
// fat_sync), as a new name in a host directory waits for the directory's
// sync. So does the free of the clusters a removed or replaced file had,
// written once no entry names them: a cut before that sync leaves them in
// use by no entry, room lost and nothing else.
int fat_mkdir(fatvol *v, const char *path);   // one directory, its parent existing
int fat_rmdir(fatvol *v, const char *path);   // an empty directory
int fat_remove(fatvol *v, const char *path);  // a file (EACCES when read-only)
// The image to the disk (nothing to do when nothing was written since the
// last sync).
int fat_sync(fatvol *v);

// The date and time written files get, in DOS's form; until set, the
// host's local time of each commit.
void fat_stamp(fatvol *v, unsigned date, unsigned time);

// ---- files ----
// A file open for reading: nullptr with errno (ENOENT, EISDIR) or with
// fat_why set (damaged). Its bytes are fat_read's, then 0 at the end.
fatfile *fat_open_read(fatvol *v, const char *path);
int64_t fat_read(fatfile *f, void *buf, int64_t n);  // bytes, 0 at the end, -1 / FAT_DAMAGED
int64_t fat_size(const fatfile *f);
int fat_close(fatfile *f);  // 0; a writer not committed is abandoned

// How a file is opened for writing: made or replaced, only made (EEXIST
// when anything stands under the name), only replaced (ENOENT when none).
enum { FAT_W_ANY = 0, FAT_W_NEW = 1, FAT_W_OLD = 2 };
// A file to be written whole. Nothing of the volume changes until
// fat_commit. nullptr with errno (EACCES for a read-only file, EISDIR,
// ENOENT, EEXIST) or with fat_why set (FAT_DAMAGED, FAT_DIRTY,
// FAT_ROOTFULL: fat_error tells which).
fatfile *fat_open_write(fatvol *v, const char *path, int how);
// The FAT_ code (or -1) of the last open that answered nullptr.
int fat_error(const fatvol *v);
// Bytes to the file's end, into free clusters: n, or less on a failure
// (-1 with errno ENOSPC when no free cluster is left, EFBIG past the 4 GiB
// a FAT file can hold).
int64_t fat_write(fatfile *f, const void *buf, int64_t n);
// The new content in place of the old: data and the chain in both FATs,
// synced together, then the one directory sector (first cluster, size,
// archive attribute, date and time); a replaced file's synced, then its
// old chain freed, the free and a new file's name left to the next sync
// (see above). The file's bytes are on the disk when it returns 0. The writer
// is closed whatever the result. 0, -1 (errno), FAT_ codes.
int fat_commit(fatfile *f);
// A writer given up: the file stays as it was; the clusters it took are
// free again.
void fat_abandon(fatfile *f);

// ---- checks ----
// The whole volume checked: every directory from the root, every chain
// (in range, no loop, no cross-link, the length the size asks), both FAT
// copies alike, "." and ".." right, long-name slots before their short
// entry, the free count. With `relaxed` 1, what a power cut in the middle
// of a change may leave passes: clusters in use that no entry names,
// FAT copies that differ only in such clusters, orphaned long-name slots.
// 0, or FAT_DAMAGED with the reason in fat_why. Reads every directory
// and the first FAT once (the second too, unless the mount found the two
// alike and nothing was written since); its memory is the same whatever
// the volume's size. It leaves the volume as it found it (the chains a
// run has met stay the run's), so a run goes on with the volume it
// checked.
int fat_check(fatvol *v, int relaxed);

#endif
