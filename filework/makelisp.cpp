// The loader file generator: TOVIK.LSP in the install directory, the small
// LISP program that defines the two commands under the names the user
// chose and loads the main program when one of them is first used.

#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/files/heap.h"
#include "platform/screen/textscr.h"
#include "tovset/frame.h"
#include "filework/fail.h"
#include "filework/filework.h"
#include "filework/fullname.h"

using namespace scr;

namespace {

// One command definition: look for the main program, load it once, then
// call its entry with the tool's number. The name goes in as data.
void put_command(dfile *fpo, const char *name, int ic)
{
    dputs("(defun C:", fpo);
    dputs(name, fpo);
    dputs(R"lsp(( / fn)(if (not _tovik)(progn (if(setq fn (toviklocfile "_TOVIK.LSP")))lsp", fpo);
    dputs(R"lsp((progn(princ "\nLoading program...")(load fn))(progn)lsp", fpo);
    dputs(R"lsp((princ "\n\nError - could not locate _TOVIK.LSP which is required to"))lsp", fpo);
    dputs(R"lsp((princ "\nrun TOVIK 2.0. Please ensure file is located on you ACAD path,"))lsp",
          fpo);
    dputs(R"lsp((princ "\nRUVCAD path, or in the current directory. Read TOVIK.DOC for"))lsp", fpo);
    dputs(R"lsp((princ "\ninstallation instructions.")))))(if _tovik (_tovik )lsp", fpo);
    dputc('0' + ic, fpo);
    dputs("))(princ))", fpo);
}

// toviklocfile: the directory in RUVCAD first, then the CAD program's own
// search path.
// Each backslash is one character of a LISP string escape.
void put_locator(dfile *fpo)
{
    dputs(R"lsp((defun toviklocfile ( fnm / rslt tmp)(setq rslt nil)(if (setq tmp (getenv "RUVCAD")))lsp",
          fpo);
    dputs(R"lsp((progn (if (/= ")lsp", fpo);
    dputc('\\', fpo);
    dputc('\\', fpo);
    dputs(R"lsp(" (substr tmp (strlen tmp) 1))(setq tmp (strcat tmp ")lsp", fpo);
    dputc('\\', fpo);
    dputc('\\', fpo);
    dputs("\")))", fpo);
    dputs(R"lsp((setq tmp (strcat tmp fnm))(if (findfile tmp)(setq rslt tmp))))(if (= nil rslt))lsp",
          fpo);
    dputs(R"lsp((progn(if (setq tmp (findfile fnm))(setq rslt tmp))))(setq rlst rslt))(princ))lsp",
          fpo);
}

}  // namespace

void makelisp()
{
    char *buf = full_name(path, "TOVIK.LSP");

    _outtext("\nInstalling files...");
    _outtext("\nBuilding ");
    _outtext(buf);
    _outtext("...");

    dfile *fpo = dopen(buf, "w");
    if (!fpo)
        file_fail(CANNOT_OPEN_WRITE, buf, buf);

    dputs(";;_TOVIK.LSP  TOVIK 2.0 (C) 1995 RUV CAD Software", fpo);
    dputs("\n;;RUV CAD Software, Mill Street 7, 4020 Lindenfeld\n", fpo);
    put_command(fpo, ctname, 0);
    put_command(fpo, tkname, 1);
    put_locator(fpo);

    // The stream remembers a failed write; a short loader file is never
    // reported as built, nor one that is not yet on the disk under its name.
    int bad = derror(fpo) || dsync(fpo) != 0;
    if (dclose(fpo) != 0)
        bad = 1;
    if (!bad && dsyncdir(buf) != 0)
        bad = 1;
    if (bad)
        file_fail(CANNOT_WRITE, buf, buf);

    _outtext("Completed.");
    give(buf);
}
