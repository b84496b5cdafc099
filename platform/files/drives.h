// The drive table: which host directory or disk image each DOS drive
// letter stands for, the current drive and each drive's current directory.
// The paths on it are in platform/files/dospath.h.
#ifndef PLATFORM_FILES_DRIVES_H
#define PLATFORM_FILES_DRIVES_H

#include <stddef.h>

void drv_clear();  // no drive mapped
// The letter's place among the 26 drives (0 for A: or a:), -1 for no
// drive letter.
int drv_slot(char letter);
// Map a letter (either case) to an absolute host directory, whose root is
// then its current directory. 0, or -1 for a bad letter, a directory that
// is not absolute or does not fit.
int drv_map(char letter, const char *hostdir);
// What a drive is: a host directory, or a FAT volume inside a regular host
// file (a floppy or hard disk image).
enum { DRV_DIR = 0, DRV_IMAGE = 1 };
// Which volume of an image a drive is: the first FAT one (a volume from
// the image's first sector, else the first FAT partition of its table),
// partition N as Linux numbers them (1-4 primary, 5 on logical), or the
// one DOSBox's imgmount takes (the table's first entry that is not empty).
enum { PART_FIRST_FAT = 0, PART_DOSBOX = -1 };
// Map a letter to a disk image: the absolute host path of a regular file
// and the partition wanted (PART_FIRST_FAT, PART_DOSBOX or a number). Its
// current directory is its root. 0, or -1 as drv_map.
int drv_map_image(char letter, const char *image, int part);
// Where the host has drive letters of its own, every letter not mapped
// onto a directory yet becomes the host's drive of that letter. 1 when
// there was any (never on a host without drive letters).
int drv_native();
// drv_start with the process's current directory, once the drives are
// mapped; when that directory cannot be had, the current drive is C: (or
// the first mapped one) at its root.
void drv_start_here();
// Make the drive holding this host directory (the deepest mapped root) the
// current one, with that directory as its current directory; every other
// drive's current directory is its root. When none holds it, the directory
// becomes the root of A: (or of the first letter not mapped). 0, or -1
// when hostcwd is not absolute or no letter is left.
int drv_start(const char *hostcwd);
// Make the mapped drive `letter` the current one, at its root, as every
// other drive is. 0, or -1 when it is not mapped.
int drv_start_at(char letter);
char drv_current();           // 'A'..'Z'
int drv_mapped(char letter);  // 1 or 0
// 1 for a letter that is the host's own drive (drv_native), whose names
// follow the host's rules rather than DOS's.
int drv_own(char letter);
int drv_kind(char letter);  // DRV_DIR or DRV_IMAGE (DRV_DIR when unmapped)
// The host directory of a drive, or for an image drive the image file;
// nullptr if unmapped.
const char *drv_root(char letter);
int drv_part(char letter);  // an image drive's partition as mapped, else 0
// The partition an image drive turned out to be, once its volume is read.
void drv_set_part(char letter, int part);
const char *drv_dir(char letter);  // DOS current dir ("\" or "\A\B"), or nullptr

#endif
