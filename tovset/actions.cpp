// What one run does with its answers: the loader file, the eleven copies,
// then the AUTOEXEC.BAT and ACAD.LSP edits the user agreed to.
#include <stdio.h>

#include "platform/keys/brk.h"

#include "filework/filework.h"
#include "tovset/frame.h"
#include "tovset/install.h"
#include "tovset/summary.h"

namespace {

const char *const product[] = {
    "TOVSET.EXE", "_TOVIK.LSP", "TOVIK.DCL", "TOVIK.DOC",
    "TOVIK.HLP", "TOVIK.HLX", "TK.INI", "CT.INI",
    "RUV_LOGO.SLD", "LISTING.TXT", "CATALOG.TXT",
};


}  // namespace

// A Ctrl-C or a signal during the work stops it between two steps, or
// inside a copy; brk_point is where the steps let it.
void install_files(answers *a)
{
    brk_work(1);
    brk_point();
    makelisp();
    note_written(path);
    for (const char *f : product) {
        brk_point();
        copyfile(path, f);
        note_written(path);
    }

    if (a->modauto == 'Y') {
        for (char *p = path; *p; p++)
            if (*p >= 'a' && *p <= 'z')
                *p = (char)(*p - 'a' + 'A');
        snprintf(a->buf, 81, "SET RUVCAD=%s", path);
        brk_point();
        addline(1, a->apath, a->buf);
        note_changed(a->apath, a->buf);
        summary_check_set(a->apath, path);
    }
    if (a->autolsp == 'Y') {
        snprintf(a->buf, 81, "(load (strcat (getenv %cRUVCAD%c)%c/tovik.lsp%c)) ; loads TOVIK",
                 '"', '"', '"', '"');
        brk_point();
        addline(0, a->lpath, a->buf);
        note_changed(a->lpath, a->buf);
    }
    brk_work(0);
}
