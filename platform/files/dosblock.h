// The one call the file layer makes upward: after each block it reads, a
// point where the run may stop (a break, or a signal that ends it) and
// where the progress of a long step moves on.
//
// Declared here and defined above the file layer, by the run's stop
// points, which the linker joins to it: the file layer itself knows
// nothing of breaks, keys or the screen.
#ifndef PLATFORM_FILES_DOSBLOCK_H
#define PLATFORM_FILES_DOSBLOCK_H

// n more bytes of a file have been read since the last call.
void dblock_done(long long n);

#endif
