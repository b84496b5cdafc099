#include "platform/stops/lockwait.h"

#include <stdio.h>

#include "platform/files/doslock.h"
#include "platform/files/dosname.h"
#include "platform/process/say.h"
#include "platform/hostfs.h"
#include "platform/screen/progress.h"
#include "platform/screen/textscr.h"
#include "platform/stops/stops.h"

namespace {

const int TRY_MS = 100;

}  // namespace

int lock_wait(int h, const char *shown, int ours)
{
    int r = dlock_try(h);
    if (r != 1)
        return r == 0 ? 0 : -1;
    char line[300];
    snprintf(line, sizeof line, "Waiting for another %s to finish with %s.",
             ours ? "TOVSET run" : "program or TOVSET run", shown);
    scr::scr_aside(line);
    // The log has it on both roads; the screen's note says less.
    char u[sizeof line * 3];
    if (dos_utf8(line, u, sizeof u) == 0)
        say_note(u);
    // Short enough to stand after the row of C:\ACADR13\COMMON\SUPPORT\ACAD.LSP.
    prog_note(ours ? " waiting for another run" : " waiting for another program");
    while (r == 1) {
        host_nap(TRY_MS);
        stop_wait_point();
        r = dlock_try(h);
    }
    prog_note(nullptr);
    return r == 0 ? 0 : -1;
}

int lock_file(const char *path)
{
    int h = dlock_open(path, 1);
    if (h < 0)
        return -1;
    if (lock_wait(h, path, 0) < 0) {
        dlock_close(h);
        return -1;
    }
    return h;
}

void lock_drop(int h)
{
    dlock_close(h);
}
