// The key reader of the single-key questions: a letter, or Y or N.
#include "questions/questions.h"

#include "platform/keys/keycodes.h"
#include "platform/keys/keyboard.h"
#include "frame/frame.h"

short inkey(short mode, short def, short esc)
{
    for (;;) {
        short c = (short)kbd_key();
        if (c == PC_ENTER)
            c = def;  // Enter is judged as the default answer
        int ok = 0;
        if (mode == INK_LETTER) {
            ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        } else if (mode == INK_YESNO) {
            if (c == 'Y' || c == 'y') {
                c = 'Y';
                ok = 1;
            }
            if (c == 'N' || c == 'n') {
                c = 'N';
                ok = 1;
            }
        }
        // Checked after the mapping, so the cancel key is whatever it
        // becomes; Escape is never an answer and always cancels.
        if (c == esc)
            inst_cancel();
        if (ok)
            return c;
        // Anything else is dropped without a sign; a cursor or function
        // key's lead 0 and its scan code are judged as two keys.
    }
}
