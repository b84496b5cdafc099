// Keys and lines on top of the console backend's raw key codes. The break
// key and the end of input are judged here, the same on every backend.
#include "platform/keys/keyboard.h"

#include "platform/console.h"
#include "platform/keys/keycodes.h"
#include "platform/screen/pagekey.h"
#include "platform/screen/textscr.h"

namespace {

int eof_seen = 0;

enum { READ_KEY, READ_LINE, READ_LAST };

// The status of a hang-up, the terminal going away (128 + SIGHUP).
const int HANGUP = 129;

// One code from the backend; Ctrl-C ends the program at once, and so does
// a read after the end of input was already reported once.
int raw_key(int how)
{
    con_update();
    int c = con_getkey();
    // A character the screen cannot show is refused aloud, not dropped in
    // silence: what is echoed is always what is stored.
    while (c == CON_REFUSED) {
        con_bell();
        c = con_getkey();
    }
    if (c == CON_BREAK) {
        // An ending signal noted during the file work ends with its own
        // status; a Ctrl-C with 130. At the last message the run is over:
        // the terminal going away there is the key that was waited for,
        // as the end of piped input is, and takes nothing back.
        int s = con_break();
        if (how == READ_LAST && s == HANGUP)
            return CON_EOF;
        con_end(s > 0 ? s : 130);
    }
    if (c == CON_EOF && how != READ_LAST) {
        // A key wait has nothing to deliver at the end of input; a line
        // read delivers one empty line, and only the first time.
        if (eof_seen || how == READ_KEY)
            kbd_break();
        eof_seen = 1;
    }
    return c;
}

}  // namespace

void kbd_break()
{
    con_end(130);
}

void kbd_reset()
{
    eof_seen = 0;
}

int kbd_key()
{
    return raw_key(READ_KEY);
}

void scr_page_key()
{
    if (raw_key(READ_KEY) == 0)
        raw_key(READ_KEY);
}

int kbd_last_key()
{
    // A hang-up's signal is noted, not acted on, so that the read sees it.
    con_defer(1);
    return raw_key(READ_LAST);
}

void kbd_line(char *buf, int size)
{
    int len = 0;
    if (size < 1)
        return;
    buf[0] = 0;
    for (;;) {
        int c = raw_key(READ_LINE);
        if (c == CON_EOF || c == PC_ENTER)
            break;
        if (c == 0) {
            // A cursor or function key: its second code is no character.
            if (raw_key(READ_LINE) == CON_EOF)
                break;
            continue;
        }
        if (c == PC_BACKSPACE) {
            if (len > 0) {
                len--;
                scr::scr_unecho();
            }
            continue;
        }
        if (c < 32 || c == 127)
            continue;  // Tab, Escape and other controls are no text
        if (len >= size - 1)
            continue;  // the buffer is full: refuse the key
        buf[len++] = (char)c;
        scr::scr_echo((unsigned char)c);
    }
    buf[len] = 0;
}
