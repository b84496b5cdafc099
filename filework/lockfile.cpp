#include "filework/lockfile.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/hostfs.h"
#include "platform/screen/progress.h"
#include "platform/screen/textscr.h"
#include "platform/stops/stops.h"
#include "frame/notes.h"

namespace {

// A lock file of another machine is waited for this many times this long
// (about a minute) before the run gives up on it.
const int TRY_MS = 100;
const int FOREIGN_TRIES = 600;

char held[300];  // the lock file this run holds, "" for none

// The machine and the process a lock file names: 1 when it reads so.
int owner_of(const char *path, char *machine, size_t n, long *pid)
{
    dfile *f = dopen(path, "r");
    if (!f)
        return 0;
    char text[200];
    size_t k = 0;
    int c;
    while ((c = dgetc(f)) >= 0 && k + 1 < sizeof text)
        text[k++] = (char)c;
    text[k] = 0;
    dclose(f);
    char *sp = strrchr(text, ' ');
    if (!sp || sp == text || k + 1 >= sizeof text || text[k - 1] != '\n')
        return 0;
    *sp = 0;
    char *end = nullptr;
    *pid = strtol(sp + 1, &end, 10);
    if (!end || *end != '\n' || *pid <= 0)
        return 0;
    for (const char *s = text; *s; s++)
        if ((unsigned char)*s < 33 || (unsigned char)*s == 127)
            return 0;
    snprintf(machine, n, "%s", text);
    return 1;
}

// Made new, with who holds it, on the disk with its name: 1; 0 when
// something stands under the name; -1 when it cannot be made here.
int make(const char *path, const char *me, long pid)
{
    dfile *f = dopen(path, "wx");
    if (!f)
        return errno == EEXIST ? 0 : -1;
    char line[300];
    snprintf(line, sizeof line, "%s %ld\n", me, pid);
    int ok = dputs(line, f) >= 0 && dsync(f) == 0;
    if (dclose(f) != 0)
        ok = 0;
    if (!ok || dsyncdir(path) != 0) {
        dremove(path);
        return -1;
    }
    return 1;
}

}  // namespace

int lockfile_take(const char *path, const char *shown, char *who, size_t n)
{
    char me[200];
    if (host_machine(me, sizeof me) != 0)
        snprintf(me, sizeof me, "?");
    long pid = host_pid();
    int said = 0;
    for (int foreign = 0;;) {
        int r = make(path, me, pid);
        if (r != 0) {
            if (said)
                prog_note(nullptr);
            if (r < 0)
                return LOCKFILE_NONE;
            snprintf(held, sizeof held, "%s", path);
            return LOCKFILE_HELD;
        }
        char machine[200];
        long other = 0;
        int known = owner_of(path, machine, sizeof machine, &other);
        // (this very process's, which this run does not hold, is one too:
        // an earlier run in the same process that was stopped)
        if (known && strcmp(machine, me) == 0 && (other == pid || host_alive(other) == 0)) {
            // A run of this machine that is gone: nobody's turn.
            if (dremove(path) == 0) {
                note_leftover(shown);
                continue;
            }
        }
        int ours = known && strcmp(machine, me) == 0;
        if (!ours && ++foreign > FOREIGN_TRIES) {
            if (said)
                prog_note(nullptr);
            snprintf(who, n, "%s", known ? machine : "a machine it does not name");
            return LOCKFILE_FOREIGN;
        }
        if (!said) {
            char line[400];
            snprintf(line, sizeof line, "Waiting for another TOVSET run to finish with %s.", shown);
            scr::scr_aside(line);
            prog_note(" waiting for another run");
            said = 1;
        }
        host_nap(TRY_MS);
        stop_wait_point();
    }
}

void lockfile_clear(const char *path, const char *shown)
{
    char me[200], machine[200];
    long other = 0;
    if (held[0] || host_machine(me, sizeof me) != 0 ||
        !owner_of(path, machine, sizeof machine, &other) || strcmp(machine, me) != 0)
        return;
    if ((other == host_pid() || host_alive(other) == 0) && dremove(path) == 0) {
        dsyncdir(path);
        note_leftover(shown);
    }
}

void lockfile_forget()
{
    held[0] = 0;
}

void lockfile_drop()
{
    if (!held[0])
        return;
    if (dremove(held) == 0)
        dsyncdir(held);
    held[0] = 0;
}
