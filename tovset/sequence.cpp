// The questions of one run, in their fixed order, with their defaults.
#include "tovset/sequence.h"

#include <stdio.h>

#include "questions/questions.h"
#include "platform/screen/textscr.h"
#include "tovset/dosbox_ask.h"
#include "frame/frame.h"
#include "frame/install.h"

using namespace scr;

void ask_questions(answers *a)
{
    get_drive(drive, "Enter the drive letter you wish to install TOVIK to", "C");
    get_path(drive, path, "\\RUVCAD");
    get_string(ctname, "Name entered to access Change Text", "CT");
    get_string(tkname, "Name entered to access Change Property", "TK");

    _outtext("\n\nIn order for TOVIK to work properly, TOVIK must be located");
    _outtext("\non your SET ACAD=path, in the current directory or in a path");
    _outtext("\nspecified by SET RUVCAD=. Shall I set the RUVCAD environment");
    _outtext("\nvariable RUVCAD to:");
    // get_path keeps the directory short enough for this line to fit whole.
    snprintf(a->buf, ANS_BUF, "\n\n    SET RUVCAD=%s", path);
    _outtext(a->buf);

    a->modauto = get_yesno("\nand add it to your AUTOEXEC.BAT file", 'Y');
    // The yes/no prompt leaves us on the blank row above its question; this
    // puts the next question right under it.
    _outtext("\n");

    snprintf(a->buf, ANS_BUF, "%s:\\", drive);
    if (a->modauto == 'Y') {
        get_fpath(a->apath, "Where is AUTOEXEC.BAT located", a->buf, "AUTOEXEC.BAT");
        if (fpath_made)
            a->create = 'Y';
        // DOSBox runs the lines of its own [autoexec], not this file,
        // unless one of them calls it: the SET line is wanted there too.
        // The question fits one row with its field, right under the
        // location, on its message row (blank once the location is taken),
        // so that what follows stands where it stands without it.
        if (!ask_only && dosbox_judge(a->apath) == DBX_NOT_RUN) {
            _settextposition((short)(_gettextposition().row - 1), 1);
            a->dosbox =
                get_yesno("Also set RUVCAD in DOSBox's [autoexec], which skips AUTOEXEC.BAT", 'Y');
        }
    }

    a->autolsp = get_yesno("Should I modify your ACAD.LSP file to load TOVIK automatically", 'Y');
    snprintf(a->buf, ANS_BUF, "%s:\\ACADR13\\COMMON\\SUPPORT", drive);
    if (a->autolsp == 'Y') {
        get_fpath(a->lpath, "Where is ACAD.LSP located\n", a->buf, "ACAD.LSP");
        if (fpath_made)
            a->create = 'Y';
    }
}
