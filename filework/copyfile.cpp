// The file copier: one file of the installation disk into the install
// directory, byte for byte, with its progress row.

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/files/heap.h"
#include "platform/screen/progress.h"
#include "platform/screen/textscr.h"
#include "platform/stops/stops.h"
#include "frame/frame.h"
#include "filework/fail.h"
#include "filework/filework.h"

using namespace scr;

namespace {

// A copy goes in steps small enough that a break or the progress after the
// row is never long in coming; a break between two steps takes the half
// copy away.
const int64_t STEP = (int64_t)8 << 20;

int64_t copy_steps(dfile *to, dfile *from, int64_t n, const char *name)
{
    stop_halfmade(name);
    prog_begin(n);
    int64_t done = 0;
    for (;;) {
        int64_t want = n < 0 || n - done > STEP ? STEP : n - done;
        if (want <= 0)
            break;
        int64_t got = dcopy(to, from, want);
        done += got;
        if (got < want)
            break;
        stop_tick(got);
    }
    prog_end();
    return done;
}

// A copy that failed leaves no short file that looks installed: the
// destination goes, and the summary says so, and that an older copy it was
// opened over is gone too (its opening emptied it).
void take_short_away(const char *name, int replaced)
{
    int en = errno;
    char w[300];
    if (dremove(name) == 0) {
        dsyncdir(name);
        snprintf(w, sizeof w, "%s was taken away: its copy failed%s", name,
                 replaced ? "; the older copy there is gone too." : ".");
    } else {
        snprintf(w, sizeof w, "Could not remove %s (%s); its copy failed.", name, strerror(errno));
    }
    note_warning(w);
    errno = en;
}

}  // namespace

void copyfile(const char *fpath, const char *fnme)
{
    char *buf = full_name(fpath, fnme);

    _outtext("\nCopying ");
    _outtext(fnme);
    _outtext(" to ");
    _outtext(buf);
    _outtext("...");

    // Installing into the disk's own directory: opening the destination
    // would empty the very file about to be read. It is already there (a
    // destination not there yet is no such file).
    int replaced = dexists(buf);
    if (replaced && dsame(fnme, buf)) {
        _outtext("Completed.");
        give(buf);
        return;
    }

    // The source first: a disk that lacks the file leaves an installed
    // copy of it as it was.
    dfile *inf = dopen(fnme, "rb");
    if (!inf)
        file_fail(CANNOT_OPEN_READ, fnme, buf);
    dfile *lsp = dopen(buf, "wb");
    if (!lsp) {
        int e = errno;
        dclose(inf);
        errno = e;
        file_fail(CANNOT_OPEN_WRITE, buf, buf);
    }

    // Exactly the source's length, as it was when opened: only a regular
    // file is opened, so it has one.
    int64_t flgth = dlength(inf);
    int64_t cntr = flgth < 0 ? 0 : copy_steps(lsp, inf, flgth, buf);

    int wbad = derror(lsp), werr = dreason(lsp);
    // Short with the destination sound: the source failed or ended early,
    // and no byte that was not read has been written.
    int rbad = derror(inf) || flgth < 0 || (cntr < flgth && !wbad);
    int rerr = dreason(inf);  // 0 for a source that only ended early
    // On the disk before it is reported done; its name in the install
    // directory goes there with the others' (copies_done).
    if (!wbad && !rbad && dsync(lsp) != 0)
        wbad = 1, werr = errno;
    // Inside a disk image a copy that failed is never put in its file's
    // place: the file there stays as it was.
    int inside = dinside(buf);
    if (rbad && inside)
        dabandon(lsp);
    else if (dclose(lsp) != 0 && !wbad)
        wbad = 1, werr = errno;
    dclose(inf);

    stop_halfmade(nullptr);
    errno = wbad ? werr : rerr;
    if ((wbad || rbad) && !inside)
        take_short_away(buf, replaced);
    if (wbad)
        file_fail(CANNOT_WRITE, buf, buf);
    if (rbad)
        file_fail(CANNOT_READ, fnme, buf);

    _outtext("Completed.");
    give(buf);
}

void copies_done(const char *dir)
{
    // The directory's entries are synced through a name in it.
    char *buf = full_name(dir, "TOVIK.LSP");
    if (dsyncdir(buf) != 0)
        file_fail(CANNOT_WRITE, dir, buf);
    give(buf);
}
