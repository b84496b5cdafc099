// What the DOSBox configuration the drives came from makes of the
// AUTOEXEC.BAT being changed: DOSBox runs the lines of its own [autoexec]
// section at start and, unless one of them says so, never that file.
#include "tovset/dosbox_ask.h"

#include <stdio.h>
#include <string.h>

#include "platform/dosbox/dosbox.h"
#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/screen/textscr.h"
#include "filework/filework.h"
#include "tovset/drivemap.h"
#include "frame/frame.h"
#include "frame/install.h"
#include "frame/summary.h"

using namespace scr;

namespace {

// The drive of the AUTOEXEC.BAT is the configuration's own: it mounts
// that letter, and nothing of the command line or the environment put
// another directory in its place.
int same_drive(char letter)
{
    const char *m = dosbox_mounted(letter);
    const char *root = drv_root(letter);
    static char real[HOST_PATH];
    if (!m || !root)
        return 0;
    switch (drv_kind(letter)) {
    case DRV_IMAGE: return dosbox_image(letter) && (strcmp(m, root) == 0 || host_same(m, root));
    default:
        return !dosbox_image(letter) && host_dir(m, real, sizeof real) == 0 &&
               (strcmp(real, root) == 0 || host_same(real, root));
    }
}

}  // namespace

int dosbox_judge(const char *apath)
{
    const char *file = dosbox_conf();
    char full[ANS_BUF];
    if (!file || dos_full(apath, full, sizeof full) != 0)
        return DBX_NONE;
    if (!same_drive(full[0]))
        return DBX_OTHER;
    static dos_place at;
    if (dos_place_of(full, &at, 0) != 0)
        return DBX_NONE;
    // A configuration that can no longer be read runs nothing; the edit
    // then says why.
    int runs = at.kind == DRV_IMAGE ? dosbox_runs(file, drv_root(full[0]), at.path)
                                    : dosbox_runs(file, at.path);
    return runs > 0 ? DBX_RUNS : DBX_NOT_RUN;
}

void dosbox_warn(const answers *a)
{
    const char *file = dosbox_conf();
    if (!file || a->modauto != 'Y')
        return;
    int how = dosbox_judge(a->apath);
    if (how != DBX_OTHER && (how != DBX_NOT_RUN || a->dosbox == 'Y'))
        return;
    char full[ANS_BUF], u[ANS_BUF * 3];
    if (dos_full(a->apath, full, sizeof full) != 0 || dos_utf8(full, u, sizeof u) != 0)
        return;
    static char text[HOST_PATH * 2 + 400];
    if (how == DBX_NOT_RUN) {
        snprintf(text, sizeof text,
                 "this DOSBox configuration does not run %s, so RUVCAD is not set there; "
                 "add \"call %s\" or the SET line to [autoexec] in %s (dosbox_autoexec = yes "
                 "does it).",
                 u, u, file);
    } else {
        const char *m = dosbox_mounted(full[0]);
        char as[HOST_PATH + 40];
        if (m)
            snprintf(as, sizeof as, "mounts %s as %c:", m, full[0]);
        else
            snprintf(as, sizeof as, "mounts no %c:", full[0]);
        snprintf(text, sizeof text,
                 "DOSBox's drive %c: is not the one installed to, so DOSBox does not see %s "
                 "(%s %s).",
                 full[0], u, file, as);
    }
    summary_dosbox(text);
}

namespace {

// The configuration as it stands and as the change would leave it, for a
// listing. 0, or -1 when it cannot be read.
int preview(const char *file, const char *line, int add, dosbox_edit *e, int *same)
{
    int h = host_kind(file) == HOST_FILE ? host_open_plain(file, 0) : -1;
    char *text;
    size_t n;
    if (h < 0 || dosbox_take(h, &text, &n) != 0) {
        if (h >= 0)
            host_close(h);
        return -1;
    }
    host_close(h);
    char *out = (char *)take(n + strlen(line) + 16);
    if (!out) {
        give(text);
        mem_err();
    }
    size_t m = dosbox_change(text, n, line, add, out, e);
    *same = m == n && memcmp(out, text, n) == 0;
    give(out);
    give(text);
    return 0;
}

void list_row(const char *what, const char *shown, long ln, const char *tail)
{
    char num[40];
    snprintf(num, sizeof num, " line %ld: ", ln);
    _outtext(what);
    _outtext(shown);
    _outtext(num);
    _outtext(tail);
}

}  // namespace

void dosbox_list(const char *line, int add)
{
    const char *file = dosbox_conf();
    size_t sn = strlen(file) + 1;
    char *shown = (char *)take(sn);
    if (!shown)
        mem_err();
    dos_shown(file, shown, sn);
    dosbox_edit e;
    int same = 0;
    if (preview(file, line, add, &e, &same) < 0) {
        _outtext("\nCannot read ");
        _outtext(shown);
    } else if (add && same) {
        char num[40];
        snprintf(num, sizeof num, " after line %ld: ", e.after);
        _outtext("\nInsert into ");
        _outtext(shown);
        _outtext(num);
        _outtext(line);
        _outtext(": unchanged");
    } else {
        for (int i = 0; i < e.ndrop && i < DOSBOX_DROPS; i++)
            list_row("\nDrop from ", shown, e.drop[i], line);
        if (add) {
            char num[40];
            snprintf(num, sizeof num, " after line %ld: ", e.after);
            _outtext("\nInsert into ");
            _outtext(shown);
            _outtext(num);
            _outtext(line);
        }
    }
    give(shown);
}

int dosbox_has(const char *line)
{
    const char *file = dosbox_conf();
    dosbox_edit e;
    int same = 0;
    return file && preview(file, line, 0, &e, &same) == 0 && e.ndrop > 0;
}
