// What one run does with its answers: the loader file, the eleven copies,
// then the AUTOEXEC.BAT and ACAD.LSP edits the user agreed to.
#include <stdio.h>

#include "filework/filework.h"
#include "tovset/frame.h"
#include "tovset/install.h"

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

void install_files(answers *a)
{
    makelisp();
    for (const char *f : product_file)
        copyfile(path, f);

    if (a->modauto == 'Y') {
        for (char *p = path; *p; p++)
            if (*p >= 'a' && *p <= 'z')
                *p = (char)(*p - 'a' + 'A');
        set_line(path, a->buf);
        addline(LINE_FIRST, a->apath, a->buf);
    }
    if (a->autolsp == 'Y') {
        load_line(a->buf);
        addline(LINE_LAST, a->lpath, a->buf);
    }
}
