// The line inserter: one line put first or last into a text file, its
// other copies dropped, through the work file tovik.tmp on the installation
// disk. The user's file is only emptied once the work file holds the whole
// new content safely on the disk, and the work file only goes once the
// user's file does. Runs that change the same file, or share the disk's
// work files, take turns.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/dosfile.h"
#include "platform/files/dosname.h"
#include "platform/files/doslock.h"
#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/progress.h"
#include "platform/screen/textscr.h"
#include "platform/stops/lockwait.h"
#include "platform/stops/stops.h"
#include "frame/frame.h"
#include "frame/notes.h"
#include "filework/fail.h"
#include "filework/filework.h"
#include "filework/leftover.h"
#include "filework/lockfile.h"
#include "filework/marker.h"

using namespace scr;

namespace {

// The work files, on the installation disk or in the work directory. The
// first pass writes under a name of its own, and only a whole, synced copy
// is given the name TOVIK.TMP, so a TOVIK.TMP is never partial. The record
// says whose new content TOVIK.TMP is, and its lock is the one by which
// runs from the same disk take turns with the work files.
const int NAME_BUF = 128;  // a work file's full DOS name
char work[NAME_BUF], temp[NAME_BUF], record[NAME_BUF];

enum { PASS_OK, PASS_READ, PASS_WRITE };

// The DOS names the messages give, and the locks the edit holds: of the
// user's file, and of the work files (the record's). -1: none held.
struct edit {
    const char *fname;
    char wname[NAME_BUF], tname[NAME_BUF], rname[NAME_BUF];
    int user, slot;
    int locks;     // the work files' lock was had (0: no locks here)
    int lockfile;  // their lock file: held (1), none to be had (-1), not tried (0)
    int64_t had;   // the user's file's length at the first pass, -1 unknown
    char *buf;
};

// The errno of the call a pass failed on, for the message.
int pass_err;

// The pass's result after a failed copy between the two streams.
int failed(dfile *from, dfile *to)
{
    int rd = derror(from);
    pass_err = dreason(rd ? from : to);
    return rd ? PASS_READ : PASS_WRITE;
}

// Copy the lines of `from` to `to`, each ended by one newline, leaving out
// every line equal to `drop`, each shown to `look` when there is one.
int copy_lines(dfile *from, dfile *to, const char *drop, void (*look)(const dline *))
{
    if (dcopy_lines(to, from, drop, (long)strlen(drop), look) == 0)
        return PASS_OK;
    return failed(from, to);
}

// A step of the rewrite, after which the progress moves on: long enough
// that the kernel's copy runs at its speed, short enough for the tick.
const int64_t STEP = (int64_t)8 << 20;

// The work file's bytes into the user's file as they are: the first pass
// wrote them final, so the kernel may copy them where it can (on one file
// system), and the blocks go through the program where it cannot.
int copy_back(dfile *from, dfile *to)
{
    int64_t size = dlength(from), done = 0;
    for (;;) {
        int64_t got = dcopy(to, from, STEP);
        done += got;
        stop_tick(got);
        if (got < STEP)
            break;
    }
    if (derror(from) || derror(to))
        return failed(from, to);
    if (done != size) {
        // The work file ended short of what it held when opened.
        pass_err = EIO;
        return PASS_READ;
    }
    return PASS_OK;
}

// What follows a Ctrl-Z that ended the text goes along as it is: DOS reads
// the same text, and nothing another tool appended is lost.
int copy_tail(dfile *from, dfile *to, int r)
{
    if (r != PASS_OK || dcopy_tail(to, from) >= 0)
        return r;
    return failed(from, to);
}

// On the disk and closed; when `made` names it, a file this run made, its
// name in its directory on the disk too.
// The file at fp copied into fpw with `string` put in as its first line
// (locat 1) or its last (0), its own line of the same text dropped, what
// follows a Ctrl-Z kept; fp is closed. PASS_OK or the failure.
int insert_pass(dfile *fp, dfile *fpw, short locat, const char *string, void (*look)(const dline *))
{
    int r = PASS_OK;
    pass_err = 0;
    if (locat == 1 && (dputs(string, fpw) < 0 || dputc('\n', fpw) < 0))
        r = PASS_WRITE, pass_err = dreason(fpw);
    if (r == PASS_OK)
        r = copy_lines(fp, fpw, string, look);
    // With its newline here too: should the rewrite fail, the work file
    // the user is sent to holds the new content to the last byte.
    if (r == PASS_OK && locat == 0 && (dputs(string, fpw) < 0 || dputc('\n', fpw) < 0))
        r = PASS_WRITE, pass_err = dreason(fpw);
    r = copy_tail(fp, fpw, r);
    dclose(fp);
    return r;
}

int close_synced(dfile *f, const char *made, int r)
{
    if (r == PASS_OK && dsync(f) != 0)
        r = PASS_WRITE, pass_err = errno;
    if (dclose(f) != 0 && r == PASS_OK)
        r = PASS_WRITE, pass_err = errno;
    if (r == PASS_OK && made && dsyncdir(made) != 0)
        r = PASS_WRITE, pass_err = errno;
    return r;
}

// A work file's full DOS name, which the messages give: the user finds it
// by that whatever the case of the names on the disk.
void full_of(const char *name, char *out)
{
    if (dos_full(name, out, NAME_BUF) != 0) {
        snprintf(out, NAME_BUF, "%s", name);
        ascii_caps(out);
    }
}

// A work file taken away on the way to a failure, errno kept for the
// message; one that stays is named in the summary, so that the user knows
// what is left on the disk and why.
void drop_left(const char *path, const char *shown)
{
    int en = errno;
    if (dremove(path) != 0 && errno != ENOENT) {
        char w[NAME_BUF + 128];
        snprintf(w, sizeof w, "Could not remove %s (%s).", shown, strerror(errno));
        note_warning(w);
    }
    errno = en;
}

void let_go(edit *e)
{
    dlock_close(e->slot);
    dlock_close(e->user);
    e->slot = e->user = -1;
    if (e->lockfile > 0) {
        lockfile_drop();
        e->lockfile = 0;
    }
}

// Where the file system gives no locks, the work files' turn is the lock
// file's beside them; said once, as the run's warning and in the log.
void take_lockfile(edit *e)
{
    char lk[NAME_BUF], shown[NAME_BUF], w[3 * NAME_BUF];
    work_path("TOVIKTMP.LCK", lk, sizeof lk);
    full_of(lk, shown);
    snprintf(w, sizeof w,
             "The disk of %s gives no locks: runs that share it take turns through %s.", e->wname,
             shown);
    note_warning(w);
    char who[100];
    int r = lockfile_take(lk, shown, who, sizeof who);
    e->lockfile = r == LOCKFILE_HELD ? 1 : -1;
    if (r != LOCKFILE_FOREIGN)
        return;
    let_go(e);
    if (snprintf(er_msg, sizeof er_msg,
                 "Error - %s is held by a run on %s, TOVSET cancelled.\n"
                 "If no run is left there, delete it.",
                 shown, who) >= (int)sizeof er_msg)
        er_msg[sizeof er_msg - 1] = 0;
    give(e->buf);
    er_exit(er_msg);
}

// The edit ends on a failure; errno, the reason the message gives, is
// kept through the letting go.
[[noreturn]] void stop(edit *e, int what, const char *name, const char *kept = nullptr)
{
    int en = errno;
    let_go(e);
    // Without a work file kept there is nothing for the marker to show.
    if (!kept)
        marker_drop();
    errno = en;
    file_fail(what, name, e->buf, kept);
}

// The edit ends at a work file an earlier run left, with the words that
// say what it is (the same rows the checks before the first write give).
[[noreturn]] void stop_left(edit *e, int kind, const left_file *l)
{
    let_go(e);
    left_note(kind, l);
    left_text(kind, l, no_user ? LEFT_LINE : LEFT_ROWS, er_msg, sizeof er_msg);
    give(e->buf);
    er_exit(er_msg);
}

// The record, read back by left_judge (leftover.h): the user file's DOS
// name, a space, its host path, on one line.
int write_record(const char *fname)
{
    char host[HOST_PATH];
    if (dos_host(fname, host, sizeof host) != 0)
        return -1;
    dfile *f = dopen(record, "wf");
    if (!f)
        return -1;
    int r = dputs(fname, f) < 0 || dputc(' ', f) < 0 || dputs(host, f) < 0 || dputc('\n', f) < 0
                ? PASS_WRITE
                : PASS_OK;
    return close_synced(f, record, r) == PASS_OK ? 0 : -1;
}

// The work files' turn: the record made new and its lock taken, waiting
// while another run holds it. 0 with e->slot the lock's handle and *found
// 0, or with *found 1 when the record was an earlier run's (its lock free:
// that run is gone); else the errno of the record's making.
int take_slot(edit *e, int *found)
{
    // Each try after the first is a stop point.
    for (int again = 0;; again = 1) {
        if (again)
            stop_wait_point();
        dfile *f = dopen(record, "wx");
        int made = f != nullptr;
        if (made)
            dclose(f);
        else if (errno != EEXIST)
            return errno;
        int h = dlock_open(record, 0);
        if (h < 0) {
            // Anything else under its name is nobody's work file.
            if (errno == ENOENT)
                continue;
            stop(e, ALREADY_THERE_ONE, e->rname);
        }
        int r = lock_wait(h, e->wname, 1);
        if (r != 0 && e->lockfile == 0) {
            // No locks here: the turn is the lock file's, and the record
            // is looked at afresh once it is ours.
            dlock_close(h);
            if (made)
                dremove(record);
            take_lockfile(e);
            continue;
        }
        int same = dlock_is(h, record);
        if (same == 0) {
            // Taken away by the run that held it: the turn goes on.
            dlock_close(h);
            continue;
        }
        if (same < 0) {
            // Which file the lock is on cannot be told: no turn is sure.
            dlock_close(h);
            if (made)
                drop_left(record, e->rname);
            stop(e, CANNOT_READ, e->rname);
        }
        if (r == 0) {
            // Locks here: a lock file a stopped run left when they failed
            // it is nobody's turn.
            char lk[NAME_BUF], shown[NAME_BUF];
            work_path("TOVIKTMP.LCK", lk, sizeof lk);
            if (dexists(lk)) {
                full_of(lk, shown);
                lockfile_clear(lk, shown);
            }
        }
        if (!made && e->lockfile > 0) {
            // Without locks a run that has not the lock file yet makes
            // the record for a moment before it finds there are none:
            // one that goes at once was such a run's, no dead run's.
            host_nap(100);
            if (!dexists(record)) {
                dlock_close(h);
                continue;
            }
        }
        e->slot = h;
        e->locks = r == 0 || e->lockfile > 0;
        *found = !made;
        return 0;
    }
}

// Holding the work files' turn, with a TOVIK.TMP on the disk, which no
// live run is rewriting from: when the file it is the new content of
// already holds it (an earlier run died after its rewrite), both work
// files go and 0 comes back; anything else stops the edit, naming whose
// new content it is. A file another run named is only compared, never
// changed, so reading it without its lock can only keep the alarm.
int leftover(edit *e, int found)
{
    left_file l;
    snprintf(l.work, sizeof l.work, "%s", e->wname);
    snprintf(l.record, sizeof l.record, "%s", e->rname);
    char wh[HOST_PATH], rh[HOST_PATH], mine[HOST_PATH];
    int h = dlock_open(work, 0);
    int plain = h >= 0;
    dlock_close(h);
    // A record this run has just made says nothing of the work file.
    int kind = LEFT_UNKNOWN;
    if (plain && dos_host(work, wh, sizeof wh) == 0 && dos_host(record, rh, sizeof rh) == 0)
        kind = left_judge(wh, found ? rh : nullptr,
                          dos_host(e->fname, mine, sizeof mine) == 0 ? mine : nullptr, &l);
    if (kind == LEFT_SAME) {
        if (dremove(work) != 0 || dsyncdir(work) != 0) {
            if (!found)
                drop_left(record, e->rname);
            stop(e, CANNOT_REMOVE, e->wname);
        }
        note_leftover(e->wname);
        // A record that stays is a record alone, which the next turn
        // takes away or stops at.
        if (dremove(record) == 0 && found)
            note_leftover(e->rname);
        return 0;
    }
    if (!found)
        drop_left(record, e->rname);
    stop_left(e, kind, &l);
}

// A work file and its record at host paths outside this run's work place
// (by a marker, or on the disk while the run has a work directory): one
// that already is the file's content goes with its record; anything else
// stops the edit. A live run's, whose record is locked, is that run's.
void left_elsewhere(edit *e, const char *wh, const char *rh)
{
    left_file l;
    if (!left_unheld(wh, rh, &l))
        return;
    char mine[HOST_PATH];
    int kind =
        host_kind(wh) != HOST_FILE
            ? LEFT_UNKNOWN
            : left_judge(wh, rh, dos_host(e->fname, mine, sizeof mine) == 0 ? mine : nullptr, &l);
    if (kind != LEFT_SAME)
        stop_left(e, kind, &l);
    if (left_remove(wh, l.work) != 0)
        stop(e, CANNOT_REMOVE, l.work);
    left_remove(rh, l.record);
}

// 1 when no run holds the work files' lock of the record at host path rh.
int record_free(const char *rh)
{
    int h = host_open_lock(rh, 0);
    if (h < 0)
        return 0;
    int held = host_trylock(h);
    host_unlock(h);
    host_close(h);
    return held == 0;
}

// The markers of earlier runs that rewrote this file: the work files each
// names, judged as the ones of this run's own place; a marker whose work
// file is gone is that run's last trace, and goes. Its record, when no
// run holds it: a marker a power cut brought back after its run's end
// may name the record of a run that is at work there now.
void look_marked(edit *e)
{
    char own[HOST_PATH];
    if (dos_host(record, own, sizeof own) != 0)
        own[0] = 0;
    for (int where = 0; where < 2; where++) {
        char mh[HOST_PATH], rh[HOST_PATH], wh[HOST_PATH];
        int m = marker_find(e->fname, where, mh, rh, sizeof rh);
        if (m == 0)
            continue;
        if (m > 0 && strcmp(rh, own) != 0 && !host_same(rh, own) &&
            left_beside(rh, "TOVIK.TMP", wh, sizeof wh) == 0) {
            left_elsewhere(e, wh, rh);
            char shown[LEFT_NAME];
            left_shown(rh, shown, sizeof shown);
            if (host_kind(rh) == HOST_FILE && host_kind(wh) == HOST_NONE && record_free(rh))
                left_remove(rh, shown);
        }
        char shown[LEFT_NAME];
        left_shown(mh, shown, sizeof shown);
        left_remove(mh, shown);
    }
}

// 1 for the errors of a disk whose write protect tab is on.
int write_protected(int err)
{
    return err == EROFS || err == EACCES || err == EPERM;
}

// Both locks taken, in their order (the user's file, then the work files),
// and what earlier runs left cleared away; the write-protect retry first,
// holding nothing while it waits for the user. Each turn round is a stop
// point, and each ends in the question or a failure where the disk takes
// nothing away: never a loop that nobody sees.
void take_turn(edit *e)
{
    for (int again = 0;; again = 1) {
        if (again)
            stop_wait_point();
        e->user = lock_file(e->fname);
        int found = 0, err = take_slot(e, &found);
        int what = CANNOT_OPEN_WRITE;
        const char *name = e->wname;
        if (!err && dexists(work)) {
            leftover(e, found);
            let_go(e);
            continue;
        }
        if (!err && found) {
            // A record alone: the run that made it died before its
            // TOVIK.TMP was whole, or after it was gone.
            int gone = dremove(record) == 0;
            if (gone || errno == ENOENT) {
                // (one gone meanwhile was another run's, gone with it)
                if (gone)
                    note_leftover(e->rname);
                let_go(e);
                continue;
            }
            err = errno;
            what = CANNOT_REMOVE;
            name = e->rname;
        }
        if (!err)
            return;
        let_go(e);
        if (!write_protected(err) || no_user || work_dir[0]) {
            // Nobody to take the tab off, or no disk to take it off:
            // the run ends, naming the work file where the user will
            // look for it.
            errno = err;
            file_fail(what, name, e->buf);
        }
        _outtext("\nPlease remove write protect tab from installation disk.");
        _outtext("\nPress <ENTER> when ready.");
        kbd_line(e->buf, LINE_BUF);
    }
}

// The first pass's own file, made new. One an earlier run left is taken
// away when it is a plain file and the work files' lock says that run is
// gone; anything else there stops the edit.
dfile *make_temp(edit *e)
{
    dfile *f = dopen(temp, "wx");
    int err = errno;
    if (!f && err == EEXIST && e->locks) {
        int h = dlock_open(temp, 0);
        if (h >= 0) {
            dlock_close(h);
            if (dremove(temp) == 0) {
                note_leftover(e->tname);
                f = dopen(temp, "wx");
                err = errno;
            }
        }
    }
    if (f)
        return f;
    drop_left(record, e->rname);
    errno = err;
    if (err == EEXIST)
        stop(e, ALREADY_THERE_ONE, e->tname);
    stop(e, CANNOT_OPEN_WRITE, e->tname);
}

// The first part of the edit: the new content written whole into the
// work file TOVIK.TMP, on the disk with its name and its record, while
// the user's file stays as it was. Any failure takes the work files away
// and ends the run.
void write_work(edit *e, short locat, const char *string, void (*look)(const dline *))
{
    const char *fname = e->fname;
    dfile *fp = dopen(fname, "r");
    if (!fp) {
        drop_left(record, e->rname);
        stop(e, CANNOT_OPEN_READ, fname);
    }

    dfile *fpw = make_temp(e);
    // Handed to the disk as it is written, it leaves the sync little to
    // wait for.
    dwriteback(fpw);
    // Until the user's file is emptied a break takes the half-made file
    // away, with its record, and leaves the user's file as it was. Both
    // passes read about the file's length.
    stop_halfmade(temp, record);
    int64_t size = dlength(fp);
    e->had = size;
    prog_begin(size > 0 ? 2LL * size : 0);

    // First pass, into the first pass's own file. Any failure here leaves
    // the user's file as it was and takes that file away.
    int r = insert_pass(fp, fpw, locat, string, look);
    // On the disk before it becomes TOVIK.TMP: a TOVIK.TMP is whole.
    r = close_synced(fpw, nullptr, r);
    if (r != PASS_OK) {
        stop_halfmade(nullptr);
        errno = pass_err;
        drop_left(temp, e->tname);
        drop_left(record, e->rname);
        if (r == PASS_READ)
            stop(e, CANNOT_READ, fname);
        stop(e, CANNOT_WRITE, e->tname);
    }
    // Whose new content it is, on the disk before TOVIK.TMP is there.
    if (write_record(fname) != 0) {
        stop_halfmade(nullptr);
        drop_left(temp, e->tname);
        drop_left(record, e->rname);
        stop(e, CANNOT_WRITE, e->rname);
    }
    // The name TOVIK.TMP, never put over anything that stands there, and
    // on the disk before the user's file is emptied: even a power cut in
    // the rewrite leaves the whole new content.
    if (drename_new(temp, work) != 0) {
        int en = errno;
        stop_halfmade(nullptr);
        drop_left(temp, e->tname);
        drop_left(record, e->rname);
        stop(e, en == EEXIST ? ALREADY_THERE : CANNOT_WRITE, e->wname);
    }
    stop_halfmade(work, record);
    if (dsyncdir(work) != 0) {
        stop_halfmade(nullptr);
        drop_left(work, e->wname);
        drop_left(record, e->rname);
        stop(e, CANNOT_WRITE, e->wname);
    }
}

// The user's file opened for its rewrite: written over in place where its
// new content is at least as long (the file keeps its blocks and its pages
// in memory, and nothing of it is freed and taken again), emptied where
// it is shorter, or where either length cannot be told, so that nothing
// of its old end stays. Its length at the first pass decides; one that
// has grown since is emptied too.
dfile *open_over(edit *e, dfile *fp)
{
    int64_t want = dlength(fp);
    int over = e->had >= 0 && want >= 0 && e->had <= want;
    dfile *f = dopen(e->fname, over ? "wbo" : "wbf");
    int64_t now = f && over ? dlength(f) : 0;
    if (f && (now < 0 || now > want)) {
        dclose(f);
        f = dopen(e->fname, "wbf");
    }
    return f;
}

// The second part: the user's file written again from the work file,
// which holds the only whole copy meanwhile. From its first new byte on a
// break waits (the caller lets it go), and a failure keeps the work file
// for the user and names it.
void rewrite_user(edit *e)
{
    const char *fname = e->fname;
    // Until the user's file is opened for its rewrite, the work file is
    // only a copy: a failure here takes it away, so that nothing is left
    // to stop the next run.
    dfile *fp = dopen(work, "rb");
    if (!fp) {
        stop_halfmade(nullptr);
        drop_left(work, e->wname);
        drop_left(record, e->rname);
        int en = errno;
        let_go(e);
        give(e->buf);
        marker_drop();
        er_exit("Error - cannot open TOVIK.TMP, TOVSET cancelled.", en);
    }
    // From this open until its rewrite is whole below, the work file holds
    // the only whole copy of the user's file's content. A break waits
    // meanwhile: stopping in between would leave the file half written.
    stop_halfmade(nullptr);
    stop_hold();
    dfile *fpw = open_over(e, fp);
    if (!fpw) {
        int en = errno;
        dclose(fp);
        errno = en;
        drop_left(work, e->wname);
        drop_left(record, e->rname);
        stop(e, CANNOT_OPEN_WRITE, fname);
    }

    // Second pass, back over the user's file; the work file is kept
    // whenever this fails. Handed to the disk as it goes, the file leaves
    // the sync little to wait for (and ext4 writes an emptied file out at
    // its close anyway).
    dwriteback(fpw);
    int r = copy_back(fp, fpw);
    dclose(fp);
    r = close_synced(fpw, nullptr, r);
    errno = pass_err;
    if (r == PASS_READ)
        stop(e, CANNOT_READ, e->wname, e->wname);
    if (r != PASS_OK)
        stop(e, CANNOT_WRITE, fname, e->wname);
}

// Inside a disk image the edit needs no work file: the new content goes
// into clusters of its own beside the old ones, and one directory sector
// then puts it in the file's place, so that the file is whole, old or new,
// whatever stops the run. A failure before that leaves it as it was.
void edit_inside(edit *e, short locat, const char *string, void (*look)(const dline *))
{
    const char *fname = e->fname;
    dfile *fp = dopen(fname, "r");
    if (!fp)
        stop(e, CANNOT_OPEN_READ, fname);
    dfile *fpw = dopen(fname, "wf");
    if (!fpw) {
        int en = errno;
        dclose(fp);
        errno = en;
        stop(e, CANNOT_OPEN_WRITE, fname);
    }
    int64_t size = dlength(fp);
    prog_begin(size > 0 ? size : 0);
    int r = insert_pass(fp, fpw, locat, string, look);
    if (r != PASS_OK) {
        dabandon(fpw);
        errno = pass_err;
        stop(e, r == PASS_READ ? CANNOT_READ : CANNOT_WRITE, fname);
    }
    // The switch itself is one sector; a break waits for it.
    stop_hold();
    r = close_synced(fpw, nullptr, r);
    errno = pass_err;
    if (r != PASS_OK)
        stop(e, CANNOT_WRITE, fname);
}

// The last part: the work file and its record gone, on the disk too, now
// that the user's file is whole again.
void drop_work(edit *e)
{
    const char *fname = e->fname;
    // Both gone from the disk's directory too, by one sync of it, or a
    // power cut could bring back a work file that stops the next run (one
    // the cut leaves without its record holds what the file now holds: a
    // run changing that file takes it away). One that cannot be deleted at
    // all (a directory that takes no removals) is said, not passed over:
    // the next run finds it equal to the file and takes it away then.
    if (dremove(work) == 0) {
        // A record that stays is named; the next run takes it away.
        drop_left(record, e->rname);
        if (dsyncdir(work) != 0)
            stop(e, CANNOT_WRITE, e->wname);
    } else {
        char w[512];
        snprintf(
            w, sizeof w,
            "%s could not be deleted after %s was changed; it holds the same text and may be deleted.",
            e->wname, fname);
        note_warning(w);
    }
}

}  // namespace

int addline_scan(const char *fname, const char *string, void (*look)(const dline *),
                 const char *first, int64_t *lines)
{
    // Read while no other run rewrites it, which would show half a file.
    int lk = lock_file(fname);
    dfile *f = dopen(fname, "r");
    int r = -1;
    int64_t no = f ? dscan_lines(f, string, (long)strlen(string), first, look) : -1;
    if (lines)
        *lines = no < 0 ? 0 : no;
    if (no >= 0) {
        // A Ctrl-Z that is the file's last byte is all the edit drops
        // after the text.
        int64_t z = dtext_cut(f) ? dcopy_tail(nullptr, f) : 1;
        r = z < 0 ? -1 : z == 0;
    }
    if (f)
        dclose(f);
    lock_drop(lk);
    return r;
}

void addline(short locat, const char *fname, const char *string, void (*look)(const dline *))
{
    edit ed;
    edit *e = &ed;
    e->buf = (char *)take(LINE_BUF);
    if (!e->buf)
        mem_err();
    e->fname = fname;
    marker_forget();
    lockfile_forget();
    e->lockfile = 0;
    e->user = e->slot = -1;
    e->locks = 0;
    e->had = -1;
    // In capitals, as the disk holds the names it makes: a name looked up
    // as it stands there is found without a search of its directory.
    work_path("TOVIK.TMP", work, sizeof work);
    work_path("TOVIKNEW.TMP", temp, sizeof temp);
    work_path("TOVIKTMP.REC", record, sizeof record);
    full_of(work, e->wname);
    full_of(temp, e->tname);
    full_of(record, e->rname);

    _outtext("\nModifying ");
    _outtext(fname);
    _outtext("...");

    if (dinside(fname)) {
        // No other run reaches the image while this one holds it.
        edit_inside(e, locat, string, look);
        stop_release();
        give(e->buf);
        prog_end();
        _outtext("Completed.");
        return;
    }

    // A FIFO or a device would hold the open for ever; it is not a text
    // file to change.
    dfile *fp = dopen(fname, "r");
    if (!fp)
        file_fail(CANNOT_OPEN_READ, fname, e->buf);
    dclose(fp);
    // Another run may be changing the file: read it from its start only
    // once it is ours, so that its lines and that run's both stay.
    take_turn(e);
    // A work file a run without the work directory left on the disk may
    // be the only copy of something as well, and so may one a marker
    // beside the file leads to, wherever that run made it.
    char dw[HOST_PATH], dr[HOST_PATH], own[HOST_PATH];
    if (work_dir[0] && dos_host("TOVIK.TMP", dw, sizeof dw) == 0 &&
        dos_host("TOVIKTMP.REC", dr, sizeof dr) == 0 && dos_host(work, own, sizeof own) == 0 &&
        strcmp(dw, own) != 0)
        left_elsewhere(e, dw, dr);
    look_marked(e);

    write_work(e, locat, string, look);
    // The marker only once TOVIK.TMP is whole and about to be the only
    // copy: a break or a failure in the first pass leaves nothing for it to
    // show, and takes nothing it would have to take along.
    char rh[HOST_PATH];
    if (dos_host(record, rh, sizeof rh) == 0)
        marker_make(fname, rh);
    rewrite_user(e);
    // Here the rewrite is whole, and on the disk: the work file is no
    // longer the only copy.
    drop_work(e);
    marker_drop();
    let_go(e);
    stop_release();
    give(e->buf);
    prog_end();
    _outtext("Completed.");
}
