// What one run does with its answers: the loader file, the eleven copies,
// then the AUTOEXEC.BAT and ACAD.LSP edits the user agreed to.
#include <stdio.h>

#include "platform/keys/brk.h"

#include "filework/filework.h"
#include "tovset/drivemap.h"
#include "tovset/frame.h"
#include "tovset/install.h"
#include "tovset/summary.h"

const char *const product_file[PRODUCTS] = {
    "TOVSET.EXE", "_TOVIK.LSP", "TOVIK.DCL", "TOVIK.DOC",
    "TOVIK.HLP", "TOVIK.HLX", "TK.INI", "CT.INI",
    "RUV_LOGO.SLD", "LISTING.TXT", "CATALOG.TXT",
};

void set_line(const char *dir, char *out)
{
    // The directory question keeps the directory short enough for it.
    snprintf(out, ANS_BUF, "SET RUVCAD=%s", dir);
    for (char *p = out; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
}

void load_line(char *out)
{
    snprintf(out, ANS_BUF, "(load (strcat (getenv %cRUVCAD%c)%c/tovik.lsp%c)) ; loads TOVIK",
             '"', '"', '"', '"');
}

// A Ctrl-C or a signal during the work stops it between two steps, or
// inside a copy; brk_point is where the steps let it.
void install_files(answers *a)
{
    brk_work(1);
    brk_point();
    makelisp();
    note_written(path);
    for (const char *f : product_file) {
        brk_point();
        copyfile(path, f);
        note_written(path);
    }

    if (a->modauto == 'Y') {
        for (char *p = path; *p; p++)
            if (*p >= 'a' && *p <= 'z')
                *p = (char)(*p - 'a' + 'A');
        set_line(path, a->buf);
        brk_point();
        addline(LINE_FIRST, a->apath, a->buf);
        note_changed(a->apath, a->buf);
        summary_check_set(a->apath, path);
        if (a->dosbox == 'Y') {
            brk_point();
            dosbox_set(dosbox_conf(), a->buf, 1);
            note_dosbox(dosbox_conf(), a->buf);
        }
        dosbox_warn(a);
    }
    if (a->autolsp == 'Y') {
        load_line(a->buf);
        brk_point();
        addline(LINE_LAST, a->lpath, a->buf);
        note_changed(a->lpath, a->buf);
    }
    brk_work(0);
}
