// The loader file generator: TOVIK.LSP in the install directory, the small
// LISP program that defines the two commands under the names the user
// chose and loads the main program when one of them is first used.

#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/files/heap.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "filework/fail.h"
#include "filework/filework.h"

using namespace scr;

namespace {

// Where the loader's text goes: the file being written, or a buffer of n
// bytes that takes as much of it as fits and counts all of it.
struct lisp_out {
    dfile *f;
    char *mem;
    size_t n, len;
};

void lput(const char *s, lisp_out *o)
{
    if (o->f) {
        dputs(s, o->f);
        return;
    }
    for (; *s; s++, o->len++)
        if (o->len + 1 < o->n)
            o->mem[o->len] = *s;
}

void lputc(char c, lisp_out *o)
{
    if (o->f) {
        dputc(c, o->f);
        return;
    }
    char s[2] = {c, 0};
    lput(s, o);
}

// One command definition: look for the main program, load it once, then
// call its entry with the tool's number. The name goes in as data.
void put_command(lisp_out *o, const char *name, int ic)
{
    lput("(defun C:", o);
    lput(name, o);
    lput(R"lsp(( / fn)(if (not _tovik)(progn (if(setq fn (toviklocfile "_TOVIK.LSP")))lsp", o);
    lput(R"lsp((progn(princ "\nLoading program...")(load fn))(progn)lsp", o);
    lput(R"lsp((princ "\n\nError - could not locate _TOVIK.LSP which is required to"))lsp", o);
    lput(R"lsp((princ "\nrun TOVIK )lsp" TOVSET_VERSION
         R"lsp(. Please ensure file is located on you ACAD path,"))lsp",
         o);
    lput(R"lsp((princ "\nRUVCAD path, or in the current directory. Read TOVIK.DOC for"))lsp", o);
    lput(R"lsp((princ "\ninstallation instructions.")))))(if _tovik (_tovik )lsp", o);
    lputc((char)('0' + ic), o);
    lput("))(princ))", o);
}

// toviklocfile: the directory in RUVCAD first, then the CAD program's own
// search path.
// Each backslash is one character of a LISP string escape.
void put_locator(lisp_out *o)
{
    lput(
        R"lsp((defun toviklocfile ( fnm / rslt tmp)(setq rslt nil)(if (setq tmp (getenv "RUVCAD")))lsp",
        o);
    lput(R"lsp((progn (if (/= ")lsp", o);
    lputc('\\', o);
    lputc('\\', o);
    lput(R"lsp(" (substr tmp (strlen tmp) 1))(setq tmp (strcat tmp ")lsp", o);
    lputc('\\', o);
    lputc('\\', o);
    lput("\")))", o);
    lput(R"lsp((setq tmp (strcat tmp fnm))(if (findfile tmp)(setq rslt tmp))))(if (= nil rslt))lsp",
         o);
    lput(R"lsp((progn(if (setq tmp (findfile fnm))(setq rslt tmp))))(setq rlst rslt))(princ))lsp",
         o);
}

// The whole loader file, its two header lines first.
void put_loader(lisp_out *o, const char *ct, const char *tk)
{
    lput(";;_TOVIK.LSP  TOVIK " TOVSET_VERSION " (C) 1995 RUV CAD Software", o);
    lput("\n;;RUV CAD Software, Mill Street 7, 4020 Lindenfeld\n", o);
    put_command(o, ct, 0);
    put_command(o, tk, 1);
    put_locator(o);
}

}  // namespace

size_t lisp_text(const char *ct, const char *tk, char *out, size_t n)
{
    lisp_out o = {nullptr, out, n, 0};
    put_loader(&o, ct, tk);
    if (n > 0)
        out[o.len < n ? o.len : n - 1] = 0;
    return o.len;
}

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

    lisp_out o = {fpo, nullptr, 0, 0};
    put_loader(&o, ctname, tkname);

    // The stream remembers a failed write; a short loader file is never
    // reported as built, nor one that is not yet on the disk (its name in
    // the install directory goes there with the copies': copies_done).
    int bad = derror(fpo) || dsync(fpo) != 0;
    if (dclose(fpo) != 0)
        bad = 1;
    if (bad)
        file_fail(CANNOT_WRITE, buf, buf);

    _outtext("Completed.");
    give(buf);
}
