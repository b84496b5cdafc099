// The one writer of standard output and standard error: a line is made
// whole here and handed to the host in one piece.
#include "platform/process/say.h"

#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "platform/process/hostproc.h"

namespace {

int out_err;  // the first failed write to standard output
void (*copy)(int kind, const char *line);
// The line on standard error being written, for the copy; a longer one
// is cut.
char err_line[4096];
size_t err_len;

void copy_err(const char *text)
{
    for (const char *p = text; *p; p++) {
        if (*p != '\n') {
            if (err_len + 1 < sizeof err_line)
                err_line[err_len++] = *p;
            continue;
        }
        err_line[err_len] = 0;
        err_len = 0;
        copy(SAY_ERR, err_line);
    }
}

}  // namespace

void say_copy(void (*fn)(int kind, const char *line))
{
    copy = fn;
    err_len = 0;
}

void say_note(const char *line)
{
    if (copy)
        copy(SAY_NOTE, line);
}

int say_uncopied(FILE *f, const char *text)
{
    errno = 0;
    return host_say(f == stderr, text, strlen(text)) == 0 ? 0 : EOF;
}

int say(FILE *f, const char *text)
{
    if (f == stderr && copy)
        copy_err(text);
    errno = 0;
    if (host_say(f == stderr, text, strlen(text)) == 0)
        return 0;
    if (f != stderr && !out_err)
        out_err = errno ? errno : EIO;
    return EOF;
}

void say_flush()
{
    errno = 0;
    if (fflush(stdout) != 0 && !out_err)
        out_err = errno ? errno : EIO;
}

int say_out_failed()
{
    say_flush();
    if (ferror(stdout) && !out_err)
        out_err = EIO;
    int e = out_err;
    out_err = 0;
    clearerr(stdout);
    return e;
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
