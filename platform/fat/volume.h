// What the files of the volume code share: the mounted volume's layout,
// its FAT sector cache and the calls between image, table, dir, file and
// check. Not for use outside platform/fat/.
#ifndef PLATFORM_FAT_VOLUME_H
#define PLATFORM_FAT_VOLUME_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <utility>
#include <vector>

#include "platform/fat/fat.h"

enum { FAT_CACHE = 32 };  // FAT sectors kept in memory at once
// The clusters fat_check marks in one walk of the volume: two bits each,
// 4 MiB, so that a volume of up to 16 million clusters is walked once.
enum { CHECK_WINDOW = 1 << 24 };

// Clusters held as runs of consecutive ones, each run with one value: a
// file's clusters mostly follow one another, so what this takes goes with
// the runs, not with the clusters (a file of a gigabyte is a few runs, not
// a quarter of a million entries).
struct runs {
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m;  // first -> (last, value)
    uint64_t n = 0;                                       // clusters held
};

struct fatsec {
    int64_t sec;  // sector of the first FAT it holds, -1: unused
    int dirty;
    uint64_t used;  // when it was last wanted, for the choice of one to reuse
    std::vector<unsigned char> bytes;
};

// Directory blocks (a cluster, or a run of the fixed root's sectors) as
// last read, kept alike with the image by every write: a run looks up the
// same few directories again and again.
enum { DIR_CACHE = 8 };
struct dirblock {
    int64_t off;  // its first byte in the image, -1: unused
    uint64_t used;
    std::vector<unsigned char> bytes;
};

struct fatvol {
    int h;
    int wr;
    int unsynced;   // written since the last sync
    int after_cut;  // FAT copies left to fat_check to judge
    int part;
    int64_t base;  // the volume's first byte in the image
    int64_t room;  // bytes of the image from base on that the volume may use

    unsigned bps;       // bytes per sector
    unsigned spc;       // sectors per cluster
    uint32_t reserved;  // sectors before the first FAT
    unsigned nfats;
    uint32_t fatsecs;   // sectors of one FAT
    uint32_t rootents;  // FAT12/16: entries of the fixed root
    uint32_t rootsec;   // FAT12/16: the fixed root's first sector
    uint32_t rootsecs;
    uint32_t datasec;  // the first sector of cluster 2
    uint32_t totsecs;
    uint32_t clusters;  // clusters 2 .. clusters + 1 exist
    uint32_t rootclus;  // FAT32: the root's first cluster
    uint32_t fsinfo;    // FAT32: the FSInfo sector, 0 when it has none
    int bits;
    int dirty;

    int damaged;  // a check failed: no more writes
    int err;      // the last open's FAT_ code
    char why[160];

    fatsec cache[FAT_CACHE];
    dirblock dirs[DIR_CACHE];
    int last;  // the cache's entry wanted last: most often the next one wanted too
    uint64_t clock;
    uint32_t nfree;  // free clusters in the FAT
    uint32_t next;   // where the next free-cluster search starts
    int fsinfo_stale;
    int fats_alike;   // the mount found the FAT copies alike, and nothing is written since
    uint32_t window;  // the clusters fat_check marks in one walk
    runs taken;       // given to writers, not in the FAT yet
    // The chains followed so far, cluster to the chain's first: one seen
    // in two is a cross-link.
    runs seen;

    int stamped;
    unsigned date, time;
};

// ---- image.cpp ----
// Offsets in the image.
int64_t sec_off(const fatvol *v, int64_t sec);
int64_t clus_off(const fatvol *v, uint32_t c);
int64_t clus_bytes(const fatvol *v);
// Reads and writes inside the volume, every byte within its room: 0, or
// -1 (EIO for a short read).
int vol_read(fatvol *v, int64_t off, void *buf, int64_t n);
int vol_write(fatvol *v, int64_t off, const void *buf, int64_t n);
// Bytes of a directory: from a block of the directory cache that holds
// them all, else from the image (and, with `keep`, kept as a block). 0 or
// -1 as vol_read.
int dir_read(fatvol *v, int64_t off, void *buf, int64_t n, int keep);
// The image to the disk; nothing to do when nothing was written since.
int vol_sync(fatvol *v);
// The volume found damaged: the reason kept (printf form), FAT_DAMAGED.
int damage(fatvol *v, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// 0 when the volume may be written now, else the FAT_ code (or -1,
// EROFS) with the reason kept.
int may_write(fatvol *v);

// ---- table.cpp ----
// Cluster c in r: 1 with its value in *val (when given), else 0.
int runs_get(const runs &r, uint32_t c, uint32_t *val);
void runs_put(runs &r, uint32_t c, uint32_t val);  // c held with val, in place of any other
void runs_drop(runs &r, uint32_t c);               // c no longer held
uint32_t fat_eoc(const fatvol *v);                 // the end-of-chain mark written
int is_eoc(const fatvol *v, uint32_t x);
int is_bad(const fatvol *v, uint32_t x);
int tab_get(fatvol *v, uint32_t c, uint32_t *x);  // 0 or -1
int tab_set(fatvol *v, uint32_t c, uint32_t x);   // into the cache: 0 or -1
// One step along a chain: cluster c, the n-th of a chain that may hold
// `most` clusters, checked; 0 with the cluster after it in *next (0 at
// the chain's end), -1 or FAT_DAMAGED.
int tab_step(fatvol *v, uint32_t c, uint64_t n, uint64_t most, uint32_t *next);
// Entry c as FAT copy f (0 the first) holds it on the disk, past the cache.
int tab_copy_get(fatvol *v, unsigned f, uint32_t c, uint32_t *x);
// Entries from .. from + n - 1 of FAT copy f (0 the first) into out, read
// in one piece: with `cached`, the first copy as the cache holds it (its
// changes not yet written included), else as it stands on the disk.
// `from` even. 0 or -1.
int tab_entries(fatvol *v, unsigned f, uint32_t from, uint32_t n, int cached, uint32_t *out);
// The changed FAT sectors into every FAT, and the FSInfo sector. 0 or -1.
int tab_flush(fatvol *v);
// Both FATs read whole: compared, the free clusters counted, entry 1's
// clean bit looked at. 0, -1 or FAT_DAMAGED.
int tab_scan(fatvol *v);
// A free cluster taken for a writer (in v->taken, not yet in the FAT):
// 0 with *c, or -1 with ENOSPC.
int tab_take(fatvol *v, uint32_t *c);
// The same, of the clusters whose low bits (`mask`) are at least `least`.
int tab_take_fit(fatvol *v, uint32_t *c, uint32_t mask, uint32_t least);
void tab_untake(fatvol *v, uint32_t c);
// The FAT sector holding byte `off` of the FAT into every FAT, when it
// changed (FSInfo and the other sectors wait for tab_flush). 0 or -1.
int tab_flush_at(fatvol *v, int64_t off);
// The chain from cluster `first`, checked: every link in range and in
// use, no loop, at most `most` clusters (0: any). 0 with the clusters in
// *out, -1 or FAT_DAMAGED.
int tab_chain(fatvol *v, uint32_t first, uint64_t most, std::vector<uint32_t> *out);
// Give the clusters of a chain back (their entries 0). Into the cache.
int tab_free(fatvol *v, const std::vector<uint32_t> &chain);
// Link the clusters in their order, the last with the end mark.
int tab_link(fatvol *v, const std::vector<uint32_t> &chain);

// ---- dir.cpp ----
// A directory: its first cluster, 0 for the fixed root of FAT12/16.
struct fatent {
    unsigned char raw[32];
    uint32_t dir;   // the directory holding it
    int64_t index;  // its place there
    int64_t off;    // its first byte in the image
    int64_t lfn;    // the first of its long-name slots (== index: none)
};
uint32_t ent_first(const fatvol *v, const unsigned char *raw);
uint32_t ent_size(const unsigned char *raw);
// The most clusters a directory may have.
int dir_limit(const fatvol *v);
// The clusters of directory d (empty for the fixed root), checked.
int dir_chain(fatvol *v, uint32_t d, std::vector<uint32_t> *out);
// The image offset of entry i of directory d with chain ch, or -1 past
// its end.
int64_t dir_entry_off(const fatvol *v, uint32_t d, const std::vector<uint32_t> &ch, int64_t i);
// A 32-byte entry checked as it is read: 0 or FAT_DAMAGED.
int ent_check(fatvol *v, const unsigned char *raw);
// The 11 bytes of a DOS name as a directory stores it; -1 (EINVAL) for
// what is no 8.3 name.
int name83(const char *name, unsigned char out[11]);
unsigned char lfn_sum(const unsigned char *name11);
// Write one 32-byte entry through its whole sector.
int ent_write(fatvol *v, int64_t off, const unsigned char *raw);
// The DOS date and time of a write now.
void stamp_now(fatvol *v, unsigned *date, unsigned *time);
// The parent directory of path and its last name: 0 with *dir and
// name11 (a path that is the root: ENOENT), -1 (ENOENT, ENOTDIR, EINVAL),
// FAT_DAMAGED.
int walk_parent(fatvol *v, const char *path, uint32_t *dir, unsigned char name11[11]);
// The entry of name11 in directory d: 1 with *e, 0 none, -1, FAT_DAMAGED.
int dir_find(fatvol *v, uint32_t d, const unsigned char *name11, fatent *e);
// Where a new entry of directory d goes. When d has no free entry left it
// grows: a free cluster is zeroed and marked in the FATs as a chain's end,
// *grow set to it and *last to d's last cluster; the caller syncs, then
// links it with its own FAT changes, before the entry is written. 0 with
// *off (*grow 0 when d did not grow); FAT_ROOTFULL, -1, FAT_DAMAGED.
int dir_slot(fatvol *v, uint32_t d, int64_t *off, uint32_t *grow, uint32_t *last);
// The cluster a directory grew by linked after its last one (none when
// grow is 0), into the FAT cache; a FAT12 entry that stands in two FAT
// sectors has its first one written and synced here (see dir.cpp).
int dir_link_grow(fatvol *v, uint32_t grow, uint32_t last);
// A cluster dir_slot grew by, not linked after all: free again.
void dir_drop_grow(fatvol *v, uint32_t grow);

#endif
