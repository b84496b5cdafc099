// Directories: 32-byte entries in the fixed root of FAT12/16 or in a
// chain of clusters, found by their 8.3 name folded as DOS folds it, each
// checked as it is read; new entries in a free slot or a cluster the
// directory grows by; directories made and removed, files removed with
// their long-name slots.
#include "platform/fat/volume.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "platform/hostfs.h"
#include "platform/text/cp437.h"

namespace {

// The most a directory may hold, as DOS has it: 65536 entries.
const int64_t DIR_MOST = 65536;

// A directory read a cluster (or the whole fixed root) at a time.
struct scan {
    fatvol *v;
    uint32_t d;
    std::vector<uint32_t> ch;
    std::vector<unsigned char> buf;
    int64_t from, count;  // the entries buf holds
};

int scan_start(fatvol *v, uint32_t d, scan *s)
{
    s->v = v;
    s->d = d;
    s->from = 0;
    s->count = 0;
    return dir_chain(v, d, &s->ch);
}

int64_t per_cluster(const fatvol *v)
{
    return clus_bytes(v) / 32;
}

// Entry i of the directory into *raw: 1, 0 past its end, -1.
int scan_get(scan *s, int64_t i, const unsigned char **raw)
{
    fatvol *v = s->v;
    if (i < s->from || i >= s->from + s->count) {
        if (s->d == 0) {
            if (i >= v->rootents)
                return 0;
            s->buf.resize((size_t)v->rootsecs * v->bps);
            if (dir_read(v, sec_off(v, v->rootsec), s->buf.data(), (int64_t)s->buf.size(), 1))
                return -1;
            s->from = 0;
            s->count = v->rootents;
        } else {
            int64_t per = per_cluster(v);
            if (i / per >= (int64_t)s->ch.size())
                return 0;
            s->buf.resize((size_t)clus_bytes(v));
            if (dir_read(v, clus_off(v, s->ch[(size_t)(i / per)]), s->buf.data(), clus_bytes(v), 1))
                return -1;
            s->from = i / per * per;
            s->count = per;
        }
    }
    *raw = s->buf.data() + 32 * (i - s->from);
    return 1;
}

int is_dot(const unsigned char *raw)
{
    return !memcmp(raw, ".          ", 11) || !memcmp(raw, "..         ", 11);
}

int bad_char(unsigned c)
{
    return c < 0x20 || strchr("\"*+,./:;<=>?[\\]|", (int)c) != nullptr;
}

void put16(unsigned char *p, unsigned x)
{
    p[0] = (unsigned char)x;
    p[1] = (unsigned char)(x >> 8);
}

void set_first(const fatvol *v, unsigned char *raw, uint32_t c)
{
    put16(raw + 26, c & 0xFFFF);
    if (v->bits == 32)
        put16(raw + 20, c >> 16);
}

// The first name of the DOS path *p into name (up to 12 bytes and a
// terminator), *p moved past it: 1, 0 when none is left, -1 (EINVAL)
// when it is longer than a short name can be.
int next_name(const char **p, char *name)
{
    while (**p == '\\')
        (*p)++;
    if (!**p)
        return 0;
    size_t k = 0;
    while (**p && **p != '\\') {
        if (k == 12) {
            errno = EINVAL;
            return -1;
        }
        name[k++] = *(*p)++;
    }
    name[k] = 0;
    return 1;
}

}  // namespace

int dir_limit(const fatvol *v)
{
    return (int)(DIR_MOST / per_cluster(v)) + 1;
}

uint32_t ent_first(const fatvol *v, const unsigned char *raw)
{
    uint32_t c = (uint32_t)raw[26] | (uint32_t)raw[27] << 8;
    if (v->bits == 32)
        c |= ((uint32_t)raw[20] | (uint32_t)raw[21] << 8) << 16;
    return c;
}

uint32_t ent_size(const unsigned char *raw)
{
    return (uint32_t)raw[28] | (uint32_t)raw[29] << 8 | (uint32_t)raw[30] << 16 |
           (uint32_t)raw[31] << 24;
}

int dir_chain(fatvol *v, uint32_t d, std::vector<uint32_t> *out)
{
    out->clear();
    if (d == 0)
        return 0;
    return tab_chain(v, d, (uint64_t)dir_limit(v), out);
}

int64_t dir_entry_off(const fatvol *v, uint32_t d, const std::vector<uint32_t> &ch, int64_t i)
{
    if (d == 0)
        return i < v->rootents ? sec_off(v, v->rootsec) + 32 * i : -1;
    int64_t per = per_cluster(v);
    if (i / per >= (int64_t)ch.size())
        return -1;
    return clus_off(v, ch[(size_t)(i / per)]) + 32 * (i % per);
}

int ent_check(fatvol *v, const unsigned char *raw)
{
    if (raw[0] == 0 || raw[0] == 0xE5 || (raw[11] & 0x3F) == 0x0F)
        return 0;
    if (raw[11] & 0xC0)
        return damage(v, "a directory entry has an attribute no entry has (0x%02X)", raw[11]);
    if (raw[11] & 0x08)
        return 0;  // a volume label: nothing of it is followed
    if (is_dot(raw) && (raw[11] & 0x10))
        return 0;
    for (int i = 0; i < 11; i++)
        if ((bad_char(raw[i]) && !(i == 0 && raw[0] == 0x05)) || raw[0] == ' ')
            return damage(v, "a directory entry holds no valid name");
    uint32_t c = ent_first(v, raw);
    if (c == 1 || c > v->clusters + 1)
        return damage(v, "a directory entry names cluster %lu, beyond the volume",
                      (unsigned long)c);
    if ((raw[11] & 0x10) && c == 0)
        return damage(v, "a directory's entry names no cluster");
    return 0;
}

int name83(const char *name, unsigned char out[11])
{
    memset(out, ' ', 11);
    const char *dot = strchr(name, '.');
    size_t base = dot ? (size_t)(dot - name) : strlen(name);
    size_t ext = dot ? strlen(dot + 1) : 0;
    if (base < 1 || base > 8 || ext > 3 || (dot && strchr(dot + 1, '.'))) {
        errno = EINVAL;
        return -1;
    }
    for (size_t i = 0; i < base + ext; i++) {
        unsigned c = cp437_upper((unsigned char)(i < base ? name[i] : dot[1 + i - base]));
        if (bad_char(c) || c == ' ') {
            errno = EINVAL;
            return -1;
        }
        out[i < base ? i : 8 + i - base] = (unsigned char)c;
    }
    if (out[0] == 0xE5)
        out[0] = 0x05;  // 0xE5 first marks a deleted entry
    return 0;
}

unsigned char lfn_sum(const unsigned char *name11)
{
    unsigned char s = 0;
    for (int i = 0; i < 11; i++)
        s = (unsigned char)(((s & 1) << 7) + (s >> 1) + name11[i]);
    return s;
}

int ent_write(fatvol *v, int64_t off, const unsigned char *raw)
{
    // The whole sector, so that the entry's change is one sector write.
    unsigned char s[4096];
    int64_t at = v->base + (off - v->base) / v->bps * v->bps;
    if (dir_read(v, at, s, v->bps, 0))
        return -1;
    memcpy(s + (off - at), raw, 32);
    return vol_write(v, at, s, v->bps);
}

void stamp_now(fatvol *v, unsigned *date, unsigned *tm)
{
    if (v->stamped) {
        *date = v->date;
        *tm = v->time;
        return;
    }
    time_t now = time(nullptr);
    struct tm lt = {};
    if (const struct tm *p = localtime(&now))
        lt = *p;
    int y = lt.tm_year + 1900;
    if (y < 1980)
        y = 1980;
    if (y > 2107)
        y = 2107;
    *date = (unsigned)((y - 1980) << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
    *tm = (unsigned)(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
}

void fat_stamp(fatvol *v, unsigned date, unsigned tm)
{
    v->stamped = 1;
    v->date = date;
    v->time = tm;
}

int dir_find(fatvol *v, uint32_t d, const unsigned char *name11, fatent *e)
{
    scan s;
    int r = scan_start(v, d, &s);
    if (r)
        return r;
    int64_t run = -1;  // the first long-name slot of the run before i
    unsigned char sum = 0;
    for (int64_t i = 0;; i++) {
        const unsigned char *raw;
        r = scan_get(&s, i, &raw);
        if (r <= 0)
            return r;
        if (raw[0] == 0)
            return 0;
        if (raw[0] == 0xE5) {
            run = -1;
            continue;
        }
        if ((raw[11] & 0x3F) == 0x0F) {
            if (run < 0 || raw[13] != sum || (raw[0] & 0x40)) {
                run = i;
                sum = raw[13];
            }
            continue;
        }
        if ((r = ent_check(v, raw)) != 0)
            return r;
        if (!(raw[11] & 0x08) && !memcmp(raw, name11, 11)) {
            memcpy(e->raw, raw, 32);
            e->dir = d;
            e->index = i;
            e->off = dir_entry_off(v, d, s.ch, i);
            e->lfn = run >= 0 && sum == lfn_sum(raw) ? run : i;
            return 1;
        }
        run = -1;
    }
}

int walk_parent(fatvol *v, const char *path, uint32_t *dir, unsigned char name11[11])
{
    uint32_t d = v->bits == 32 ? v->rootclus : 0;
    char name[13];
    int r = next_name(&path, name);
    if (r <= 0) {
        if (r == 0)
            errno = ENOENT;
        return -1;
    }
    for (;;) {
        if (name83(name, name11))
            return -1;
        char nx[13];
        r = next_name(&path, nx);
        if (r < 0)
            return -1;
        if (r == 0) {
            *dir = d;
            return 0;
        }
        fatent e;
        r = dir_find(v, d, name11, &e);
        if (r < 0)
            return r;
        if (r == 0) {
            errno = ENOENT;
            return -1;
        }
        if (!(e.raw[11] & 0x10)) {
            errno = ENOTDIR;
            return -1;
        }
        d = ent_first(v, e.raw);
        memcpy(name, nx, sizeof name);
    }
}

// The directory path names, root included: 0 with *d, -1, FAT_DAMAGED.
static int walk_dir(fatvol *v, const char *path, uint32_t *d)
{
    const char *p = path;
    char name[13];
    if (next_name(&p, name) == 0) {
        *d = v->bits == 32 ? v->rootclus : 0;
        return 0;
    }
    unsigned char n11[11];
    uint32_t parent;
    int r = walk_parent(v, path, &parent, n11);
    if (r)
        return r;
    fatent e;
    r = dir_find(v, parent, n11, &e);
    if (r < 0)
        return r;
    if (r == 0 || !(e.raw[11] & 0x10)) {
        errno = r == 0 ? ENOENT : ENOTDIR;
        return -1;
    }
    *d = ent_first(v, e.raw);
    return 0;
}

int fat_stat(fatvol *v, const char *path, fatstat *st)
{
    memset(st, 0, sizeof *st);
    const char *p = path;
    char name[13];
    if (next_name(&p, name) == 0) {
        st->kind = HOST_DIR;
        st->attr = 0x10;
        st->first = v->bits == 32 ? v->rootclus : 0;
        return 0;
    }
    uint32_t d;
    unsigned char n11[11];
    int r = walk_parent(v, path, &d, n11);
    if (r == -1 && errno == EINVAL)
        return 0;  // no 8.3 name: nothing can stand under it
    if (r)
        return r;
    fatent e;
    r = dir_find(v, d, n11, &e);
    if (r <= 0) {
        st->kind = HOST_NONE;
        return r;
    }
    st->kind = e.raw[11] & 0x10 ? HOST_DIR : HOST_FILE;
    st->size = st->kind == HOST_FILE ? ent_size(e.raw) : 0;
    st->attr = e.raw[11];
    st->first = ent_first(v, e.raw);
    st->time = (unsigned)e.raw[22] | (unsigned)e.raw[23] << 8;
    st->date = (unsigned)e.raw[24] | (unsigned)e.raw[25] << 8;
    return 0;
}

int fat_next(fatvol *v, const char *dir, int64_t *pos, char *name, size_t n, int *kind)
{
    uint32_t d;
    int r = walk_dir(v, dir, &d);
    if (r)
        return r;
    scan s;
    if ((r = scan_start(v, d, &s)) != 0)
        return r;
    for (;; (*pos)++) {
        const unsigned char *raw;
        r = scan_get(&s, *pos, &raw);
        if (r <= 0)
            return r;
        if (raw[0] == 0)
            return 0;
        if (raw[0] == 0xE5 || (raw[11] & 0x3F) == 0x0F || (raw[11] & 0x08) || is_dot(raw))
            continue;
        if ((r = ent_check(v, raw)) != 0)
            return r;
        char t[13];
        size_t k = 0;
        for (int i = 0; i < 8 && raw[i] != ' '; i++)
            t[k++] = (char)(i == 0 && raw[0] == 0x05 ? 0xE5 : raw[i]);
        if (raw[8] != ' ') {
            t[k++] = '.';
            for (int i = 8; i < 11 && raw[i] != ' '; i++)
                t[k++] = (char)raw[i];
        }
        t[k] = 0;
        if (k + 1 > n) {
            errno = ENAMETOOLONG;
            return -1;
        }
        memcpy(name, t, k + 1);
        *kind = raw[11] & 0x10 ? HOST_DIR : HOST_FILE;
        (*pos)++;
        return 1;
    }
}

int64_t fat_entries(fatvol *v, const char *dir)
{
    int64_t pos = 0, count = 0;
    char name[13];
    int kind, r;
    while ((r = fat_next(v, dir, &pos, name, sizeof name, &kind)) == 1)
        count++;
    return r < 0 ? r : count;
}

// The free entries of directory d (deleted ones, and all from the end
// mark on), at most `want`: into *count. 0, -1, FAT_DAMAGED.
static int free_slots(fatvol *v, uint32_t d, int64_t want, int64_t *count, int64_t *first,
                      std::vector<uint32_t> *ch)
{
    scan s;
    int r = scan_start(v, d, &s);
    if (r)
        return r;
    *count = 0;
    *first = -1;
    for (int64_t i = 0; *count < want; i++) {
        const unsigned char *raw;
        r = scan_get(&s, i, &raw);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        if (raw[0] == 0 || raw[0] == 0xE5) {
            if (*first < 0)
                *first = i;
            (*count)++;
        }
    }
    *ch = s.ch;
    return 0;
}

int64_t fat_dir_need(fatvol *v, const char *dir, int entries)
{
    uint32_t d;
    int r = walk_dir(v, dir, &d);
    if (r)
        return r;
    int64_t have, first;
    std::vector<uint32_t> ch;
    if ((r = free_slots(v, d, entries, &have, &first, &ch)) != 0)
        return r;
    if (have >= entries)
        return 0;
    if (d == 0) {
        snprintf(v->why, sizeof v->why, "the root directory is full");
        return FAT_ROOTFULL;
    }
    return (entries - have + per_cluster(v) - 1) / per_cluster(v);
}

namespace {

// A FAT12 entry whose two bytes stand in two FAT sectors changes in two
// writes. For the end mark of a directory's last cluster that turns into
// the link to the cluster it grows by, the sector with the entry's first
// byte goes first, synced: in between the entry reads as an end mark
// still, when the new cluster's low bits keep it one (the first byte
// holds an odd entry's low four bits, an even one's low eight).
int straddles(const fatvol *v, uint32_t c)
{
    return v->bits == 12 && (int64_t)c * 3 / 2 % v->bps == v->bps - 1;
}

uint32_t fit_mask(uint32_t last)
{
    return last & 1 ? 0x0F : 0xFF;
}

uint32_t fit_least(uint32_t last)
{
    return last & 1 ? 0x08 : 0xF8;
}

}  // namespace

int dir_slot(fatvol *v, uint32_t d, int64_t *off, uint32_t *grow, uint32_t *last)
{
    *grow = 0;
    *last = 0;
    int64_t have, first;
    std::vector<uint32_t> ch;
    int r = free_slots(v, d, 1, &have, &first, &ch);
    if (r)
        return r;
    if (have) {
        *off = dir_entry_off(v, d, ch, first);
        // A new entry in the place of the end mark moves the end on by
        // one: what follows must read as its end, whatever stale bytes
        // stand there (a cut before the entry's write finds the same
        // directory, as all from the first end mark on is free anyway).
        unsigned char raw[32];
        int64_t nx = dir_entry_off(v, d, ch, first + 1);
        if (dir_read(v, *off, raw, 32, 0))
            return -1;
        if (raw[0] == 0 && nx >= 0) {
            if (dir_read(v, nx, raw, 32, 0))
                return -1;
            if (raw[0] != 0) {
                raw[0] = 0;
                if (ent_write(v, nx, raw))
                    return -1;
            }
        }
        return 0;
    }
    if (d == 0) {
        snprintf(v->why, sizeof v->why, "the root directory is full");
        return FAT_ROOTFULL;
    }
    if ((int64_t)ch.size() >= dir_limit(v) - 1) {
        errno = ENOSPC;
        return -1;
    }
    // Where no cluster that fits is free, any one: a cut between the two
    // writes can then leave the directory's chain broken.
    uint32_t c;
    if ((!straddles(v, ch.back()) ||
         tab_take_fit(v, &c, fit_mask(ch.back()), fit_least(ch.back()))) &&
        tab_take(v, &c))
        return -1;
    // The new cluster ends a chain on the disk before the last one links
    // it: the two entries may stand in different FAT sectors, and a cut
    // that kept the link alone would leave the directory running into a
    // free cluster.
    std::vector<unsigned char> zero((size_t)clus_bytes(v), 0);
    if (vol_write(v, clus_off(v, c), zero.data(), clus_bytes(v)) || tab_set(v, c, fat_eoc(v)) ||
        tab_flush(v)) {
        dir_drop_grow(v, c);
        return -1;
    }
    *grow = c;
    *last = ch.back();
    *off = clus_off(v, c);
    return 0;
}

int dir_link_grow(fatvol *v, uint32_t grow, uint32_t last)
{
    if (!grow)
        return 0;
    tab_untake(v, grow);
    if (tab_set(v, last, grow))
        return -1;
    if (straddles(v, last) && (grow & fit_mask(last)) >= fit_least(last))
        return tab_flush_at(v, (int64_t)last * 3 / 2) || vol_sync(v) ? -1 : 0;
    return 0;
}

void dir_drop_grow(fatvol *v, uint32_t grow)
{
    // In the cache only: on the disk, should it have got there, a cluster
    // no entry names.
    tab_set(v, grow, 0);
    tab_untake(v, grow);
}

int fat_mkdir(fatvol *v, const char *path)
{
    int r = may_write(v);
    if (r)
        return r;
    uint32_t d;
    unsigned char n11[11];
    if ((r = walk_parent(v, path, &d, n11)) != 0)
        return r;
    fatent e;
    if ((r = dir_find(v, d, n11, &e)) != 0) {
        if (r == 1)
            errno = EEXIST;
        return r == 1 ? -1 : r;
    }
    unsigned date, tm;
    stamp_now(v, &date, &tm);
    uint32_t c;
    if (tab_take(v, &c))
        return -1;
    int64_t off;
    uint32_t grow, last;
    if ((r = dir_slot(v, d, &off, &grow, &last)) != 0) {
        tab_untake(v, c);
        return r;
    }
    // The new directory's cluster: "." and "..", the rest free.
    unsigned char dot[64];
    memset(dot, 0, sizeof dot);
    memset(dot, ' ', 11);
    dot[0] = '.';
    dot[11] = 0x10;
    put16(dot + 22, tm);
    put16(dot + 24, date);
    put16(dot + 14, tm);
    put16(dot + 16, date);
    put16(dot + 18, date);
    memcpy(dot + 32, dot, 32);
    dot[32 + 1] = '.';
    set_first(v, dot, c);
    uint32_t up = d == (v->bits == 32 ? v->rootclus : 0) ? 0 : d;
    set_first(v, dot + 32, up);
    unsigned char ent[32];
    memcpy(ent, dot, 32);
    memcpy(ent, n11, 11);
    std::vector<unsigned char> b((size_t)clus_bytes(v), 0);
    memcpy(b.data(), dot, sizeof dot);
    // Its cluster goes with its FAT entry (a cut between them leaves a
    // cluster no entry names); a cluster the parent grows by is zeroed and
    // ends a chain on the disk before the FAT links it. Its name waits for
    // the next sync, as a new name in a host directory waits for the
    // directory's.
    r = vol_write(v, clus_off(v, c), b.data(), clus_bytes(v));
    if (r == 0 && grow)
        r = vol_sync(v);
    if (r) {
        tab_untake(v, c);
        if (grow)
            dir_drop_grow(v, grow);
        return -1;
    }
    tab_untake(v, c);
    if (tab_set(v, c, fat_eoc(v)) || dir_link_grow(v, grow, last) || tab_flush(v) || vol_sync(v))
        return -1;
    if (ent_write(v, off, ent))
        return -1;
    return 0;
}

// The entry of path with its chain, for a removal: 0, -1, FAT_DAMAGED.
static int removal(fatvol *v, const char *path, fatent *e, std::vector<uint32_t> *chain)
{
    int r = may_write(v);
    if (r)
        return r;
    uint32_t d;
    unsigned char n11[11];
    if ((r = walk_parent(v, path, &d, n11)) != 0)
        return r;
    if ((r = dir_find(v, d, n11, e)) <= 0) {
        if (r == 0)
            errno = ENOENT;
        return r == 0 ? -1 : r;
    }
    uint32_t first = ent_first(v, e->raw);
    if (e->raw[11] & 0x10)
        return dir_chain(v, first, chain);
    int64_t want = fat_clusters(v, ent_size(e->raw));
    if ((r = tab_chain(v, first, (uint64_t)(want ? want : 1), chain)) != 0)
        return r;
    if ((int64_t)chain->size() != want)
        return damage(v, "a file's chain does not match its size");
    return 0;
}

// The entry and its long-name slots marked deleted, synced; then its
// chain freed, which goes to the disk with the next sync (a cut before
// that leaves clusters in use by no entry).
static int drop_entry(fatvol *v, const fatent *e, const std::vector<uint32_t> &chain)
{
    std::vector<uint32_t> ch;
    int r = dir_chain(v, e->dir, &ch);
    if (r)
        return r;
    for (int64_t i = e->lfn; i <= e->index; i++) {
        unsigned char raw[32];
        int64_t off = dir_entry_off(v, e->dir, ch, i);
        if (off < 0 || dir_read(v, off, raw, 32, 0))
            return -1;
        raw[0] = 0xE5;
        if (ent_write(v, off, raw))
            return -1;
    }
    if (vol_sync(v))
        return -1;
    return tab_free(v, chain) || tab_flush(v) ? -1 : 0;
}

int fat_remove(fatvol *v, const char *path)
{
    fatent e;
    std::vector<uint32_t> chain;
    int r = removal(v, path, &e, &chain);
    if (r)
        return r;
    if (e.raw[11] & 0x10) {
        errno = EISDIR;
        return -1;
    }
    if (e.raw[11] & 0x01) {
        errno = EACCES;
        return -1;
    }
    return drop_entry(v, &e, chain);
}

int fat_rmdir(fatvol *v, const char *path)
{
    fatent e;
    std::vector<uint32_t> chain;
    int r = removal(v, path, &e, &chain);
    if (r)
        return r;
    if (!(e.raw[11] & 0x10)) {
        errno = ENOTDIR;
        return -1;
    }
    scan s;
    if ((r = scan_start(v, ent_first(v, e.raw), &s)) != 0)
        return r;
    for (int64_t i = 0;; i++) {
        const unsigned char *raw;
        r = scan_get(&s, i, &raw);
        if (r < 0)
            return r;
        if (r == 0 || raw[0] == 0)
            break;
        if (raw[0] != 0xE5 && (raw[11] & 0x3F) != 0x0F && !is_dot(raw)) {
            errno = ENOTEMPTY;
            return -1;
        }
    }
    return drop_entry(v, &e, chain);
}
