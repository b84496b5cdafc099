// The SET line in a DOSBox configuration's [autoexec] section: the file
// is replaced whole, through a new file beside it, so that it is the old
// or the new one after any end, a power cut included.
#include <stdio.h>
#include <string.h>

#include "platform/dosbox/dosbox.h"
#include "platform/files/doslock.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/files/hostreplace.h"
#include "platform/screen/textscr.h"
#include "platform/stops/lockwait.h"
#include "platform/stops/stops.h"
#include "platform/text/cp437.h"
#include "filework/fail.h"
#include "filework/filework.h"
#include "frame/frame.h"

using namespace scr;

namespace {

// The next character of the UTF-8 text *s, *s moved past it; -1 for a
// byte that starts none.
long next_char(const unsigned char **s)
{
    const unsigned char *p = *s;
    int more = p[0] < 0x80             ? 0
               : (p[0] & 0xe0) == 0xc0 ? 1
               : (p[0] & 0xf0) == 0xe0 ? 2
               : (p[0] & 0xf8) == 0xf0 ? 3
                                       : -1;
    if (more < 0) {
        *s = p + 1;
        return -1;
    }
    long u = more ? p[0] & (0x3f >> more) : p[0];
    for (int i = 1; i <= more; i++) {
        if ((p[i] & 0xc0) != 0x80) {
            *s = p + i;
            return -1;
        }
        u = (u << 6) | (p[i] & 0x3f);
    }
    *s = p + 1 + more;
    return u;
}

}  // namespace

void dos_shown(const char *host, char *out, size_t n)
{
    size_t k = 0;
    const unsigned char *s = (const unsigned char *)host;
    while (*s && k + 1 < n) {
        long u = next_char(&s);
        int c = u < 0 ? -1 : cp437_from_uni((unsigned long)u);
        out[k++] = c > 0 && c >= 32 ? (char)c : '?';
    }
    out[k] = 0;
}

void dosbox_set(const char *file, const char *line, int add)
{
    size_t sn = strlen(file) + 1;
    char *shown = (char *)take(sn);
    if (!shown)
        mem_err();
    dos_shown(file, shown, sn);
    _outtext("\nModifying ");
    _outtext(shown);
    _outtext("...");

    // Two runs changing one configuration take turns. The lock is the
    // file's, and the file is replaced whole: a run that waited finds a
    // new file under the name, and starts over on that one.
    char *real = (char *)take(HOST_PATH);
    if (!real)
        mem_err();
    int lk = -1, h = -1;
    for (int again = 0;; again = 1) {
        // A turn round after a wait is a stop point like the wait itself.
        if (again)
            stop_wait_point();
        // Looked at before it is opened: a device or a FIFO is no
        // configuration, and opening one can act by itself.
        if (host_real(file, real, HOST_PATH) != 0 || host_kind(real) != HOST_FILE)
            break;
        // Through the run's table of locks, which the end of the run,
        // however it comes, lets go.
        lk = dlock_open_host(real, 0);
        if (lk < 0)
            break;
        // Waited for as long as another run holds it; -1: a file system
        // without locks, and the edit goes on without one.
        int t = lock_wait(lk, shown);
        int same = t == 0 ? host_is(lk, real) : 1;
        if (same == 0) {
            dlock_close(lk);
            lk = -1;
            continue;
        }
        if (same < 0)
            break;  // which file is locked cannot be told
        h = host_open_plain(real, 0);
        break;
    }
    if (h < 0) {
        dlock_close(lk);
        give(real);
        file_fail(CANNOT_OPEN_READ, shown, shown);
    }
    char *text;
    size_t n;
    if (dosbox_take(h, &text, &n) != 0) {
        host_close(h);
        dlock_close(lk);
        give(real);
        file_fail(CANNOT_READ, shown, shown);
    }
    char *out = (char *)take(n + strlen(line) + 16);
    if (!out) {
        give(text);
        host_close(h);
        dlock_close(lk);
        mem_err();
    }
    dosbox_edit e;
    size_t m = dosbox_change(text, n, line, add, out, &e);
    int same = m == n && memcmp(out, text, n) == 0;
    give(text);
    // A break waits for the rename: the file is then the new one, and no
    // new file is left beside it.
    int r = 0;
    if (!same) {
        stop_hold();
        r = host_replace(real, out, (int64_t)m);
        stop_release();
    }
    give(out);
    give(real);
    host_close(h);
    // Let go only once the new file stands under the name.
    dlock_close(lk);
    if (r != 0)
        file_fail(CANNOT_WRITE, shown, shown);
    give(shown);
    _outtext("Completed.");
}
