// Title screen, fatal exit, memory failure and cancel.
#include "frame/frame.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/console.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosname.h"
#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
#include "platform/files/heap.h"
#include "platform/process/say.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/progress.h"
#include "platform/screen/textscr.h"
#include "platform/stops/stops.h"
#include "frame/runlog.h"
#include "frame/summary.h"

using namespace scr;

int no_user = 0;
char work_dir[ANS_BUF];

int work_dir_set(const char *dir)
{
    char full[ANS_BUF];
    // The work files' protocol needs a host directory's locks and renames.
    if (dos_full(dir, full, sizeof full) != 0 || !disdir(full) || dinside(full))
        return -1;
    memcpy(work_dir, full, strlen(full) + 1);
    return 0;
}

void work_path(const char *name, char *out, size_t n)
{
    size_t k = strlen(work_dir);
    if (!k)
        snprintf(out, n, "%s", name);
    else
        snprintf(out, n, "%s%s%s", work_dir, work_dir[k - 1] == '\\' ? "" : "\\", name);
}

namespace {

char late[200];

}  // namespace

void frame_start(int unattended)
{
    no_user = unattended;
    late[0] = 0;
    prog_reset();
    stop_reset();
    dcloseall();
}

void late_note(const char *msg)
{
    snprintf(late, sizeof late, "%s", msg);
}

void late_flush()
{
    if (late[0])
        sayf(stderr, "%s\n", late);
    late[0] = 0;
}

void set_colors(short text, long back)
{
    _settextcolor(text);
    _setbkcolor(back);
}

void start_screen()
{
    char *undl = (char *)take(SCREEN_COLS + 1);
    if (!undl)
        mem_err();
    memset(undl, ' ', SCREEN_COLS);
    undl[SCREEN_COLS] = 0;

    _setbkcolor(1);
    _clearscreen(_GCLEARSCREEN);

    set_colors(TITLE_FG, TITLE_BG);
    _settextposition(1, 1);
    _outtext(undl);
    _settextposition(2, 1);
    _outtext(undl);
    _settextposition(1, 1);
    _outtext("TOVIK Installation  Ver. ");
    _outtext(TOVSET_VERSION);
    _outtext(" (C) 1995 RUV CAD Software");

    set_colors(STATUS_FG, STATUS_BG);
    _settextposition(25, 1);
    _outtext("Press CTRL-C if you wish to cancel TOVIK Installation.");

    _settextposition(3, 1);
    give(undl);
}

void er_exit(const char *erm, int err)
{
    prog_end();
    // Without a screen the lines on standard error below reach the log as
    // they are written.
    if (!no_user)
        log_error(erm, err);
    summary_end(END_FATAL, erm);
    if (no_user) {
        scr_plain(0);
        // Each row of the message a line of its own, each saying whose it
        // is; the system's reason ends the row that tells of the failure.
        for (const char *p = erm; *p;) {
            const char *e = strchr(p, '\n');
            size_t k = e ? (size_t)(e - p) : strlen(p);
            char row[sizeof er_msg];
            snprintf(row, sizeof row, "%.*s", (int)k, p);
            say(stderr, "tovset: ");
            dos_fputs(row, stderr);
            // The file work's opens refuse what is not a regular file
            // with EINVAL, whose own text would say nothing here.
            if (p == erm && err)
                sayf(stderr, " (%s)", err == EINVAL ? "not a regular file" : strerror(err));
            say(stderr, "\n");
            p = e ? e + 1 : p + k;
        }
        con_end(1);
    }
    // A hang-up from here on is the last key (kbd_last_key), also one that
    // comes as soon as the message is seen.
    con_defer(1);
    set_colors(FIELD_FG, FIELD_BG);
    _outtext("\n\n");
    _outtext(erm);
    _outtext("\nPress a key to return to system...");
    kbd_last_key();
    set_colors(RESTORED_FG, RESTORED_BG);
    _setvideomode(_DEFAULTMODE);
    late_flush();
    con_end(0);
}

void mem_err()
{
    er_exit("Memory allocation error.");
}

void inst_cancel()
{
    summary_end(END_CANCEL, nullptr);
    set_colors(RESTORED_FG, RESTORED_BG);
    _clearscreen(_GCLEARSCREEN);
    er_exit("TOVIK Installation cancelled, type TOVSET to restart.");
}
