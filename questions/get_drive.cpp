// The drive-letter question: one letter, taken when its root exists.
#include "questions/questions.h"

#include "platform/files/dosname.h"
#include "platform/files/heap.h"
#include "platform/keys/keycodes.h"
#include "platform/screen/textscr.h"
#include "questions/prompt.h"
#include "questions/rules.h"

using namespace scr;

// Asks on the row below the call row until the chosen letter's root exists, with any warning on
// the row under that, then writes the letter in upper case and a terminator to drive.
short get_drive(char *drive, const char *prompt, const char *def)
{
    char *q = prm_question(prompt, def);
    char *root = prm_take(4);
    root[0] = '?';
    root[1] = ':';
    root[2] = '\\';
    root[3] = 0;
    short r = _gettextposition().row;
    _rccoord p;
    char c;
    for (;;) {
        p = prm_ask((short)(r + 1), q, 1);
        // Only def's first character counts: with "c", Enter yields 'c', which becomes 'C' before
        // drive_ok tests it.
        c = (char)inkey(INK_LETTER, (short)(unsigned char)def[0], PC_ESCAPE);
        prm_wipe((short)(r + 2), 4);
        c = (char)ascii_upper((unsigned char)c);
        if (drive_ok(c, root))
            break;
        prm_warn((short)(r + 2), 4, "Invalid drive letter selected, try again.");
    }
    char shown[2] = {c, 0};
    prm_show(p.row, p.col, shown);
    drive[0] = c;
    drive[1] = 0;
    _settextposition(r, 1);
    give(root);
    give(q);
    return 0;
}
