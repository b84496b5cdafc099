// The one writer of standard output and standard error: a line is made
// whole here and handed to the host in one piece.
#include "platform/files/say.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "platform/files/hostfs.h"

int say(FILE *f, const char *text)
{
    return host_say(f == stderr, text, strlen(text)) == 0 ? 0 : EOF;
}

int sayf(FILE *f, const char *fmt, ...)
{
    char small[1024];
    va_list ap;
    va_start(ap, fmt);
    int k = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (k < 0)
        return EOF;
    if ((size_t)k < sizeof small)
        return say(f, small);
    // A long one (host paths may take thousands of bytes) in a buffer of
    // its size; without the memory for it, the part that fits.
    char *big = (char *)malloc((size_t)k + 1);
    if (!big)
        return say(f, small);
    va_start(ap, fmt);
    vsnprintf(big, (size_t)k + 1, fmt, ap);
    va_end(ap);
    int r = say(f, big);
    free(big);
    return r;
}
