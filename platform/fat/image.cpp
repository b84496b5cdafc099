// The image around the volume: a fixed VHD's footer, the MBR partition
// table with its extended partition's chain, the formats refused by name,
// and the volume's boot sector; the volume's reads and writes at offsets.
#include "platform/fat/volume.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/hostfs.h"

namespace {

const char RAW[] = "; make a raw one with qemu-img convert -O raw";

uint32_t le16(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

uint32_t le32(const unsigned char *p)
{
    return le16(p) | le16(p + 2) << 16;
}

uint32_t be32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

int pow2(uint32_t x)
{
    return x && !(x & (x - 1));
}

int is_fat_type(unsigned t)
{
    return t == 0x01 || t == 0x04 || t == 0x06 || t == 0x0B || t == 0x0C || t == 0x0E;
}

int is_extended(unsigned t)
{
    return t == 0x05 || t == 0x0F || t == 0x85;
}

// What the bytes of a volume's first sector say it is, when it is a
// format named in a refusal rather than FAT: its phrase, else nullptr.
const char *other_volume(const unsigned char *s)
{
    if (!memcmp(s + 3, "EXFAT   ", 8))
        return "an exFAT volume, which cannot be a drive (only FAT12, FAT16 and FAT32 can)";
    if (!memcmp(s + 3, "NTFS    ", 8))
        return "an NTFS volume, which cannot be a drive (only FAT12, FAT16 and FAT32 can)";
    return nullptr;
}

// A boot sector that looks like FAT's at all (the jump, the sizes'
// shapes): how a volume is told from a partition table.
int looks_fat(const unsigned char *s)
{
    if (s[0] != 0xEB && s[0] != 0xE9 && s[0] != 0xE8)
        return 0;
    uint32_t bps = le16(s + 11);
    return bps >= 512 && bps <= 4096 && pow2(bps) && pow2(s[13]) && le16(s + 14) >= 1 && s[16] >= 1;
}

// A partition table's shape: the four entries' boot flags 0x00 or 0x80,
// one entry in use at least.
int looks_mbr(const unsigned char *s)
{
    if (s[510] != 0x55 || s[511] != 0xAA)
        return 0;
    int used = 0;
    for (int i = 0; i < 4; i++) {
        const unsigned char *e = s + 446 + 16 * i;
        if (e[0] != 0 && e[0] != 0x80)
            return 0;
        used |= e[4] != 0;
    }
    return used;
}

int refuse(char *why, size_t n, const char *text, const char *tail)
{
    snprintf(why, n, "%s%s", text, tail);
    return FAT_FORMAT;
}

int damaged(char *why, size_t n, const char *text)
{
    snprintf(why, n, "%s", text);
    return FAT_DAMAGED;
}

int read_at(int h, int64_t off, unsigned char *buf, int64_t n)
{
    int64_t r = host_pread(h, buf, n, off);
    if (r < 0)
        return -1;
    return r == n ? 0 : 1;  // 1: the image ends before
}

// The partition chosen in the MBR table at sector 0: its first byte and
// size into *off and *len, its number into *num and its type into *type. 0, -1, FAT_FORMAT or
// FAT_DAMAGED with the phrase in why.
int choose_partition(int h, int64_t size, int part, const unsigned char *mbr, int64_t *off,
                     int64_t *len, int *num, unsigned *type, char *why, size_t n)
{
    if (mbr[510] != 0x55 || mbr[511] != 0xAA)
        return refuse(why, n, "no FAT volume and no partitioned disk (no boot sector signature)",
                      "");
    const unsigned char *e = mbr + 446;
    for (int i = 0; i < 4; i++)
        if (e[16 * i + 4] == 0xEE)
            return refuse(why, n, "a GPT disk, which cannot be a drive",
                          "; make an MBR disk with a FAT partition of it");
    // The primary entries are 1 to 4 by their slot, the logical ones 5 on
    // in the order of the extended partition's chain, as Linux numbers
    // them.
    struct entry {
        unsigned type;
        int64_t start, count;
    } all[4 + 64];
    int k = 0;
    int64_t ext = -1;
    for (int i = 0; i < 4; i++) {
        all[k++] = entry{e[16 * i + 4], le32(e + 16 * i + 8), le32(e + 16 * i + 12)};
        if (is_extended(e[16 * i + 4]) && ext < 0)
            ext = le32(e + 16 * i + 8);
    }
    unsigned char ebr[512];
    for (int64_t at = ext; at >= 0 && k < 4 + 64;) {
        int r = read_at(h, at * 512, ebr, 512);
        if (r < 0)
            return -1;
        if (r || ebr[510] != 0x55 || ebr[511] != 0xAA)
            return damaged(why, n, "the extended partition's table is unreadable");
        const unsigned char *l = ebr + 446;
        if (l[4])
            all[k++] = entry{l[4], at + le32(l + 8), le32(l + 12)};
        int64_t nx = is_extended(l[16 + 4]) ? ext + le32(l + 16 + 8) : -1;
        if (nx == at || (nx >= 0 && nx <= ext))
            return damaged(why, n, "the extended partition's chain loops");
        at = nx;
    }
    int pick = -1;
    if (part >= 1) {
        if (part <= k && all[part - 1].type && !is_extended(all[part - 1].type))
            pick = part - 1;
        else {
            snprintf(why, n, "a disk without a partition %d", part);
            return FAT_FORMAT;
        }
    } else if (part == FAT_PART_DOSBOX) {
        for (int i = 0; i < 4 && pick < 0; i++)
            if (all[i].type)
                pick = i;
    } else {
        for (int i = 0; i < 4 && pick < 0; i++)
            if (is_fat_type(all[i].type))
                pick = i;
        for (int i = 4; i < k && pick < 0; i++)
            if (is_fat_type(all[i].type))
                pick = i;
    }
    if (pick < 0)
        return refuse(why, n, "a disk without a FAT partition", "");
    *num = pick + 1;
    *type = all[pick].type;
    *off = all[pick].start * 512;
    *len = all[pick].count * 512;
    if (*off <= 0 || *len <= 0)
        return damaged(why, n, "its partition table names an empty partition");
    if (*off + *len > size)
        return damaged(why, n, "its partition runs past the image's end (is the image cut short?)");
    return 0;
}

// The boot sector's fields into v, checked. 0 or FAT_DAMAGED / FAT_FORMAT.
int read_boot(fatvol *v, const unsigned char *s, char *why, size_t n)
{
    const char *other = other_volume(s);
    if (other)
        return refuse(why, n, other, "");
    v->bps = le16(s + 11);
    v->spc = s[13];
    v->reserved = le16(s + 14);
    v->nfats = s[16];
    v->rootents = le16(s + 17);
    v->totsecs = le16(s + 19) ? le16(s + 19) : le32(s + 32);
    v->fatsecs = le16(s + 22);
    int fat32 = v->fatsecs == 0;
    if (fat32)
        v->fatsecs = le32(s + 36);
    if (!pow2(v->bps) || v->bps < 512 || v->bps > 4096)
        return damaged(why, n,
                       "its boot sector's bytes per sector are not 512, 1024, 2048 or 4096");
    if (!pow2(v->spc) || v->spc > 128 || v->spc * v->bps > 65536)
        return damaged(why, n, "its boot sector's sectors per cluster are not a power of two");
    if (v->reserved < 1)
        return damaged(why, n, "its boot sector names no reserved sectors");
    if (v->nfats < 1 || v->nfats > 2)
        return damaged(why, n, "its boot sector's number of FATs is not 1 or 2");
    if (v->totsecs == 0 || v->fatsecs == 0)
        return damaged(why, n, "its boot sector gives the volume or its FAT no size");
    if (fat32 && v->rootents != 0)
        return damaged(why, n, "its boot sector gives FAT32 a fixed root");
    if (!fat32 && v->rootents == 0)
        return damaged(why, n, "its boot sector gives the root no entries");
    v->rootsec = v->reserved + v->nfats * v->fatsecs;
    v->rootsecs = (v->rootents * 32 + v->bps - 1) / v->bps;
    v->datasec = v->rootsec + v->rootsecs;
    if ((uint64_t)v->reserved + (uint64_t)v->nfats * v->fatsecs + v->rootsecs >= v->totsecs)
        return damaged(why, n, "its boot sector leaves no room for data");
    v->clusters = (v->totsecs - v->datasec) / v->spc;
    if (fat32)
        v->bits = 32;
    else
        v->bits = v->clusters < 4085 ? 12 : 16;
    if (v->clusters < 1 || (v->bits == 16 && v->clusters > 65524) ||
        (v->bits == 32 && v->clusters > 0x0FFFFFF5))
        return damaged(why, n, "its boot sector's cluster count does not fit its FAT type");
    if ((uint64_t)v->fatsecs * v->bps * 8 / (unsigned)v->bits < (uint64_t)v->clusters + 2)
        return damaged(why, n, "its FAT is too small for its clusters");
    if ((int64_t)v->totsecs * v->bps > v->room)
        return damaged(why, n, "the image is shorter than the volume (is it cut short?)");
    v->rootclus = 0;
    v->fsinfo = 0;
    if (fat32) {
        if (le16(s + 42) != 0)
            return refuse(why, n, "a FAT32 volume of a version this program cannot write", "");
        v->rootclus = le32(s + 44);
        if (v->rootclus < 2 || v->rootclus > v->clusters + 1)
            return damaged(why, n, "its boot sector's root cluster is out of range");
        uint32_t fi = le16(s + 48);
        if (fi >= 1 && fi < v->reserved && fi != 0xFFFF)
            v->fsinfo = fi;
        v->dirty = (s[0x41] & 1) != 0;
    } else {
        v->dirty = (s[0x25] & 1) != 0;
    }
    return 0;
}

}  // namespace

int fat_split_name(const char *arg, char *path, size_t n, int *part)
{
    *part = FAT_PART_FIRST;
    if (snprintf(path, n, "%s", arg) >= (int)n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (host_kind(arg) != HOST_NONE)
        return 0;
    char *at = strrchr(path, '@');
    if (!at || !at[1] || at == path)
        return 0;
    int num = 0;
    for (const char *d = at + 1; *d; d++) {
        if (*d < '0' || *d > '9' || num > 1000)
            return 0;
        num = num * 10 + (*d - '0');
    }
    if (num < 1)
        return 0;
    *at = 0;
    *part = num;
    return 1;
}

int fat_mount(int h, int part, int wr, fatvol **out, char *why, size_t n)
{
    *out = nullptr;
    why[0] = 0;
    int64_t size = host_size(h);
    if (size < 0)
        return -1;
    unsigned char s[512];
    if (size < 512)
        return damaged(why, n, "shorter than one sector (is it cut short?)");
    int r = read_at(h, 0, s, 512);
    if (r)
        return r < 0 ? -1 : damaged(why, n, "unreadable");
    if (!memcmp(s, "QFI\xfb", 4))
        return refuse(why, n, "a qcow2 image, which cannot be a drive", RAW);
    if (!memcmp(s + 0x40, "\x7f\x10\xda\xbe", 4) || !memcmp(s, "<<< ", 4))
        return refuse(why, n, "a VDI image, which cannot be a drive", RAW);
    if (!memcmp(s, "KDMV", 4) || !memcmp(s, "# Disk DescriptorFile", 21))
        return refuse(why, n, "a VMDK image, which cannot be a drive", RAW);
    if (!memcmp(s, "conectix", 8))
        return refuse(why, n, "a dynamic VHD image, which cannot be a drive", RAW);
    // A fixed VHD is the raw disk with a footer of 512 bytes after it.
    int64_t room = size;
    unsigned char foot[512];
    if (size >= 1024 && read_at(h, size - 512, foot, 512) == 0 && !memcmp(foot, "conectix", 8)) {
        uint32_t type = be32(foot + 60);
        if (type != 2)
            return refuse(why, n,
                          type == 4 ? "a differencing VHD image, which cannot be a drive"
                                    : "a dynamic VHD image, which cannot be a drive",
                          RAW);
        room = size - 512;
    }
    int64_t base = 0;
    int num = 0;
    // A volume from the first sector, or a partitioned disk; a first
    // sector that is neither but begins as a boot sector does is a
    // damaged volume, whose boot sector's checks below say what is wrong.
    int volume = part == FAT_PART_FIRST && (looks_fat(s) || other_volume(s) || !looks_mbr(s));
    if (volume && !looks_fat(s) && !other_volume(s) && s[0] != 0xEB && s[0] != 0xE9)
        return damaged(why, n,
                       "its first sector holds neither a FAT boot sector nor a partition table");
    if (!volume) {
        int64_t len = 0;
        unsigned type = 0;
        r = choose_partition(h, room, part, s, &base, &len, &num, &type, why, n);
        if (r)
            return r;
        room = len;
        r = read_at(h, base, s, 512);
        if (r)
            return r < 0 ? -1 : damaged(why, n, "its partition's boot sector is unreadable");
        // A FAT partition, or one that begins as a boot sector does, is
        // read on: a damaged boot sector's checks say what is wrong.
        if (!looks_fat(s) && !other_volume(s) && !is_fat_type(type) && s[0] != 0xEB &&
            s[0] != 0xE9) {
            snprintf(why, n, "a disk whose partition %d holds no FAT volume (type 0x%02X)", num,
                     type);
            return FAT_FORMAT;
        }
    }
    fatvol *v = new fatvol();
    v->h = h;
    v->wr = wr & FAT_WRITE;
    v->after_cut = (wr & FAT_AFTER_CUT) != 0;
    v->part = num;
    v->base = base;
    v->room = room;
    v->window = CHECK_WINDOW;
    for (fatsec &c : v->cache)
        c.sec = -1;
    for (dirblock &b : v->dirs)
        b.off = -1;
    r = read_boot(v, s, why, n);
    if (r == 0 && v->fsinfo) {
        // A sector without FSInfo's signatures is none: it is neither
        // believed nor written.
        unsigned char fi[4096];
        if (vol_read(v, sec_off(v, v->fsinfo), fi, v->bps))
            r = -1;
        else if (le32(fi) != 0x41615252 || le32(fi + 484) != 0x61417272)
            v->fsinfo = 0;
    }
    if (r == 0)
        r = tab_scan(v);
    if (r != 0) {
        if (r == FAT_DAMAGED && v->why[0])
            snprintf(why, n, "%s", v->why);
        int e = errno;
        delete v;
        errno = e;
        return r;
    }
    v->why[0] = 0;
    *out = v;
    return 0;
}

void fat_unmount(fatvol *v)
{
    delete v;
}

const char *fat_why(const fatvol *v)
{
    return v->why;
}

int fat_partition(const fatvol *v)
{
    return v->part;
}

int fat_bits(const fatvol *v)
{
    return v->bits;
}

int fat_dirty(const fatvol *v)
{
    return v->dirty;
}

int64_t sec_off(const fatvol *v, int64_t sec)
{
    return v->base + sec * v->bps;
}

int64_t clus_bytes(const fatvol *v)
{
    return (int64_t)v->spc * v->bps;
}

int64_t clus_off(const fatvol *v, uint32_t c)
{
    return sec_off(v, v->datasec + (int64_t)(c - 2) * v->spc);
}

int vol_read(fatvol *v, int64_t off, void *buf, int64_t n)
{
    int64_t r = host_pread(v->h, buf, n, off);
    if (r < 0)
        return -1;
    if (r != n) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int dir_read(fatvol *v, int64_t off, void *buf, int64_t n, int keep)
{
    dirblock *pick = nullptr;
    for (dirblock &b : v->dirs) {
        if (b.off >= 0 && off >= b.off && off + n <= b.off + (int64_t)b.bytes.size()) {
            memcpy(buf, b.bytes.data() + (off - b.off), (size_t)n);
            b.used = ++v->clock;
            return 0;
        }
        if (!pick || b.off < 0 || (pick->off >= 0 && b.used < pick->used))
            pick = &b;
    }
    if (vol_read(v, off, buf, n))
        return -1;
    if (keep) {
        pick->bytes.assign((const unsigned char *)buf, (const unsigned char *)buf + n);
        pick->off = off;
        pick->used = ++v->clock;
    }
    return 0;
}

int vol_write(fatvol *v, int64_t off, const void *buf, int64_t n)
{
    if (off < v->base || off + n > v->base + v->room) {
        errno = EIO;  // never past the volume, whatever went wrong above
        return -1;
    }
    v->unsynced = 1;
    v->fats_alike = 0;
    // A kept directory block stays what the image holds, whatever the
    // write's outcome: one that failed leaves it unknown, so it goes.
    int ok = host_pwrite(v->h, buf, n, off) == n;
    for (dirblock &b : v->dirs) {
        int64_t end = b.off + (int64_t)b.bytes.size();
        if (b.off < 0 || off >= end || off + n <= b.off)
            continue;
        if (!ok) {
            b.off = -1;
            continue;
        }
        int64_t lo = off > b.off ? off : b.off, hi = off + n < end ? off + n : end;
        memcpy(b.bytes.data() + (lo - b.off), (const char *)buf + (lo - off), (size_t)(hi - lo));
    }
    return ok ? 0 : -1;
}

int vol_sync(fatvol *v)
{
    if (!v->unsynced)
        return 0;
    if (host_sync(v->h) == 0) {
        v->unsynced = 0;
        return 0;
    }
    // A file system that cannot sync at all has nothing more to give.
    return errno == EINVAL || errno == ENOTSUP ? 0 : -1;
}

int damage(fatvol *v, const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    vsnprintf(v->why, sizeof v->why, fmt, a);
    va_end(a);
    v->damaged = 1;
    return FAT_DAMAGED;
}

int may_write(fatvol *v)
{
    if (v->damaged)
        return FAT_DAMAGED;
    if (v->dirty) {
        snprintf(v->why, sizeof v->why, "was not cleanly unmounted");
        return FAT_DIRTY;
    }
    if (!v->wr) {
        errno = EROFS;
        return -1;
    }
    return 0;
}

int fat_sync(fatvol *v)
{
    if (tab_flush(v) != 0)
        return -1;
    return vol_sync(v);
}

int64_t fat_cluster_bytes(const fatvol *v)
{
    return clus_bytes(v);
}

int64_t fat_free(const fatvol *v)
{
    return ((int64_t)v->nfree - (int64_t)v->taken.n) * clus_bytes(v);
}

int64_t fat_clusters(const fatvol *v, int64_t bytes)
{
    return (bytes + clus_bytes(v) - 1) / clus_bytes(v);
}
