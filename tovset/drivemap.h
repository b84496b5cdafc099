// The drive table from the command line, the environment and a DOSBox
// configuration, each mapping checked before anything else happens.
#ifndef TOVSET_DRIVEMAP_H
#define TOVSET_DRIVEMAP_H

#include "tovset/options.h"

// Maps every drive that --drive, TOVSET_DRIVE_X or the configuration
// names (the first of them that names a letter wins) and starts in the
// current directory. 0, or 2 after a message on standard error: a
// directory that is missing or not one, a variable that is not absolute,
// a configuration that cannot be read, or no drive at all.
int map_drives(const drive_args *d);

#endif
