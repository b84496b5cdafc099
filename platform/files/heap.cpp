// The program's heap: the C library's, behind the two names the program
// calls, so that the test builds can put a heap of their own in its place
// (platform/hooks/heap_hooks.cpp) that counts blocks and fails a chosen one.
#include "platform/files/heap.h"

#include <stdlib.h>

void *take(size_t n)
{
    return malloc(n ? n : 1);
}

void give(void *p)
{
    free(p);
}
