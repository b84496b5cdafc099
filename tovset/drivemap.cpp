// Which host directory each drive letter stands for, from the three
// places a user can say so.
#include "tovset/drivemap.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/dosbox/dosbox.h"
#include "platform/files/drives.h"
#include "platform/files/dosname.h"
#include "platform/files/hostfs.h"
#include "frame/frame.h"
#include "platform/files/hostwalk.h"
#include "platform/process/hostproc.h"
#include "platform/process/say.h"

namespace {

const char *conf;
dosbox_mount mounts[26];

// Checked and mapped; 2 after naming `from` and the value in the message.
int map_checked(char letter, const char *dir, const char *from)
{
    char real[HOST_PATH];
    if (host_dir(dir, real, sizeof real) < 0 || drv_map(letter, real) < 0) {
        sayf(stderr, "tovset: %s%s: %s\n", from, dir, strerror(errno));
        return 2;
    }
    return 0;
}

}  // namespace

void drivemap_reset()
{
    for (dosbox_mount &m : mounts)
        m.dir[0] = 0;
    conf = nullptr;
}

const char *dosbox_conf()
{
    return conf;
}

const char *dosbox_mounted(char letter)
{
    int i = letter >= 'a' ? letter - 'a' : letter - 'A';
    return conf && i >= 0 && i < 26 && mounts[i].dir[0] ? mounts[i].dir : nullptr;
}

int work_dir_arg(const char *arg)
{
    char dos[ANS_BUF];
    if (dos_of_utf8(arg, dos, sizeof dos) < 0 || work_dir_set(dos) < 0) {
        fprintf(stderr, "tovset: --work-dir %s: not an existing DOS directory\n", arg);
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
        if (d->dir[i]) {
            snprintf(from, sizeof from, "--drive %c=", letter);
            r = map_checked(letter, d->dir[i], from);
        } else if (set > 0 && *env) {
            if (!host_absolute(env)) {
                sayf(stderr, "tovset: %s=%s: not an absolute directory\n", name, env);
                return 2;
            }
            snprintf(from, sizeof from, "%s=", name);
            r = map_checked(letter, env, from);
        } else if (mounts[i].dir[0]) {
            snprintf(from, sizeof from, "%s:%d: mount %c ", d->dosbox, mounts[i].line, letter);
            r = map_checked(letter, mounts[i].dir, from);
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
    drv_start_here();
    return 0;
}
