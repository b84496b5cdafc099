// Keys from the console's input records, as the PC delivered them. The
// console already has what the PC's keyboard gave: a virtual key, the
// key's scan code and the character it makes (AltGr and dead keys already
// applied). Cursor and function keys become two codes, 0 and the scan
// code; Alt with a letter or digit the PC's Alt code; characters as their
// code page 437 codes, and one the page lacks is refused with a beep.
//
// Standard input redirected from a file or a pipe is read as bytes, as on
// a terminal, through the same decoder the POSIX host uses.
#include "platform/console.h"

#include "platform/keys/keydec.h"
#include "platform/text/cp437.h"
#include "platform/win32/state.h"

namespace {

enum { NONE = -1, QUEUE = 64 };

// Codes decoded but not yet delivered: the second code of a two-code key,
// a repeated key, and keys typed while the window was too small.
int queue[QUEUE];
int qhead, qlen;

void push(int c)
{
    if (qlen < QUEUE)
        queue[(qhead + qlen++) % QUEUE] = c;
}

int pop()
{
    int c = queue[qhead];
    qhead = (qhead + 1) % QUEUE;
    qlen--;
    return c;
}

// The two-code keys by their virtual key.
int two_code(WORD vk, DWORD state)
{
    switch (vk) {
    case VK_UP: return SC_UP;
    case VK_DOWN: return SC_DOWN;
    case VK_LEFT: return SC_LEFT;
    case VK_RIGHT: return SC_RIGHT;
    case VK_HOME: return SC_HOME;
    case VK_END: return SC_END;
    case VK_PRIOR: return SC_PGUP;
    case VK_NEXT: return SC_PGDN;
    case VK_INSERT: return SC_INS;
    case VK_DELETE: return SC_DEL;
    case VK_F11: return SC_F11;
    case VK_F12: return SC_F12;
    case VK_TAB: return (state & SHIFT_PRESSED) ? (int)SC_BACKTAB : (int)NONE;
    }
    if (vk >= VK_F1 && vk <= VK_F10)
        return SC_F1 + (vk - VK_F1);
    return NONE;
}

// A key with no virtual key and no character: its scan code alone says
// which it is. F11 and F12 send 0x57 and 0x58, which the PC delivered as
// 133 and 134.
int by_scan(WORD sc)
{
    if (sc == 0x57 || sc == 0x58)
        return sc == 0x57 ? SC_F11 : SC_F12;
    if ((sc >= SC_F1 && sc <= SC_F10) ||
        (sc >= SC_HOME && sc <= SC_DEL && sc != 74 && sc != 76 && sc != 78))
        return sc;
    return NONE;
}

WCHAR high_half;  // the first half of a character beyond the BMP

// A character the key made: its code, or NONE with a beep when code page
// 437 has none.
int char_code(unsigned long u)
{
    int c = cp437_from_uni(u);  // Ctrl-A is 1, as on the PC
    if (c < 0)
        screen_beep();
    return c < 0 ? NONE : c;
}

// One key event into codes on the queue; 1 for Ctrl-C or Ctrl-Break.
int take_key(const KEY_EVENT_RECORD &k)
{
    WORD vk = k.wVirtualKeyCode;
    WCHAR ch = k.uChar.UnicodeChar;
    DWORD st = k.dwControlKeyState;
    int ctrl = (st & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    int alt = (st & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    // AltGr is Ctrl and Alt together; what it makes is a character.
    int altgr = ctrl && alt && ch >= 32;

    if (!k.bKeyDown) {
        // A character typed as Alt and its number on the keypad comes
        // with the release of Alt.
        if (vk == VK_MENU && ch)
            push(char_code(ch));
        return 0;
    }
    if (vk == VK_CANCEL || ch == PC_CTRL_C || (ctrl && !alt && vk == 'C'))
        return 1;
    if (keys_modifier(vk))
        return 0;

    int sc = two_code(vk, st);
    if (sc == NONE && vk == 0 && ch == 0)
        sc = by_scan(k.wVirtualScanCode);
    int n = k.wRepeatCount > 0 ? k.wRepeatCount : 1;
    for (int i = 0; i < n; i++) {
        if (sc != NONE) {
            push(0);
            push(sc);
        } else if (alt && !altgr) {
            // Alt with a letter gives the key's own scan code, with a
            // digit 120 to 129; with anything else, nothing.
            if (vk >= 'A' && vk <= 'Z' && k.wVirtualScanCode >= 16 && k.wVirtualScanCode <= 50) {
                push(0);
                push(k.wVirtualScanCode);
            } else if (vk >= '1' && vk <= '9') {
                push(0);
                push(120 + (vk - '1'));
            } else if (vk == '0') {
                push(0);
                push(129);
            }
        } else if (vk == VK_ESCAPE) {
            push(PC_ESCAPE);
        } else if (vk == VK_RETURN) {
            push(PC_ENTER);
        } else if (vk == VK_BACK) {
            push(PC_BACKSPACE);
        } else if (vk == VK_TAB) {
            push(PC_TAB);
        } else if (ch >= 0xD800 && ch < 0xDC00) {
            high_half = ch;
        } else if (ch >= 0xDC00 && ch < 0xE000) {
            unsigned long u =
                high_half ? 0x10000 + ((unsigned long)(high_half - 0xD800) << 10) + (ch - 0xDC00)
                          : ch;
            high_half = 0;
            int c = char_code(u);
            if (c != NONE)
                push(c);
        } else if (ch) {
            // A dead key alone makes no character: the next key does.
            int c = char_code(ch);
            if (c != NONE)
                push(c);
        }
    }
    return 0;
}

// ---- bytes from a file or a pipe ----

keydec kd;
int bytes_ended;

// More bytes into the decoder. On a pipe, wait at most ms for them (ms
// below zero: as long as it takes); 1 when bytes came, 0 when the time ran
// out or the input ended.
int feed_bytes(int ms)
{
    if (bytes_ended)
        return 0;
    if (ms >= 0 && GetFileType(con.in) == FILE_TYPE_PIPE) {
        DWORD avail = 0;
        for (int waited = 0;
             PeekNamedPipe(con.in, nullptr, 0, nullptr, &avail, nullptr) && avail == 0;
             waited += 5) {
            if (waited >= ms)
                return 0;
            Sleep(5);
        }
    }
    unsigned char b[KEYDEC_BUF];
    int room = keydec_room(&kd);
    DWORD got = 0;
    if (!ReadFile(con.in, b, room > 0 ? (DWORD)room : (DWORD)sizeof b, &got, nullptr) || got == 0) {
        bytes_ended = 1;
        return 0;
    }
    keydec_feed(&kd, b, (int)got);
    return 1;
}

int byte_key()
{
    for (;;) {
        int c = keydec_next(&kd, 0);
        if (c == KEYDEC_MORE && !feed_bytes(40))
            c = keydec_next(&kd, 1);
        if (c == KEYDEC_BREAK)
            return CON_BREAK;
        if (c >= 0)
            return c;
        if (c == KEYDEC_MORE || c == KEYDEC_SUSPEND)
            continue;  // no stopping a job here
        if (bytes_ended)
            return CON_EOF;
        feed_bytes(-1);
    }
}

}  // namespace

int keys_modifier(WORD vk)
{
    switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS: return 1;
    }
    return 0;
}

void keys_open()
{
    keydec_init(&kd, 1);
    qhead = qlen = 0;
    bytes_ended = 0;
}

int keys_pending_break()
{
    if (!con.in_console) {
        // Bytes already there, without waiting for more; the decoder keeps
        // the other keys for the next reads.
        if (keydec_room(&kd) > 0)
            feed_bytes(0);
        return keydec_holds(&kd, 3, 0);
    }
    int brk = 0;
    DWORD n = 0;
    while (!brk && qlen < QUEUE - 8 && GetNumberOfConsoleInputEvents(con.in, &n) && n > 0) {
        INPUT_RECORD r;
        DWORD got = 0;
        if (!ReadConsoleInputW(con.in, &r, 1, &got) || got == 0)
            break;
        if (r.EventType == KEY_EVENT && take_key(r.Event.KeyEvent))
            brk = 1;
    }
    EnterCriticalSection(&con.lock);
    screen_size();  // a resize meanwhile
    LeaveCriticalSection(&con.lock);
    return brk;
}

int con_getkey()
{
    if (!con.taken)
        return CON_EOF;
    if (!con.in_console)
        return byte_key();
    for (;;) {
        EnterCriticalSection(&con.lock);
        screen_size();
        screen_draw();
        int small = con.small;
        LeaveCriticalSection(&con.lock);
        if (qlen > 0 && !small)
            return pop();

        // A break through the console's handler (Ctrl-Break, the window
        // closed, and under Wine every Ctrl-C) wakes the wait as a key
        // would: this thread ends the run, with its summary.
        HANDLE both[2] = {con.in, con.wake};
        DWORD w = WaitForMultipleObjects(con.wake ? 2 : 1, both, FALSE, INFINITE);
        if (con.ending || w == WAIT_OBJECT_0 + 1)
            return CON_BREAK;
        INPUT_RECORD r;
        DWORD got = 0;
        if (!ReadConsoleInputW(con.in, &r, 1, &got))
            return CON_EOF;
        if (got == 0)
            continue;
        if (r.EventType == KEY_EVENT && take_key(r.Event.KeyEvent))
            return CON_BREAK;
        // A size change is taken at the top of the loop; other events
        // (mouse, focus, menu) mean nothing here.
    }
}
