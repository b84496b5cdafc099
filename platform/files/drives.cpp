// The drive table, as a DOS machine had its own: the host directory of
// each letter (or the disk image it is), the current drive and each drive's current directory.
#include "platform/files/drives.h"

#include <stdio.h>
#include <string.h>

#include "platform/hostfs.h"
#include "platform/files/hostwalk.h"

namespace {

struct drive_entry {
    int mapped;
    int native;            // the host's own drive of this letter, not a mapping
    int kind;              // DRV_DIR or DRV_IMAGE
    int part;              // an image's partition, as mapped
    char root[HOST_PATH];  // host directory (or image file), in clean form
    char dir[HOST_PATH];   // current directory as a DOS path below the root
};

drive_entry table[26];
char current = 'C';

}  // namespace

int drv_slot(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

void drv_clear()
{
    for (drive_entry &d : table) {
        d.mapped = 0;
        d.native = 0;
        d.kind = DRV_DIR;
        d.part = 0;
        d.root[0] = 0;
        d.dir[0] = 0;
    }
    current = 'C';
}

int drv_native()
{
    int any = 0;
    for (int i = 0; i < 26; i++) {
        char root[HOST_PATH];
        if (table[i].mapped || host_drive((char)('A' + i), root, sizeof root) < 0 ||
            drv_map((char)('A' + i), root) < 0)
            continue;
        table[i].native = 1;
        any = 1;
    }
    return any;
}

int drv_map(char letter, const char *hostdir)
{
    int i = drv_slot(letter);
    char clean[HOST_PATH];
    if (i < 0 || host_clean(hostdir, clean, sizeof clean) < 0)
        return -1;
    drive_entry &d = table[i];
    memcpy(d.root, clean, sizeof clean);
    snprintf(d.dir, sizeof d.dir, "\\");
    d.mapped = 1;
    d.native = 0;
    d.kind = DRV_DIR;
    d.part = 0;
    return 0;
}

int drv_map_image(char letter, const char *image, int part)
{
    if (drv_map(letter, image) < 0)
        return -1;
    drive_entry &d = table[drv_slot(letter)];
    d.kind = DRV_IMAGE;
    d.part = part;
    return 0;
}

void drv_start_here()
{
    char cwd[HOST_PATH];
    if (host_cwd(cwd, sizeof cwd) == 0 && drv_start(cwd) == 0)
        return;
    // No usable start directory (removed, or too deep): start at the root
    // of C: when it is mapped, else of the first mapped drive.
    if (!drv_mapped('C'))
        for (char c = 'A'; c <= 'Z'; c++)
            if (drv_mapped(c)) {
                current = c;
                break;
            }
}

int drv_start(const char *hostcwd)
{
    if (!host_absolute(hostcwd))
        return -1;
    int best = -1, depth = -1;
    char rel[HOST_PATH], best_rel[HOST_PATH];
    // The drives mapped onto directories first: the host's own drives
    // hold every directory, and a sandbox must win over them.
    for (int native = 0; native < 2 && best < 0; native++)
        for (int i = 0; i < 26; i++) {
            // An image holds no host directory to start in.
            if (!table[i].mapped || table[i].native != native || table[i].kind == DRV_IMAGE)
                continue;
            int k = host_below(table[i].root, hostcwd, rel, sizeof rel);
            if (k > depth) {
                depth = k;
                best = i;
                memcpy(best_rel, rel, sizeof rel);
            }
        }
    if (best < 0) {
        // The installation disk: A:, unless A: already stands for
        // something else.
        for (int i = 0; i < 26 && best < 0; i++)
            if (!table[i].mapped)
                best = i;
        if (best < 0 || drv_map((char)('A' + best), hostcwd) < 0)
            return -1;
        snprintf(best_rel, sizeof best_rel, "\\");
    }
    for (int i = 0; i < 26; i++)
        if (table[i].mapped)
            snprintf(table[i].dir, sizeof table[i].dir, "\\");
    memcpy(table[best].dir, best_rel, sizeof best_rel);
    current = (char)('A' + best);
    return 0;
}

int drv_start_at(char letter)
{
    int i = drv_slot(letter);
    if (i < 0 || !table[i].mapped)
        return -1;
    for (drive_entry &d : table)
        if (d.mapped)
            snprintf(d.dir, sizeof d.dir, "\\");
    current = (char)('A' + i);
    return 0;
}

char drv_current()
{
    return current;
}

int drv_mapped(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && table[i].mapped;
}

int drv_own(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && table[i].mapped && table[i].native;
}

int drv_kind(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && table[i].mapped ? table[i].kind : DRV_DIR;
}

int drv_part(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && table[i].mapped && table[i].kind == DRV_IMAGE ? table[i].part : 0;
}

void drv_set_part(char letter, int part)
{
    int i = drv_slot(letter);
    if (i >= 0 && table[i].mapped && table[i].kind == DRV_IMAGE)
        table[i].part = part;
}

const char *drv_root(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && table[i].mapped ? table[i].root : nullptr;
}

const char *drv_dir(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && table[i].mapped ? table[i].dir : nullptr;
}
