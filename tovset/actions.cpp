// What one run does with its answers: the loader file, the eleven copies,
// then the AUTOEXEC.BAT and ACAD.LSP edits the user agreed to.
#include "tovset/actions.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/stops/stops.h"

#include "filework/filework.h"
#include "tovset/dosbox_ask.h"
#include "tovset/drivemap.h"
#include "frame/frame.h"
#include "frame/install.h"
#include "frame/runlog.h"
#include "frame/summary.h"

const char *const product_file[PRODUCTS] = {
    "TOVSET.EXE", "_TOVIK.LSP", "TOVIK.DCL",    "TOVIK.DOC",   "TOVIK.HLP",   "TOVIK.HLX",
    "TK.INI",     "CT.INI",     "RUV_LOGO.SLD", "LISTING.TXT", "CATALOG.TXT",
};

void set_line(const char *dir, char *out)
{
    // The directory question keeps the directory short enough for it.
    snprintf(out, ANS_BUF, "SET RUVCAD=%s", dir);
    ascii_caps(out);
}

void load_line(char *out)
{
    snprintf(out, ANS_BUF, "(load (strcat (getenv %cRUVCAD%c)%c/tovik.lsp%c)) ; loads TOVIK", '"',
             '"', '"', '"');
}

const char *in_dir(const char *dir, const char *name, char *out)
{
    size_t n = strlen(dir);
    snprintf(out, ANS_BUF + 16, "%s%s%s", dir, n && dir[n - 1] == '\\' ? "" : "\\", name);
    return out;
}

const char *log_clash(const answers *a)
{
    static char full[ANS_BUF + 16];
    const char *const edited[2] = {a->modauto == 'Y' ? a->apath : nullptr,
                                   a->autolsp == 'Y' ? a->lpath : nullptr};
    const char *clash = nullptr;
    for (const char *f : edited)
        if (!clash && f && log_is_dos(f))
            clash = f;
    // the work file, the first pass's own and the record of whose it is,
    // in the work directory
    const char *const work[3] = {"TOVIK.TMP", "TOVIKNEW.TMP", "TOVIKTMP.REC"};
    for (const char *w : work) {
        char at[ANS_BUF + 16];
        work_path(w, at, sizeof at);
        if (!clash && dos_full(at, full, sizeof full) == 0 && log_is_dos(full))
            clash = full;
    }
    if (!clash && log_is_dos(in_dir(path, "TOVIK.LSP", full)))
        clash = full;
    for (const char *f : product_file)
        if (!clash && log_is_dos(in_dir(path, f, full)))
            clash = full;
    if (clash)
        log_drop();
    else
        log_ready();
    return clash;
}

// A Ctrl-C or a signal during the work stops it between two steps, or
// inside a copy; stop_point is where the steps let it. The caller has the
// breaks deferred (stop_work) around the whole of its file work.
void install_files(answers *a)
{
    char full[ANS_BUF + 16];
    stop_point();
    log_step("Write", in_dir(path, "TOVIK.LSP", full));
    makelisp();
    log_done();
    note_written(path);
    for (const char *f : product_file) {
        stop_point();
        log_step("Copy", in_dir(path, f, full));
        copyfile(path, f);
        log_done();
        note_written(path);
    }

    if (a->modauto == 'Y') {
        ascii_caps(path);
        set_line(path, a->buf);
        stop_point();
        log_step("Change", a->apath);
        set_look_start(path);
        addline(LINE_FIRST, a->apath, a->buf, set_look);
        log_done();
        note_changed(a->apath, a->buf);
        set_look_end(a->apath);
        if (a->dosbox == 'Y') {
            stop_point();
            dosbox_set(dosbox_conf(), a->buf, 1);
            note_dosbox(dosbox_conf(), a->buf);
        }
        dosbox_warn(a);
    }
    if (a->autolsp == 'Y') {
        load_line(a->buf);
        stop_point();
        log_step("Change", a->lpath);
        addline(LINE_LAST, a->lpath, a->buf);
        log_done();
        note_changed(a->lpath, a->buf);
    }
}
