// The SET line in a DOSBox configuration's [autoexec] section: the file
// is replaced whole, through a new file beside it, so that it is the old
// or the new one after any end, a power cut included.
#include <stdio.h>
#include <string.h>

#include "platform/dosbox/dosbox.h"
#include "platform/files/dosname.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/screen/textscr.h"
#include "platform/stops/lockwait.h"
#include "platform/stops/stops.h"
#include "filework/fail.h"
#include "filework/filework.h"
#include "frame/frame.h"
#include "frame/notes.h"

using namespace scr;

namespace {

// The configuration as the edit holds it: its real name, the lock between
// runs and the handle it is read through.
struct held {
    char *real;
    int lk, h;
};

// The lock let go last, once the new file stands under the name.
void let_go(const held *c)
{
    give(c->real);
    if (c->h >= 0)
        host_close(c->h);
    if (c->lk >= 0)
        host_close(c->lk);
}

// The row "Modifying FILE...": the name as the screen shows it, taken.
char *modify_row(const char *file)
{
    size_t sn = strlen(file) + 1;
    char *shown = (char *)take(sn);
    if (!shown)
        mem_err();
    dos_shown(file, shown, sn);
    _outtext("\nModifying ");
    _outtext(shown);
    _outtext("...");
    return shown;
}

// The configuration under its lock and open for reading, or the run ends
// on its open message. Two runs changing one configuration take turns.
// The lock is the file's, and the file is replaced whole: a run that
// waited finds a new file under the name, and starts over on that one.
held open_held(const char *file, char *shown)
{
    held c = {(char *)take(HOST_PATH), -1, -1};
    if (!c.real)
        mem_err();
    for (;;) {
        // Looked at before it is opened: a device or a FIFO is no
        // configuration, and opening one can act by itself.
        if (host_real(file, c.real, HOST_PATH) != 0 || host_kind(c.real) != HOST_FILE)
            break;
        c.lk = host_open_lock(c.real, 0);
        if (c.lk < 0)
            break;
        // Waited for as long as another run holds it; -1: a file system
        // without locks, and the edit goes on without one.
        int t = lock_wait(c.lk, shown, 0);
        if (t == 0 && !host_is(c.lk, c.real)) {
            host_close(c.lk);
            c.lk = -1;
            continue;
        }
        c.h = host_open_plain(c.real, 0);
        break;
    }
    if (c.h < 0) {
        let_go(&c);
        file_fail(CANNOT_OPEN_READ, shown, shown);
    }
    return c;
}

// The text (n bytes, given back here) with the line put in or taken out,
// and the file replaced whole by it where that changes it. A break waits
// for the rename: the file is then the new one, and no new file is left
// beside it. 0, or -1 when the new file cannot be written.
int replace_changed(const held *c, char *text, size_t n, const char *line, int add)
{
    char *out = (char *)take(n + strlen(line) + 16);
    if (!out) {
        give(text);
        let_go(c);
        mem_err();
    }
    dosbox_edit e;
    size_t m = dosbox_change(text, n, line, add, out, &e);
    int same = m == n && memcmp(out, text, n) == 0;
    give(text);
    int r = 0;
    if (!same) {
        stop_hold();
        r = host_replace(c->real, out, (long)m);
        stop_release();
    }
    give(out);
    return r;
}

// A line of a configuration that sets RUVCAD ("SET RUVCAD=...", any
// case, after blanks and an @): the one thing an edit of it changes.
int sets_ruvcad(const char *s, size_t n)
{
    size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '@'))
        i++;
    return n - i >= 11 && ascii_same_n(s + i, 4, "set ") && ascii_same_n(s + i + 4, 7, "ruvcad=");
}

// 1 when the two texts are the same but for lines that set RUVCAD.
int same_but_ruvcad(const char *a, size_t an, const char *b, size_t bn)
{
    size_t i = 0, j = 0;
    for (;;) {
        // The next line of each that does not set RUVCAD.
        size_t ie, je;
        for (;; i = ie + (ie < an)) {
            const char *nl = i < an ? (const char *)memchr(a + i, '\n', an - i) : nullptr;
            ie = nl ? (size_t)(nl - a) : an;
            if (i >= an || !sets_ruvcad(a + i, ie - i))
                break;
        }
        for (;; j = je + (je < bn)) {
            const char *nl = j < bn ? (const char *)memchr(b + j, '\n', bn - j) : nullptr;
            je = nl ? (size_t)(nl - b) : bn;
            if (j >= bn || !sets_ruvcad(b + j, je - j))
                break;
        }
        if (i >= an || j >= bn)
            return i >= an && j >= bn;
        if (ie - i != je - j || memcmp(a + i, b + j, ie - i) != 0)
            return 0;
        i = ie + 1;
        j = je + 1;
    }
}

// The new file a replace of the configuration makes beside it
// ("dosbox.conf.XXXXXX") that a run killed while it renamed left there.
// One is taken away only when it is a regular file that differs from the
// configuration `text` in nothing but lines that set RUVCAD: it can then
// be nothing but an edit of this one, and holds nothing the user lacks.
void take_left_beside(const char *real, const char *text, size_t n)
{
    char dir[HOST_PATH], name[HOST_PATH], at[HOST_PATH];
    const char *slash = real + strlen(real);
    while (slash > real && !host_is_sep(slash[-1]))
        slash--;
    if (slash == real)
        return;
    const char *base = slash;
    size_t bl = strlen(base);
    snprintf(dir, sizeof dir, "%.*s", (int)(slash - real), real);
    for (long i = 0; host_entry(dir, i, name, sizeof name) == 1; i++) {
        size_t nl = strlen(name);
        if (nl <= bl + 1 || nl > bl + 25 || strncmp(name, base, bl) != 0 || name[bl] != '.')
            continue;
        int plain = 1;
        for (const char *c = name + bl + 1; *c; c++)
            if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                  (*c >= '0' && *c <= '9') || *c == '.'))
                plain = 0;
        if (!plain || snprintf(at, sizeof at, "%s%s", dir, name) >= (int)sizeof at ||
            host_kind(at) != HOST_FILE)
            continue;
        int h = host_open_plain(at, 0);
        if (h < 0)
            continue;
        char *other;
        size_t m;
        int got = dosbox_take(h, &other, &m) == 0;
        host_close(h);
        if (!got)
            continue;
        int same = same_but_ruvcad(text, n, other, m);
        give(other);
        if (same && host_remove(at) == 0) {
            host_syncdir(dir);
            note_leftover(at, 1);
            i--;  // the entries after it moved up
        }
    }
}

}  // namespace

void dosbox_set(const char *file, const char *line, int add)
{
    char *shown = modify_row(file);
    held c = open_held(file, shown);
    char *text;
    size_t n;
    if (dosbox_take(c.h, &text, &n) != 0) {
        let_go(&c);
        file_fail(CANNOT_READ, shown, shown);
    }
    // Held now: what a replace beside it left is no live run's.
    take_left_beside(c.real, text, n);
    int r = replace_changed(&c, text, n, line, add);
    let_go(&c);
    if (r != 0)
        file_fail(CANNOT_WRITE, shown, shown);
    give(shown);
    _outtext("Completed.");
}
