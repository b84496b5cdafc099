// The checks a run makes before its first write: whatever its steps will
// need and can be seen beforehand, so that a run that cannot finish stops
// before it has copied or changed anything.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "platform/fat/fat.h"
#include "filework/fail.h"
#include "filework/filework.h"
#include "filework/leftover.h"
#include "filework/marker.h"
#include "platform/files/dosfile.h"
#include "platform/files/doslock.h"
#include "platform/files/dosname.h"
#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
#include "platform/files/dosvol.h"
#include "platform/files/drives.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/process/say.h"
#include "platform/screen/textscr.h"
#include "platform/stops/stops.h"
#include "tovset/actions.h"
#include "tovset/checks.h"
#include "tovset/dosbox_ask.h"
#include "tovset/drivemap.h"
#include "frame/frame.h"
#include "frame/notes.h"
#include "frame/install.h"
#include "frame/runlog.h"
#include "tovset/uninstall.h"

using namespace scr;

namespace {

enum { REASON = 600, FILESYSTEMS = 8, NAME_BUF = 128 };

// Another run's probe stands for a moment only; it is waited for this many
// times this long before the place is judged by it.
enum { PROBE_TRIES = 20, PROBE_NAP_MS = 100 };

int how;  // CHECK_*
int removing;
int failed;

// One failed check: `reason` (DOS text) for the lines of an unattended run
// or a dry run, `fatal` (the screen's message, its first row) with the
// system's reason `sys` (nullptr: none) on the next row for an
// interactive run.
void failure(const char *reason, const char *fatal, const char *sys)
{
    failed++;
    if (how == CHECK_FATAL) {
        if (sys)
            snprintf(er_msg, sizeof er_msg, "%s\n(%s)", fatal, sys);
        else
            snprintf(er_msg, sizeof er_msg, "%s", fatal);
        er_exit(er_msg);
    }
    char line[REASON + 60];
    int lead = snprintf(line, sizeof line, "%s: ", removing ? "cannot remove" : "cannot install");
    if (sys)
        snprintf(line + lead, sizeof line - (size_t)lead, "%s (%s)", reason, sys);
    else
        snprintf(line + lead, sizeof line - (size_t)lead, "%s", reason);
    if (how == CHECK_ROWS) {
        // On the screen the row, in the log the line the unattended run
        // gives.
        _outtext(removing ? "\nCannot remove: " : "\nCannot install: ");
        _outtext(strchr(line, ':') + 2);
        log_error(line);
        return;
    }
    say(stderr, "tovset: ");
    dos_fputs(line, stderr);
    say(stderr, "\n");
}

// A text file the run is to rewrite: opened for writing as the rewrite
// opens it.
void check_rewrite(const char *dosname)
{
    if (!dexists(dosname) || dtry_write(dosname) == 0)
        return;
    const char *sys = strerror(errno);
    char reason[REASON], fatal[REASON];
    snprintf(reason, sizeof reason, "%s cannot be opened for writing", dosname);
    snprintf(fatal, sizeof fatal, "Error - cannot open %s for writing, TOVSET cancelled.", dosname);
    failure(reason, fatal, sys);
}

// A work file and its record at these host paths, left by a run that
// died in its rewrite: the edit would stop at it, with these words. One the
// file it belongs to already holds is the edit's to take away, and one
// whose record another live run holds the lock of is that run's, which the
// edit waits for. `mine`: the host path of the file compared with when no
// record says whose it is.
void leftover_at(const char *wh, const char *rh, const char *mine)
{
    left_file l;
    if (!left_unheld(wh, rh, &l))
        return;
    int kind = host_kind(wh) == HOST_FILE ? left_judge(wh, rh, mine, &l) : LEFT_UNKNOWN;
    if (kind == LEFT_SAME)
        return;
    failed++;
    if (how == CHECK_FATAL) {
        // The same rows as the edit's own, without a system reason: it
        // would add nothing there.
        left_note(kind, &l);
        left_text(kind, &l, LEFT_ROWS, er_msg, sizeof er_msg);
        er_exit(er_msg);
    }
    char line[REASON + HOST_PATH + 20];
    size_t lead =
        (size_t)snprintf(line, sizeof line, "%s: ", removing ? "cannot remove" : "cannot install");
    left_text(kind, &l, LEFT_REASON, line + lead, sizeof line - lead);
    if (how == CHECK_ROWS) {
        // On the screen the row, in the log the line the unattended run
        // gives.
        _outtext(removing ? "\nCannot remove: " : "\nCannot install: ");
        _outtext(line + lead);
        log_error(line);
        return;
    }
    say(stderr, "tovset: ");
    dos_fputs(line, stderr);
    say(stderr, "\n");
}

// The work place `dir` ("" the start directory): TOVIK.TMP and its record.
void check_leftover(const char *dir, const char *mine)
{
    char work[ANS_BUF + 16], record[ANS_BUF + 16], wh[HOST_PATH], rh[HOST_PATH];
    snprintf(work, sizeof work, "%s%s%s", dir, *dir ? "\\" : "", "TOVIK.TMP");
    snprintf(record, sizeof record, "%s%s%s", dir, *dir ? "\\" : "", "TOVIKTMP.REC");
    if (dos_host(work, wh, sizeof wh) == 0 && dos_host(record, rh, sizeof rh) == 0)
        leftover_at(wh, rh, mine);
}

// The markers beside the file `fname` (and in the state directory) of
// earlier runs that were rewriting it, each leading to its work file
// wherever that run made it. One that leads to this run's own work place
// is looked at there already.
void check_marked(const char *fname, const char *mine)
{
    char own[HOST_PATH], work[ANS_BUF + 16];
    work_path("TOVIKTMP.REC", work, sizeof work);
    if (dos_host(work, own, sizeof own) != 0)
        own[0] = 0;
    for (int where = 0; where < 2; where++) {
        char mh[HOST_PATH], rh[HOST_PATH], wh[HOST_PATH];
        if (marker_find(fname, where, mh, rh, sizeof rh) > 0 && strcmp(rh, own) != 0 &&
            !host_same(rh, own) && left_beside(rh, "TOVIK.TMP", wh, sizeof wh) == 0)
            leftover_at(wh, rh, mine);
    }
}

// The work file can be made where it goes: only a write tells, on a share
// that says it takes writes and then refuses them, so a file is made and
// taken away again once. It has a name of its own: another run's
// first-pass file may stand under that one at any moment, and must never
// be taken for the probe and removed. A probe is locked while it stands,
// so that one found there is told as a live run's, which is gone in a
// moment, or one a run that stopped left behind, which proves nothing
// and is taken away.
void check_work_dir()
{
    char probe[ANS_BUF + 16], full[ANS_BUF + 16];
    work_path("TOVIKPRB.TMP", probe, sizeof probe);
    if (dos_full(probe, full, sizeof full) != 0)
        snprintf(full, sizeof full, "%s", probe);
    dfile *f = nullptr;
    int e = 0;
    for (int tries = 0; tries < PROBE_TRIES; tries++) {
        f = dopen(probe, "wx");
        e = errno;
        if (f || e != EEXIST)
            break;
        int h = dlock_open(probe, 0);
        if (h < 0) {
            // A directory, a link: nothing a run makes, so no probe.
            e = errno == ENOENT ? EEXIST : errno;
            if (errno == ENOENT)
                continue;  // gone meanwhile
            break;
        }
        int held = dlock_try(h);
        dlock_close(h);
        // Another run's, held; or, where there are no locks to tell, one
        // that may be another run's for a moment yet.
        if (held == 1 || (held < 0 && tries < PROBE_TRIES / 2)) {
            // a wait like any other: a break ends it
            host_nap(PROBE_NAP_MS);
            stop_wait_point();
            continue;
        }
        if (dremove(probe) != 0) {
            // Its run took it away between the look and the removal.
            if (errno == ENOENT)
                continue;
            e = errno;
            if (e == ENOENT)
                continue;  // gone meanwhile
            break;
        }
        note_leftover(full);
    }
    if (f) {
        int h = dlock_open(probe, 0);
        if (h >= 0)
            dlock_try(h);
        // A network file system may refuse the file only at its close.
        int shut = dclose(f);
        e = errno;
        // One that stays is named: the next run takes it away.
        if (dremove(probe) != 0 && errno != ENOENT) {
            char w[REASON];
            snprintf(w, sizeof w, "Could not remove %s (%s).", full, strerror(errno));
            note_warning(w);
        }
        dlock_close(h);
        if (shut == 0)
            return;
        char reason[REASON], fatal[REASON];
        snprintf(reason, sizeof reason, "%s cannot be written", full);
        snprintf(fatal, sizeof fatal, "Error - cannot write %s, TOVSET cancelled.", full);
        failure(reason, fatal, strerror(e));
        return;
    }
    // On the screen the installation disk is asked to be made writable
    // when the edit comes to it.
    if (how == CHECK_FATAL && !work_dir[0] && (e == EROFS || e == EACCES || e == EPERM))
        return;
    char reason[REASON], fatal[REASON], where[ANS_BUF + 16];
    snprintf(where, sizeof where, "%s", full);
    char *bs = strrchr(where, '\\');
    if (bs)
        bs[bs == where || bs[-1] == ':' ? 1 : 0] = 0;
    if (work_dir[0])
        snprintf(reason, sizeof reason, "the work directory %s takes no new file %s", where, full);
    else
        snprintf(reason, sizeof reason,
                 "the installation disk %s takes no new file %s; --work-dir DIR puts the work "
                 "file elsewhere",
                 where, full);
    snprintf(fatal, sizeof fatal, "Error - cannot open %s for writing, TOVSET cancelled.", full);
    failure(reason, fatal, strerror(e));
}

void check_dosbox(const char *file)
{
    if (host_try_replace(file) == 0)
        return;
    const char *sys = strerror(errno);
    size_t n = strlen(file) + 1;
    char *shown = (char *)take(n);
    if (!shown)
        mem_err();
    dos_shown(file, shown, n);
    char reason[REASON], fatal[REASON];
    snprintf(reason, sizeof reason, "the DOSBox configuration %s cannot be replaced", shown);
    snprintf(fatal, sizeof fatal, "Error - cannot write %s, TOVSET cancelled.", shown);
    give(shown);
    failure(reason, fatal, sys);
}

// Room wanted on each file system, by the DOS name of a place on it. A
// file takes whole blocks of its file system, so each file's bytes are
// counted as the blocks they fill.
struct room {
    uint64_t fs;
    int64_t need, avail, block;
    char at[ANS_BUF];
};
room rooms[FILESYSTEMS];
int nrooms;

// The file system of the host path `host`, named `at` in a message;
// nullptr when it cannot be told (nothing is counted then).
room *room_of(const char *host, const char *at)
{
    int64_t avail, block;
    uint64_t fs;
    if (host_room(host, &avail, &fs, &block) != 0)
        return nullptr;
    for (int i = 0; i < nrooms; i++)
        if (rooms[i].fs == fs)
            return &rooms[i];
    if (nrooms == FILESYSTEMS)
        return nullptr;
    room &r = rooms[nrooms++];
    r.fs = fs;
    r.need = 0;
    r.avail = avail;
    r.block = block > 0 ? block : 1;
    snprintf(r.at, sizeof r.at, "%s", at);
    return &r;
}

int64_t blocks(const room *r, int64_t bytes)
{
    return bytes <= 0 ? 0 : (bytes + r->block - 1) / r->block * r->block;
}

// A file of `now` bytes in the place of one of `was` (0: none), and `dirs`
// new directories, on the file system of the host path `host`. What a
// smaller file gives back is not counted on.
void want_room(const char *host, const char *at, int64_t now, int64_t was, int dirs = 0)
{
    room *r = room_of(host, at);
    if (!r)
        return;
    int64_t n = blocks(r, now) - blocks(r, was);
    if (n > 0)
        r->need += n;
    r->need += (int64_t)dirs * r->block;
}

// The same on the file system of the DOS path `at` (an existing file or
// directory).
void want(const char *at, int64_t now, int64_t was, int dirs = 0)
{
    char host[HOST_PATH];
    if (dos_host(at, host, sizeof host) == 0)
        want_room(host, at, now, was, dirs);
}

// Inside a disk image room is counted in the volume's free clusters, as
// the run takes and frees them: a file written there goes into clusters
// of its own beside the old ones, which are freed only once it is in
// place, so the most the run holds at once is what must be free.
struct image_room {
    int64_t held, peak;  // clusters, from the run's start
};
image_room image_rooms[26];

fatvol *volume_of(const char *dospath, char *letter)
{
    static dos_place p;
    if (dos_place_of(dospath, &p, 0) < 0 || p.kind != DRV_IMAGE)
        return nullptr;
    *letter = p.letter;
    return dvol_of(p.letter);
}

// A file of `bytes` written inside an image, in place of one of `old`
// bytes (0: a new file).
void want_inside(const char *dospath, int64_t bytes, int64_t old)
{
    char letter;
    fatvol *v = volume_of(dospath, &letter);
    if (!v)
        return;
    int64_t add = fat_clusters(v, bytes), gone = fat_clusters(v, old);
    image_room &r = image_rooms[letter - 'A'];
    if (r.held + add > r.peak)
        r.peak = r.held + add;
    r.held += add - gone;
}

// The root of a FAT12 or FAT16 volume is of a fixed size.
void root_full(char letter)
{
    char reason[REASON], fatal[REASON];
    snprintf(reason, sizeof reason, "the root directory of %c: is full", letter);
    snprintf(fatal, sizeof fatal, "Error - the root directory of %c: is full, TOVSET cancelled.",
             letter);
    failure(reason, fatal, strerror(ENOSPC));
}

// The directory a file goes into: its DOS path up to the last backslash,
// which stays where it is the root's.
void dir_of(const char *file, char *out, size_t n)
{
    snprintf(out, n, "%s", file);
    char *bs = strrchr(out, '\\');
    if (bs)
        bs[bs - out <= 2 ? 1 : 0] = 0;
}

// The directory inside an image that a file still to be made goes into,
// as the volume names it ("" the root), and its drive; -1 for a file
// outside an image.
int made_dir(const char *file, char *letter, char *out, size_t n)
{
    char d[ANS_BUF];
    dir_of(file, d, sizeof d);
    static dos_place p;
    if (!dinside(d) || dos_place_of(d, &p, 0) < 0)
        return -1;
    *letter = p.letter;
    snprintf(out, n, "%s", p.path);
    return 0;
}

// How many of the first n of `made` (nullptr: none) go into directory
// `dir` of the image of drive `letter`.
int made_into(char letter, const char *dir, const char *const *made, int n)
{
    int k = 0;
    char l, d[HOST_PATH];
    for (int i = 0; i < n; i++)
        k += made[i] && made_dir(made[i], &l, d, sizeof d) == 0 && l == letter && dos_same(d, dir);
    return k;
}

// The directory of an image the last want_dirs_inside asked to grow.
char asked_letter;
char asked[HOST_PATH];

// The directories the run makes inside an image, level by level, down to
// `dir`, which then takes `entries` new entries: each new one a cluster
// of its own (more when its entries need them), and the one it goes into
// as much as it must grow by, for the files of `made` that go into it
// too.
void want_dirs_inside(const char *dir, int entries, const char *const *made)
{
    char letter;
    fatvol *v = volume_of(dir, &letter);
    static dos_place p;
    if (!v || dos_place_of(dir, &p, 0) < 0)
        return;
    char *end = p.path + strlen(p.path);
    // The deepest level that is there already.
    char *cut = end;
    fatstat st;
    for (;;) {
        char keep = *cut;
        *cut = 0;
        int r = fat_stat(v, p.path, &st);
        *cut = keep;
        if (r == 0 && st.kind == HOST_DIR)
            break;
        while (cut > p.path && *--cut != '\\') {
        }
        if (cut == p.path)
            break;  // the root, which is always there
    }
    int64_t need = 0, per = fat_cluster_bytes(v) / 32;
    asked_letter = letter;
    if (cut == end) {
        snprintf(asked, sizeof asked, "%s", p.path);
        need = fat_dir_need(v, p.path, entries + made_into(letter, p.path, made, 2));
    } else {
        char keep = *cut;
        *cut = 0;
        snprintf(asked, sizeof asked, "%s", p.path);
        need = fat_dir_need(v, p.path, 1 + made_into(letter, p.path, made, 2));
        *cut = keep;
        for (char *c = cut + 1; c <= end && need >= 0; c++)
            if (c == end || *c == '\\')
                need += c == end ? (2 + entries + per - 1) / per : 1;
    }
    if (need == FAT_ROOTFULL) {
        root_full(letter);
        return;
    }
    if (need < -1)
        dvol_errno(letter, (int)need);  // damaged: check_sound says so
    if (need > 0)
        image_rooms[letter - 'A'].peak += need, image_rooms[letter - 'A'].held += need;
}

// Each image's room against its free clusters.
void image_rooms_enough()
{
    for (int i = 0; i < 26; i++) {
        fatvol *v = dvol_of((char)('A' + i));
        const image_room &r = image_rooms[i];
        if (!v || r.peak <= 0)
            continue;
        int64_t size = fat_cluster_bytes(v), free = fat_free(v);
        if (r.peak * size <= free)
            continue;
        char reason[REASON], fatal[REASON];
        snprintf(reason, sizeof reason,
                 "not enough room on the disk of %c:\\: %lld bytes wanted, %lld free", 'A' + i,
                 (long long)(r.peak * size), (long long)free);
        snprintf(fatal, sizeof fatal,
                 "Error - not enough room on the disk of %c:\\, TOVSET cancelled.", 'A' + i);
        failure(reason, fatal, strerror(ENOSPC));
    }
}

// Inside a disk image, what the run will read and follow is read now, the
// edited files' whole chains (opening one follows and checks it to its
// end; its bytes tell nothing more), so that a volume found damaged (a
// chain that loops, a cross-link, a directory of garbage) is refused
// before anything is written to it.
void check_sound(const char *const *files, int n)
{
    for (int i = 0; i < n; i++) {
        if (!files[i] || !dinside(files[i]))
            continue;
        dfile *f = dopen(files[i], "rb");
        if (f)
            dclose(f);
    }
}

// Each image found damaged by what the checks read.
void check_damage()
{
    for (char c = 'A'; c <= 'Z'; c++) {
        const char *why = dvol_damage(c);
        if (!why)
            continue;
        char reason[REASON], fatal[REASON + 40];
        snprintf(reason, sizeof reason, "%c: (%s) is damaged: %s; check it with fsck.fat or CHKDSK",
                 c, drv_root(c), why);
        snprintf(fatal, sizeof fatal, "Error - %s, TOVSET cancelled.", reason);
        failure(reason, fatal, nullptr);
    }
}

int64_t size_or_0(const char *dosname)
{
    int64_t n = dexists(dosname) ? size_of(dosname) : 0;
    return n > 0 ? n : 0;
}

// The install directory, or the deepest directory above it that is there
// while it is still to be made, with the number of directories to make.
int install_place(char *out, size_t n)
{
    snprintf(out, n, "%s", path);
    int dirs = 0;
    for (;;) {
        if (disdir(out))
            return dirs;
        char *bs = strrchr(out, '\\');
        if (!bs || bs - out <= 2) {
            snprintf(out, n, "%c:\\", path[0]);
            return dirs + 1;
        }
        *bs = 0;
        dirs++;
    }
}

// `made`: the text files still to be made, empty, before their edit.
void check_room(const char *const *edited, const char *const *made, const char *line_a,
                const char *line_l, int dbx)
{
    nrooms = 0;
    memset(image_rooms, 0, sizeof image_rooms);
    asked_letter = 0;
    asked[0] = 0;
    char place[ANS_BUF];
    int dirs = install_place(place, sizeof place);
    if (!removing) {
        // Each copy, less what the file it replaces held, and the
        // directories to make for them. The copies are all on the install
        // directory's drive, and while it is still to be made none of
        // them is there: each is not looked up again.
        const int inside = dinside(path);
        if (inside)
            want_dirs_inside(path, PRODUCTS + 1, made);
        else
            want(place, 0, 0, dirs);
        for (const char *f : product_file) {
            char *full = full_name(path, f);
            int64_t had = dirs ? 0 : size_or_0(full);
            if (inside)
                want_inside(full, size_or_0(f), had);
            else
                want(place, size_or_0(f), had);
            give(full);
        }
        size_t n = lisp_text(ctname, tkname, nullptr, 0);
        char *full = full_name(path, "TOVIK.LSP");
        int64_t had = dirs ? 0 : size_or_0(full);
        if (inside)
            want_inside(full, (int64_t)n * 2, had);
        else
            want(place, (int64_t)n * 2, had);
        give(full);
    }
    // A file to make inside an image takes an entry of its directory, once
    // for the two where they go into one, and counted with the copies'
    // where it goes where they do.
    const char il = asked_letter;
    char inst[HOST_PATH];
    snprintf(inst, sizeof inst, "%s", asked);
    for (int i = 0; i < 2; i++) {
        char letter, d[HOST_PATH];
        if (made[i] && made_dir(made[i], &letter, d, sizeof d) == 0 &&
            !(letter == il && dos_same(d, inst)) && !(i == 1 && made_into(letter, d, made, 1))) {
            char dos[ANS_BUF];
            dir_of(made[i], dos, sizeof dos);
            want_dirs_inside(dos, 0, made);
        }
    }
    // The work file holds one edited file at a time, whole, and beside it
    // stands its record. A file to make is edited as an empty one, its
    // room counted on the file system of the directory it goes into.
    int64_t work = 0;
    const char *const line[2] = {line_a, line_l};
    for (int i = 0; i < 2; i++) {
        const char *f = edited[i] ? edited[i] : made[i];
        if (!f)
            continue;
        int64_t was = size_or_0(f), now = was + (int64_t)strlen(line[i]) + 2;
        if (dinside(f)) {
            // no work file there: the new copy beside the old one
            want_inside(f, now, was);
            continue;
        }
        if (now > work)
            work = now;
        char at[ANS_BUF];
        if (made[i])
            dir_of(f, at, sizeof at);
        else
            snprintf(at, sizeof at, "%s", f);
        if (!removing)
            want(at, now, was);
        // The marker beside it that says where its work file is.
        want(at, 2 * HOST_PATH, 0);
    }
    char wdir[ANS_BUF + 4];
    snprintf(wdir, sizeof wdir, "%s", work_dir[0] ? work_dir : ".");
    if (work) {
        want(wdir, work, 0);
        want(wdir, NAME_BUF + HOST_PATH, 0);
    }
    if (dbx) {
        char host[HOST_PATH];
        const char *file = dosbox_conf();
        int h = host_kind(file) == HOST_FILE ? host_open_plain(file, 0) : -1;
        int64_t n = h >= 0 ? host_size(h) : 0;
        if (h >= 0)
            host_close(h);
        if (host_real(file, host, sizeof host) == 0) {
            char *slash = strrchr(host, '/');
            char *bs = strrchr(host, '\\');
            if (bs && (!slash || bs > slash))
                slash = bs;
            if (slash)
                slash[slash == host ? 1 : 0] = 0;
            // The new text goes into a new file beside the old one, which
            // stays until the new one takes its name.
            want_room(host, "the DOSBox configuration's directory", n + (int64_t)strlen(line_a) + 2,
                      0);
        }
    }
    image_rooms_enough();
    for (int i = 0; i < nrooms; i++) {
        const room &r = rooms[i];
        if (r.need <= r.avail)
            continue;
        char reason[REASON], fatal[REASON], sys[200];
        snprintf(reason, sizeof reason,
                 "not enough room on the disk of %s: %lld bytes wanted, %lld free", r.at,
                 (long long)r.need, (long long)r.avail);
        snprintf(fatal, sizeof fatal,
                 "Error - not enough room on the disk of %s, TOVSET cancelled.", r.at);
        snprintf(sys, sizeof sys, "%s", strerror(ENOSPC));
        failure(reason, fatal, sys);
    }
}

}  // namespace

int damaged_images(int removal)
{
    int n = 0;
    for (char c = 'A'; c <= 'Z'; c++) {
        const char *why = dvol_damage(c);
        if (!why)
            continue;
        sayf(stderr,
             "tovset: cannot %s: %c: (%s) is damaged: %s; check it with fsck.fat or CHKDSK\n",
             removal ? "remove" : "install", c, drv_root(c), why);
        n++;
    }
    return n;
}

int run_checks(const answers *a, int removal, int mode)
{
    how = mode;
    removing = removal;
    failed = 0;
    char line_a[ANS_BUF], line_l[ANS_BUF];
    set_line(path, line_a);
    load_line(line_l);
    // Only the edits that will take place: a removal changes only a file
    // that holds the line.
    int edit_a = a->modauto == 'Y' && dexists(a->apath) &&
                 (!removing || scan_lines(a->apath, line_a, NEAR_NONE, 0) > 0);
    int edit_l = a->autolsp == 'Y' && dexists(a->lpath) &&
                 (!removing || scan_lines(a->lpath, line_l, NEAR_NONE, 0) > 0);
    int dbx =
        dosbox_conf() && a->modauto == 'Y' && (removing ? dosbox_has(line_a) : a->dosbox == 'Y');
    // A missing file that create = yes makes is then edited as an empty
    // one: the edit needs what any edit needs.
    int make_a = !removing && a->modauto == 'Y' && a->create == 'Y' && !dexists(a->apath);
    int make_l = !removing && a->autolsp == 'Y' && a->create == 'Y' && !dexists(a->lpath);

    const char *const read[2] = {edit_a ? a->apath : nullptr, edit_l ? a->lpath : nullptr};
    check_sound(read, 2);
    if (edit_a)
        check_rewrite(a->apath);
    if (edit_l)
        check_rewrite(a->lpath);
    // A TOVIK.TMP an earlier run left may hold the only copy of a file,
    // whichever files this run edits: it is told of before anything is
    // written. Without a record, a work file is compared with the first
    // file the edits rewrite through it, as the edit compares it; an edit
    // inside a disk image needs no work file.
    int out_a = (edit_a || make_a) && !dinside(a->apath),
        out_l = (edit_l || make_l) && !dinside(a->lpath);
    char mine[HOST_PATH];
    const char *first = out_a ? a->apath : out_l ? a->lpath : nullptr;
    const char *m = first && dos_host(first, mine, sizeof mine) == 0 ? mine : nullptr;
    check_leftover(work_dir, m);
    // A run given a work directory still finds what a run without one left
    // on the disk, and every run what a marker leads to.
    if (work_dir[0])
        check_leftover("", m);
    if (out_a)
        check_marked(a->apath, m);
    if (out_l)
        check_marked(a->lpath, m);
    if (dbx)
        check_dosbox(dosbox_conf());
    const char *const edited[2] = {edit_a ? a->apath : nullptr, edit_l ? a->lpath : nullptr};
    const char *const made[2] = {make_a ? a->apath : nullptr, make_l ? a->lpath : nullptr};
    check_room(edited, made, line_a, line_l, dbx);
    check_damage();
    if (out_a || out_l)
        check_work_dir();
    return failed;
}
