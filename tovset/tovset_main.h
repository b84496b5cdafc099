// The run of the installer, which the process entry and the tests call.
#ifndef TOVSET_TOVSET_MAIN_H
#define TOVSET_TOVSET_MAIN_H

// The whole run, from the buffers to the end; never returns.
[[noreturn]] void tovset_main();

#endif
