// The FAT: its entries of 12, 16 or 28 bits through a small cache of the
// first FAT's sectors, every changed sector written into each FAT alike,
// the free-cluster search that goes on where it stopped, FAT32's FSInfo
// sector, and the chains checked as they are followed.
#include "platform/fat/volume.h"

#include <errno.h>
#include <string.h>

namespace {

fatsec *sector(fatvol *v, int64_t s)
{
    // Entries are mostly wanted in runs from one sector: that one first.
    fatsec *hit = &v->cache[v->last];
    if (hit->sec == s) {
        hit->used = ++v->clock;
        return hit;
    }
    fatsec *pick = nullptr;
    for (fatsec &c : v->cache) {
        if (c.sec == s) {
            c.used = ++v->clock;
            v->last = (int)(&c - v->cache);
            return &c;
        }
        if (!pick || c.sec < 0 || (pick->sec >= 0 && c.used < pick->used))
            pick = &c;
    }
    if (pick->sec >= 0 && pick->dirty) {
        // A changed sector goes out before its place is reused: it would
        // have gone out at the flush of this same step anyway.
        for (unsigned f = 0; f < v->nfats; f++)
            if (vol_write(v, sec_off(v, v->reserved + (int64_t)f * v->fatsecs + pick->sec),
                          pick->bytes.data(), v->bps) != 0)
                return nullptr;
        pick->dirty = 0;
    }
    pick->bytes.resize(v->bps);
    pick->sec = -1;
    if (vol_read(v, sec_off(v, v->reserved + s), pick->bytes.data(), v->bps) != 0)
        return nullptr;
    pick->sec = s;
    pick->dirty = 0;
    pick->used = ++v->clock;
    v->last = (int)(pick - v->cache);
    return pick;
}

// Byte `off` of the first FAT, through the cache.
int get_byte(fatvol *v, int64_t off, unsigned *b)
{
    fatsec *c = sector(v, off / v->bps);
    if (!c)
        return -1;
    *b = c->bytes[(size_t)(off % v->bps)];
    return 0;
}

int set_byte(fatvol *v, int64_t off, unsigned b)
{
    fatsec *c = sector(v, off / v->bps);
    if (!c)
        return -1;
    c->bytes[(size_t)(off % v->bps)] = (unsigned char)b;
    c->dirty = 1;
    return 0;
}

uint32_t le32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put32(unsigned char *p, uint32_t x)
{
    p[0] = (unsigned char)x;
    p[1] = (unsigned char)(x >> 8);
    p[2] = (unsigned char)(x >> 16);
    p[3] = (unsigned char)(x >> 24);
}

// Entry e of a FAT held whole from entry `first` on in buf (its bytes
// from that entry's own start): for the scan, which reads the FATs in
// long runs past the cache.
uint32_t entry_in(const fatvol *v, const unsigned char *buf, uint32_t e)
{
    if (v->bits == 32)
        return le32(buf + 4 * (size_t)e) & 0x0FFFFFFF;
    if (v->bits == 16)
        return (uint32_t)buf[2 * (size_t)e] | (uint32_t)buf[2 * (size_t)e + 1] << 8;
    size_t o = (size_t)e * 3 / 2;
    uint32_t x = (uint32_t)buf[o] | (uint32_t)buf[o + 1] << 8;
    return e & 1 ? x >> 4 : x & 0xFFF;
}

// The n entries of a FAT held in buf from an entry's own start on, into
// out: a loop of its own for each width, as the scans decode every entry
// of the volume.
void entries_in(const fatvol *v, const unsigned char *buf, uint32_t n, uint32_t *out)
{
    switch (v->bits) {
    case 32:
        for (uint32_t i = 0; i < n; i++)
            out[i] = le32(buf + 4 * (size_t)i) & 0x0FFFFFFF;
        break;
    case 16:
        for (uint32_t i = 0; i < n; i++)
            out[i] = (uint32_t)buf[2 * (size_t)i] | (uint32_t)buf[2 * (size_t)i + 1] << 8;
        break;
    default:
        for (uint32_t i = 0; i < n; i++)
            out[i] = entry_in(v, buf, i);
    }
}

int write_fsinfo(fatvol *v)
{
    if (!v->fsinfo || !v->fsinfo_stale)
        return 0;
    unsigned char s[4096];
    int64_t off = sec_off(v, v->fsinfo);
    if (vol_read(v, off, s, v->bps) != 0)
        return -1;
    // A sector without the signatures is no FSInfo: it stays as it is.
    if (le32(s) == 0x41615252 && le32(s + 484) == 0x61417272) {
        put32(s + 488, v->nfree);
        put32(s + 492, v->next);
        if (vol_write(v, off, s, v->bps) != 0)
            return -1;
    }
    v->fsinfo_stale = 0;
    return 0;
}

}  // namespace

int runs_get(const runs &r, uint32_t c, uint32_t *val)
{
    auto it = r.m.upper_bound(c);
    if (it == r.m.begin())
        return 0;
    --it;
    if (it->second.first < c)
        return 0;
    if (val)
        *val = it->second.second;
    return 1;
}

void runs_drop(runs &r, uint32_t c)
{
    auto it = r.m.upper_bound(c);
    if (it == r.m.begin())
        return;
    --it;
    uint32_t a = it->first, b = it->second.first, val = it->second.second;
    if (b < c)
        return;
    r.n--;
    if (c < b)
        r.m[c + 1] = {b, val};  // the part after c
    if (c > a)
        it->second.first = c - 1;  // the part before it
    else
        r.m.erase(it);
}

void runs_put(runs &r, uint32_t c, uint32_t val)
{
    uint32_t old;
    if (runs_get(r, c, &old)) {
        if (old == val)
            return;
        runs_drop(r, c);
    }
    r.n++;
    auto right = c < UINT32_MAX ? r.m.find(c + 1) : r.m.end();
    if (right != r.m.end() && right->second.second != val)
        right = r.m.end();
    auto left = r.m.lower_bound(c);
    if (left != r.m.begin()) {
        --left;
        if (left->second.first + 1 == c && left->second.second == val) {
            left->second.first = right != r.m.end() ? right->second.first : c;
            if (right != r.m.end())
                r.m.erase(right);
            return;
        }
    }
    uint32_t last = c;
    if (right != r.m.end()) {
        last = right->second.first;
        r.m.erase(right);
    }
    r.m[c] = {last, val};
}

uint32_t fat_eoc(const fatvol *v)
{
    return v->bits == 12 ? 0xFFF : v->bits == 16 ? 0xFFFF : 0x0FFFFFFF;
}

int is_eoc(const fatvol *v, uint32_t x)
{
    return x >= (fat_eoc(v) & ~7u);
}

int is_bad(const fatvol *v, uint32_t x)
{
    return x == (fat_eoc(v) & ~7u) - 1;
}

int tab_get(fatvol *v, uint32_t c, uint32_t *x)
{
    unsigned a, b;
    if (v->bits == 12) {
        int64_t o = (int64_t)c * 3 / 2;
        if (get_byte(v, o, &a) || get_byte(v, o + 1, &b))
            return -1;
        uint32_t w = a | b << 8;
        *x = c & 1 ? w >> 4 : w & 0xFFF;
        return 0;
    }
    // A FAT16 or FAT32 entry never crosses a sector's end.
    int64_t o = (int64_t)c * (v->bits / 8);
    fatsec *s = sector(v, o / v->bps);
    if (!s)
        return -1;
    const unsigned char *p = s->bytes.data() + (size_t)(o % v->bps);
    *x = v->bits == 32 ? le32(p) & 0x0FFFFFFF : (uint32_t)p[0] | (uint32_t)p[1] << 8;
    return 0;
}

int tab_copy_get(fatvol *v, unsigned f, uint32_t c, uint32_t *x)
{
    unsigned char b[4] = {0, 0, 0, 0};
    int64_t o = v->bits == 12 ? (int64_t)c * 3 / 2 : (int64_t)c * (v->bits / 8);
    int k = v->bits == 12 ? 2 : v->bits / 8;
    if (vol_read(v, sec_off(v, v->reserved + (int64_t)f * v->fatsecs) + o, b, k))
        return -1;
    uint32_t w = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    if (v->bits == 12)
        *x = c & 1 ? w >> 4 : w & 0xFFF;
    else
        *x = v->bits == 32 ? w & 0x0FFFFFFF : w;
    return 0;
}

int tab_set(fatvol *v, uint32_t c, uint32_t x)
{
    uint32_t old;
    if (tab_get(v, c, &old))
        return -1;
    if (c >= 2 && (old == 0) != (x == 0)) {
        v->nfree += x == 0 ? 1 : (uint32_t)-1;
        v->fsinfo_stale = 1;
    }
    unsigned a, b;
    if (v->bits == 12) {
        int64_t o = (int64_t)c * 3 / 2;
        if (get_byte(v, o, &a) || get_byte(v, o + 1, &b))
            return -1;
        if (c & 1) {
            a = (a & 0x0F) | (x << 4 & 0xF0);
            b = x >> 4 & 0xFF;
        } else {
            a = x & 0xFF;
            b = (b & 0xF0) | (x >> 8 & 0x0F);
        }
        return set_byte(v, o, a) || set_byte(v, o + 1, b) ? -1 : 0;
    }
    int64_t o = (int64_t)c * (v->bits / 8);
    if (v->bits == 32) {
        // The top four bits are not the entry's: they stay as they are.
        if (get_byte(v, o + 3, &a))
            return -1;
        x = (x & 0x0FFFFFFF) | (uint32_t)(a & 0xF0) << 24;
    }
    for (int i = 0; i < v->bits / 8; i++)
        if (set_byte(v, o + i, x >> (8 * i) & 0xFF))
            return -1;
    return 0;
}

int tab_entries(fatvol *v, unsigned f, uint32_t from, uint32_t n, int cached, uint32_t *out)
{
    int64_t b0 = (int64_t)from * v->bits / 8;
    int64_t b1 = ((int64_t)(from + n) * v->bits + 7) / 8;
    std::vector<unsigned char> buf((size_t)(b1 - b0) + 4, 0);
    if (vol_read(v, sec_off(v, v->reserved + (int64_t)f * v->fatsecs) + b0, buf.data(), b1 - b0))
        return -1;
    for (const fatsec &c : v->cache) {
        if (!cached || f != 0 || c.sec < 0 || !c.dirty)
            continue;
        int64_t s0 = c.sec * v->bps, s1 = s0 + v->bps;
        int64_t lo = s0 > b0 ? s0 : b0, hi = s1 < b1 ? s1 : b1;
        if (lo < hi)
            memcpy(buf.data() + (lo - b0), c.bytes.data() + (lo - s0), (size_t)(hi - lo));
    }
    entries_in(v, buf.data(), n, out);
    return 0;
}

namespace {

// A changed FAT sector of the cache into every copy, each alike.
int put_sec(fatvol *v, fatsec *c)
{
    for (unsigned f = 0; f < v->nfats; f++)
        if (vol_write(v, sec_off(v, v->reserved + (int64_t)f * v->fatsecs + c->sec),
                      c->bytes.data(), v->bps) != 0)
            return -1;
    c->dirty = 0;
    return 0;
}

}  // namespace

int tab_flush(fatvol *v)
{
    for (fatsec &c : v->cache) {
        if (c.sec < 0 || !c.dirty)
            continue;
        if (put_sec(v, &c))
            return -1;
    }
    return write_fsinfo(v);
}

int tab_scan(fatvol *v)
{
    // In runs of whole entries of every width (3 bytes hold two FAT12
    // entries), each FAT's same bytes side by side.
    const int64_t RUN = 3 * 4 * 4096;
    int64_t need = ((int64_t)v->clusters + 2) * v->bits / 8 + (v->bits == 12 ? 1 : 0);
    std::vector<unsigned char> a((size_t)RUN + 4), b((size_t)RUN + 4);
    std::vector<uint32_t> x((size_t)RUN * 8 / 12);
    v->nfree = 0;
    uint32_t first = 0, last = v->clusters + 1;
    for (int64_t at = 0; at < need; at += RUN) {
        int64_t k = need - at < RUN ? need - at : RUN;
        memset(a.data(), 0, a.size());
        if (vol_read(v, sec_off(v, v->reserved) + at, a.data(), k) != 0)
            return -1;
        for (unsigned f = 1; f < v->nfats && !v->after_cut; f++) {
            if (vol_read(v, sec_off(v, v->reserved + (int64_t)f * v->fatsecs) + at, b.data(), k) !=
                0)
                return -1;
            // FAT12's last byte may hold half an entry beyond the last.
            int64_t cmp = v->bits == 12 && at + k == need ? k - 1 : k;
            if (memcmp(a.data(), b.data(), (size_t)cmp) != 0) {
                int64_t i = 0;
                while (a[(size_t)i] == b[(size_t)i])
                    i++;
                return damage(v, "its two FATs differ (at cluster %lld)",
                              (long long)((at + i) * 8 / v->bits));
            }
        }
        uint32_t e0 = (uint32_t)(at * 8 / v->bits);
        uint32_t ek = (uint32_t)((at + k) * 8 / v->bits);
        if (ek > last + 1)
            ek = last + 1;
        entries_in(v, a.data(), ek - e0, x.data());
        if (e0 == 0) {
            // The clean bit of entry 1: FAT16's bit 15, FAT32's bit 27.
            if ((v->bits == 16 && !(x[1] & 0x8000)) || (v->bits == 32 && !(x[1] & 0x08000000)))
                v->dirty = 1;
        }
        for (uint32_t e = e0 < 2 ? 2 : e0; e < ek; e++) {
            if (x[e - e0] == 0) {
                if (!first)
                    first = e;
                v->nfree++;
            }
        }
    }
    v->next = first ? first : 2;
    v->fsinfo_stale = 0;
    v->fats_alike = !v->after_cut;
    return 0;
}

namespace {

// The first free cluster from where the last search stopped whose low
// bits (`mask`) are at least `least`; the search goes on from there next
// time only when any cluster would do.
int take(fatvol *v, uint32_t *c, uint32_t mask, uint32_t least)
{
    uint32_t n = v->clusters;
    uint32_t at = v->next >= 2 && v->next <= n + 1 ? v->next : 2;
    if ((int64_t)v->nfree - (int64_t)v->taken.n <= 0) {
        errno = ENOSPC;
        return -1;
    }
    for (uint32_t i = 0; i < n; i++, at = at == n + 1 ? 2 : at + 1) {
        if ((at & mask) < least)
            continue;
        uint32_t x;
        if (tab_get(v, at, &x))
            return -1;
        if (x == 0 && !runs_get(v->taken, at, nullptr)) {
            runs_put(v->taken, at, 0);
            if (!mask)
                v->next = at == n + 1 ? 2 : at + 1;
            v->fsinfo_stale = 1;
            *c = at;
            return 0;
        }
    }
    errno = ENOSPC;
    return -1;
}

}  // namespace

int tab_take(fatvol *v, uint32_t *c)
{
    return take(v, c, 0, 0);
}

int tab_take_fit(fatvol *v, uint32_t *c, uint32_t mask, uint32_t least)
{
    return take(v, c, mask, least);
}

int tab_flush_at(fatvol *v, int64_t off)
{
    for (fatsec &c : v->cache) {
        if (c.sec != off / v->bps || !c.dirty)
            continue;
        if (put_sec(v, &c))
            return -1;
    }
    return 0;
}

void tab_untake(fatvol *v, uint32_t c)
{
    runs_drop(v->taken, c);
}

int tab_step(fatvol *v, uint32_t c, uint64_t n, uint64_t most, uint32_t *next)
{
    if (c < 2 || c > v->clusters + 1)
        return damage(v, "a chain names cluster %lu, beyond the volume", (unsigned long)c);
    if (n >= v->clusters || n >= most)
        return damage(v,
                      n < v->clusters ? "a chain is longer than its file (at cluster %lu)"
                                      : "a chain loops (at cluster %lu)",
                      (unsigned long)c);
    uint32_t x;
    if (tab_get(v, c, &x))
        return -1;
    if (x == 0)
        return damage(v, "a chain runs into free cluster %lu", (unsigned long)c);
    if (is_bad(v, x))
        return damage(v, "a chain runs into a bad cluster (after %lu)", (unsigned long)c);
    *next = is_eoc(v, x) ? 0 : x;
    return 0;
}

int tab_chain(fatvol *v, uint32_t first, uint64_t most, std::vector<uint32_t> *out)
{
    out->clear();
    for (uint32_t c = first, next; c; c = next) {
        int r = tab_step(v, c, out->size(), most, &next);
        if (r)
            return r;
        out->push_back(c);
    }
    for (uint32_t k : *out) {
        uint32_t was;
        if (runs_get(v->seen, k, &was) && was != first)
            return damage(v, "cluster %lu is in two chains (cross-linked)", (unsigned long)k);
    }
    for (uint32_t k : *out)
        runs_put(v->seen, k, first);
    return 0;
}

int tab_free(fatvol *v, const std::vector<uint32_t> &chain)
{
    for (uint32_t c : chain) {
        if (tab_set(v, c, 0))
            return -1;
        runs_drop(v->seen, c);
    }
    return 0;
}

int tab_link(fatvol *v, const std::vector<uint32_t> &chain)
{
    for (size_t i = 0; i < chain.size(); i++) {
        if (tab_set(v, chain[i], i + 1 < chain.size() ? chain[i + 1] : fat_eoc(v)))
            return -1;
        runs_drop(v->taken, chain[i]);
        runs_put(v->seen, chain[i], chain[0]);
    }
    return 0;
}
