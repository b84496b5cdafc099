// The checks before a run's first write: the text files it rewrites open
// for writing, no work file left where its work file goes and that place
// taking a new file, the DOSBox configuration replaceable, and room on
// each file system for what goes there.
#ifndef TOVSET_CHECKS_H
#define TOVSET_CHECKS_H

struct answers;

// How a failed check is told: "tovset: cannot install: REASON" (or
// "cannot remove:") on standard error, as a row of a listing on the
// screen, or as the fatal error that ends an interactive run.
enum { CHECK_LINES, CHECK_ROWS, CHECK_FATAL };

// The checks for the installation (or, with removing, the removal) these
// answers make. The number that failed, each reported as `how` says.
int run_checks(const answers *a, int removing, int how);

// The drives whose disk image was found damaged while the run read it,
// each said on standard error as an unattended check's failure
// ("tovset: cannot install: C: (IMAGE) is damaged: ..."). The number.
int damaged_images(int removal);

#endif
