// Presenting the text screen in our console screen buffer: the 80x25 cells
// at the top left of the window, each a code page 437 glyph with the PC's
// attribute, which the console's attribute word shares bit for bit; the
// cursor where the program left it; and a plain request for a larger
// window while it is too small.
#include <stdlib.h>
#include <string.h>

#include "platform/screen/textscr.h"
#include "platform/screen/wrap.h"
#include "platform/text/cp437.h"
#include "platform/win32/state.h"

namespace {

const WORD plain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;  // grey on black

SMALL_RECT win;  // the window onto our buffer, as last seen

int win_rows()
{
    return win.Bottom - win.Top + 1;
}
int win_cols()
{
    return win.Right - win.Left + 1;
}

void clear_all()
{
    CONSOLE_SCREEN_BUFFER_INFO bi;
    if (!GetConsoleScreenBufferInfo(con.own, &bi))
        return;
    DWORD n = (DWORD)bi.dwSize.X * (DWORD)bi.dwSize.Y, done;
    COORD at = {0, 0};
    FillConsoleOutputCharacterW(con.own, L' ', n, at, &done);
    FillConsoleOutputAttribute(con.own, plain, n, at, &done);
}

// NO_COLOR set and not empty: grey on black, and the backgrounds other
// than black and the window's blue (an answer field, the title bar) in
// reverse, so that a field can still be told from its prompt.
WORD shown_attr(unsigned char attr)
{
    static int mono = -1;
    if (mono < 0) {
        const char *v = getenv("NO_COLOR");
        mono = v && *v;
    }
    if (!mono)
        return attr;
    return ((attr >> 4) & 7) > 1 ? (WORD)(plain << 4) : plain;
}

void draw_cells()
{
    static CHAR_INFO out[scr::SCREEN_ROWS * scr::SCREEN_COLS];
    const scr::cell *cells = scr::scr_cells();
    for (int i = 0; i < scr::SCREEN_ROWS * scr::SCREEN_COLS; i++) {
        out[i].Char.UnicodeChar = (WCHAR)cp437_uni[cells[i].ch];
        out[i].Attributes = shown_attr(cells[i].attr);
    }
    COORD size = {scr::SCREEN_COLS, scr::SCREEN_ROWS}, from = {0, 0};
    SMALL_RECT to = {win.Left, win.Top, (SHORT)(win.Left + scr::SCREEN_COLS - 1),
                     (SHORT)(win.Top + scr::SCREEN_ROWS - 1)};
    WriteConsoleOutputW(con.own, out, size, from, &to);

    int row, col;
    scr::scr_cursor(&row, &col);
    COORD cur = {(SHORT)(win.Left + col - 1), (SHORT)(win.Top + row - 1)};
    SetConsoleCursorPosition(con.own, cur);
    CONSOLE_CURSOR_INFO ci = {25, TRUE};
    SetConsoleCursorInfo(con.own, &ci);
}

// The request, word-wrapped to whatever width there is, with no cursor.
void draw_small()
{
    int width = win_cols() > 0 ? win_cols() : 1;
    wrap wr = {too_small_text, 0, 0};
    const char *word;
    int row, col, k;
    while ((k = wrap_next(&wr, width, &word, &row, &col)) >= 0 && row < win_rows()) {
        WCHAR w[sizeof too_small_text];
        for (int i = 0; i < k; i++)
            w[i] = (WCHAR)(unsigned char)word[i];
        COORD at = {(SHORT)(win.Left + col), (SHORT)(win.Top + row)};
        DWORD done;
        WriteConsoleOutputCharacterW(con.own, w, (DWORD)k, at, &done);
    }
    CONSOLE_CURSOR_INFO ci = {25, FALSE};
    SetConsoleCursorInfo(con.own, &ci);
}

}  // namespace

void screen_size()
{
    CONSOLE_SCREEN_BUFFER_INFO bi;
    if (!GetConsoleScreenBufferInfo(con.own, &bi))
        return;
    if (memcmp(&bi.srWindow, &win, sizeof win) != 0) {
        win = bi.srWindow;
        con.stale = 1;
    }
    con.small = win_rows() < scr::SCREEN_ROWS || win_cols() < scr::SCREEN_COLS;
}

void screen_draw()
{
    if (con.stale) {
        clear_all();
        con.stale = 0;
        if (con.small) {
            draw_small();
            return;
        }
    }
    if (!con.small)
        draw_cells();
}

void screen_beep()
{
    // The system's own sound, played without waiting for it: a BEL
    // written to the console holds the program until the bell is done,
    // under Wine for seconds.
    MessageBeep(MB_OK);
}
