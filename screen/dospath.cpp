// STUB
#include "drives.h"
// Refuses every path with -1 and leaves the host buffer unwritten.
int dos_host(const char *, char *, size_t) { return -1; }
