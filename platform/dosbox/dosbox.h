// A DOSBox configuration file: the drives its [autoexec] section mounts,
// whether that section runs a given AUTOEXEC.BAT, and the section with a
// line put in or taken out.
#ifndef PLATFORM_DOSBOX_DOSBOX_H
#define PLATFORM_DOSBOX_DOSBOX_H

#include <stddef.h>

#include "platform/hostfs.h"

// The largest configuration read. DOSBox-X and DOSBox Staging write long
// ones; anything past this is not a configuration someone edits.
enum { DOSBOX_MAX = 4 << 20 };

// Why a configuration was not read, besides the host's errno (-1).
enum { DOSBOX_NOT_FILE = -2, DOSBOX_TOO_BIG = -3 };

struct dosbox_mount {
    char dir[HOST_PATH];  // the host directory (or image file) as mounted, "" for none
    int line;             // the line that mounted it
    int image;            // mounted by imgmount: dir is a disk image
    int hdd;              // an image mounted as a hard disk (-t hdd), not a floppy
};

// Reads `file` into mounts[0..25] (A to Z). "mount X DIR" maps X (DIR
// possibly quoted; "~" is the home directory; a relative DIR is taken from
// the directory of `file`, where a DOSBox kept beside its configuration is
// started); options such as "-t cdrom" or "-label NAME" are passed over;
// a letter already mounted keeps its first directory, and "mount -u X"
// takes X back. "imgmount X IMAGE [-t hdd|floppy] [-fs fat] [-size ...]"
// maps X to the disk image as mount maps a directory (the same paths, the
// first of a letter wins, mount -u takes it back); a CD image (-t iso,
// -t cdrom) or one mounted without a file system (-fs none) is passed over
// with a warning on standard error, since it cannot be a drive here.
// Every other line is left alone. Lines may be of any length. 0; -1 with errno when the file cannot
// be read, DOSBOX_NOT_FILE for anything but a regular file (looked at
// before it is opened), DOSBOX_TOO_BIG past DOSBOX_MAX bytes.
int dosbox_read(const char *file, dosbox_mount mounts[26]);

// The whole configuration open at h into a block from the heap, with a
// zero after its n bytes (give it back). 0; -1 with errno, or
// DOSBOX_TOO_BIG.
int dosbox_take(int h, char **text, size_t *n);

// 1 when a line of the [autoexec] section runs the host file `host` (or,
// with `inner`, the file of that DOS path inside the disk image `host`), as
// DOSBox would run the lines: an optional "@" and "call", then a command
// whose last name is AUTOEXEC or AUTOEXEC.BAT, on the drive and in the
// directory that the section's own mounts, drive changes ("c:") and cd
// lines have made current by then, or named by a path of its own. 0 when
// none does; below 0 as for dosbox_read.
int dosbox_runs(const char *file, const char *host, const char *inner = nullptr);

// What dosbox_change did, for a listing: the line after which the new
// line went (0: none went in), and the lines dropped.
enum { DOSBOX_DROPS = 8 };
struct dosbox_edit {
    long after;               // a line number of the old text
    long drop[DOSBOX_DROPS];  // the first ones dropped
    int ndrop;                // how many were dropped in all
};

// The text of a configuration (n bytes) with `line` in its [autoexec]
// section (add 1) or without it (add 0): every line of the section equal
// to it is dropped, and with add it goes in after the section's last
// mount or imgmount line (after its header when it has none; a new
// section at the end when there is none). Everything else stays byte for
// byte, and the new line ends as the file's first line does (CR LF or
// LF). The result goes into out, which must hold n + strlen(line) + 16
// bytes; its length is returned.
size_t dosbox_change(const char *text, size_t n, const char *line, int add, char *out,
                     dosbox_edit *e);

#endif
