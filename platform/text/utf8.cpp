// UTF-8 in and out, strict as the standard asks: a shortest form only, and
// no surrogates, so that one character has one spelling.
#include "platform/text/utf8.h"

int utf8_len(unsigned char b)
{
    if (b < 0x80)
        return 1;
    // C0 and C1 could begin only overlong forms of ASCII.
    if (b >= 0xc2 && b <= 0xdf)
        return 2;
    if (b >= 0xe0 && b <= 0xef)
        return 3;
    if (b >= 0xf0 && b <= 0xf4)
        return 4;
    return 0;
}

int utf8_get(const unsigned char *s, size_t n, unsigned long *u)
{
    if (n == 0)
        return 0;
    int k = utf8_len(s[0]);
    if (k == 0)
        return -1;
    // The shift leaves the lead byte's payload bits: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4.
    unsigned long c = k == 1 ? s[0] : s[0] & (0x7f >> k);
    for (int i = 1; i < k; i++) {
        if ((size_t)i >= n)
            return 0;
        // The offending byte is not counted, since it may begin the next character: E2 82 41 gives
        // -2 and leaves 41 to be read.
        if ((s[i] & 0xc0) != 0x80)
            return -i;
        c = (c << 6) | (s[i] & 0x3f);
    }
    // Indexed by length, the smallest value that needs it: E0 80 80 decodes to 0, below 0x800, so
    // it gives -3.
    static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[k] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return -k;
    *u = c;
    return k;
}

int utf8_put(unsigned long u, char *out)
{
    int k = 0;
    if (u < 0x80) {
        out[k++] = (char)u;
    } else if (u < 0x800) {
        // U+00E9 becomes C3 A9: 3 from the top bits, 0x29 from the low six.
        out[k++] = (char)(0xc0 | u >> 6);
        out[k++] = (char)(0x80 | (u & 0x3f));
    } else if (u < 0x10000) {
        out[k++] = (char)(0xe0 | u >> 12);
        out[k++] = (char)(0x80 | (u >> 6 & 0x3f));
        out[k++] = (char)(0x80 | (u & 0x3f));
    } else {
        out[k++] = (char)(0xf0 | u >> 18);
        out[k++] = (char)(0x80 | (u >> 12 & 0x3f));
        out[k++] = (char)(0x80 | (u >> 6 & 0x3f));
        out[k++] = (char)(0x80 | (u & 0x3f));
    }
    return k;
}
