// The run of the installer, which the process entry and the tests call.
#ifndef TOVSET_TOVSET_MAIN_H
#define TOVSET_TOVSET_MAIN_H

#include "tovset/options.h"

struct answers;

// The whole run, from the buffers to the end; never returns.
[[noreturn]] void tovset_main();

// The options of the interactive run that tovset_main then makes:
// --save-answers, --uninstall (with --dry-run). Call before tovset_main;
// without it the run is a plain installation.
void tovset_options(const options *o);
const options *run_options();  // nullptr until set

// Save the answers of an interactive run to the file --save-answers
// names; a failure is kept for standard error until the terminal has
// been given back.
void save_answers(const char *file, const answers *a);

// The run answers and the blank lines, taken from the heap for the whole
// run (a failed take ends it), the blanks filled.
void take_run_buffers(answers *a);

#endif
