// The heap: a thin take/give pair over the C library, which the test
// builds replace at link time with one that can make a chosen allocation
// fail (platform/hooks/hooks.h).
#ifndef PLATFORM_FILES_HEAP_H
#define PLATFORM_FILES_HEAP_H

#include <stddef.h>

void *take(size_t n);  // nullptr when the allocation fails
void give(void *p);    // nullptr is fine

#endif
