// What one run does with its answers: the loader file, the eleven copies,
// then the AUTOEXEC.BAT and ACAD.LSP edits the user agreed to.
#include <stdio.h>

#include "filework/filework.h"
#include "tovset/frame.h"
#include "tovset/install.h"

namespace {

const char *const product[] = {
    "TOVSET.EXE", "_TOVIK.LSP", "TOVIK.DCL", "TOVIK.DOC",
    "TOVIK.HLP", "TOVIK.HLX", "TK.INI", "CT.INI",
    "RUV_LOGO.SLD", "LISTING.TXT", "CATALOG.TXT",
};

}  // namespace

void install_files(answers *a)
{
    makelisp();
    for (const char *f : product)
        copyfile(path, f);

    if (a->modauto == 'Y') {
        for (char *p = path; *p; p++)
            if (*p >= 'a' && *p <= 'z')
                *p = (char)(*p - 'a' + 'A');
        snprintf(a->buf, ANS_BUF, "SET RUVCAD=%s", path);
        addline(1, a->apath, a->buf);
    }
    if (a->autolsp == 'Y') {
        snprintf(a->buf, ANS_BUF, "(load (strcat (getenv %cRUVCAD%c)%c/tovik.lsp%c)) ; loads TOVIK",
                 '"', '"', '"', '"');
        addline(0, a->lpath, a->buf);
    }
}
