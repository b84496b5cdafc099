/*
 * Greedy wrapping, one word per call, with the place kept in the wrap struct.
 */
#include "platform/screen/wrap.h"

#include <string.h>

int wrap_next(wrap *w, int width, const char **word, int *row, int *col)
{
    const char *p = w->p;
    if (!*p)
        return -1;
    const char *e = strchr(p, ' ');
    int n = e ? (int)(e - p) : (int)strlen(p);
    // The 1 is the space between: at column 5 of 10, four letters fit, five move down.
    if (w->col > 0 && w->col + 1 + n > width) {
        w->row++;
        w->col = 0;
    } else if (w->col > 0) {
        w->col++;
    }
    *word = p;
    *row = w->row;
    *col = w->col;
    w->col += n;
    p += n;
    while (*p == ' ')
        p++;
    w->p = p;
    return n < width ? n : width;
}
