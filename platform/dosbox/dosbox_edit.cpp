// A line put into a DOSBox configuration's [autoexec] section, or taken
// out of it. The file is the host's, not a DOS text file: every byte the
// edit has no business with stays as it was, line ends included.
#include "platform/dosbox/dosbox.h"

#include <string.h>

#include "platform/files/dosname.h"

namespace {

const char *skip_blanks(const char *p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    return p;
}

// p..end starts with the word w (lower case), in any case, then a blank
// or the end.
int is_word(const char *p, const char *end, const char *w)
{
    for (; *w; p++, w++)
        if (p == end || ascii_lower((unsigned char)*p) != *w)
            return 0;
    return p == end || *p == ' ' || *p == '\t';
}

struct line_at {
    const char *start, *end;  // the line without its end
    const char *next;         // the line after it
};

line_at line_of(const char *p, const char *stop)
{
    line_at l;
    l.start = p;
    const char *e = (const char *)memchr(p, '\n', (size_t)(stop - p));
    l.next = e ? e + 1 : stop;
    l.end = e ? e : stop;
    if (l.end > p && l.end[-1] == '\r')
        l.end--;
    return l;
}

// What a line is to DOSBox: a section header (the section's name into
// *autoexec: 1 for [autoexec]), a mount line, or anything else.
enum { OTHER, HEADER, MOUNT };

int kind_of(const line_at &l, int *autoexec)
{
    const char *p = skip_blanks(l.start, l.end);
    if (p < l.end && *p == '[') {
        const char *r = (const char *)memchr(p, ']', (size_t)(l.end - p));
        if (!r)
            return OTHER;
        *autoexec = r - p - 1 == 8 && is_word(p + 1, r, "autoexec");
        return HEADER;
    }
    if (p < l.end && *p == '@')
        p = skip_blanks(p + 1, l.end);
    return is_word(p, l.end, "mount") || is_word(p, l.end, "imgmount") ? MOUNT : OTHER;
}

}  // namespace

size_t dosbox_change(const char *text, size_t n, const char *line, int add, char *out,
                     dosbox_edit *e)
{
    const char *stop = text + n;
    const size_t want = strlen(line);
    e->after = 0;
    e->ndrop = 0;

    // The line end the file itself uses, by its first line.
    const char *nl = (const char *)memchr(text, '\n', n);
    const char *eol = nl && nl > text && nl[-1] == '\r' ? "\r\n" : "\n";

    // Where it goes: after the last mount line of the section, else after
    // the section's first header.
    long no = 0, header = 0, last_mount = 0;
    int in = 0;
    for (const char *p = text; p < stop;) {
        line_at l = line_of(p, stop);
        no++;
        int k = kind_of(l, &in);
        if (k == HEADER && in && !header)
            header = no;
        else if (k == MOUNT && in)
            last_mount = no;
        p = l.next;
    }
    long at = add ? (last_mount ? last_mount : header) : -1;

    size_t len = 0;
    no = 0;
    in = 0;
    const char *p = text;
    for (; p < stop;) {
        line_at l = line_of(p, stop);
        no++;
        int k = kind_of(l, &in);
        int same = k == OTHER && in && (size_t)(l.end - l.start) == want &&
                   memcmp(l.start, line, want) == 0;
        if (same) {
            if (e->ndrop < DOSBOX_DROPS)
                e->drop[e->ndrop] = no;
            e->ndrop++;
        } else {
            memcpy(out + len, p, (size_t)(l.next - p));
            len += (size_t)(l.next - p);
        }
        if (no == at) {
            // The last line of a file may have no end of its own.
            if (l.next == stop && l.end == stop) {
                memcpy(out + len, eol, strlen(eol));
                len += strlen(eol);
            }
            memcpy(out + len, line, want);
            len += want;
            memcpy(out + len, eol, strlen(eol));
            len += strlen(eol);
            e->after = no;
        }
        p = l.next;
    }
    if (add && at == 0) {
        // No section at all: one of its own at the end.
        if (len > 0 && out[len - 1] != '\n') {
            memcpy(out + len, eol, strlen(eol));
            len += strlen(eol);
        }
        const char head[] = "[autoexec]";
        memcpy(out + len, head, sizeof head - 1);
        len += sizeof head - 1;
        memcpy(out + len, eol, strlen(eol));
        len += strlen(eol);
        memcpy(out + len, line, want);
        len += want;
        memcpy(out + len, eol, strlen(eol));
        len += strlen(eol);
        e->after = no;
    }
    return len;
}
