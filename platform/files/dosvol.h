// The volumes of the drives that are disk images: each image is opened
// once for the run, locked as a whole before anything of it is read, and
// mounted; the lock is held until the run ends. The DOS files, names and
// locks (dosfile.h, dosops.h, doslock.h) reach a drive's volume here.
#ifndef PLATFORM_FILES_DOSVOL_H
#define PLATFORM_FILES_DOSVOL_H

#include <stddef.h>

struct fatvol;

// How taking an image drive's volume went.
enum {
    VOL_OK = 0,
    VOL_TURN = 1,     // another TOVSET run has the image: try again later
    VOL_BUSY = 2,     // another program holds its lock on the image (an emulator)
    VOL_FORMAT = 3,   // no FAT volume this drive can be: why says what it is
    VOL_DAMAGED = 4,  // a check failed: why says which
    VOL_DIRTY = 5,    // marked not cleanly unmounted
    VOL_ERROR = -1,   // the image could not be opened: errno
};

// Open, lock and mount the image of drive `letter`, read and write where
// the file allows (and then check the whole volume), else for reading
// only. Runs take turns through a lock
// of their own on the image, held beside the image's lock, so that a lock
// on the image without that one is another program's. A volume taken stays
// until dvol_closeall; any other answer leaves nothing open, the reason
// (a phrase that follows "C: (hdd.img) is ") in why.
int dvol_take(char letter, char *why, size_t n);
// The mounted volume of an image drive, nullptr when none is taken.
fatvol *dvol_of(char letter);
// 1 when that volume takes writes (its image was opened for writing).
int dvol_writable(char letter);
// The errno an answer of drive `letter`'s volume stands for: a FAT_ code
// (damaged: EIO, not cleanly unmounted: EROFS, a full root: ENOSPC), or
// errno itself for -1. A volume found damaged so is remembered as such.
int dvol_errno(char letter, int r);
// Why the volume of drive `letter` was found damaged since it was taken,
// or nullptr when it was not.
const char *dvol_damage(char letter);
// Every volume let go with its image and its locks: the end of a run.
void dvol_closeall();

#endif
