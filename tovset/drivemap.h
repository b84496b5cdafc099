// The drive table from the command line, the environment and a DOSBox
// configuration, each mapping checked before anything else happens.
#ifndef TOVSET_DRIVEMAP_H
#define TOVSET_DRIVEMAP_H

#include "tovset/options.h"

// Maps every drive that --disk (A:), --drive, TOVSET_DRIVE_X or the
// configuration names (the first of them that names a letter wins): a
// directory, or a regular file as a disk image ("FILE@N" for its
// partition N where FILE@N is no file itself; a configuration's imgmount
// lines always name images, its mount lines directories). It starts in
// the current directory, or with --disk at the root of A:. 0, or 2 after
// a message on standard error: a directory or image that is missing or
// neither, a variable that is not absolute, a configuration that cannot
// be read, or no drive at all.
int map_drives(const drive_args *d);

// With --disk and no --work-dir: the work files go into the host
// directory that holds the image, as a DOS directory (on the drive whose
// root holds it, else on a letter of its own). 0, or -1 after a message
// on standard error.
int disk_work_dir();

// --work-dir DIR (UTF-8, as typed): DIR, a DOS directory on the drives
// mapped, is where the work file is made. 0, or -1 after a message on
// standard error when it is no existing directory.
int work_dir_arg(const char *arg);

// Every drive that is a disk image opened, locked as a whole and read,
// held so to the end of the process; a run that holds one already is
// waited for (said once on standard error). 0, or the status to end with
// after a message on standard error: 1 when another program (an emulator)
// holds the image, it is damaged or not cleanly unmounted (as a check
// before the first write of a removal with `removal`), 2 when it is no
// FAT volume this drive can be or cannot be opened.
int open_images(int removal);

// No DOSBox configuration, as at a process's start: map_drives takes up
// the one it is given, until the next map_drives or this.
void drivemap_reset();

// The DOSBox configuration the drives came from (--dosbox), or nullptr.
const char *dosbox_conf();
// The host directory that configuration mounts as drive `letter`, or
// nullptr.
const char *dosbox_mounted(char letter);
// 1 when that configuration mounts drive `letter` with imgmount.
int dosbox_image(char letter);

#endif
