#include "platform/stops/stops.h"

#include <stdio.h>

#include "platform/console.h"
#include "platform/files/dosblock.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/screen/progress.h"
#include "platform/screen/textscr.h"

namespace {

int working;          // between stop_work(1) and stop_work(0)
int held;             // stop_hold calls not yet released
int pending;          // the status a break that had to wait will end with
char undo[261];       // the half-made file, or empty
char undo_with[261];  // what says what it is, taken away after it

}  // namespace

void stop_work(int on)
{
    // Either way nothing is held and nothing half made: a rewrite that
    // failed after stop_hold, or a run that ended inside the work, leaves
    // no hold or file name for the next work to find.
    held = 0;
    undo[0] = undo_with[0] = 0;
    if (!on)
        stop_point();
    working = on;
    pending = 0;
    con_defer(on);
}

void stop_reset()
{
    working = held = pending = 0;
    undo[0] = undo_with[0] = 0;
    con_defer(0);
}

namespace {

void keep_name(char *to, size_t n, const char *dospath)
{
    // A name cut short could be another file's: one too long is not held.
    int k = snprintf(to, n, "%s", dospath ? dospath : "");
    if (k < 0 || (size_t)k >= n)
        to[0] = 0;
}

}  // namespace

void stop_halfmade(const char *dospath, const char *with)
{
    keep_name(undo, sizeof undo, dospath);
    keep_name(undo_with, sizeof undo_with, dospath ? with : nullptr);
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
    if (undo_with[0])
        dremove(undo_with);
    undo[0] = undo_with[0] = 0;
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
