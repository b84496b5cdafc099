// DOS names to and from UTF-8, and their capitals.
#include "platform/files/dosname.h"

#include <errno.h>
#include <string.h>

#include "platform/hostfs.h"
#include "platform/process/say.h"
#include "platform/text/append.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

// Text is taken one character at a time: compared after folding case, turned from code page 437
// into UTF-8 by dos_utf8 and dos_fputs, and turned back by dos_of_utf8 and dos_shown. The two ways
// back part over a character the page lacks: dos_of_utf8 fails, while dos_shown puts a question
// mark and goes on. Paths are split by path_name, which points into the caller's string, and
// dos_next_name copies out what it finds.
unsigned char dos_upper(unsigned char c)
{
    return cp437_upper(c);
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

int ascii_upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int ascii_lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

void ascii_caps(char *s)
{
    for (; *s; s++)
        *s = (char)ascii_upper((unsigned char)*s);
}

int ascii_same(const char *a, const char *b)
{
    for (;; a++, b++) {
        if (ascii_lower((unsigned char)*a) != ascii_lower((unsigned char)*b))
            return 0;
        // The folded bytes are equal here, so a zero in a is one in b too, and neither string is
        // read past its end.
        if (!*a)
            return 1;
    }
}

int ascii_same_n(const char *a, size_t n, const char *b)
{
    for (size_t i = 0; i < n; i++)
        if (!b[i] || ascii_lower((unsigned char)a[i]) != ascii_lower((unsigned char)b[i]))
            return 0;
    // b must end where the n bytes do: "co" with n 2 against "COM1" matches twice, then finds "M"
    // and gives 0.
    return !b[n];
}

const char *ascii_begins(const char *s, const char *word)
{
    // An s shorter than word stops at its own zero, which differs from the letter. No word end is
    // asked for: "mountain" after "mount" gives "ain".
    for (; *word; s++, word++)
        if (ascii_lower((unsigned char)*s) != ascii_lower((unsigned char)*word))
            return nullptr;
    return s;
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
        size_t k = (size_t)cp437_utf8((unsigned char)*s, b);
        if (text_append(out, n, &len, b, k) < 0)
            return -1;
    }
    return 0;
}

int dos_fputs(const char *s, FILE *f)
{
    char line[512];
    size_t len = 0;
    for (; *s; s++) {
        // Room for four bytes and the terminator: at 507 one more character fits, at 508 the line
        // goes out first, so no character is split between writes.
        if (len + 5 > sizeof line) {
            if (say(f, line) == EOF)
                return EOF;
            len = 0;
        }
        len += (size_t)cp437_utf8((unsigned char)*s, line + len);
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
    size_t left = strlen(s);
    while (*p) {
        unsigned long u = 0;
        int k = utf8_get(p, left, &u);
        // Malformed bytes and characters without a code both become -1 here, so past the check k
        // is positive and the loop moves on.
        int c = k > 0 ? cp437_code(u) : -1;
        if (c < 0) {
            errno = EILSEQ;
            return -1;
        }
        char b = (char)c;
        if (text_append(out, n, &len, &b, 1) < 0)
            return -1;
        p += k;
        left -= (size_t)k;
    }
    return 0;
}

void dos_shown(const char *host, char *out, size_t n)
{
    size_t k = 0, left = strlen(host);
    const unsigned char *s = (const unsigned char *)host;
    while (left > 0 && k + 1 < n) {
        unsigned long u = 0;
        int len = utf8_get(s, left, &u);
        int c = len > 0 ? cp437_from_uni(u) : -1;
        // Bytes that are no character show as one "?" together, as do
        // those of a character cut short at the end.
        size_t took = len > 0 ? (size_t)len : len < 0 ? (size_t)-len : left;
        // Codes below 32 become "?" as well as the -1 of a failed lookup.
        out[k++] = c >= 32 ? (char)c : '?';
        s += took;
        left -= took;
    }
    out[k] = 0;
}

namespace {

int is_sep(char c, int host)
{
    return host ? host_is_sep(c) : c == '\\' || c == '/';
}

}  // namespace

const char *path_name(const char *p, int host, size_t *k)
{
    while (*p && is_sep(*p, host))
        p++;
    const char *e = p;
    while (*e && !is_sep(*e, host))
        e++;
    *k = (size_t)(e - p);
    return p;
}

int dos_next_name(const char **p, char *name, size_t n)
{
    size_t k;
    const char *s = path_name(*p, 0, &k);
    *p = s + k;
    if (k == 0)
        return 0;
    // *p has already moved past the name, so a call after this failure goes on with the next one.
    if (k >= n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(name, s, k);
    name[k] = 0;
    return 1;
}
