// The SET line in a DOSBox configuration's [autoexec] section: the file
// is replaced whole, through a new file beside it, so that it is the old
// or the new one after any end, a power cut included.
#include <stdio.h>
#include <string.h>

#include "platform/dosbox/dosbox.h"
#include "platform/files/dosname.h"
#include "platform/files/heap.h"
#include "platform/files/hostfs.h"
#include "platform/screen/textscr.h"
#include "platform/stops/lockwait.h"
#include "platform/stops/stops.h"
#include "filework/fail.h"
#include "filework/filework.h"
#include "frame/frame.h"

using namespace scr;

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
    for (;;) {
        // Looked at before it is opened: a device or a FIFO is no
        // configuration, and opening one can act by itself.
        if (host_real(file, real, HOST_PATH) != 0 || host_kind(real) != HOST_FILE)
            break;
        lk = host_open_lock(real, 0);
        if (lk < 0)
            break;
        // Waited for as long as another run holds it; -1: a file system
        // without locks, and the edit goes on without one.
        int t = lock_wait(lk, shown);
        if (t == 0 && !host_is(lk, real)) {
            host_close(lk);
            lk = -1;
            continue;
        }
        h = host_open_plain(real, 0);
        break;
    }
    if (h < 0) {
        if (lk >= 0)
            host_close(lk);
        give(real);
        file_fail(CANNOT_OPEN_READ, shown, shown);
    }
    char *text;
    size_t n;
    if (dosbox_take(h, &text, &n) != 0) {
        host_close(h);
        host_close(lk);
        give(real);
        file_fail(CANNOT_READ, shown, shown);
    }
    char *out = (char *)take(n + strlen(line) + 16);
    if (!out) {
        give(text);
        host_close(h);
        host_close(lk);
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
        r = host_replace(real, out, (long)m);
        stop_release();
    }
    give(out);
    give(real);
    host_close(h);
    // Let go only once the new file stands under the name.
    host_close(lk);
    if (r != 0)
        file_fail(CANNOT_WRITE, shown, shown);
    give(shown);
    _outtext("Completed.");
}
