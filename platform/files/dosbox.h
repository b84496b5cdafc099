// The drives of a DOSBox configuration file: the mount lines of its
// [autoexec] section, as DOSBox would run them at start.
#ifndef PLATFORM_FILES_DOSBOX_H
#define PLATFORM_FILES_DOSBOX_H

#include "platform/files/hostfs.h"

struct dosbox_mount {
    char dir[HOST_PATH];   // the host directory as mounted, "" for none
    int line;              // the line that mounted it
};

// Reads `file` into mounts[0..25] (A to Z). "mount X DIR" maps X (DIR
// possibly quoted; "~" is the home directory; a relative DIR is taken from
// the directory of `file`, where a DOSBox kept beside its configuration is
// started); options such as "-t cdrom" or "-label NAME" are passed over;
// a letter already mounted keeps its first directory, and "mount -u X"
// takes X back. Every other line is left alone, an imgmount
// with a warning on standard error, since a disk image cannot be a drive
// here. 0, or -1 with errno when the file cannot be read.
int dosbox_read(const char *file, dosbox_mount mounts[26]);

#endif
