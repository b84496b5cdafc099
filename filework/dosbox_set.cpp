// The SET line in a DOSBox configuration's [autoexec] section: the file
// is replaced whole, through a new file beside it, so that it is the old
// or the new one after any end, a power cut included.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/dosbox/dosbox.h"
#include "platform/files/dosname.h"
#include "platform/files/doslock.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/files/hostreplace.h"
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
    int locked;  // the lock is held (0: a file system without locks)
};

// The lock let go last, once the new file stands under the name.
void let_go(const held *c)
{
    int e = errno;  // the reason the message that follows gives
    give(c->real);
    if (c->h >= 0)
        host_close(c->h);
    dlock_close(c->lk);
    errno = e;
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
    held c = {(char *)take(HOST_PATH), -1, -1, 0};
    if (!c.real)
        mem_err();
    for (int again = 0;; again = 1) {
        // A turn round after a wait is a stop point like the wait itself.
        if (again)
            stop_wait_point();
        // Looked at before it is opened: a device or a FIFO is no
        // configuration, and opening one can act by itself.
        if (host_real(file, c.real, HOST_PATH) != 0 || host_kind(c.real) != HOST_FILE)
            break;
        // Through the run's table of locks, which the end of the run,
        // however it comes, lets go.
        c.lk = dlock_open_host(c.real, 0);
        if (c.lk < 0)
            break;
        // Waited for as long as another run holds it; -1: a file system
        // without locks, and the edit goes on without one.
        int t = lock_wait(c.lk, shown, 0);
        c.locked = t == 0;
        int same = t == 0 ? host_is(c.lk, c.real) : 1;
        if (same == 0) {
            dlock_close(c.lk);
            c.lk = -1;
            continue;
        }
        if (same < 0)
            break;  // which file is locked cannot be told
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
        r = host_replace(c->real, out, (int64_t)m);
        stop_release();
    }
    give(out);
    return r;
}

// The new file a replace of the configuration makes beside it (its name
// with HOST_BESIDE and a part of its own) that a run killed while it
// renamed left there: with the configuration held, no live run's.
void take_left_beside(const char *real)
{
    char dir[HOST_PATH], name[HOST_PATH], at[HOST_PATH], mark[HOST_PATH];
    const char *base = real + strlen(real);
    while (base > real && !host_is_sep(base[-1]))
        base--;
    if (base == real)
        return;
    snprintf(dir, sizeof dir, "%.*s", (int)(base - real), real);
    size_t ml = (size_t)snprintf(mark, sizeof mark, "%s" HOST_BESIDE, base);
    for (long i = 0; host_entry(dir, i, name, sizeof name) == 1; i++) {
        if (strncmp(name, mark, ml) != 0 || !name[ml] ||
            snprintf(at, sizeof at, "%s%s", dir, name) >= (int)sizeof at ||
            host_kind(at) != HOST_FILE)
            continue;
        if (host_remove(at) == 0) {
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
    // Held now: what a replace beside it left is no live run's. Without a
    // lock it may be, and stays.
    if (c.locked)
        take_left_beside(c.real);
    int r = replace_changed(&c, text, n, line, add);
    let_go(&c);
    if (r != 0)
        file_fail(CANNOT_WRITE, shown, shown);
    give(shown);
    _outtext("Completed.");
}
