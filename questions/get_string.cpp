// The command-name question: letters and digits, in the case typed.
#include "questions/questions.h"

#include <string.h>

#include "platform/files/heap.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "questions/prompt.h"
#include "questions/rules.h"
#include "frame/frame.h"

using namespace scr;

// Loops until a typed name, or the default on an empty line, passes cmd_name_ok; nme is written
// only after that, so a refused answer never reaches the caller.
short get_string(char *nme, const char *prompt, const char *def)
{
    char *q = prm_question(prompt, def);
    char *ans = prm_take(ANS_BUF);
    short r = _gettextposition().row;
    _rccoord p;
    for (;;) {
        p = prm_ask((short)(r + 1), q, 8);
        kbd_line(ans, ANS_BUF);
        prm_wipe((short)(r + 2), 4);
        int ok = 1;
        if (!ans[0]) {
            // A default too long for the answer is refused, not cut.
            if (strlen(def) <= ANS_MAX)
                memcpy(ans, def, strlen(def) + 1);
            else
                ok = 0;
        }
        // The default is judged like typed text: Enter on a default of "my-cad" brings the warning
        // and the question again.
        if (ok && cmd_name_ok(ans))
            break;
        prm_warn((short)(r + 2), 4, "Invalid command name.");
    }
    // Blanks the field in prompt colours first, so nothing typed shows past a shorter answer.
    prm_wipe(p.row, p.col);
    prm_show(p.row, p.col, ans);
    memcpy(nme, ans, strlen(ans) + 1);
    _settextposition((short)(r + 1), 1);
    give(ans);
    give(q);
    return 0;
}
