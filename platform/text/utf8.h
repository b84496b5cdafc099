// UTF-8, the one way the program reads and writes it: the host's names,
// the keys a terminal sends, the lines on standard output and in a log.
//
// Host-independent, and below everything else of the platform: it knows
// only bytes and code points.
#ifndef PLATFORM_TEXT_UTF8_H
#define PLATFORM_TEXT_UTF8_H

#include <stddef.h>

// The length of the character that byte b begins: 1 for ASCII, 2 to 4 for
// a lead byte, 0 for a byte that begins none (a continuation, C0, C1, F5
// and up).
int utf8_len(unsigned char b);

// The character at the head of the n bytes at s: its code point into *u
// and its length. 0 when the bytes are a character's start and it needs
// more than n of them. -k when the first k bytes are no character and go
// together: a bad lead byte alone (k = 1), a lead and the continuations
// before the byte that cannot continue it, or the whole of an overlong
// form, a surrogate or a code point past U+10FFFF.
int utf8_get(const unsigned char *s, size_t n, unsigned long *u);

// The UTF-8 of code point u (at most U+10FFFF) into out, up to 4 bytes and
// no terminator: its length.
int utf8_put(unsigned long u, char *out);

#endif
