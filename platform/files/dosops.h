// Whole-name operations on DOS paths: existence and kind, making and
// removing a directory, deleting a file, whether two names are one file,
// and putting a directory's entries on the disk (and how the answer of a
// sync is taken).
#ifndef PLATFORM_FILES_DOSOPS_H
#define PLATFORM_FILES_DOSOPS_H

int dexists(const char *path);  // 1 if anything is there (as stat sees)
// One directory, and then the directory that holds it to the disk, so that
// it is still there after a power cut. 0, or -1 when it could not be made
// or synced.
int dmkdir(const char *path);
// An empty file (an existing one is emptied), then it and its name in its
// directory to the disk. 0, or -1 when it could not be made or synced.
int dmkfile(const char *path);
int dremove(const char *path);  // a file; 0 or -1
// Give the file `from` the name `to`, in the same directory, only when
// nothing stands under `to`: 0, or -1 with errno (EEXIST: something does,
// and is left as it is; ENOTSUP: the file system cannot rename so).
int drename_new(const char *from, const char *to);
// 1 if both name one existing file, also through a link of either kind.
int dsame(const char *a, const char *b);
// 1 when both are regular files holding the same bytes; 0 when they differ
// or either cannot be opened or read to its end.
int dsame_bytes(const char *a, const char *b);
// The entries of the directory that holds `path` to the disk: a file made
// or removed there stays so. 0, or -1 when the sync failed (one that the
// file system cannot make at all counts as done, as for dsync).
int dsyncdir(const char *path);
int disdir(const char *path);   // 1 for a directory
int disfile(const char *path);  // 1 for a regular file
// 1 when path does not exist and could be made now, as a file or a
// directory: its name is one DOS lets a program make, and the directory
// above it exists and takes new entries. Nothing is made.
int dcanmake(const char *path);
int drmdir(const char *path);  // an empty directory; 0 or -1
// 1 when path lies on a drive that is a disk image.
int dinside(const char *path);
// 0 when the existing regular file at path could be opened for writing as
// a rewrite opens it (nothing is written); -1 with errno when not (EACCES
// for a read-only file, EROFS, EPERM, EINVAL for anything but a regular
// file).
int dtry_write(const char *path);
int dentries(const char *path);  // entries of a directory, or -1

#endif
