// The heap: a thin take/give pair over the C library, so that a test can
// make a chosen allocation fail and a run that unwinds can be cleaned up.
#ifndef PLATFORM_FILES_HEAP_H
#define PLATFORM_FILES_HEAP_H

#include <stddef.h>

void *take(size_t n);    // nullptr when the allocation fails
void give(void *p);      // nullptr is fine

// Test hooks.
void heap_fail_at(long n);   // make the n-th take from now fail (0: none)
long heap_takes();           // takes since the last heap_reset
long heap_live();            // blocks taken and not given back
void heap_reset();           // give back every live block, zero the counts

#endif
