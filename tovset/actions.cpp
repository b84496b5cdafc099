// What one run does with its answers: the loader file, the eleven copies,
// then the AUTOEXEC.BAT and ACAD.LSP edits the user agreed to.
#include "tovset/actions.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/hostfs.h"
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

namespace {

// The clash log_clash found, and whether the run only reads that file.
char clash_name[HOST_PATH];
int clash_read;

int clash_dos(const char *dosname, int reads)
{
    char full[ANS_BUF + 16];
    if (!dosname || clash_name[0])
        return clash_name[0] != 0;
    if (dos_full(dosname, full, sizeof full) != 0)
        snprintf(full, sizeof full, "%s", dosname);
    if (!log_is_dos(full))
        return 0;
    snprintf(clash_name, sizeof clash_name, "%s", full);
    clash_read = reads;
    return 1;
}

// A host file, named in code page 437 as the messages give DOS names.
int clash_host(const char *host, int reads)
{
    if (!host || clash_name[0])
        return clash_name[0] != 0;
    if (!log_is(host))
        return 0;
    dos_shown(host, clash_name, sizeof clash_name);
    clash_read = reads;
    return 1;
}

}  // namespace

const char *log_clash(const answers *a, int removing, const char *answers_file, int *reads)
{
    static const char *const work_files[] = {"TOVIK.TMP", "TOVIKNEW.TMP", "TOVIKTMP.REC",
                                             "TOVIKPRB.TMP"};
    char full[ANS_BUF + 16];
    clash_name[0] = 0;
    clash_read = 0;
    clash_dos(a->modauto == 'Y' ? a->apath : nullptr, 0);
    clash_dos(a->autolsp == 'Y' ? a->lpath : nullptr, 0);
    // the work file, the first pass's own and the record of whose it is,
    // the probe of their place and the note of where they are, in the
    // work directory
    for (const char *w : work_files) {
        char at[ANS_BUF + 16];
        work_path(w, at, sizeof at);
        clash_dos(at, 0);
    }
    clash_dos(in_dir(path, "TOVIK.LSP", full), 0);
    for (const char *f : product_file)
        clash_dos(in_dir(path, f, full), 0);
    // The DOSBox configuration is read for its mounts, and rewritten only
    // where its [autoexec] gets or loses the line.
    clash_host(dosbox_conf(), a->modauto != 'Y' || (a->dosbox != 'Y' && !removing));
    // What only is read: the disk's own files, the answers.
    for (const char *f : product_file)
        clash_dos(f, 1);
    if (answers_file && strcmp(answers_file, "-") != 0)
        clash_host(answers_file, 1);
    if (reads)
        *reads = clash_read;
    if (clash_name[0])
        log_drop();
    else
        log_ready();
    return clash_name[0] ? clash_name : nullptr;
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
        addline(LINE_FIRST, a->apath, a->buf);
        log_done();
        note_changed(a->apath, a->buf);
        summary_check_set(a->apath, path);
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
