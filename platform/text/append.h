// The bounded append: bytes added at the end of a zero-terminated buffer
// only when they and the terminator fit, so that a text cut short is
// never taken for a whole one.
#ifndef PLATFORM_TEXT_APPEND_H
#define PLATFORM_TEXT_APPEND_H

#include <stddef.h>

// Append the n bytes of s at *len in out (size bytes), *len moved on and
// the terminator after them. 0, or -1 (ENAMETOOLONG) with out untouched.
int text_append(char *out, size_t size, size_t *len, const char *s, size_t n);

#endif
