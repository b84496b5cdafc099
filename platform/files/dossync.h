// How the layer takes the answer of a sync, for streams and directories
// alike.
#ifndef PLATFORM_FILES_DOSSYNC_H
#define PLATFORM_FILES_DOSSYNC_H

// A sync's result as the layer takes it: r, or 0 when the host cannot
// sync there at all (errno EINVAL or ENOTSUP: some FUSE and network
// mounts), for then there is nothing more to be had from it.
int sync_taken(int r);

#endif
