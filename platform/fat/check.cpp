// The whole volume's consistency: every directory from the root, every
// chain, the FAT copies, the free count. With the rules a power cut in
// the middle of a change may leave relaxed, it is the crash-state test's
// judge and the run's look at an image before it writes; strict, it says
// what fsck.fat would find wrong.
//
// What it keeps of a cluster is two bits (held by some chain, and by a
// directory's), for a window of the volume's clusters at a time: a volume
// with more clusters than one window is walked once per window, each walk
// following every chain but marking only the clusters of its window. So
// its memory stays the same for the largest FAT32 volume as for a floppy,
// and a cluster met twice is met within its own window.
#include "platform/fat/volume.h"

#include <errno.h>
#include <string.h>

namespace {

struct walk {
    fatvol *v;
    int relaxed;
    uint32_t lo, hi;                   // the window: clusters lo .. hi - 1
    std::vector<uint64_t> held, dirs;  // a bit for each of them
};

int bit(const std::vector<uint64_t> &b, uint32_t i)
{
    return (int)(b[i >> 6] >> (i & 63) & 1);
}

void set_bit(std::vector<uint64_t> &b, uint32_t i)
{
    b[i >> 6] |= 1ull << (i & 63);
}

// The chain from `first` followed: every link in range and in use, no
// loop, at most `most` clusters; its clusters within the window marked
// held (a directory's when `dir`), one held already being a cross-link,
// told once the chain itself has been found sound. 0 with its length in
// *len (and its clusters in *keep, when given), -1 or FAT_DAMAGED.
int follow(walk *w, uint32_t first, uint64_t most, int dir, uint64_t *len,
           std::vector<uint32_t> *keep)
{
    fatvol *v = w->v;
    uint64_t n = 0;
    uint32_t crossed = 0;
    if (keep)
        keep->clear();
    for (uint32_t c = first, next; c; c = next) {
        int r = tab_step(v, c, n, most, &next);
        if (r)
            return r;
        n++;
        if (keep)
            keep->push_back(c);
        if (c >= w->lo && c < w->hi) {
            uint32_t i = c - w->lo;
            if (bit(w->held, i)) {
                if (!crossed)
                    crossed = c;
            } else {
                set_bit(w->held, i);
                if (dir)
                    set_bit(w->dirs, i);
            }
        }
    }
    if (crossed)
        return damage(v, "cluster %lu is in two chains (cross-linked)", (unsigned long)crossed);
    *len = n;
    return 0;
}

// A directory's entries a block at a time: one of its clusters, or a run
// of the fixed root's sectors. The entries of block b into buf: 0 with
// their number in *count (0 past the end), -1.
int read_block(fatvol *v, uint32_t d, const std::vector<uint32_t> &ch, int64_t b,
               std::vector<unsigned char> *buf, int64_t *count)
{
    *count = 0;
    int64_t off, n;
    if (d == 0) {
        int64_t per = v->bps;  // the entries of 32 sectors
        if (b * per >= v->rootents)
            return 0;
        n = v->rootents - b * per < per ? v->rootents - b * per : per;
        off = sec_off(v, v->rootsec) + 32 * b * per;
    } else {
        if (b >= (int64_t)ch.size())
            return 0;
        n = clus_bytes(v) / 32;
        off = clus_off(v, ch[(size_t)b]);
    }
    buf->resize((size_t)n * 32);
    if (vol_read(v, off, buf->data(), n * 32))
        return -1;
    *count = n;
    return 0;
}

// The long-name slots before a short entry: numbered down to 1, the first
// marked last, each with the short name's checksum.
int lfn_ok(const std::vector<unsigned char> &run, const unsigned char *shortent)
{
    size_t k = run.size() / 32;
    if (k == 0)
        return 1;
    unsigned n = run[0] & 0x3F;
    if (!(run[0] & 0x40) || n != k)
        return 0;
    unsigned char sum = lfn_sum(shortent);
    for (size_t i = 0; i < k; i++)
        if ((run[32 * i] & 0x3F) != n - i || run[32 * i + 13] != sum)
            return 0;
    return 1;
}

int check_dir(walk *w, uint32_t d, uint32_t parent, int depth)
{
    fatvol *v = w->v;
    if (depth > 64)
        return damage(v, "its directories nest deeper than DOS can reach");
    std::vector<uint32_t> ch;
    uint64_t len;
    int r = d ? follow(w, d, (uint64_t)dir_limit(v), 1, &len, &ch) : 0;
    if (r)
        return r;
    uint32_t root = v->bits == 32 ? v->rootclus : 0;
    std::vector<unsigned char> buf, run;
    int64_t count, at = 0;
    int end = 0;
    // The entries and the files' chains first, then the subdirectories,
    // found again block by block so that no list of them is kept while
    // the walk goes down.
    for (int64_t b = 0; !end; b++, at += count) {
        if (read_block(v, d, ch, b, &buf, &count))
            return -1;
        if (count == 0)
            break;
        if (b == 0 && d != root) {
            const unsigned char *a = buf.data(), *p = buf.data() + 32;
            if (count < 2 || memcmp(a, ".          ", 11) || !(a[11] & 0x10) ||
                ent_first(v, a) != d)
                return damage(v, "a directory's \".\" entry is wrong");
            if (memcmp(p, "..         ", 11) || !(p[11] & 0x10) ||
                ent_first(v, p) != (parent == root ? 0 : parent))
                return damage(v, "a directory's \"..\" entry is wrong");
        }
        for (int64_t i = b == 0 && d != root ? 2 : 0; i < count; i++) {
            const unsigned char *raw = buf.data() + 32 * i;
            if (raw[0] == 0) {
                end = 1;
                break;
            }
            if (raw[0] == 0xE5) {
                if (!run.empty() && !w->relaxed)
                    return damage(v, "long-name slots stand before a deleted entry");
                run.clear();
                continue;
            }
            if ((raw[11] & 0x3F) == 0x0F) {
                run.insert(run.end(), raw, raw + 32);
                continue;
            }
            if ((r = ent_check(v, raw)) != 0)
                return r;
            if (!w->relaxed && !(raw[11] & 0x08) && !lfn_ok(run, raw))
                return damage(v, "long-name slots do not belong to the entry after them");
            run.clear();
            if (raw[11] & (0x08 | 0x10))
                continue;
            uint32_t first = ent_first(v, raw);
            int64_t want = fat_clusters(v, ent_size(raw));
            if (first == 0 && want)
                return damage(v, "a file with bytes names no cluster");
            if ((r = follow(w, first, (uint64_t)(want ? want : 1), 0, &len, nullptr)) != 0)
                return r;
            if ((int64_t)len != want)
                return damage(v, "a file's chain does not match its size");
        }
    }
    if (!run.empty() && !w->relaxed)
        return damage(v, "long-name slots stand at a directory's end");
    int64_t blocks = at;  // the entries up to the end mark's block
    std::vector<uint32_t> subs;
    for (int64_t b = 0, seen = 0; seen < blocks; b++, seen += count) {
        if (read_block(v, d, ch, b, &buf, &count))
            return -1;
        if (count == 0)
            break;
        subs.clear();
        for (int64_t i = b == 0 && d != root ? 2 : 0; i < count; i++) {
            const unsigned char *raw = buf.data() + 32 * i;
            if (raw[0] == 0)
                break;
            if (raw[0] != 0xE5 && (raw[11] & 0x3F) != 0x0F && (raw[11] & 0x18) == 0x10)
                subs.push_back(ent_first(v, raw));
        }
        std::vector<unsigned char>().swap(buf);
        for (uint32_t s : subs)
            if ((r = check_dir(w, s, d, depth + 1)) != 0)
                return r;
    }
    return 0;
}

// The clusters of the window after its walk: each in use held by some
// chain, both FATs alike (or, after a cut, differing only where no chain
// holds the cluster, or where a directory grew by it), the free ones
// counted into *nfree.
int check_table(walk *w, int compare, uint32_t *nfree)
{
    fatvol *v = w->v;
    const uint32_t RUN = 16384;  // entries read at a time
    int pending = 0;             // FAT sectors changed in the cache, not yet on the disk
    for (const fatsec &c : v->cache)
        pending |= c.sec >= 0 && c.dirty;
    std::vector<uint32_t> now(RUN), a(RUN), b(RUN);
    for (uint32_t e = w->lo < 2 ? 2 : w->lo; e < w->hi;) {
        uint32_t k = w->hi - e < RUN ? w->hi - e : RUN;
        if (tab_entries(v, 0, e, k, 1, now.data()))
            return -1;
        for (uint32_t i = 0; i < k; i++) {
            uint32_t x = now[i], c = e + i;
            if (x == 0)
                (*nfree)++;
            if (x != 0 && !is_bad(v, x) && !bit(w->held, c - w->lo) && !w->relaxed)
                return damage(v, "cluster %lu is in use but no entry names it", (unsigned long)c);
        }
        if (compare) {
            if (tab_entries(v, 1, e, k, 0, b.data()) ||
                (pending && tab_entries(v, 0, e, k, 0, a.data())))
                return -1;
            const uint32_t *x0 = pending ? a.data() : now.data();
            for (uint32_t i = 0; i < k; i++) {
                uint32_t x = x0[i], y = b[i], c = e + i;
                if (x == y)
                    continue;
                // After a cut only these may differ: ones no chain holds,
                // and a directory's last cluster and the one it grew by,
                // linked in one copy and not yet in the other.
                int held = bit(w->held, c - w->lo), dir = bit(w->dirs, c - w->lo);
                int grown = dir && (is_eoc(v, x) || is_eoc(v, y)) && !is_bad(v, x) && !is_bad(v, y);
                if (!w->relaxed || (held && !grown))
                    return damage(v, "its two FATs differ (at cluster %lu)", (unsigned long)c);
            }
        }
        e += k;
    }
    return 0;
}

}  // namespace

int fat_check(fatvol *v, int relaxed)
{
    walk w;
    w.v = v;
    w.relaxed = relaxed;
    // The copies need no second look when the mount found them alike and
    // nothing has been written since.
    int compare = v->nfats > 1 && !v->fats_alike;
    uint32_t window = v->window & ~63u ? v->window & ~63u : 64;
    uint32_t nfree = 0;
    for (uint64_t lo = 0; lo < (uint64_t)v->clusters + 2; lo += window) {
        w.lo = (uint32_t)lo;
        w.hi = (uint32_t)((uint64_t)v->clusters + 2 - lo < window ? v->clusters + 2 : lo + window);
        size_t words = (w.hi - w.lo + 63) / 64;
        w.held.assign(words, 0);
        w.dirs.assign(words, 0);
        int r = check_dir(&w, v->bits == 32 ? v->rootclus : 0, 0, 0);
        if (r == 0)
            r = check_table(&w, compare, &nfree);
        if (r)
            return r;
    }
    if (!relaxed && v->fsinfo) {
        unsigned char s[4096];
        if (vol_read(v, sec_off(v, v->fsinfo), s, v->bps))
            return -1;
        uint32_t said = (uint32_t)s[488] | (uint32_t)s[489] << 8 | (uint32_t)s[490] << 16 |
                        (uint32_t)s[491] << 24;
        if (said != 0xFFFFFFFF && said != nfree)
            return damage(v, "its FSInfo sector counts %lu free clusters, not %lu",
                          (unsigned long)said, (unsigned long)nfree);
    }
    return 0;
}
