// The install-directory question: a directory on the chosen drive, made
// level by level when it is missing.
#include "questions/questions.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosops.h"
#include "platform/files/heap.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "questions/prompt.h"
#include "questions/rules.h"
#include "frame/frame.h"

using namespace scr;

namespace {

const char retry[] = "Invalid path specified, try again.";

}  // namespace

short get_path(const char *letter, char *out, const char *def)
{
    char *tpath = prm_take(ANS_BUF);
    char *drv = prm_take(3);
    char *tmp = prm_take(ANS_BUF);
    drv[0] = letter[0];
    drv[1] = ':';
    drv[2] = 0;
    short r = _gettextposition().row;
    _rccoord tpos;
    for (;;) {
        // The question names its default itself.
        tpos = prm_ask((short)(r + 2), "Enter the path for TOVIK <\\RUVCAD> ? ", 26);
        kbd_line(tpath, ANS_BUF);
        prm_wipe((short)(r + 3), 4);

        // Refused before any directory is made, so a path too long to use
        // leaves nothing behind.
        if (dir_compose(drv, tpath, def, tmp) == 0) {
            if (!tpath[0])
                memcpy(tpath, def, strlen(def) + 1);
            if (!dexists(tmp)) {
                // Each missing level made from the drive down; one that
                // cannot be made is passed over: only the final existence
                // test counts.
                snprintf(tmp, ANS_BUF, "%s", drv);
                const char *names = tpath;
                while (dir_next_level(tmp, &names))
                    if (!ask_only && dmkdir(tmp) == 0)
                        note_dir(tmp);
            }
            if (ask_only || dexists(tmp)) {
                memcpy(tpath, tmp, strlen(tmp) + 1);
                break;
            }
        }
        prm_warn((short)(r + 3), 4, retry);
    }
    prm_wipe(tpos.row, tpos.col);
    prm_show(tpos.row, tpos.col, tpath + 2);  // without the drive
    _settextposition((short)(r + 2), 1);
    memcpy(out, tpath, strlen(tpath) + 1);
    give(tpath);
    give(tmp);
    give(drv);
    return 0;
}
