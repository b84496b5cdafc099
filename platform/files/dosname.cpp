// DOS names to and from UTF-8, and their capitals.
#include "platform/files/dosname.h"

#include <errno.h>
#include <string.h>

#include "platform/files/say.h"
#include "platform/screen/cp437.h"

namespace {

// The small letters beyond ASCII that DOS put in capitals with their
// accent kept, as the code page has those capitals too. DOS took the
// accent off the others (a grave became A); a name keeps them here, so
// that it stays the name the user typed.
const unsigned char small_capital[][2] = {
    {0x81, 0x9A},   // u umlaut
    {0x82, 0x90},   // e acute
    {0x84, 0x8E},   // a umlaut
    {0x86, 0x8F},   // a ring
    {0x87, 0x80},   // c cedilla
    {0x91, 0x92},   // ae
    {0x94, 0x99},   // o umlaut
    {0xA4, 0xA5},   // n tilde
};

// Append the k bytes of b at *len; -1 when they and the terminator do
// not fit.
int put(char *out, size_t n, size_t *len, const char *b, size_t k)
{
    if (*len + k + 1 > n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(out + *len, b, k);
    *len += k;
    out[*len] = 0;
    return 0;
}

// One UTF-8 character at s: its code point in *u and its length, or 0
// for bytes that are no character (a stray or missing continuation, an
// overlong form, a surrogate).
int utf8_char(const unsigned char *s, unsigned long *u)
{
    int k = s[0] < 0x80 ? 1 : s[0] >= 0xc2 && s[0] <= 0xdf ? 2
          : s[0] >= 0xe0 && s[0] <= 0xef ? 3 : s[0] >= 0xf0 && s[0] <= 0xf4 ? 4 : 0;
    if (k == 0)
        return 0;
    unsigned long c = k == 1 ? s[0] : s[0] & (0x7f >> k);
    for (int i = 1; i < k; i++) {
        if ((s[i] & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (s[i] & 0x3f);
    }
    static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[k] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;
    *u = c;
    return k;
}

}  // namespace

unsigned char dos_upper(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return (unsigned char)(c - 'a' + 'A');
    for (const auto &p : small_capital)
        if (p[0] == c)
            return p[1];
    return c;
}

int dos_same(const char *a, const char *b)
{
    for (;; a++, b++) {
        if (dos_upper((unsigned char)*a) != dos_upper((unsigned char)*b))
            return 0;
        if (!*a)
            return 1;
    }
}

int dos_char_utf8(unsigned char c, char *out)
{
    // Below 128 a byte is its ASCII character: the pictures the PC showed
    // for control codes are no part of a name or a line.
    unsigned u = c < 0x80 ? c : cp437_uni[c];
    int k = 0;
    if (u < 0x80) {
        out[k++] = (char)u;
    } else if (u < 0x800) {
        out[k++] = (char)(0xc0 | u >> 6);
        out[k++] = (char)(0x80 | (u & 0x3f));
    } else {
        out[k++] = (char)(0xe0 | u >> 12);
        out[k++] = (char)(0x80 | (u >> 6 & 0x3f));
        out[k++] = (char)(0x80 | (u & 0x3f));
    }
    out[k] = 0;
    return k;
}

int dos_utf8(const char *s, char *out, size_t n)
{
    size_t len = 0;
    if (n == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    out[0] = 0;
    for (; *s; s++) {
        char b[4];
        size_t k = (size_t)dos_char_utf8((unsigned char)*s, b);
        if (put(out, n, &len, b, k) < 0)
            return -1;
    }
    return 0;
}

int dos_fputs(const char *s, FILE *f)
{
    char line[512];
    size_t len = 0;
    for (; *s; s++) {
        if (len + 5 > sizeof line) {
            if (say(f, line) == EOF)
                return EOF;
            len = 0;
        }
        len += (size_t)dos_char_utf8((unsigned char)*s, line + len);
        line[len] = 0;
    }
    return len > 0 ? say(f, line) : 0;
}

int dos_of_utf8(const char *s, char *out, size_t n)
{
    size_t len = 0;
    if (n == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    out[0] = 0;
    const unsigned char *p = (const unsigned char *)s;
    while (*p) {
        unsigned long u;
        int k = utf8_char(p, &u);
        int c = k ? cp437_code(u) : -1;
        if (c < 0) {
            errno = EILSEQ;
            return -1;
        }
        char b = (char)c;
        if (put(out, n, &len, &b, 1) < 0)
            return -1;
        p += k;
    }
    return 0;
}

int dos_next_name(const char **p, char *name, size_t n)
{
    const char *s = *p;
    while (*s == '\\')
        s++;
    const char *e = s;
    while (*e && *e != '\\')
        e++;
    size_t k = (size_t)(e - s);
    *p = e;
    if (k == 0)
        return 0;
    if (k >= n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(name, s, k);
    name[k] = 0;
    return 1;
}
