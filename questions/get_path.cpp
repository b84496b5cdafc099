// The install-directory question: a directory on the chosen drive, made
// level by level when it is missing.
#include "questions/questions.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosfile.h"
#include "platform/files/dospath.h"
#include "platform/files/heap.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "questions/prompt.h"

using namespace scr;

namespace {

enum {
    TEXT_BUF = 81,
    // The longest install directory, drive and colon included, for which
    // every line later built from it fits its 80 characters whole: the
    // proposed "\n\n    SET RUVCAD=" line, 17 characters before it, is the
    // tightest.
    DIR_MAX = 63,
};

const char retry[] = "Invalid path specified, try again.";

// Append a backslash and the n characters of name to dir (TEXT_BUF bytes).
void add_level(char *dir, const char *name, size_t n)
{
    size_t len = strlen(dir);
    if (len + 1 + n >= TEXT_BUF)
        return;
    dir[len] = '\\';
    memcpy(dir + len + 1, name, n);
    dir[len + 1 + n] = 0;
}

// Make each missing directory from the drive down, one level at a time.
// The names are those between backslashes, so doubled and trailing ones
// drop out. A level that cannot be made is passed over: only the final
// existence test counts.
void make_levels(char *tmp, const char *drv, const char *answer)
{
    snprintf(tmp, TEXT_BUF, "%s", drv);
    const char *s = answer;
    while (*s) {
        while (*s == '\\')
            s++;
        const char *e = s;
        while (*e && *e != '\\')
            e++;
        if (e > s) {
            add_level(tmp, s, (size_t)(e - s));
            dmkdir(tmp);
        }
        s = e;
    }
}

}  // namespace

short get_path(const char *drive, char *path, const char *def)
{
    char *tpath = prm_take(TEXT_BUF);
    char *drv = prm_take(3);
    char *tmp = prm_take(TEXT_BUF);
    drv[0] = drive[0];
    drv[1] = ':';
    drv[2] = 0;
    short r = _gettextposition().row;
    _rccoord tpos;
    for (;;) {
        // The question names its default itself.
        tpos = prm_ask((short)(r + 2), "Enter the path for TOVIK <\\RUVCAD> ? ", 26);
        kbd_line(tpath, TEXT_BUF);
        prm_wipe((short)(r + 3), 4);

        const char *ans = tpath[0] ? tpath : def;
        const char *sep = ans[0] == '\\' ? "" : "\\";
        // Refused before any directory is made, so a path too long to use
        // leaves nothing behind.
        if (strlen(drv) + strlen(sep) + strlen(ans) <= DIR_MAX) {
            if (ans == def)
                memcpy(tpath, def, strlen(def) + 1);
            snprintf(tmp, TEXT_BUF, "%s%s%s", drv, sep, tpath);
            // A name DOS could not reach, or a device, is refused before
            // any level is made.
            if (dos_valid(tmp, 1) && !dexists(tmp))
                make_levels(tmp, drv, tpath);
            if (dos_valid(tmp, 1) && dexists(tmp)) {
                memcpy(tpath, tmp, strlen(tmp) + 1);
                break;
            }
        }
        prm_warn((short)(r + 3), 4, retry);
    }
    prm_wipe(tpos.row, tpos.col);
    prm_show(tpos.row, tpos.col, tpath + 2);   // without the drive
    _settextposition((short)(r + 2), 1);
    memcpy(path, tpath, strlen(tpath) + 1);
    give(tpath);
    give(tmp);
    give(drv);
    return 0;
}
