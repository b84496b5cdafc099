// The run from an answers file: no question and no terminal, or a dry
// run that only lists what it would do.
#ifndef TOVSET_UNATTENDED_H
#define TOVSET_UNATTENDED_H

#include "tovset/options.h"

// The run with an answers file (o->answers): no question, no terminal.
// The texts of the progress rows come out as lines on standard output;
// a bad answers file or an answer its question would refuse is reported
// as "tovset: FILE:LINE: reason" on standard error before anything is
// written. o->dry_run only lists what the run would do; o->uninstall
// removes what the installation with these answers made. Returns the
// exit status: 0 done, 2 answers refused. A fatal error on the way ends
// the process through er_exit (status 1). The drives must be mapped;
// the terminal is not opened.
int run_unattended(const options *o);

#endif
