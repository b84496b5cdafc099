// The image reader on damaged images: whatever the bytes, a mount, the
// whole check, a listing, reads and a few writes end in an answer, never
// outside the image or its buffers; a volume that the checks let through
// and that passed the whole check before the writes passes it after them.
// The image is a file in memory.
//
// Input: the image's first bytes; the rest of it, up to the size its boot
// sector or its first partition gives (at most 4 MiB), zeros.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/fat/fat.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"

namespace {

const size_t MOST = 4 * 1024 * 1024;

size_t le32(const uint8_t *p)
{
    return (size_t)p[0] | (size_t)p[1] << 8 | (size_t)p[2] << 16 | (size_t)p[3] << 24;
}

size_t image_size(const uint8_t *d, size_t n)
{
    if (n < 512)
        return n;
    size_t bps = (size_t)d[11] | (size_t)d[12] << 8;
    size_t secs = (size_t)d[19] | (size_t)d[20] << 8;
    if (!secs)
        secs = le32(d + 32);
    size_t s = n;
    if (bps <= 4096 && secs <= MOST / 512 && bps * secs > s)
        s = bps * secs;
    size_t start = le32(d + 446 + 8), count = le32(d + 446 + 12);
    if (start <= MOST / 512 && count <= MOST / 512 && (start + count) * 512 > s)
        s = (start + count) * 512;
    return s < MOST ? s : MOST;
}

void walk(fatvol *v, const std::string &dir, int depth)
{
    int64_t pos = 0;
    char name[16];
    int kind;
    while (depth < 4 && fat_next(v, dir.c_str(), &pos, name, sizeof name, &kind) == 1) {
        std::string p = dir + "\\" + name;
        if (kind == HOST_DIR) {
            walk(v, p, depth + 1);
            continue;
        }
        fatfile *f = fat_open_read(v, p.c_str());
        if (!f)
            continue;
        char buf[700];
        int64_t got = 0, r;
        while ((r = fat_read(f, buf, sizeof buf)) > 0)
            got += r;
        if (r == 0 && got != fat_size(f))
            abort();  // a file reads as long as its entry says
        fat_close(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MOST)
        return 0;
    mem_reset();
    std::string img((const char *)data, size);
    img.resize(image_size(data, size), 0);
    mem_put("/hdd.img", img);
    int h = host_open_image("/hdd.img", 1);
    if (h < 0)
        abort();
    fatvol *v = nullptr;
    char why[200];
    int r = fat_mount(h, FAT_PART_FIRST, FAT_WRITE, &v, why, sizeof why);
    if (r != 0) {
        if (r > 0 || !why[0])
            abort();  // every refusal says why
        host_close(h);
        return 0;
    }
    int clean = fat_check(v, 0) == 0;
    walk(v, "", 0);
    fat_mkdir(v, "\\RUVCAD");
    fatfile *f = fat_open_write(v, "\\RUVCAD\\ACAD.LSP", FAT_W_ANY);
    if (f) {
        fat_write(f, data, (int64_t)(size < 3000 ? size : 3000));
        fat_commit(f);
    }
    f = fat_open_write(v, "\\AUTOEXEC.BAT", FAT_W_ANY);
    if (f) {
        fat_write(f, "SET X=1\r\n", 9);
        fat_commit(f);
    }
    fat_remove(v, "\\RUVCAD\\ACAD.LSP");
    fat_rmdir(v, "\\RUVCAD");
    fat_sync(v);
    if (clean && !fat_dirty(v) && fat_check(v, 0) != 0) {
        fprintf(stderr, "damaged by the writes: %s\n", fat_why(v));
        abort();
    }
    fat_unmount(v);
    host_close(h);
    return 0;
}
