// tovset_main, the interactive run from start to end: buffers, title
// screen, text window, the questions, the installation or the removal,
// the completion message.
#include <stdio.h>
#include <string.h>

#include "platform/console.h"
#include "platform/files/heap.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "platform/stops/stops.h"
#include "questions/questions.h"
#include "tovset/actions.h"
#include "tovset/answers.h"
#include "tovset/checks.h"
#include "frame/frame.h"
#include "frame/install.h"
#include "frame/runlog.h"
#include "tovset/sequence.h"
#include "frame/summary.h"
#include "tovset/tovset_main.h"
#include "tovset/uninstall.h"

using namespace scr;

namespace {

const options *opts = nullptr;

// The directory of a file location's full path: the path without the
// file's name, which gives the same full path again.
void dir_of(const char *full, const char *fname, char *out)
{
    size_t n = strlen(full), f = strlen(fname);
    n = n > f ? n - f : 0;
    memcpy(out, full, n);
    out[n] = 0;
}

// Room for the question under the text position: the window scrolled
// until five blank rows stand below it.
void make_room()
{
    _outtext("\n\n\n\n\n\n");
    _settextposition((short)(_gettextposition().row - 6), 1);
}

char *take_or_fail(size_t n)
{
    char *p = (char *)take(n);
    if (!p)
        mem_err();
    p[0] = 0;
    return p;
}

}  // namespace

void take_run_buffers(answers *a)
{
    drive = take_or_fail(3);
    a->lpath = take_or_fail(ANS_BUF);
    a->apath = take_or_fail(ANS_BUF);
    ctname = take_or_fail(ANS_BUF);
    tkname = take_or_fail(ANS_BUF);
    path = take_or_fail(ANS_BUF);
    a->buf = take_or_fail(ANS_BUF);
    bl1 = take_or_fail(BL1_LEN + 1);
    bl = take_or_fail(BL_LEN + 1);
    a->modauto = a->autolsp = a->create = 'N';
    a->dosbox = 0;

    memset(bl, ' ', BL_LEN);
    bl[BL_LEN] = 0;
    memset(bl1, ' ', BL1_LEN);
    bl1[BL1_LEN] = 0;
}

void tovset_options(const options *o)
{
    opts = o;
}

const options *run_options()
{
    return opts;
}

void save_answers(const char *file, const answers *a)
{
    char adir[ANS_BUF], ldir[ANS_BUF], msg[200];
    dir_of(a->apath, "AUTOEXEC.BAT", adir);
    dir_of(a->lpath, "ACAD.LSP", ldir);
    answer_values v = {drive[0],
                       path + 2,
                       ctname,
                       tkname,
                       a->modauto,
                       adir,
                       a->autolsp,
                       ldir,
                       a->create,
                       a->dosbox,
                       work_dir[0] ? work_dir : nullptr};
    if (answers_write(file, &v, msg, sizeof msg) < 0)
        late_note(msg);
    else
        note_saved(file);
}

void tovset_main()
{
    frame_start(0);
    answers a;
    take_run_buffers(&a);
    int removing = opts && opts->uninstall;
    summary_quiet(0);
    summary_removal(removing);
    summary_start();

    start_screen();
    _settextwindow(3, 4, 23, 79);

    // A removal asks the same questions, but makes nothing while asking.
    ask_only = removing;
    ask_questions(&a);
    ask_only = 0;
    log_answers(&a, nullptr);
    int reads = 0;
    const char *clash = log_clash(&a, removing, nullptr, &reads);
    if (clash) {
        snprintf(er_msg, sizeof er_msg, "Error - the log is %s, which TOVSET %s, TOVSET cancelled.",
                 clash, reads ? "reads" : "changes");
        er_exit(er_msg);
    }
    if (opts && opts->save_answers)
        save_answers(opts->save_answers, &a);

    const char *done = "\n\nInstallation complete, press any key to return to system.";
    // The file work, the removal's listing among it, takes a break only
    // where nothing is left half made.
    if (removing) {
        _outtext("\n");
        char line[200];
        // The list is read before it is answered: a long one waits on the
        // window's last row before its first rows would scroll out unseen.
        scr_paged("Press a key to see more...");
        stop_work(1);
        int st = remove_installed(&a, 1);
        stop_work(0);
        removal_line(st, 1, line, sizeof line);
        done = "\n\nNothing was removed, press any key to return to system.";
        const char *said = "Nothing was removed.";
        if (opts->dry_run) {
            run_checks(&a, 1, CHECK_ROWS);
            if (line[0])
                said = line;
        } else {
            make_room();
            scr_paged(nullptr);
            if (get_yesno("\nShall I remove TOVIK as listed above", 'N') == 'Y') {
                _outtext("\n");
                run_checks(&a, 1, CHECK_FATAL);
                stop_work(1);
                st = remove_installed(&a, 0);
                stop_work(0);
                removal_line(st, 0, line, sizeof line);
                said = line;
                // The rows above say what was kept, and why.
                done = st == 3 ? "\n\nTOVIK was removed in part, press any key to return to "
                                 "system."
                               : "\n\nUninstallation complete, press any key to return to system.";
            }
        }
        summary_end(END_DONE, said);
    } else {
        // Nothing of the installation is written before its needs are
        // seen to; what the questions made stays.
        run_checks(&a, 0, CHECK_FATAL);
        stop_work(1);
        install_files(&a);
        stop_work(0);
        summary_end(END_DONE, nullptr);
    }

    // A hang-up from here on is the last key: noted before the message is
    // shown, so that one that comes as soon as it is seen is no break.
    con_defer(1);
    _outtext(done);
    scr_paged(nullptr);
    kbd_last_key();
    set_colors(RESTORED_FG, RESTORED_BG);
    _setvideomode(_DEFAULTMODE);
    late_flush();
    con_end(0);
}
