// Files inside the volume: read along their checked chain, written whole
// by copy on write. A writer's bytes go into free clusters the FAT does
// not name yet; its commit makes them the file's in an order a power cut
// cannot break: data and the new chain in both FATs, synced together (a
// cut between them leaves clusters in use that no entry names), then the
// one directory sector that switches first cluster and size, and only
// once that is synced the old chain freed. A new file's entry names
// nothing that is not on the disk already, so it waits for the next sync,
// as a new name in a host directory waits for the directory's; so does
// the free of an old chain, which only gives room back.
#include "platform/fat/volume.h"

#include <errno.h>
#include <string.h>

#include "platform/hostfs.h"

struct fatfile {
    fatvol *v;
    int wr;
    std::vector<uint32_t> chain;  // a reader's chain, a writer's new one
    int64_t size, pos;
    // a writer's
    int have_old;
    fatent old;
    std::vector<uint32_t> oldchain;
    uint32_t dir;
    unsigned char name[11];
    std::vector<unsigned char> buf;  // whole clusters, written when full
    int64_t fill;
    int err;  // a failed write's errno
};

namespace {

// Runs of clusters that follow one another on the disk go in one read or
// write: how many of chain[i..] do, up to `most`.
size_t run_of(const std::vector<uint32_t> &chain, size_t i, size_t most)
{
    size_t k = 1;
    while (k < most && i + k < chain.size() && chain[i + k] == chain[i] + k)
        k++;
    return k;
}

// The file's entry and chain, checked against its size: 0, -1 (ENOENT,
// EISDIR), FAT_DAMAGED.
int find_file(fatvol *v, const char *path, uint32_t *dir, unsigned char *n11, fatent *e, int *have,
              std::vector<uint32_t> *chain)
{
    int r = walk_parent(v, path, dir, n11);
    if (r)
        return r;
    r = dir_find(v, *dir, n11, e);
    if (r < 0)
        return r;
    *have = r;
    chain->clear();
    if (!r)
        return 0;
    if (e->raw[11] & 0x10) {
        errno = EISDIR;
        return -1;
    }
    int64_t want = fat_clusters(v, ent_size(e->raw));
    if ((r = tab_chain(v, ent_first(v, e->raw), (uint64_t)(want ? want : 1), chain)) != 0)
        return r;
    if ((int64_t)chain->size() != want)
        return damage(v, "a file's chain does not match its size");
    return 0;
}

// The writer's full buffer into clusters taken now.
int put_out(fatfile *f)
{
    fatvol *v = f->v;
    int64_t cb = clus_bytes(v);
    int64_t n = (f->fill + cb - 1) / cb;
    if (n == 0)
        return 0;
    memset(f->buf.data() + f->fill, 0, (size_t)(n * cb - f->fill));
    size_t at = f->chain.size();
    for (int64_t i = 0; i < n; i++) {
        uint32_t c;
        if (tab_take(v, &c))
            return -1;
        f->chain.push_back(c);
    }
    for (size_t i = at; i < f->chain.size();) {
        size_t k = run_of(f->chain, i, f->chain.size() - i);
        if (vol_write(v, clus_off(v, f->chain[i]), f->buf.data() + (i - at) * cb, (int64_t)k * cb))
            return -1;
        i += k;
    }
    f->fill = 0;
    return 0;
}

void give_back(fatfile *f)
{
    for (uint32_t c : f->chain)
        tab_untake(f->v, c);
    f->chain.clear();
}

}  // namespace

fatfile *fat_open_read(fatvol *v, const char *path)
{
    fatfile *f = new fatfile();
    f->v = v;
    int have = 0;
    int r = find_file(v, path, &f->dir, f->name, &f->old, &have, &f->chain);
    if (r == 0 && !have) {
        errno = ENOENT;
        r = -1;
    }
    if (r) {
        v->err = r;
        int e = errno;
        delete f;
        errno = e;
        return nullptr;
    }
    f->size = ent_size(f->old.raw);
    return f;
}

int64_t fat_read(fatfile *f, void *buf, int64_t n)
{
    fatvol *v = f->v;
    int64_t cb = clus_bytes(v), got = 0;
    char *out = (char *)buf;
    while (got < n && f->pos < f->size) {
        size_t i = (size_t)(f->pos / cb);
        int64_t in = f->pos % cb;
        int64_t want = n - got < f->size - f->pos ? n - got : f->size - f->pos;
        size_t k = run_of(f->chain, i, (size_t)((in + want + cb - 1) / cb));
        int64_t len = (int64_t)k * cb - in;
        if (len > want)
            len = want;
        if (vol_read(v, clus_off(v, f->chain[i]) + in, out + got, len))
            return got ? got : -1;
        got += len;
        f->pos += len;
    }
    return got;
}

int64_t fat_size(const fatfile *f)
{
    return f->size;
}

int fat_close(fatfile *f)
{
    if (f && f->wr) {
        fat_abandon(f);
        return 0;
    }
    delete f;
    return 0;
}

int fat_error(const fatvol *v)
{
    return v->err;
}

fatfile *fat_open_write(fatvol *v, const char *path, int how)
{
    fatfile *f = new fatfile();
    f->v = v;
    f->wr = 1;
    int r = may_write(v);
    if (r == 0)
        r = find_file(v, path, &f->dir, f->name, &f->old, &f->have_old, &f->oldchain);
    if (r == 0 && f->have_old && how == FAT_W_NEW) {
        errno = EEXIST;
        r = -1;
    }
    if (r == 0 && !f->have_old && how == FAT_W_OLD) {
        errno = ENOENT;
        r = -1;
    }
    if (r == 0 && f->have_old && (f->old.raw[11] & 0x01)) {
        errno = EACCES;
        r = -1;
    }
    if (r == 0 && !f->have_old && f->dir == 0) {
        // A full fixed root is known now, before a byte is written.
        int64_t need = fat_dir_need(v, "\\", 1);
        if (need < 0)
            r = (int)need;
    }
    if (r) {
        v->err = r;
        int e = errno;
        delete f;
        errno = e;
        return nullptr;
    }
    f->oldchain.shrink_to_fit();
    int64_t cb = clus_bytes(v);
    f->buf.resize((size_t)(cb * (cb >= 65536 ? 1 : 65536 / cb)));
    return f;
}

int64_t fat_write(fatfile *f, const void *buf, int64_t n)
{
    if (f->err) {
        errno = f->err;
        return -1;
    }
    if (f->size + n > 0xFFFFFFFFll) {
        errno = EFBIG;
        return -1;
    }
    const char *in = (const char *)buf;
    int64_t done = 0;
    while (done < n) {
        int64_t k = (int64_t)f->buf.size() - f->fill;
        if (k > n - done)
            k = n - done;
        memcpy(f->buf.data() + f->fill, in + done, (size_t)k);
        f->fill += k;
        done += k;
        if (f->fill == (int64_t)f->buf.size() && put_out(f)) {
            f->err = errno;
            f->size += done - k;
            return done - k;
        }
    }
    f->size += done;
    return done;
}

int fat_commit(fatfile *f)
{
    fatvol *v = f->v;
    int r = may_write(v);
    if (r == 0 && f->err) {
        errno = f->err;
        r = -1;
    }
    if (r == 0 && put_out(f))
        r = -1;
    int64_t off = f->old.off;
    uint32_t grow = 0, last = 0;
    if (r == 0 && !f->have_old)
        r = dir_slot(v, f->dir, &off, &grow, &last);
    // 1. a cluster the directory grows by on the disk, zeroed and ending a
    // chain, before the FAT links it into the directory (else the data
    // goes with the chain)
    if (r == 0 && grow && vol_sync(v))
        r = -1;
    if (r) {
        int e = errno;
        give_back(f);
        if (grow)
            dir_drop_grow(v, grow);
        delete f;
        errno = e;
        return r;
    }
    // 2. the data and the chain in both FATs
    std::vector<uint32_t> chain = f->chain;
    std::vector<uint32_t> oldchain = f->oldchain;
    unsigned char raw[32];
    unsigned date, tm;
    stamp_now(v, &date, &tm);
    if (f->have_old) {
        memcpy(raw, f->old.raw, 32);
    } else {
        memset(raw, 0, 32);
        memcpy(raw, f->name, 11);
        raw[14] = (unsigned char)tm;
        raw[15] = (unsigned char)(tm >> 8);
        raw[16] = (unsigned char)date;
        raw[17] = (unsigned char)(date >> 8);
    }
    int64_t size = f->size;
    int have_old = f->have_old;
    delete f;
    if (tab_link(v, chain) || dir_link_grow(v, grow, last) || tab_flush(v) || vol_sync(v))
        return -1;
    // 3. the one sector that makes the new content the file's
    uint32_t first = chain.empty() ? 0 : chain[0];
    raw[11] |= 0x20;
    raw[18] = (unsigned char)date;
    raw[19] = (unsigned char)(date >> 8);
    raw[22] = (unsigned char)tm;
    raw[23] = (unsigned char)(tm >> 8);
    raw[24] = (unsigned char)date;
    raw[25] = (unsigned char)(date >> 8);
    raw[26] = (unsigned char)first;
    raw[27] = (unsigned char)(first >> 8);
    if (v->bits == 32) {
        raw[20] = (unsigned char)(first >> 16);
        raw[21] = (unsigned char)(first >> 24);
    }
    raw[28] = (unsigned char)size;
    raw[29] = (unsigned char)(size >> 8);
    raw[30] = (unsigned char)(size >> 16);
    raw[31] = (unsigned char)(size >> 24);
    if (ent_write(v, off, raw))
        return -1;
    // 4. the old content's clusters free again, once no entry names them.
    // The free goes to the disk with the next sync: a cut before it leaves
    // them in use by no entry, which costs room and nothing else.
    if (!have_old)
        return 0;
    if (vol_sync(v))
        return -1;
    if (oldchain.empty())
        return 0;
    return tab_free(v, oldchain) || tab_flush(v) ? -1 : 0;
}

void fat_abandon(fatfile *f)
{
    if (!f)
        return;
    give_back(f);
    delete f;
}
