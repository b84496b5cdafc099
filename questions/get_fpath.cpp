// The file-location question: the directory of a known file, which is
// offered to be made, empty, when it is not there.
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

const char not_found[] = " not found, create it ? ";
const char retry[] = "Invalid path entered, please try again.";

// Take the create question off the screen once it is answered. It stood
// below the message row, its text and its one-cell field on as many rows
// as they took (the yes/no frame adds " <N> ? " to the text); its answer
// went where the field was. The yes/no prompt's wipe and the wipe after
// it may have scrolled the window meanwhile, and the BL_LEN blanks of the
// wipe reach only 12 cells into a second row: so the rows it can still
// be on are blanked, from its first row moved up by every scroll since
// it was drawn, to its field's row moved up by the scrolls since the
// answer was shown there. s0 and s1: the window's scrolls before the
// question and after its answer.
void unask(short r, size_t text_len, long s0, long s1)
{
    int r1, c1, r2, c2;
    scr_window(&r1, &c1, &r2, &c2);
    const int rows = r2 - r1 + 1, cols = c2 - c1 + 1;
    const int top = r + 3 < rows ? r + 3 : rows;
    const int n = (int)((text_len + sizeof " <N> ? " - 1 + 1 + (size_t)cols - 1) / (size_t)cols);
    const long now = scr_scrolls();
    long first = top - (now - s0), last = top + n - 1 - (now - s1);
    if (first < 1)
        first = 1;
    if (last > rows)
        last = rows;
    if (first <= last)
        scr_blank_rows((short)first, (short)last);
}

}  // namespace

int fpath_made = 0;

short get_fpath(char *retpath, const char *prompt, const char *def, const char *fname)
{
    // buf holds the question line, and later the create question for a
    // path of up to 80 characters.
    size_t qn = strlen(prompt) + strlen(def) + sizeof " <> ? ";
    if (qn < ANS_MAX + sizeof not_found)
        qn = ANS_MAX + sizeof not_found;
    char *buf = prm_take(qn);
    char *tpath = prm_take(ANS_BUF);
    short r = _gettextposition().row;
    _rccoord tpos;
    fpath_made = 0;
    for (;;) {
        snprintf(buf, qn, "%s <%s> ? ", prompt, def);
        tpos = prm_ask((short)(r + 1), buf, 25);
        kbd_line(tpath, ANS_BUF);
        prm_wipe((short)(r + 2), 1);

        if (file_compose(tpath, def, fname) < 0) {
            prm_warn((short)(r + 2), 1, retry);
            continue;
        }
        if (ask_only || dexists(tpath))
            break;

        _settextposition((short)(r + 2), 1);
        snprintf(buf, qn, "%s%s", tpath, not_found);
        long s0 = scr_scrolls();
        short yn = get_yesno(buf, 'N');
        long s1 = scr_scrolls();
        prm_wipe((short)(r + 1), 1);
        unask(r, strlen(buf), s0, s1);
        if (yn == 'Y') {
            if (dmkfile(tpath) == 0) {
                fpath_made = 1;
                note_empty(tpath);
                break;
            }
            prm_warn((short)(r + 2), 1, retry);
        }
    }
    prm_wipe(tpos.row, tpos.col);
    prm_show(tpos.row, tpos.col, tpath);
    _settextposition((short)(r + 2), 1);
    memcpy(retpath, tpath, strlen(tpath) + 1);
    give(tpath);
    give(buf);
    return 0;
}
