// What one run does with its answers: the loader file, the eleven copies,
// then the AUTOEXEC.BAT and ACAD.LSP edits the user agreed to.
#include "tovset/actions.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/hostfs.h"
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
                                             "TOVIKTMP.LCK", "TOVIKPRB.TMP"};
    char full[ANS_BUF + 16];
    clash_name[0] = 0;
    clash_read = 0;
    const char *const edited[2] = {a->modauto == 'Y' ? a->apath : nullptr,
                                   a->autolsp == 'Y' ? a->lpath : nullptr};
    for (const char *f : edited) {
        clash_dos(f, 0);
        // and the marker beside it while it is rewritten
        const char *bs = f ? strrchr(f, '\\') : nullptr;
        if (bs && snprintf(full, sizeof full, "%.*sTOVIKTMP.WHR", (int)(bs - f + 1), f) <
                      (int)sizeof full)
            clash_dos(full, 0);
    }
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

namespace {

// The steps of an installation, each on one file.
enum { WRITE_LOADER, COPY_PRODUCT, LINE_FIRST_IN, LINE_LAST_IN, LINE_INTO_DOSBOX };

void do_step(int step, const char *file, const char *line)
{
    switch (step) {
    case WRITE_LOADER: makelisp(); break;
    case COPY_PRODUCT: copyfile(path, file); break;
    case LINE_FIRST_IN:
    case LINE_LAST_IN:
        // AUTOEXEC.BAT's lines go past the look for a later SET line too.
        if (step == LINE_FIRST_IN)
            addline(LINE_FIRST, file, line, set_look);
        else
            addline(LINE_LAST, file, line);
        break;
    case LINE_INTO_DOSBOX: dosbox_set(file, line, 1); break;
    }
}

// A step of the installation on `file` (a name in the install directory,
// the text file to change, or the DOSBox configuration's host name): the
// point where a break may stop the run before it, its line in the log,
// the work, and what the summary tells of it.
void install_step(int step, const char *file, const char *line = nullptr)
{
    char full[ANS_BUF + 16];
    const int into_dir = step == WRITE_LOADER || step == COPY_PRODUCT;
    stop_point();
    if (step == LINE_INTO_DOSBOX)
        log_host_step("Change", file);
    else if (into_dir)
        log_step(step == WRITE_LOADER ? "Write" : "Copy", in_dir(path, file, full));
    else
        log_step("Change", file);
    do_step(step, file, line);
    log_done();
    if (step == LINE_INTO_DOSBOX)
        note_dosbox(file, line);
    else if (into_dir)
        note_written(path);
    else
        note_changed(file, line);
}

}  // namespace

// A Ctrl-C or a signal during the work stops it between two steps, or
// inside a copy; stop_point is where the steps let it. The caller has the
// breaks deferred (stop_work) around the whole of its file work.
void install_files(answers *a)
{
    install_step(WRITE_LOADER, "TOVIK.LSP");
    for (const char *f : product_file)
        install_step(COPY_PRODUCT, f);
    copies_done(path);
    if (a->modauto == 'Y') {
        ascii_caps(path);
        set_line(path, a->buf);
        set_look_start(path);
        install_step(LINE_FIRST_IN, a->apath, a->buf);
        set_look_end(a->apath);
        if (a->dosbox == 'Y')
            install_step(LINE_INTO_DOSBOX, dosbox_conf(), a->buf);
        dosbox_warn(a);
    }
    if (a->autolsp == 'Y') {
        load_line(a->buf);
        install_step(LINE_LAST_IN, a->lpath, a->buf);
    }
}
