// The install-directory question: a directory on the chosen drive, made
// level by level when it is missing.
#include "questions/questions.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
#include "platform/files/heap.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "questions/prompt.h"
#include "frame/frame.h"

using namespace scr;

namespace {

enum {
    // The longest install directory, drive and colon included, for which
    // every line later built from it fits ANS_MAX characters whole: the
    // proposed "\n\n    SET RUVCAD=" line, 17 characters before it, is the
    // tightest.
    DIR_MAX = 63,
};

const char retry[] = "Invalid path specified, try again.";

// Append a backslash and the n characters of name to dir (ANS_BUF bytes).
void add_level(char *dir, const char *name, size_t n)
{
    size_t len = strlen(dir);
    if (len + 1 + n >= ANS_BUF)
        return;
    dir[len] = '\\';
    memcpy(dir + len + 1, name, n);
    dir[len + 1 + n] = 0;
}

}  // namespace

int dir_compose(const char *letter, const char *answer, const char *def, char *out)
{
    const char *ans = answer[0] ? answer : def;
    const char *sep = ans[0] == '\\' ? "" : "\\";
    // drive and colon, the separator, the answer
    if (2 + strlen(sep) + strlen(ans) > DIR_MAX)
        return -1;
    snprintf(out, ANS_BUF, "%c:%s%s", letter[0], sep, ans);
    // A name DOS could not reach, or a device, is refused before any
    // level is made.
    return dos_valid(out, 1) ? 0 : -1;
}

int dir_next_level(char *out, const char **s)
{
    while (**s == '\\')
        (*s)++;
    const char *e = *s;
    while (*e && *e != '\\')
        e++;
    if (e == *s)
        return 0;
    add_level(out, *s, (size_t)(e - *s));
    *s = e;
    return 1;
}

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
