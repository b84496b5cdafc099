// Code page 437, the character set of the PC's text screen: what each of
// its 256 codes looks like in Unicode, a plain ASCII stand-in for terminals
// that cannot show Unicode, and the way back from Unicode for typed keys.
//
// Host-independent: the cells keep the 8-bit codes, and only presentation
// and key decoding translate.
#ifndef PLATFORM_TEXT_CP437_H
#define PLATFORM_TEXT_CP437_H

// The glyph of each code as a Unicode code point. Code 0 shows as a space.
extern const unsigned short cp437_uni[256];

// The nearest printable ASCII character for each code (and a zero after
// the last, as the table is written as text).
extern const char cp437_ascii[257];

// The code whose character this Unicode character is: ASCII as itself (0
// to 127), otherwise the code from 128 to 255 whose glyph it is, or -1.
int cp437_code(unsigned long u);

// The code that shows this Unicode character: ASCII as itself (0 to 127),
// otherwise a code from 128 to 255, or -1 when the page has no such
// character, also for the look-alikes people type for some of its letters.
// The control pictures of codes 1 to 31 and 127 are not returned: as typed
// keys those codes mean control keys.
int cp437_from_uni(unsigned long u);

// The UTF-8 of code c into out (4 bytes: up to 3 and a terminator): below
// 128 its ASCII character, as the pictures the PC showed for the control
// codes are no part of a name or a line; from 128 its glyph. Its length.
int cp437_utf8(unsigned char c, char *out);

// The capital DOS gives code c, or c itself: the ASCII letters, and the
// accented small letters whose capital the code page holds. How DOS
// folds a name, in a directory on the host or in a disk image alike.
unsigned char cp437_upper(unsigned char c);

#endif
