// Runs without the screen: an installation or an uninstall from an
// answers file, and the answers of an interactive run saved to one.
#ifndef TOVSET_UNATTENDED_H
#define TOVSET_UNATTENDED_H

#include "tovset/options.h"

// The run o asks for, after the drives are mapped and without opening
// the terminal; returns the status to end with.
int run_unattended(const options *o);

#endif
