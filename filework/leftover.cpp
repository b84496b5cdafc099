/*
 * Decides whose content a work file left by an earlier run holds, words the message about it, and
 * removes it. A caller gets the shown names from left_unheld, or fills them in itself, before
 * left_judge reads the record into the same left_file and returns a kind. left_text and left_note
 * turn that kind and those names into words, so they come after the judging. The record is text
 * from disk and is checked in full before either of its names is used.
 */
#include "filework/leftover.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "filework/filework.h"
#include "frame/frame.h"
#include "frame/notes.h"

namespace {

// A record is a DOS name, a space and a host path: never longer than both
// at their longest.
const size_t RECORD_MAX = LEFT_NAME + HOST_PATH + 2;

// 1 when a name of the path (either separator) is "..".
int climbs(const char *p)
{
    // A ".." counts where a name starts and ends with it: "C:\..\X" climbs, "A..B" does not.
    for (const char *s = p; *s; s++)
        if ((s == p || *(s - 1) == '\\' || *(s - 1) == '/') && s[0] == '.' && s[1] == '.' &&
            (!s[2] || s[2] == '\\' || s[2] == '/'))
            return 1;
    return 0;
}

// The last name of a path, after its last separator of either kind.
const char *last_name(const char *p)
{
    const char *l = p;
    for (const char *s = p; *s; s++)
        if (*s == '\\' || *s == '/')
            l = s + 1;
    return l;
}

}  // namespace

// A file that cannot be opened or read counts as different, so 1 means both were read to their end
// and matched; two empty files match. The static buffers keep 128 KB off the stack, and make the
// function unfit for two calls at once.
int host_same_bytes(const char *a, const char *b)
{
    int ha = host_open_read(a);
    if (ha < 0)
        return 0;
    int hb = host_open_read(b);
    if (hb < 0) {
        host_close(ha);
        return 0;
    }
    static char ba[65536], bb[65536];
    int same = host_size(ha) == host_size(hb);
    while (same) {
        int64_t na = host_read(ha, ba, sizeof ba), nb = host_read(hb, bb, sizeof bb);
        if (na < 0 || nb < 0 || na != nb)
            same = 0;
        else if (na == 0)
            break;
        else if (memcmp(ba, bb, (size_t)na) != 0)
            same = 0;
    }
    host_close(ha);
    host_close(hb);
    return same;
}

int record_read(const char *record_host, char *dos, size_t dn, char *host, size_t hn)
{
    // Nothing at the path means no record; one that is there but cannot be opened is reported as
    // damaged, since left_judge treats the two differently.
    if (host_kind(record_host) == HOST_NONE)
        return 0;
    int h = host_open_read(record_host);
    if (h < 0)
        return -1;
    // One byte more than a record can hold tells one that is too long.
    static char text[RECORD_MAX + 1];
    int64_t got = 0, r;
    // A read may return less than asked, so it goes on until the end of the file or a full buffer.
    while (got < (int64_t)sizeof text && (r = host_read(h, text + got, sizeof text - got)) > 0)
        got += r;
    host_close(h);
    if (got <= 0 || got >= (int64_t)sizeof text)
        return -1;
    // One line, ended by CR LF (text mode) or LF, and nothing after it.
    int64_t end = got;
    if (text[end - 1] != '\n')
        return -1;
    end--;
    if (end > 0 && text[end - 1] == '\r')
        end--;
    // This refuses a second line, and a zero byte too, which would hide the rest of the line from
    // strchr and strlen below.
    for (int64_t i = 0; i < end; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c == 127)
            return -1;
    }
    text[end] = 0;
    // The first space divides the two names, so a host path may hold spaces itself: "C:\A.LSP
    // /d/my dir/A.LSP" gives "/d/my dir/A.LSP".
    char *sp = strchr(text, ' ');
    if (!sp || sp == text || (size_t)(sp - text) >= dn || strlen(sp + 1) >= hn)
        return -1;
    *sp = 0;
    const char *d = text, *p = sp + 1;
    char root[HOST_PATH];
    // A full DOS name that DOS takes, and an absolute host path, neither
    // climbing, that end in the same name and name a regular file (or
    // none: the file may be gone, its content then all in the work file).
    if (!(((d[0] | 32) >= 'a' && (d[0] | 32) <= 'z') && d[1] == ':' && d[2] == '\\') ||
        !dos_valid(d, 0) || climbs(d) || climbs(p) || host_root(p, root, sizeof root) <= 0 ||
        !ascii_same(last_name(d), last_name(p)) ||
        (host_kind(p) != HOST_FILE && host_kind(p) != HOST_NONE))
        return -1;
    // The outputs are written only here, once every check has passed; left_judge counts on them
    // staying empty otherwise.
    snprintf(dos, dn, "%s", d);
    snprintf(host, hn, "%s", p);
    return 1;
}

int left_unheld(const char *wh, const char *rh, left_file *l)
{
    if (host_kind(wh) == HOST_NONE)
        return 0;
    // The lock is only tried, then let go: 1 from the try means another run has it. A record that
    // cannot be opened shows no holder, and the work file counts as left over.
    int h = host_open_lock(rh, 0);
    if (h >= 0) {
        int held = host_trylock(h) == 1;
        host_unlock(h);
        host_close(h);
        if (held)
            return 0;
    }
    left_shown(wh, l->work, sizeof l->work);
    left_shown(rh, l->record, sizeof l->record);
    l->dos[0] = l->host[0] = 0;
    return 1;
}

int left_judge(const char *work_host, const char *record_host, const char *mine, left_file *l)
{
    l->dos[0] = l->host[0] = 0;
    int rec =
        record_host ? record_read(record_host, l->dos, sizeof l->dos, l->host, sizeof l->host) : 0;
    if (rec < 0)
        return LEFT_DAMAGED;
    if (rec == 0)
        return mine && host_same_bytes(work_host, mine) ? LEFT_SAME : LEFT_UNKNOWN;
    // Compared before the drives are looked at, so content already in place is LEFT_SAME under any
    // drive mapping. A recorded file that is gone compares as different and goes on to the next
    // test.
    if (host_same_bytes(work_host, l->host))
        return LEFT_SAME;
    char here[HOST_PATH];
    // The DOS name must lead, with this run's drives, to the recorded host file, by the same path
    // or by another path to the same file.
    int reached = dos_host(l->dos, here, sizeof here) == 0 &&
                  (strcmp(here, l->host) == 0 || host_same(here, l->host));
    return reached ? LEFT_OURS : LEFT_OTHER;
}

void left_text(int kind, const left_file *l, int form, char *out, size_t n)
{
    const char *row = form == LEFT_ROWS ? "\n" : " ";
    char at[HOST_PATH + 4] = "";
    if (form != LEFT_ROWS && l->host[0]) {
        char shown[HOST_PATH];
        dos_shown(l->host, shown, sizeof shown);
        snprintf(at, sizeof at, " (%s)", shown);
    }
    int k = form == LEFT_REASON
                ? snprintf(out, n, "%s already exists: ", l->work)
                : snprintf(out, n, "Error - %s already exists, TOVSET cancelled.%s", l->work, row);
    // The first part already filled the buffer, so there is no room to go on at out + k.
    if (k < 0 || (size_t)k >= n)
        return;
    char *rest = out + k;
    size_t left = n - (size_t)k;
    // A reason goes on after a colon, and ends without a full stop.
    const char *it = form == LEFT_REASON ? "it" : "It";
    const char *end = form == LEFT_REASON ? "" : ".";
    switch (kind) {
    case LEFT_OURS:
    case LEFT_SAME:
        snprintf(rest, left,
                 "%s holds the whole new content of %s%s;%scopy it there, then delete it%s", it,
                 l->dos, at, row, end);
        break;
    case LEFT_OTHER:
        snprintf(rest, left,
                 "%s holds the new content of %s%s of another drive mapping;%sthe summary names "
                 "that file%s",
                 it, l->dos, at, row, end);
        break;
    case LEFT_DAMAGED:
        snprintf(
            rest, left,
            "%s is damaged;%s%s may hold the only copy of a file an earlier run was changing%s",
            l->record, row, form == LEFT_ROWS ? "It" : "the work file", end);
        break;
    default:
        snprintf(rest, left, "%s may hold the only copy of a file an earlier run was changing%s",
                 it, end);
        break;
    }
}

void left_note(int kind, const left_file *l)
{
    if (kind != LEFT_OTHER)
        return;
    char shown[HOST_PATH], w[HOST_PATH + 2 * LEFT_NAME + 100];
    dos_shown(l->host, shown, sizeof shown);
    snprintf(
        w, sizeof w,
        "%s holds the new content of %s of another drive mapping, which is %s on this machine.",
        l->work, l->dos, shown);
    note_warning(w);
}

void left_shown(const char *p, char *out, size_t n)
{
    // The deepest drive whose root holds p.
    size_t best = 0;
    char dos[LEFT_NAME] = "";
    for (char d = 'A'; d <= 'Z'; d++) {
        const char *root = drv_root(d);
        if (!root || drv_kind(d) != DRV_DIR)
            continue;
        size_t k = strlen(root);
        // Separators at the root's end are dropped, but a lone "/" stays: "/d/c/" gives k = 4.
        while (k > 1 && host_is_sep(root[k - 1]))
            k--;
        // The match must end at a name's end: root "/d/c" holds "/d/c/A.TXT" but not
        // "/d/cc/A.TXT".
        if (strncmp(p, root, k) != 0 || (p[k] && !host_is_sep(p[k]) && !host_is_sep(root[k - 1])))
            continue;
        if (k < best)
            continue;
        char cand[LEFT_NAME], back[HOST_PATH];
        int m = snprintf(cand, sizeof cand, "%c:\\", d);
        const char *s = p + k;
        while (*s && host_is_sep(*s))
            s++;
        for (; *s && m + 1 < (int)sizeof cand; s++)
            cand[m++] = host_is_sep(*s) ? '\\' : *s;
        cand[m] = 0;
        ascii_caps(cand);
        // Refused when the name did not fit or, in capitals, does not lead back to exactly p. As
        // best is set after this, a deeper drive that fails here does not shut out a shallower
        // one.
        if (*s || dos_host(cand, back, sizeof back) != 0 || strcmp(back, p) != 0)
            continue;
        best = k;
        snprintf(dos, sizeof dos, "%s", cand);
    }
    if (dos[0])
        snprintf(out, n, "%s", dos);
    else
        dos_shown(p, out, n);
}

int left_beside(const char *p, const char *name, char *out, size_t n)
{
    size_t k = strlen(p);
    while (k > 0 && !host_is_sep(p[k - 1]))
        k--;
    // A path without a separator names no directory to put the file in.
    if (k == 0)
        return -1;
    return snprintf(out, n, "%.*s%s", (int)k, p, name) < (int)n ? 0 : -1;
}

int left_remove(const char *p, const char *shown)
{
    if (host_remove(p) != 0)
        return -1;
    char dir[HOST_PATH];
    size_t k = strlen(p);
    while (k > 0 && !host_is_sep(p[k - 1]))
        k--;
    // The separator after the directory is dropped, but not one that belongs to the root: "/a/b"
    // gives "/a", while "/b" keeps "/". Here dir is only scratch space for host_root.
    while (k > 1 && host_is_sep(p[k - 1]) && host_root(p, dir, sizeof dir) < (int)k)
        k--;
    snprintf(dir, sizeof dir, "%.*s", (int)k, p);
    host_syncdir(dir);
    if (shown[0] && shown[1] == ':' && shown[2] == '\\')
        note_leftover(shown);
    else
        note_leftover(p, 1);
    return 0;
}
