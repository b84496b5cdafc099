// The line inserter: one line put first or last into a text file, its
// other copies dropped, through the work file tovik.tmp on the installation
// disk. The user's file is only emptied once the work file holds the whole
// new content safely on the disk, and the work file only goes once the
// user's file does.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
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

const int LINE_BUF = 501;    // the write-protect reply
const int NAME_BUF = 128;    // the work file's full DOS name
char work[NAME_BUF];         // the work file, where work_path puts it

enum { PASS_OK, PASS_READ, PASS_WRITE };

// Copy the lines of `from` to `to`, each ended by one newline, leaving out
// every line equal to `drop` (nothing left out when drop is nullptr).
int copy_lines(dfile *from, dfile *to, const char *drop)
{
    if (dcopy_lines(to, from, drop, drop ? (long)strlen(drop) : 0) == 0)
        return PASS_OK;
    return derror(from) ? PASS_READ : PASS_WRITE;
}

// What follows a Ctrl-Z that ended the text goes along as it is: DOS reads
// the same text, and nothing another tool appended is lost.
int copy_tail(dfile *from, dfile *to, int r)
{
    if (r != PASS_OK || dcopy_tail(to, from) == 0)
        return r;
    return derror(from) ? PASS_READ : PASS_WRITE;
}

// On the disk and closed; when `made` names it, a file this run made, its
// name in its directory on the disk too.
int close_synced(dfile *f, const char *made, int r)
{
    if (r == PASS_OK && dsync(f) != 0)
        r = PASS_WRITE;
    if (dclose(f) != 0 && r == PASS_OK)
        r = PASS_WRITE;
    if (r == PASS_OK && made && dsyncdir(made) != 0)
        r = PASS_WRITE;
    return r;
}

// The work file's full DOS name, which the messages give: the user finds
// it by that whatever the case of the names on the disk.
void work_name(char *out)
{
    if (dos_full(work, out, NAME_BUF) != 0)
        snprintf(out, NAME_BUF, "TOVIK.TMP");
}

// Make the work file, new. A disk that refuses writes is asked to be made
// writable, for as long as it takes; anything that stands under the name
// is left as it is, for it may be the only copy of a file that an earlier
// run was rewriting when it died.
dfile *make_work(dfile *fp, char *buf, char *wname)
{
    for (;;) {
        dfile *f = dopen(work, "wx");
        if (f)
            return f;
        int e = errno;
        if (e != EROFS && e != EACCES && e != EPERM) {
            dclose(fp);
            file_fail(e == EEXIST ? ALREADY_THERE : CANNOT_OPEN_WRITE, wname, buf);
        }
        if (no_user || work_dir[0]) {
            // Nobody to take the tab off, or no disk to take it off: the
            // run ends, naming the work file where the user will look for
            // it.
            dclose(fp);
            file_fail(CANNOT_OPEN_WRITE, wname, buf);
        }
        _outtext("\nPlease remove write protect tab from installation disk.");
        _outtext("\nPress <ENTER> when ready.");
        kbd_line(buf, LINE_BUF);
    }
}

}  // namespace

void addline(short locat, const char *fname, const char *string)
{
    char *buf = (char *)take(LINE_BUF);
    if (!buf)
        mem_err();
    work_path("tovik.tmp", work, sizeof work);
    char wname[NAME_BUF];
    work_name(wname);

    _outtext("\nModifying ");
    _outtext(fname);
    _outtext("...");

    // A FIFO or a device would hold the open for ever; it is not a text
    // file to change.
    dfile *fp = dopen(fname, "rf");
    if (!fp)
        file_fail(CANNOT_OPEN_READ, fname, buf);

    // A work file left on the installation disk by a run without a work
    // directory may be the only copy of something as well.
    char other[NAME_BUF];
    if (work_dir[0] && dexists("tovik.tmp") && dos_full("tovik.tmp", other, sizeof other) == 0 &&
        strcmp(other, wname) != 0) {
        dclose(fp);
        file_fail(ALREADY_THERE, other, buf);
    }
    dfile *fpw = make_work(fp, buf, wname);
    // Handed to the disk as it is written, it leaves the sync little to
    // wait for.
    dwriteback(fpw);
    // Until the user's file is emptied a break takes the half-made work
    // file away and leaves the user's file as it was. Both passes read
    // about the file's length.
    brk_undo(work);
    int64_t size = dlength(fp);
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
    r = copy_tail(fp, fpw, r);
    dclose(fp);
    // The work file and its name on the disk before the user's file is
    // emptied: even a power cut in the rewrite leaves the whole new content.
    r = close_synced(fpw, work, r);
    if (r != PASS_OK) {
        brk_undo(nullptr);
        dremove(work);
        if (r == PASS_READ)
            file_fail(CANNOT_READ, fname, buf);
        file_fail(CANNOT_WRITE, wname, buf);
    }

    // Until the user's file is emptied, the work file is only a copy: a
    // failure here takes it away, so that nothing is left to stop the
    // next run.
    fp = dopen(work, "r");
    if (!fp) {
        dremove(work);
        give(buf);
        er_exit("Error - cannot open TOVIK.TMP, TOVSET cancelled.");
    }
    // Here the user's file is emptied: from this open until its rewrite is
    // whole below, the work file holds the only whole copy of its content.
    // A break waits meanwhile: stopping in between would leave the file
    // cut short.
    brk_undo(nullptr);
    brk_hold();
    fpw = dopen(fname, "wf");
    if (!fpw) {
        dclose(fp);
        dremove(work);
        file_fail(CANNOT_OPEN_WRITE, fname, buf);
    }
    host_hold("EDIT");

    // Second pass, back over the user's file; it is kept whenever this
    // fails. A file system may put a file emptied and written again on the
    // disk at its close (ext4 does); written through, it is on its way by
    // then.
    dwriteback(fpw);
    r = copy_tail(fp, fpw, copy_lines(fp, fpw, nullptr));
    dclose(fp);
    r = close_synced(fpw, nullptr, r);
    if (r == PASS_READ)
        file_fail(CANNOT_READ, wname, buf, wname);
    if (r != PASS_OK)
        file_fail(CANNOT_WRITE, fname, buf, wname);
    // Here the rewrite is whole, and on the disk: the work file is no
    // longer the only copy.

    // Gone from the disk's directory too, or a power cut could bring back
    // a work file that stops the next run.
    if (dremove(work) == 0 && dsyncdir(work) != 0)
        file_fail(CANNOT_WRITE, wname, buf);
    brk_release();
    give(buf);
    prog_end();
    _outtext("Completed.");
}
