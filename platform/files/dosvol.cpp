// The image drives' volumes, taken once and held for the run.
#include "platform/files/dosvol.h"

#include <errno.h>
#include <stdio.h>

#include "platform/fat/fat.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"

namespace {

struct volume {
    int open;  // taken, or being taken: h and turn are handles or -1
    fatvol *v;
    int wr;            // opened for writing
    int h;             // the image, locked as a whole
    int turn;          // the runs' own lock on it
    char damage[200];  // why it was found damaged, "" while it was not
};

volume vols[26] = {};

void drop(volume &d)
{
    if (d.v)
        fat_unmount(d.v);
    if (d.h >= 0) {
        host_unlock(d.h);
        host_close(d.h);
    }
    if (d.turn >= 0) {
        host_unlock(d.turn);
        host_close(d.turn);
    }
    d.v = nullptr;
    d.h = d.turn = -1;
    d.open = 0;
}

}  // namespace

int dvol_take(char letter, char *why, size_t n)
{
    int i = drv_slot(letter);
    why[0] = 0;
    if (i < 0 || drv_kind(letter) != DRV_IMAGE) {
        errno = EINVAL;
        return VOL_ERROR;
    }
    volume &d = vols[i];
    if (d.v)
        return VOL_OK;
    d.open = 1;
    d.damage[0] = 0;
    d.h = d.turn = -1;
    const char *image = drv_root(letter);
    int wr = 1;
    d.h = host_open_image(image, 1);
    if (d.h < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        wr = 0;
        d.h = host_open_image(image, 0);
    }
    if (d.h < 0) {
        int e = errno;
        drop(d);
        errno = e;
        return VOL_ERROR;
    }
    // The runs' turn first: whoever holds it also holds the image's lock,
    // so the image's lock held without it is another program's.
    d.turn = host_open_lock(image, 1);
    int t = d.turn >= 0 ? host_trylock(d.turn) : -1;
    if (t == 1) {
        drop(d);
        return VOL_TURN;
    }
    int l = wr ? host_lock_image(d.h) : -1;
    if (l == 1) {
        drop(d);
        return VOL_BUSY;
    }
    // A file system without locks (or an image open for reading only) is
    // worked on without, as a file there is. A volume to be written has
    // its FAT copies compared by the whole check below, by its rules: where
    // they differ only in clusters no entry names, as a stop between the
    // two copies' writes leaves them, the volume is no more damaged than
    // by those lost clusters themselves. A volume opened for reading only
    // gets no whole check, so its mount compares the copies byte for byte.
    const int how = wr ? FAT_WRITE | FAT_AFTER_CUT : FAT_READ;
    int r = fat_mount(d.h, drv_part(letter), how, &d.v, why, n);
    if (r == 0 && fat_dirty(d.v))
        r = FAT_DIRTY;
    // The whole volume checked before anything is written to it: a run
    // writes from its first questions on (the install directory is made
    // when it is given), so damage anywhere it may go is found here. What
    // a power cut may leave (lost clusters, FAT copies that differ only
    // there, orphaned long-name slots) is not damage to the run.
    // The check leaves the volume as the mount left it (the image is
    // locked from before the mount on), so the run goes on with it.
    if (r == 0 && wr) {
        r = fat_check(d.v, 1);
        if (r == FAT_DAMAGED)
            snprintf(why, n, "%s", fat_why(d.v));
    }
    if (r == 0) {
        d.wr = wr;
        drv_set_part(letter, fat_partition(d.v));
        return VOL_OK;
    }
    int e = errno;
    drop(d);
    errno = e;
    switch (r) {
    case FAT_FORMAT: return VOL_FORMAT;
    case FAT_DAMAGED: return VOL_DAMAGED;
    case FAT_DIRTY: return VOL_DIRTY;
    default: return VOL_ERROR;
    }
}

fatvol *dvol_of(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 ? vols[i].v : nullptr;
}

int dvol_writable(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && vols[i].v && vols[i].wr;
}

const char *dvol_damage(char letter)
{
    int i = drv_slot(letter);
    return i >= 0 && vols[i].v && vols[i].damage[0] ? vols[i].damage : nullptr;
}

void dvol_closeall()
{
    for (volume &d : vols)
        if (d.open)
            drop(d);
}

int dvol_errno(char letter, int r)
{
    int i = drv_slot(letter);
    if (r == FAT_DAMAGED && i >= 0 && vols[i].v && !vols[i].damage[0])
        snprintf(vols[i].damage, sizeof vols[i].damage, "%s",
                 *fat_why(vols[i].v) ? fat_why(vols[i].v) : "a check of its structure failed");
    switch (r) {
    case FAT_DAMAGED: return EIO;
    case FAT_DIRTY: return EROFS;
    case FAT_ROOTFULL: return ENOSPC;
    case FAT_FORMAT: return EINVAL;
    default: return errno;
    }
}
