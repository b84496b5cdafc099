// The line inserter: one line put first or last into a text file, its
// other copies dropped, through the work file tovik.tmp on the installation
// disk. The user's file is only emptied once the work file holds the whole
// new content safely on the disk.
#include <string.h>

#include <stdio.h>

#include "platform/files/dosfile.h"
#include "platform/files/drives.h"
#include "platform/files/heap.h"
#include "platform/files/hostfs.h"
#include "platform/keys/brk.h"
#include "platform/screen/progress.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "tovset/frame.h"
#include "filework/fail.h"
#include "filework/filework.h"
#include "filework/fullname.h"

using namespace scr;

namespace {

const char work[] = "tovik.tmp";
const int LINE_BUF = 501;    // the write-protect reply

enum { PASS_OK, PASS_READ, PASS_WRITE };

// Copy the lines of `from` to `to`, each ended by one newline, leaving out
// every line equal to `drop` (nothing left out when drop is nullptr).
int copy_lines(dfile *from, dfile *to, const char *drop)
{
    if (dcopy_lines(to, from, drop, drop ? (long)strlen(drop) : 0) == 0)
        return PASS_OK;
    return derror(from) ? PASS_READ : PASS_WRITE;
}

}  // namespace

void addline(short locat, const char *fname, const char *string)
{
    char *buf = (char *)take(LINE_BUF);
    if (!buf)
        mem_err();

    _outtext("\nModifying ");
    _outtext(fname);
    _outtext("...");

    dfile *fp = dopen(fname, "r");
    if (!fp)
        file_fail(CANNOT_OPEN_READ, fname, buf);

    dfile *fpw;
    while (!(fpw = dopen(work, "w"))) {
        if (no_user) {
            // Nobody to take the tab off: the run ends, naming the work
            // file where the user will look for it.
            const char *dir = drv_dir(drv_current());
            size_t n = strlen(dir) + 3;
            char *cur = (char *)take(n);
            if (!cur)
                mem_err();
            snprintf(cur, n, "%c:%s", drv_current(), dir);
            char *name = full_name(cur, "TOVIK.TMP");
            give(cur);
            dclose(fp);
            give(buf);
            file_fail(CANNOT_OPEN_WRITE, name, name);
        }
        _outtext("\nPlease remove write protect tab from installation disk.");
        _outtext("\nPress <ENTER> when ready.");
        kbd_line(buf, LINE_BUF);
    }

    // The work file is synced before the user's file is emptied: handed to
    // the disk as it is written, it leaves the sync little to wait for.
    dwriteback(fpw);
    // Until the user's file is emptied a break takes the half-made work
    // file away and leaves the user's file as it was. Both passes read
    // about the file's length.
    brk_undo(work);
    long size = dlength(fp);
    prog_begin(size > 0 ? 2LL * size : 0);

    // First pass, into the work file. Any failure here leaves the user's
    // file as it was and takes the incomplete work file away.
    int r = PASS_OK;
    if (locat == 1 && (dputs(string, fpw) < 0 || dputc('\n', fpw) < 0))
        r = PASS_WRITE;
    if (r == PASS_OK)
        r = copy_lines(fp, fpw, string);
    // With its newline here too: should the rewrite fail, the work file
    // the user is sent to holds the new content to the last byte.
    if (r == PASS_OK && locat == 0 && (dputs(string, fpw) < 0 || dputc('\n', fpw) < 0))
        r = PASS_WRITE;
    // On the disk before the user's file is emptied, so that even a power
    // cut during the rewrite leaves the whole new content behind.
    if (r == PASS_OK && dsync(fpw) != 0)
        r = PASS_WRITE;
    dclose(fp);
    if (dclose(fpw) != 0 && r == PASS_OK)
        r = PASS_WRITE;
    if (r != PASS_OK) {
        prog_end();
        brk_undo(nullptr);
        dremove(work);
        if (r == PASS_READ)
            file_fail(CANNOT_READ, fname, buf);
        file_fail(CANNOT_WRITE, "TOVIK.TMP", buf);
    }

    fp = dopen(work, "r");
    if (!fp) {
        prog_end();
        give(buf);
        er_exit("Error - cannot open TOVIK.TMP, TOVSET cancelled.");
    }
    // From the emptying of the user's file until it is whole again, and
    // the work file gone, a break waits: stopping in between would leave
    // the file cut short.
    brk_undo(nullptr);
    brk_hold();
    fpw = dopen(fname, "w");
    if (!fpw) {
        dclose(fp);
        file_fail(CANNOT_OPEN_WRITE, fname, buf);
    }
    host_hold("EDIT");

    // Second pass, back over the user's file. From here on the work file
    // is the only whole copy: it is kept whenever this fails. A file
    // system may put a file emptied and written again on the disk at its
    // close (ext4 does); written through, it is on its way by then.
    dwriteback(fpw);
    r = copy_lines(fp, fpw, nullptr);
    dclose(fp);
    if (dclose(fpw) != 0 && r == PASS_OK)
        r = PASS_WRITE;
    if (r == PASS_READ)
        file_fail(CANNOT_READ, "TOVIK.TMP", buf, 1);
    if (r != PASS_OK)
        file_fail(CANNOT_WRITE, fname, buf, 1);

    dremove(work);
    brk_release();
    give(buf);
    prog_end();
    _outtext("Completed.");
}
