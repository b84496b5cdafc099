#include "platform/stops/stops.h"

#include <stdio.h>

#include "platform/console.h"
#include "platform/files/dosblock.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/screen/progress.h"
#include "platform/screen/textscr.h"

namespace {

int working;     // between stop_work(1) and stop_work(0)
int held;        // stop_hold calls not yet released
int pending;     // the status a break that had to wait will end with
char undo[261];  // the half-made file, or empty

}  // namespace

void stop_work(int on)
{
    // Either way nothing is held and nothing half made: a rewrite that
    // failed after stop_hold, or a run that ended inside the work, leaves
    // no hold or file name for the next work to find.
    held = 0;
    undo[0] = 0;
    if (!on)
        stop_point();
    working = on;
    pending = 0;
    con_defer(on);
}

void stop_reset()
{
    working = held = pending = 0;
    undo[0] = 0;
    con_defer(0);
}

void stop_halfmade(const char *dospath)
{
    // A name cut short could be another file's: one too long is not held.
    int n = snprintf(undo, sizeof undo, "%s", dospath ? dospath : "");
    if (n < 0 || (size_t)n >= sizeof undo)
        undo[0] = 0;
}

void stop_hold()
{
    held++;
}

void stop_release()
{
    if (held > 0)
        held--;
}

void stop_point()
{
    if (!working)
        return;
    if (!pending)
        pending = con_break();
    if (!pending || held)
        return;
    int status = pending;
    pending = 0;
    prog_end();
    // A run without a screen ends its line on standard output.
    scr::scr_plain(0);
    // Closed first: a file still open may not be removable on every host.
    dcloseall();
    // Inside a disk image a half copy was never put in its file's place
    // (dcloseall gave it up): the file is as it was, and stays.
    if (undo[0] && !dinside(undo))
        dremove(undo);
    undo[0] = 0;
    con_end(status);
}

void stop_wait_point()
{
    if (working) {
        stop_point();
        return;
    }
    int status = con_break();
    if (status) {
        prog_end();
        dcloseall();
        con_end(status);
    }
}

void stop_tick(long long n)
{
    prog_add(n);
    stop_point();
}

// The file layer's block reads stop here, through the declaration it
// keeps in its own header.
void dblock_done(long long n)
{
    stop_tick(n);
}
