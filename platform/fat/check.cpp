// The whole volume's consistency: every directory from the root, every
// chain, the FAT copies, the free count. With the rules a power cut in
// the middle of a change may leave relaxed, it is the crash-state test's
// judge; strict, it says what fsck.fat would find wrong.
#include "platform/fat/volume.h"

#include <errno.h>
#include <string.h>

namespace {

enum { FILE_CLUSTER = 1, DIR_CLUSTER = 2 };

struct walk {
    fatvol *v;
    int relaxed;
    std::vector<unsigned char> owned;  // whose chain holds each cluster: a file's or a directory's
};

// The clusters of a chain as one entry's: a cluster already held by
// another is a cross-link.
int own(walk *w, const std::vector<uint32_t> &chain, int whose)
{
    for (uint32_t c : chain) {
        if (w->owned[c])
            return damage(w->v, "cluster %lu is in two chains (cross-linked)", (unsigned long)c);
        w->owned[c] = (unsigned char)whose;
    }
    return 0;
}

int read_ent(fatvol *v, uint32_t d, const std::vector<uint32_t> &ch, int64_t i, unsigned char *raw)
{
    int64_t off = dir_entry_off(v, d, ch, i);
    if (off < 0)
        return 0;
    return vol_read(v, off, raw, 32) ? -1 : 1;
}

// The long-name slots before a short entry: numbered down to 1, the first
// marked last, each with the short name's checksum.
int lfn_ok(const std::vector<const unsigned char *> &run, const unsigned char *shortent)
{
    if (run.empty())
        return 1;
    unsigned n = run[0][0] & 0x3F;
    if (!(run[0][0] & 0x40) || n != run.size())
        return 0;
    unsigned char sum = lfn_sum(shortent);
    for (size_t i = 0; i < run.size(); i++)
        if ((run[i][0] & 0x3F) != n - i || run[i][13] != sum)
            return 0;
    return 1;
}

int check_dir(walk *w, uint32_t d, uint32_t parent, int depth)
{
    fatvol *v = w->v;
    if (depth > 64)
        return damage(v, "its directories nest deeper than DOS can reach");
    std::vector<uint32_t> ch;
    int r = dir_chain(v, d, &ch);
    if (r)
        return r;
    if ((r = own(w, ch, DIR_CLUSTER)) != 0)
        return r;
    std::vector<unsigned char> ents;
    std::vector<const unsigned char *> run;
    int64_t n = d == 0 ? v->rootents : (int64_t)ch.size() * clus_bytes(v) / 32;
    ents.resize((size_t)n * 32);
    for (int64_t i = 0; i < n; i++)
        if (read_ent(v, d, ch, i, ents.data() + 32 * i) < 0)
            return -1;
    uint32_t root = v->bits == 32 ? v->rootclus : 0;
    if (d != root) {
        const unsigned char *a = ents.data(), *b = ents.data() + 32;
        if (n < 2 || memcmp(a, ".          ", 11) || !(a[11] & 0x10) || ent_first(v, a) != d)
            return damage(v, "a directory's \".\" entry is wrong");
        if (memcmp(b, "..         ", 11) || !(b[11] & 0x10) ||
            ent_first(v, b) != (parent == root ? 0 : parent))
            return damage(v, "a directory's \"..\" entry is wrong");
    }
    std::vector<std::pair<uint32_t, int64_t>> subdirs;
    for (int64_t i = d != root ? 2 : 0; i < n; i++) {
        const unsigned char *raw = ents.data() + 32 * i;
        if (raw[0] == 0)
            break;
        if (raw[0] == 0xE5) {
            if (!run.empty() && !w->relaxed)
                return damage(v, "long-name slots stand before a deleted entry");
            run.clear();
            continue;
        }
        if ((raw[11] & 0x3F) == 0x0F) {
            run.push_back(raw);
            continue;
        }
        if ((r = ent_check(v, raw)) != 0)
            return r;
        if (!w->relaxed && !(raw[11] & 0x08) && !lfn_ok(run, raw))
            return damage(v, "long-name slots do not belong to the entry after them");
        run.clear();
        if (raw[11] & 0x08)
            continue;
        uint32_t first = ent_first(v, raw);
        if (raw[11] & 0x10) {
            subdirs.push_back({first, i});
            continue;
        }
        int64_t want = fat_clusters(v, ent_size(raw));
        std::vector<uint32_t> chain;
        if (first == 0 && want)
            return damage(v, "a file with bytes names no cluster");
        if ((r = tab_chain(v, first, (uint64_t)(want ? want : 1), &chain)) != 0)
            return r;
        if ((int64_t)chain.size() != want)
            return damage(v, "a file's chain does not match its size");
        if ((r = own(w, chain, FILE_CLUSTER)) != 0)
            return r;
    }
    if (!run.empty() && !w->relaxed)
        return damage(v, "long-name slots stand at a directory's end");
    for (auto &s : subdirs)
        if ((r = check_dir(w, s.first, d, depth + 1)) != 0)
            return r;
    return 0;
}

}  // namespace

int fat_check(fatvol *v, int relaxed)
{
    walk w;
    w.v = v;
    w.relaxed = relaxed;
    w.owned.assign((size_t)v->clusters + 2, 0);
    int r = check_dir(&w, v->bits == 32 ? v->rootclus : 0, 0, 0);
    if (r)
        return r;
    // Every cluster in use is some entry's, and both FATs say so alike.
    uint32_t nfree = 0;
    for (uint32_t c = 2; c <= v->clusters + 1; c++) {
        uint32_t x;
        if (tab_get(v, c, &x))
            return -1;
        if (x == 0)
            nfree++;
        if (x != 0 && !is_bad(v, x) && !w.owned[c] && !relaxed)
            return damage(v, "cluster %lu is in use but no entry names it", (unsigned long)c);
    }
    // The two FATs side by side, read a run of sectors at a time.
    const uint32_t RUN = 64;
    std::vector<unsigned char> a((size_t)v->bps * RUN), b((size_t)v->bps * RUN);
    for (uint32_t at = 0; v->nfats > 1 && at < v->fatsecs; at += RUN) {
        uint32_t k = v->fatsecs - at < RUN ? v->fatsecs - at : RUN;
        if (vol_read(v, sec_off(v, v->reserved + at), a.data(), (int64_t)k * v->bps) ||
            vol_read(v, sec_off(v, v->reserved + v->fatsecs + at), b.data(), (int64_t)k * v->bps))
            return -1;
        for (uint32_t s = at; s < at + k; s++) {
            size_t o = (size_t)(s - at) * v->bps;
            if (!memcmp(a.data() + o, b.data() + o, v->bps))
                continue;
            // Which entries differ. After a cut only these may: ones no
            // chain holds, and a directory's last cluster and the one it
            // grew by, linked in one copy and not yet in the other.
            int64_t lo = (int64_t)s * v->bps * 8 / v->bits - 1;
            int64_t hi = ((int64_t)s + 1) * v->bps * 8 / v->bits + 1;
            for (int64_t e = lo < 2 ? 2 : lo; e <= hi && e <= (int64_t)v->clusters + 1; e++) {
                uint32_t x, y;
                if (tab_copy_get(v, 0, (uint32_t)e, &x) || tab_copy_get(v, 1, (uint32_t)e, &y))
                    return -1;
                if (x == y)
                    continue;
                int owner = w.owned[(size_t)e];
                int grown = owner == DIR_CLUSTER && (is_eoc(v, x) || is_eoc(v, y)) &&
                            !is_bad(v, x) && !is_bad(v, y);
                if (!relaxed || (owner && !grown))
                    return damage(v, "its two FATs differ (at cluster %lld)", (long long)e);
            }
        }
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
