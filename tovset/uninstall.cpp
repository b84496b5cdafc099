// Removing an installation: the edits taken back through the line
// inserter's rewrite, then each installed file that is still exactly what
// the installation wrote, then the install directory once it is empty.
// Whatever is not exactly the installer's is kept, and said so.
#include "tovset/unattended.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "filework/filework.h"
#include "filework/fullname.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/files/heap.h"
#include "platform/keys/lockwait.h"
#include "platform/screen/textscr.h"
#include "tovset/drivemap.h"
#include "tovset/frame.h"
#include "tovset/install.h"
#include "tovset/runlog.h"

using namespace scr;

namespace {

enum { LINE_BUF = 501 };

int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// s begins with the lower-case word w, in any case.
int begins(const char *s, const char *w)
{
    for (; *w; s++, w++)
        if (lower((unsigned char)*s) != *w)
            return 0;
    return 1;
}

// A line that looks like one the installer writes without being it.
int looks_like(const char *line, int near)
{
    if (near == NEAR_SET) {
        while (*line == ' ' || *line == '\t')
            line++;
        return begins(line, "set ruvcad");
    }
    if (near == NEAR_LOAD)
        for (const char *p = line; *p; p++)
            if (begins(p, "tovik.lsp"))
                return 1;
    return 0;
}

void line_row(const char *what, const char *fname, int ln, const char *text, int cut)
{
    char num[32];
    snprintf(num, sizeof num, " line %d: ", ln);
    _outtext(what);
    _outtext(fname);
    _outtext(num);
    _outtext(text);
    if (cut)
        _outtext("...");
}

// Take one line out of AUTOEXEC.BAT or ACAD.LSP, when it is there.
void drop_line(const char *fname, const char *line, int near, int dry)
{
    if (!disfile(fname))
        return;
    // One pass over the file as it was found, so that the line numbers
    // listed are the same in a dry run and a real one.
    int n = scan_lines(fname, line, near, dry);
    if (n > 0 && !dry) {
        log_step("Change", fname);
        addline(LINE_DROP, fname, line);
        log_done();
    }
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
    snprintf(er_msg, sizeof er_msg, "Error - cannot remove %s, TOVSET cancelled.", name);
    er_exit(er_msg);
}

// One installed file, removed when it is what `disk` (a file of the
// installation disk) or else `text` (the loader's) says it must be.
// 1 when it goes.
int remove_file(const char *name, const char *disk, const char *text, int dry)
{
    char *full = full_name(path, name);
    int gone = 0;
    if (!dexists(full)) {
        give(full);
        return 0;
    }
    const char *why = nullptr;
    if (!disfile(full))
        why = "it is not a file";
    else if (disk && !dexists(disk))
        why = "there is no installation disk file to compare it with";
    else if (disk && dsame(disk, full))
        why = "it is the installation disk's own file";
    else if (disk && !same_files(disk, full))
        why = "it differs from the installation disk's file";
    else if (!disk && !same_text(full, text))
        why = "it is not the loader file these command names give";

    if (why) {
        kept(full, why);
    } else if (dry) {
        char num[32];
        snprintf(num, sizeof num, " (%lld bytes)", (long long)size_of(full));
        _outtext("\nRemove ");
        _outtext(full);
        _outtext(num);
        gone = 1;
    } else {
        _outtext("\nRemoving ");
        _outtext(full);
        _outtext("...");
        log_step("Remove", full);
        if (dremove(full) != 0)
            fail_remove(full);
        log_done();
        _outtext("Completed.");
        gone = 1;
    }
    give(full);
    return gone;
}

}  // namespace

// The same bytes in both files.
int same_files(const char *a, const char *b)
{
    dfile *fa = dopen(a, "rb");
    dfile *fb = dopen(b, "rb");
    int same = fa && fb;
    while (same) {
        int x = dgetc(fa), y = dgetc(fb);
        if (x != y)
            same = 0;
        else if (x < 0)
            break;
    }
    if (same && (derror(fa) || derror(fb)))
        same = 0;
    if (fa)
        dclose(fa);
    if (fb)
        dclose(fb);
    return same;
}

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

int scan_lines(const char *fname, const char *want, int near, int dry)
{
    // Read while no other run rewrites it, which would show half a file.
    int lk = lock_file(fname);
    dfile *f = dopen(fname, "r");
    if (!f) {
        lock_drop(lk);
        return 0;
    }
    char *line = (char *)take(LINE_BUF);
    if (!line)
        mem_err();
    size_t len = 0;
    int over = 0, ln = 1, found = 0;
    for (;;) {
        int ch = dgetc(f);
        if (ch == '\n' || ch < 0) {
            if (ch < 0 && len == 0 && !over)
                break;
            line[len] = 0;
            if (!over && strcmp(line, want) == 0) {
                found++;
                if (dry)
                    line_row("\nDrop from ", fname, ln, line, 0);
            } else if (looks_like(line, near)) {
                line_row("\nKept in ", fname, ln, line, over);
            }
            if (ch < 0)
                break;
            ln++;
            len = 0;
            over = 0;
        } else if (len < LINE_BUF - 1) {
            line[len++] = (char)ch;
        } else {
            over = 1;
        }
    }
    give(line);
    dclose(f);
    lock_drop(lk);
    return found;
}

void remove_installed(const answers *a, int dry)
{
    if (!dry)
        _outtext("\nRemoving TOVIK...");
    // The edits first: once they are gone nothing loads what follows.
    if (a->autolsp == 'Y') {
        load_line(a->buf);
        drop_line(a->lpath, a->buf, NEAR_LOAD, dry);
    }
    if (a->modauto == 'Y') {
        set_line(path, a->buf);
        drop_line(a->apath, a->buf, NEAR_SET, dry);
        // The same line in a DOSBox configuration, when the run is given
        // it; only the exact line goes.
        if (dosbox_conf() && dosbox_has(a->buf)) {
            if (dry)
                dosbox_list(a->buf, 0);
            else
                dosbox_set(dosbox_conf(), a->buf, 0);
        } else if (!dosbox_conf() && a->dosbox == 'Y') {
            kept("the SET line in the [autoexec] of the DOSBox configuration",
                 "it is not seen without --dosbox FILE");
        }
    }

    if (!disdir(path))
        return;
    size_t n = lisp_text(ctname, tkname, nullptr, 0);
    char *text = (char *)take(n + 1);
    if (!text)
        mem_err();
    lisp_text(ctname, tkname, text, n + 1);
    int gone = remove_file("TOVIK.LSP", nullptr, text, dry);
    give(text);
    for (const char *f : product_file)
        gone += remove_file(f, f, nullptr, dry);

    // The directory itself, once nothing else is in it; never a drive's
    // root.
    size_t pl = strlen(path);
    if (pl == 0 || path[pl - 1] == '\\' || path[pl - 1] == ':')
        return;
    int left = dentries(path);
    if (dry && left >= 0)
        left -= gone;
    if (left != 0) {
        kept(path, "other files are in it");
    } else if (dry) {
        _outtext("\nRemove directory ");
        _outtext(path);
    } else {
        _outtext("\nRemoving directory ");
        _outtext(path);
        _outtext("...");
        log_step("Remove directory", path);
        if (drmdir(path) != 0)
            fail_remove(path);
        log_done();
        _outtext("Completed.");
    }
}
