// Removing an installation: the edits taken back through the line
// inserter's rewrite, then each installed file that is still exactly what
// the installation wrote, then the install directory once it is empty.
// Whatever is not exactly the installer's is kept, and said so.
#include "tovset/uninstall.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "filework/fail.h"
#include "filework/filework.h"
#include "platform/dosbox/dosbox.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosname.h"
#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/screen/textscr.h"
#include "platform/stops/lockwait.h"
#include "platform/stops/stops.h"
#include "tovset/actions.h"
#include "tovset/dosbox_ask.h"
#include "tovset/drivemap.h"
#include "frame/frame.h"
#include "frame/install.h"
#include "frame/runlog.h"
#include "frame/summary.h"

using namespace scr;

namespace {

// A line that looks like one the installer writes without being it.
int looks_like(const char *line, int near)
{
    if (near == NEAR_SET) {
        while (*line == ' ' || *line == '\t')
            line++;
        return ascii_begins(line, "set ruvcad") != nullptr;
    }
    if (near == NEAR_LOAD)
        for (const char *p = line; *p; p++)
            if (ascii_begins(p, "tovik.lsp"))
                return 1;
    return 0;
}

}  // namespace

void line_row(const char *what, const char *fname, int64_t ln, const char *text, int cut)
{
    char num[32];
    snprintf(num, sizeof num, " line %lld: ", (long long)ln);
    _outtext(what);
    _outtext(fname);
    _outtext(num);
    _outtext(text);
    if (cut)
        _outtext("...");
}

namespace {

// What a removal found and kept, for its status and its last line. A
// thing kept by rule (the load line another installation needs, the
// directory while it holds the user's files) is not counted as kept.
struct tally {
    int found;       // anything of the installation was there
    int files_kept;  // of the twelve
    int lines;       // the lines the installation put in
    int lines_kept;
    int no_disk;  // a copy kept for want of the disk's file
    int link;     // the install directory is a link, which stays
    int running;  // the running installer's copy was kept
};
tally t;

void kept(const char *name, const char *why);

// A line taken out of AUTOEXEC.BAT or ACAD.LSP, or kept with the reason
// `keep` (counted as kept when `counted`).
void drop_line(const char *fname, const char *line, int near, int dry, const char *keep = nullptr,
               int counted = 0)
{
    t.lines++;
    if (!disfile(fname)) {
        // Nothing there holds no line. Anything else there (a device, or a
        // file the system cannot look at now) may hold it: it is kept, and
        // said, never passed over as if the line were gone.
        if (dexists(fname)) {
            const char *why = "it cannot be read as a text file";
            t.lines_kept++;
            kept(fname, why);
            if (!dry)
                note_kept_line(fname, line, why);
        }
        return;
    }
    // One pass over the file as it was found, so that the line numbers
    // listed are the same in a dry run and a real one.
    int n = scan_lines(fname, line, near, dry, keep);
    if (n < 0) {
        // A file that cannot be read may hold the line: kept, and said.
        char why[160];
        snprintf(why, sizeof why, "it cannot be read (%s)", strerror(errno));
        t.lines_kept++;
        kept(fname, why);
        if (!dry)
            note_kept_line(fname, line, why);
        return;
    }
    if (n == 0)
        return;
    // The line another installation needs is that one's as much as this
    // one's: it alone does not make this one found.
    if (!keep || counted)
        t.found = 1;
    if (keep) {
        t.lines_kept += counted;
        log_kept(fname, keep);
        if (!dry)
            note_kept_line(fname, line, keep);
        return;
    }
    if (!dry) {
        log_step("Change", fname);
        addline(LINE_DROP, fname, line);
        log_done();
        note_dropped(fname, line);
    }
}

// The full DOS name of a directory, "X:\" for a drive's root however the
// path spells it (C:\., C:\X\..); "" when it has none.
void full_dir(const char *dir, char *out, size_t n)
{
    if (dos_full(dir, out, n) != 0)
        out[0] = 0;
}

// 1 when the directory's own name is a link (to a directory elsewhere):
// its real form is not the real form of the directory above it with its
// name added.
int is_link(const char *dir)
{
    char host[HOST_PATH], real[HOST_PATH], up[HOST_PATH], upreal[HOST_PATH];
    if (dos_host(dir, host, sizeof host) != 0 || host_real(host, real, sizeof real) != 0)
        return 0;
    size_t n = strlen(host);
    while (n > 1 && host_is_sep(host[n - 1]))
        host[--n] = 0;
    size_t k = n;
    while (k > 0 && !host_is_sep(host[k - 1]))
        k--;
    if (k == 0 || k == n)
        return 0;
    snprintf(up, sizeof up, "%.*s", (int)k, host);
    if (host_real(up, upreal, sizeof upreal) != 0)
        return 0;
    size_t u = strlen(upreal);
    char sep[2] = {host_sep(), 0}, joined[HOST_PATH];
    if (u && host_is_sep(upreal[u - 1]))
        sep[0] = 0;
    if (snprintf(joined, sizeof joined, "%s%s%s", upreal, sep, host + k) >= (int)sizeof joined)
        return 0;
    return strcmp(joined, real) != 0;
}

int is_root(const char *dir)
{
    char full[ANS_BUF * 2];
    full_dir(dir, full, sizeof full);
    return !full[0] || strlen(full) == 3;
}

// The value a batch line gives RUVCAD ("SET RUVCAD=value", any case,
// after blanks and an @, blanks after it gone) into out, or 0 when it sets
// nothing of that name.
int ruvcad_value(const char *line, char *out, size_t n)
{
    while (*line == ' ' || *line == '\t' || *line == '@')
        line++;
    if (!ascii_begins(line, "set") || (line[3] != ' ' && line[3] != '\t'))
        return 0;
    line += 3;
    while (*line == ' ' || *line == '\t')
        line++;
    if (!ascii_begins(line, "ruvcad="))
        return 0;
    snprintf(out, n, "%s", line + 7);
    size_t k = strlen(out);
    while (k > 0 && (out[k - 1] == ' ' || out[k - 1] == '\t'))
        out[--k] = 0;
    return k > 0;
}

// What one line of AUTOEXEC.BAT or of a DOSBox configuration's
// [autoexec] (`where` says which line it is) tells of another
// installation: 2 when it sets RUVCAD to another directory that holds a
// TOVIK.LSP, 1 when it names a drive this run cannot look at, 0 for
// nothing; why (n bytes) says which, for 1 only when it is still empty.
int names_other(const char *line, const char *own, const char *where, char *why, size_t n)
{
    char value[LINE_BUF], other[ANS_BUF * 2];
    if (!ruvcad_value(line, value, sizeof value))
        return 0;
    int letter = ascii_lower((unsigned char)value[0]);
    if (value[1] == ':' && letter >= 'a' && letter <= 'z' && !drv_mapped((char)letter)) {
        if (!why[0])
            snprintf(why, n,
                     "%s names drive %c:, which is not mapped here, so an installation there may "
                     "need it",
                     where, letter - 'a' + 'A');
        return 1;
    }
    full_dir(value, other, sizeof other);
    if (!other[0] || strcmp(other, own) == 0)
        return 0;
    char *loader = full_name(other, "TOVIK.LSP");
    int there = disfile(loader);
    give(loader);
    if (there)
        snprintf(why, n, "the installation in %s (%s) needs it", other, where);
    return there ? 2 : 0;
}

// The same for the SET lines of the [autoexec] section of the DOSBox
// configuration, which DOSBox runs besides AUTOEXEC.BAT.
int dosbox_names_other(const char *own, char *why, size_t n)
{
    const char *file = dosbox_conf();
    int h = file && host_kind(file) == HOST_FILE ? host_open_plain(file, 0) : -1;
    char *text;
    size_t len;
    if (h < 0 || dosbox_take(h, &text, &len) != 0) {
        if (h >= 0)
            host_close(h);
        return 0;
    }
    host_close(h);
    char shown[ANS_BUF], where[ANS_BUF * 2], line[LINE_BUF], dos[LINE_BUF];
    dos_shown(file, shown, sizeof shown);
    int best = 0, in_autoexec = 0;
    long ln = 0;
    for (size_t at = 0; at < len && best < 2;) {
        size_t e = at;
        while (e < len && text[e] != '\n')
            e++;
        size_t k = e - at;
        if (k > 0 && text[at + k - 1] == '\r')
            k--;
        snprintf(line, sizeof line, "%.*s", (int)(k < sizeof line ? k : sizeof line - 1),
                 text + at);
        at = e + 1;
        ln++;
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == '[') {
            in_autoexec = ascii_begins(p, "[autoexec]") != nullptr;
            continue;
        }
        // The configuration is UTF-8; the DOS names in it are code page 437.
        if (!in_autoexec || dos_of_utf8(line, dos, sizeof dos) != 0)
            continue;
        snprintf(where, sizeof where, "line %ld of %s", ln, shown);
        int r = names_other(dos, own, where, why, n);
        if (r > best)
            best = r;
    }
    give(text);
    return best;
}

// Why the load line in ACAD.LSP stays: another installation that AUTOEXEC.BAT
// (or the DOSBox configuration) sets RUVCAD to still has its loader there
// (kept by rule), or nothing tells whether one has (counted as kept).
// nullptr when it may go.
const char *load_line_stays(const answers *a, char *why, size_t n, int *counted)
{
    char own[ANS_BUF * 2];
    full_dir(path, own, sizeof own);
    why[0] = 0;
    int best = 0;
    if (a->modauto == 'Y') {
        // Read while no other run rewrites it, which would show half a file.
        int lk = lock_file(a->apath);
        dfile *f = dopen(a->apath, "r");
        if (f) {
            char *line = (char *)take(LINE_BUF);
            if (!line)
                mem_err();
            char where[ANS_BUF * 2];
            // A line naming an installation that is there wins over one
            // naming a drive this run cannot look at.
            int ln = 0;
            while (best < 2 && dgetline(f, line, LINE_BUF, nullptr)) {
                ln++;
                snprintf(where, sizeof where, "line %d of %s", ln, a->apath);
                int r = names_other(line, own, where, why, n);
                if (r > best)
                    best = r;
            }
            give(line);
            dclose(f);
        }
        lock_drop(lk);
    }
    if (best < 2 && dosbox_conf()) {
        int r = dosbox_names_other(own, why, n);
        if (r > best)
            best = r;
    }
    *counted = best < 2;
    if (best == 0 && a->modauto != 'Y') {
        snprintf(why, n, "no AUTOEXEC.BAT was named, so another installation may need it");
        best = 1;
    }
    return best ? why : nullptr;
}

void kept(const char *name, const char *why)
{
    log_kept(name, why);
    _outtext("\nKept ");
    _outtext(name);
    _outtext(": ");
    _outtext(why);
}

void fail_remove(const char *name)
{
    int e = errno;
    snprintf(er_msg, sizeof er_msg, "Error - cannot remove %s, TOVSET cancelled.", name);
    er_exit(er_msg, e);
}

// The row of one removal, a file's or the directory's: in a listing
// "Remove NAME" and what the listing adds after it; for the real one
// "Removing NAME...", the step in the log, and "Completed." from
// removed_row once it is gone. step is "Remove" or "Remove directory".
void remove_row(const char *step, const char *name, int dry, const char *listed = "")
{
    _outtext(dry ? "\n" : "\nRemoving");
    _outtext(dry ? step : step + strlen("Remove"));
    _outtext(" ");
    _outtext(name);
    if (dry) {
        _outtext(listed);
        return;
    }
    _outtext("...");
    log_step(step, name);
}

void removed_row()
{
    log_done();
    _outtext("Completed.");
}

// One installed file, removed when it is what `disk` (a file of the
// installation disk) or else `text` (the loader's) says it must be; a copy
// that is the disk's own file is the installation's when the removal runs
// in the install directory itself. With `last`, the running installer's
// copy there, which a host may refuse to remove while it runs. 1 when it
// goes.
int remove_file(const char *name, const char *disk, const char *text, int dry, int last = 0)
{
    char *full = full_name(path, name);
    int gone = 0;
    if (!dexists(full)) {
        give(full);
        return 0;
    }
    t.found = 1;
    const char *why = nullptr;
    if (!disfile(full))
        why = "it is not a file";
    else if (disk && !dexists(disk)) {
        why = "there is no installation disk file to compare it with";
        t.no_disk = 1;
    } else if (disk && !dsame(disk, full) && !dsame_bytes(disk, full))
        why = "it differs from the installation disk's file";
    else if (!disk && !same_text(full, text))
        why = "it is not the loader file these command names give";

    if (why) {
        kept(full, why);
        if (!dry)
            note_kept(full, why);
        t.files_kept++;
    } else if (dry) {
        char num[32];
        snprintf(num, sizeof num, " (%lld bytes)", (long long)size_of(full));
        remove_row("Remove", full, 1, num);
        gone = 1;
    } else {
        // Gone from its directory on the disk too before it is reported
        // so: a power cut must not bring it back.
        remove_row("Remove", full, 0);
        int r = dremove(full);
        int e = errno;
        if (r != 0 && last && (e == EACCES || e == EBUSY || e == ETXTBSY || e == EPERM)) {
            char w[300];
            snprintf(w, sizeof w,
                     "it is the running installer, which cannot be removed while it runs (%s): "
                     "delete it once TOVSET has ended",
                     strerror(e));
            _outtext("kept.");
            kept(full, w);
            note_kept(full, w);
            t.files_kept++;
            t.running = 1;
            give(full);
            return 0;
        }
        if (r != 0 || dsyncdir(full) != 0)
            fail_remove(full);
        removed_row();
        note_removed(path);
        gone = 1;
    }
    give(full);
    return gone;
}

}  // namespace

// The file holds exactly the text as a text-mode write leaves it, each
// newline as CR LF.
int same_text(const char *a, const char *text)
{
    dfile *f = dopen(a, "rb");
    if (!f)
        return 0;
    int same = 1;
    for (const char *p = text; *p && same; p++) {
        if (*p == '\n' && dgetc(f) != '\r')
            same = 0;
        else if (same && dgetc(f) != (unsigned char)*p)
            same = 0;
    }
    if (same && (dgetc(f) != -1 || derror(f)))
        same = 0;
    dclose(f);
    return same;
}

int64_t size_of(const char *name)
{
    dfile *f = dopen(name, "rb");
    if (!f)
        return -1;
    int64_t n = dlength(f);
    dclose(f);
    return n;
}

int scan_lines(const char *fname, const char *want, int near, int dry, const char *keep)
{
    // Read while no other run rewrites it, which would show half a file.
    int lk = lock_file(fname);
    dfile *f = dopen(fname, "r");
    if (!f) {
        int e = errno;
        lock_drop(lk);
        errno = e;
        return -1;
    }
    char *line = (char *)take(LINE_BUF);
    if (!line)
        mem_err();
    int cut, ln = 0, found = 0;
    while (dgetline(f, line, LINE_BUF, &cut)) {
        ln++;
        if (!cut && strcmp(line, want) == 0) {
            found++;
            if (keep) {
                line_row("\nKept in ", fname, ln, line, 0);
                _outtext(": ");
                _outtext(keep);
            } else if (dry) {
                line_row("\nDrop from ", fname, ln, line, 0);
            }
        } else if (looks_like(line, near)) {
            line_row("\nKept in ", fname, ln, line, cut);
        }
    }
    give(line);
    int e = dreason(f);
    dclose(f);
    lock_drop(lk);
    errno = e;
    return e ? -1 : found;
}

namespace {

// The load line of ACAD.LSP, the same for every installation: it stays
// while another one needs it.
void drop_load_line(const answers *a, int dry)
{
    stop_point();
    char why[400];
    int counted = 0;
    const char *keep = load_line_stays(a, why, sizeof why, &counted);
    load_line(a->buf);
    drop_line(a->lpath, a->buf, NEAR_LOAD, dry, keep, counted);
}

// The SET line of AUTOEXEC.BAT, and the same line in a DOSBox
// configuration when the run is given it; only the exact line goes.
// Counted among the lines it put in when the answers say it went in
// there, or it is there; one that cannot be seen is kept.
void drop_set_lines(const answers *a, int dry)
{
    stop_point();
    set_line(path, a->buf);
    drop_line(a->apath, a->buf, NEAR_SET, dry);
    if (dosbox_conf() && dosbox_has(a->buf)) {
        t.lines++;
        t.found = 1;
        if (dry)
            dosbox_list(a->buf, 0);
        else {
            log_host_step("Change", dosbox_conf());
            dosbox_set(dosbox_conf(), a->buf, 0);
            log_done();
            note_dosbox(dosbox_conf(), a->buf, 1);
        }
    } else if (a->dosbox == 'Y') {
        t.lines++;
        if (!dosbox_conf()) {
            kept("the SET line in the [autoexec] of the DOSBox configuration",
                 "it is not seen without --dosbox FILE");
            t.lines_kept++;
        }
    }
}

// The loader and the eleven copies, each that is the installation's:
// how many went (in a dry run, would go).
int remove_copies(int dry)
{
    size_t n = lisp_text(ctname, tkname, nullptr, 0);
    char *text = (char *)take(n + 1);
    if (!text)
        mem_err();
    lisp_text(ctname, tkname, text, n + 1);
    int gone = remove_file("TOVIK.LSP", nullptr, text, dry);
    give(text);
    // Started in the install directory, the installer that runs is one
    // of the copies: it goes last.
    int home = 0;
    for (const char *f : product_file) {
        char *full = full_name(path, f);
        if (strcmp(f, "TOVSET.EXE") == 0 && dsame(f, full))
            home = 1;
        else
            gone += remove_file(f, f, nullptr, dry);
        give(full);
        stop_point();
    }
    if (home)
        gone += remove_file("TOVSET.EXE", "TOVSET.EXE", nullptr, dry, 1);
    stop_point();
    return gone;
}

// The directory itself, once nothing else is in it (`gone` of its files
// went in a dry run); never a drive's root, however the answer spells it.
void remove_dir(int gone, int dry)
{
    int left = dentries(path);
    if (dry && left >= 0)
        left -= gone;
    if (is_root(path)) {
        // stays, and is no one's to count
    } else if (is_link(path)) {
        // The files went through it; the link itself the user made.
        kept(path, "it is a link of the user's");
        if (!dry)
            note_kept(path, "it is a link of the user's");
        t.link = 1;
        t.found = 1;
    } else if (left != 0) {
        // The running installer's copy alone is no file of the user's.
        const char *why = t.running && left == 1
                              ? "the running installer TOVSET.EXE is still in it; remove it "
                                "once TOVSET has ended"
                              : "other files are in it";
        kept(path, why);
        if (!dry)
            note_kept(path, why);
    } else if (dry) {
        remove_row("Remove directory", path, 1);
        t.found = 1;
    } else {
        // and its name gone from the directory above, on the disk
        remove_row("Remove directory", path, 0);
        if (drmdir(path) != 0 || dsyncdir(path) != 0)
            fail_remove(path);
        removed_row();
        note_rmdir(path);
        t.found = 1;
    }
}

// The removal's status from what it found and kept.
int removal_status()
{
    if (!t.found)
        return 4;
    if (t.files_kept || t.lines_kept || t.link) {
        if (t.no_disk)
            _outtext("\nTo remove the copies kept, run the removal from the installation disk.");
        return 3;
    }
    return 0;
}

}  // namespace

int remove_installed(const answers *a, int dry)
{
    t = tally{};
    if (!dry)
        _outtext("\nRemoving TOVIK...");
    // The edits first: once they are gone nothing loads what follows. A
    // break is taken between two steps, never inside one.
    if (a->autolsp == 'Y')
        drop_load_line(a, dry);
    if (a->modauto == 'Y')
        drop_set_lines(a, dry);
    if (disdir(path)) {
        remove_dir(remove_copies(dry), dry);
    } else if (dexists(path)) {
        // Something stands there that cannot be looked into as a directory
        // (a file, or one the system cannot look at now): whatever of the
        // installation is in it stays, and the removal says it is not whole.
        const char *why = "it cannot be looked into as a directory";
        kept(path, why);
        if (!dry)
            note_kept(path, why);
        t.files_kept = PRODUCTS + 1;
        t.found = 1;
    }
    return removal_status();
}

void removal_line(int status, int dry, char *out, size_t n)
{
    if (status == 4) {
        snprintf(out, n, "No installation of TOVIK was found here.");
    } else if (status == 3) {
        snprintf(
            out, n,
            "TOVIK %s removed in part: %d of %d files and %d of the %d lines it put in %s kept.",
            dry ? "would be" : "was", t.files_kept, PRODUCTS + 1, t.lines_kept, t.lines,
            dry ? "would be" : "were");
        // The directory, a link, is not among them: said after them.
        size_t k = strlen(out);
        if (t.link && k > 0 && k < n)
            snprintf(out + k - 1, n - k + 1, "; so %s the link %s.", dry ? "would" : "was", path);
    } else {
        snprintf(out, n, "%s", dry ? "" : "TOVIK was removed.");
    }
}
