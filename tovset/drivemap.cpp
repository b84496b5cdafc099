// Which host directory each drive letter stands for, from the three
// places a user can say so.
#include "tovset/drivemap.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/dosbox/dosbox.h"
#include "platform/fat/fat.h"
#include "platform/files/dosops.h"
#include "platform/files/dosvol.h"
#include "platform/files/drives.h"
#include "platform/files/dosname.h"
#include "platform/hostfs.h"
#include "frame/frame.h"
#include "platform/files/hostwalk.h"
#include "platform/process/hostproc.h"
#include "platform/process/say.h"

namespace {

// Builds the drive table one letter at a time: a --drive directory beats a TOVSET_DRIVE_X
// variable, which beats a mount in the DOSBox configuration. map_drives fills conf and mounts, and
// dosbox_conf and dosbox_mounted answer from them afterwards. work_dir_arg resolves a DOS name, so
// the drives must be mapped before it is called.
const char *conf;
dosbox_mount mounts[26];

// The absolute real form of the regular file p (relative to the current
// directory when it is not absolute). 0, or -1 with errno.
int real_file(const char *p, char *out, size_t n)
{
    char abs[HOST_PATH], cwd[HOST_PATH];
    if (host_absolute(p))
        snprintf(abs, sizeof abs, "%s", p);
    else if (host_cwd(cwd, sizeof cwd) < 0)
        return -1;
    else if ((size_t)snprintf(abs, sizeof abs, "%s%c%s", cwd, host_sep(), p) >= sizeof abs) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return host_real(abs, out, n);
}

// Checked and mapped: a directory, or a regular file as a disk image
// (`image`: 1 it must be one, 0 either, -1 it must be a directory), its
// partition chosen by `part` unless the name picks one ("FILE@N", where
// `at` allows it). 2 after naming `from` and the value in the message.
int map_checked(char letter, const char *v, const char *from, int image, int part, int at)
{
    char real[HOST_PATH], file[HOST_PATH];
    int kind = host_kind(v), n = 0;
    if (kind == HOST_NONE && at && image >= 0 && fat_split_name(v, file, sizeof file, &n) == 1) {
        part = n;
        kind = host_kind(file);
    } else {
        snprintf(file, sizeof file, "%s", v);
    }
    int r;
    if (kind == HOST_FILE && image >= 0) {
        r = real_file(file, real, sizeof real) < 0 ? -1 : drv_map_image(letter, real, part);
    } else if (kind == HOST_DIR && image > 0) {
        errno = EISDIR;
        r = -1;
    } else if (kind == HOST_OTHER) {
        sayf(stderr, "tovset: %s%s: not a directory or a regular file\n", from, v);
        return 2;
    } else {
        r = host_dir(v, real, sizeof real) < 0 ? -1 : drv_map(letter, real);
    }
    if (r < 0) {
        sayf(stderr, "tovset: %s%s: %s\n", from, v, strerror(errno));
        return 2;
    }
    return 0;
}

// The DOS directory of the host directory `dir`: on the directory drive
// whose root holds it, else on the first letter not mapped, which is
// mapped onto it. 0, or -1 when none is left or it does not fit.
int dos_dir_of(const char *dir, char *out, size_t n)
{
    char rel[HOST_PATH], best[HOST_PATH];
    int depth = -1;
    char letter = 0;
    for (char c = 'A'; c <= 'Z'; c++) {
        if (!drv_mapped(c) || drv_kind(c) != DRV_DIR)
            continue;
        int k = host_below(drv_root(c), dir, rel, sizeof rel);
        if (k > depth) {
            depth = k;
            letter = c;
            memcpy(best, rel, sizeof rel);
        }
    }
    for (char c = 'A'; c <= 'Z' && !letter; c++)
        if (!drv_mapped(c) && drv_map(c, dir) == 0) {
            letter = c;
            snprintf(best, sizeof best, "\\");
        }
    if (!letter)
        return -1;
    return (size_t)snprintf(out, n, "%c:%s", letter, best) < n ? 0 : -1;
}

}  // namespace

void drivemap_reset()
{
    for (dosbox_mount &m : mounts) {
        m.dir[0] = 0;
        m.image = 0;
    }
    conf = nullptr;
}

const char *dosbox_conf()
{
    return conf;
}

const char *dosbox_mounted(char letter)
{
    // Either case gives the same index: 'c' and 'C' are both 2. Other characters fall outside 0 to
    // 25, as '[' gives 26, and get nullptr.
    int i = letter >= 'a' ? letter - 'a' : letter - 'A';
    return conf && i >= 0 && i < 26 && mounts[i].dir[0] ? mounts[i].dir : nullptr;
}

int dosbox_image(char letter)
{
    int i = letter >= 'a' ? letter - 'a' : letter - 'A';
    return dosbox_mounted(letter) && mounts[i].image;
}

int open_images(int removal)
{
    dvol_closeall();
    for (char c = 'A'; c <= 'Z'; c++) {
        if (!drv_mapped(c) || drv_kind(c) != DRV_IMAGE)
            continue;
        static char why[600];
        const char *img = drv_root(c);
        int r, said = 0;
        // Another run of ours is done with it in its own time; the wait
        // ends with it, or with Ctrl-C.
        while ((r = dvol_take(c, why, sizeof why)) == VOL_TURN) {
            if (!said)
                sayf(stderr, "Waiting for another TOVSET run to finish with %s.\n", img);
            said = 1;
            host_nap(100);
        }
        const char *verb = removal ? "remove" : "install";
        switch (r) {
        case VOL_OK: continue;
        case VOL_BUSY:
            sayf(stderr, "tovset: %c: (%s) is in use by another program; stop the emulator first\n",
                 c, img);
            return 1;
        case VOL_FORMAT: sayf(stderr, "tovset: %c: (%s) is %s\n", c, img, why); return 2;
        case VOL_DAMAGED:
            sayf(stderr,
                 "tovset: cannot %s: %c: (%s) is damaged: %s; check it with fsck.fat or CHKDSK\n",
                 verb, c, img, why);
            return 1;
        case VOL_DIRTY:
            sayf(stderr,
                 "tovset: cannot %s: %c: (%s) was not cleanly unmounted; check it with fsck.fat "
                 "or CHKDSK first\n",
                 verb, c, img);
            return 1;
        default: sayf(stderr, "tovset: %c: (%s): %s\n", c, img, strerror(errno)); return 2;
        }
    }
    return 0;
}

int work_dir_arg(const char *arg)
{
    char dos[ANS_BUF];
    if (dos_of_utf8(arg, dos, sizeof dos) == 0 && dinside(dos)) {
        fprintf(stderr,
                "tovset: --work-dir %s: the work files need a host directory, not a disk image\n",
                arg);
        return -1;
    }
    if (dos_of_utf8(arg, dos, sizeof dos) < 0 || work_dir_set(dos) < 0) {
        sayf(stderr, "tovset: --work-dir %s: not an existing DOS directory\n", arg);
        return -1;
    }
    return 0;
}

int map_drives(const drive_args *d)
{
    drivemap_reset();
    conf = d->dosbox;
    int rd = d->dosbox ? dosbox_read(d->dosbox, mounts) : 0;
    if (rd < 0) {
        const char *why = rd == DOSBOX_NOT_FILE ? "not a regular file"
                          : rd == DOSBOX_TOO_BIG
                              ? "larger than 4 MiB, the limit for a configuration"
                              : strerror(errno);
        sayf(stderr, "tovset: --dosbox %s: %s\n", d->dosbox, why);
        return 2;
    }

    drv_clear();
    int any = 0;
    for (int i = 0; i < 26; i++) {
        char letter = (char)('A' + i);
        char name[] = "TOVSET_DRIVE_X";
        name[sizeof name - 2] = letter;
        char env[HOST_PATH];
        int set = host_env(name, env, sizeof env);
        char from[HOST_PATH + 64];
        int r = 0;
        if (set < 0 && !d->dir[i]) {
            sayf(stderr, "tovset: %s: %s\n", name, strerror(errno));
            return 2;
        }
        const dosbox_mount &m = mounts[i];
        if (i == 0 && d->disk) {
            r = map_checked(letter, d->disk, "--disk ", 1, PART_FIRST_FAT, 1);
        } else if (d->dir[i]) {
            snprintf(from, sizeof from, "--drive %c=", letter);
            r = map_checked(letter, d->dir[i], from, 0, PART_FIRST_FAT, 1);
        } else if (set > 0 && *env) {
            if (!host_absolute(env)) {
                sayf(stderr, "tovset: %s=%s: not an absolute path\n", name, env);
                return 2;
            }
            snprintf(from, sizeof from, "%s=", name);
            r = map_checked(letter, env, from, 0, PART_FIRST_FAT, 1);
        } else if (m.dir[0]) {
            snprintf(from, sizeof from, "%s:%d: %s %c ", d->dosbox, m.line,
                     m.image ? "imgmount" : "mount", letter);
            r = map_checked(letter, m.dir, from, m.image ? 1 : -1,
                            m.hdd ? PART_DOSBOX : PART_FIRST_FAT, 0);
        } else {
            continue;
        }
        if (r)
            return r;
        any = 1;
    }
    if (drv_native())
        any = 1;
    if (!any) {
        say(stderr, "tovset: no DOS drive is mapped: map drive C: with --drive C=DIR, "
                    "TOVSET_DRIVE_C=DIR or --dosbox FILE\n");
        return 2;
    }
    // The installation disk is where the run starts, as DOS started
    // from the floppy it was given.
    if (d->disk)
        drv_start_at('A');
    else
        drv_start_here();
    return 0;
}

int disk_work_dir()
{
    char dir[HOST_PATH], root[HOST_PATH], dos[HOST_PATH];
    snprintf(dir, sizeof dir, "%s", drv_root('A'));
    char *cut = nullptr;
    for (char *c = dir; *c; c++)
        if (host_is_sep(*c))
            cut = c;
    if (cut)
        *(host_root(dir, root, sizeof root) == cut - dir + 1 ? cut + 1 : cut) = 0;
    if (!cut || dos_dir_of(dir, dos, sizeof dos) < 0 || work_dir_set(dos) < 0) {
        sayf(stderr, "tovset: --disk %s: no drive is left for the directory beside it\n",
             drv_root('A'));
        return -1;
    }
    return 0;
}
