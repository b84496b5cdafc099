// DOS paths: from a path as a DOS program gives it to the host path of
// the file it names, with the rules DOS holds names to.
//
// A drive letter and colon may lead ("X:" alone is X's current directory);
// without one the path is on the current drive. Both \ and / separate
// names; a path that does not start with one is below the drive's current
// directory. "." and ".." are taken here, ".." staying at the root, so the
// result never leaves the drive's root.
//
// Each name of the path is held to DOS's rules: it is cut as DOS cuts it
// (8 characters, a dot, 3 of extension), and one with a character DOS
// refuses in names (" * + , / : ; < = > ? [ ] |, a space, a control
// character), a second dot or nothing before its dot makes the path
// invalid. The names of the drive's current directory come from the host
// and are taken as they are. Existing names are matched without regard to
// case; a name that matches nothing is stored in capitals, as DOS stores
// names on its disks.
#ifndef PLATFORM_FILES_DOSPATH_H
#define PLATFORM_FILES_DOSPATH_H

#include <stddef.h>

#include "platform/hostfs.h"

// The host path of dospath into host (n bytes): 0 (the file need not
// exist), or -1 when the path is empty or invalid, the drive is not mapped
// or the result does not fit. A drive that is a disk image has no host
// path for what is inside it: -1 (ENOTSUP) there, and dos_place says
// where such a file is.
int dos_host(const char *dospath, char *host, size_t n);

// Where the file of a DOS path lies: on a drive that is a host directory
// its host path, on a disk image the path inside its volume (such as
// "\\RUVCAD\\TOVIK.LSP" from the volume's root), every name cut to 8.3
// and in DOS's capitals. With `make`, a device name is refused as for
// dos_host_new.
struct dos_place {
    char letter;           // the drive, 'A'..'Z'
    int kind;              // DRV_DIR or DRV_IMAGE (platform/files/drives.h)
    char path[HOST_PATH];  // the host path, or the path inside the volume
};
int dos_place_of(const char *dospath, dos_place *p, int make);

// The name a person finds a DOS path's file by on this machine, into out:
// its host path, or for a drive that is a disk image the image's host path
// and the partition ("/dos/hdd.img, partition 1"; the image alone for a
// volume from its first sector). 0, or -1 as for dos_host.
int dos_where(const char *dospath, char *out, size_t n);

// The same for a file or directory about to be made: a name that is a
// device to DOS (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3, with or without
// an extension: CON.TXT is CON) is refused as well.
int dos_host_new(const char *dospath, char *host, size_t n);

// 1 when every name of dospath keeps DOS's rules, and with `make` none of
// them is a device either; 0 otherwise. Nothing on the disk is looked at.
int dos_valid(const char *dospath, int make);

// Why dos_valid refuses dospath, in words for a person who wrote it into
// a file: the first name DOS refuses and what is wrong with it
// ("A B": a space cannot be in a DOS name; NUL is a device name), into
// out (n bytes). 1 then, 0 (out empty) when every name is good.
int dos_why(const char *dospath, int make, char *out, size_t n);

// Take the names of p, one after the other, into the DOS path `out` of
// length *len ("" is the root, "\A\B" below it): "." is passed over, ".."
// drops the last name and does nothing at the root, any other name is
// added after a backslash. With `rules`, a name is first held to DOS's
// (`make` as for dos_valid); without them, and with `make`, a device's
// name is still refused, as the host itself would open the device. 0, or
// -1 (EINVAL) for a name refused, or (ENAMETOOLONG) when the result does
// not fit in n bytes.
int dos_add_names(char *out, size_t n, size_t *len, const char *p, int rules, int make);

// The full DOS name of a path, as DOS shows it: drive, colon, the names
// from the root with "." and ".." taken, in capitals ("A:\TOVIK.TMP" for
// "tovik.tmp" on drive A: at its root). 0, or -1 as for dos_host.
int dos_full(const char *dospath, char *out, size_t n);

#endif
