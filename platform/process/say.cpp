// The one writer of standard output and standard error: a line is made
// whole here and handed to the host in one piece.
#include "platform/process/say.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "platform/process/hostproc.h"

int say(FILE *f, const char *text)
{
    return host_say(f == stderr, text, strlen(text)) == 0 ? 0 : EOF;
}

int vsayf(FILE *f, const char *fmt, va_list ap)
{
    char small[1024];
    va_list again;
    va_copy(again, ap);
    int k = vsnprintf(small, sizeof small, fmt, ap);
    int r = EOF;
    if (k >= 0 && (size_t)k < sizeof small) {
        r = say(f, small);
    } else if (k >= 0) {
        // A long one (host paths may take thousands of bytes) in a buffer
        // of its size; without the memory for it, the part that fits.
        char *big = (char *)malloc((size_t)k + 1);
        if (big)
            vsnprintf(big, (size_t)k + 1, fmt, again);
        r = say(f, big ? big : small);
        free(big);
    }
    va_end(again);
    return r;
}

int sayf(FILE *f, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int r = vsayf(f, fmt, ap);
    va_end(ap);
    return r;
}
