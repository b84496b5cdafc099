// Presenting the text screen through ncursesw: the 80x25 cells at the top
// left of the terminal in the PC's colours, the cursor where the program
// left it, and a plain request for a larger window while it is too small.
#include <curses.h>

#include <sys/ioctl.h>
#include <unistd.h>
#include <limits.h>
#include <stdlib.h>
#include <wchar.h>

#include "platform/console.h"
#include "platform/posix/state.h"
#include "platform/screen/textscr.h"
#include "platform/screen/wrap.h"
#include "platform/text/cp437.h"

namespace {

// The PC's colour numbers (blue is 1, red 4) in the terminal's order (red
// is 1, blue 4); the bright half is the same plus 8.
const short pc_to_term[8] = {
    COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
};

int ncolours;  // text colours we can give: 16, 8 (bright as bold) or none
// The codes whose glyph the locale's character set has, shown as that
// glyph; the others as their ASCII stand-in. In UTF-8 every code has it.
// A typed character is taken only when it is one of the first kind, so
// what is echoed is what is stored.
unsigned char as_glyph[256];
scr::cell shown[scr::SCREEN_ROWS * scr::SCREEN_COLS];  // what stdscr holds of the cells
int stale = 1;  // stdscr holds something else: draw every cell

// One colour pair for each text colour on each background, numbered from
// 1, as pair 0 is the terminal's own colours. A terminal with fewer pairs
// (64 on the Linux console) shows the last of them in its own colours.
short pair_of(int fg, int bg)
{
    int p = 1 + bg * ncolours + (ncolours == 16 ? fg : fg & 7);
    return p < COLOR_PAIRS ? (short)p : 0;
}

// NO_COLOR set and not empty asks for no colour at all, as a terminal
// without colours gets.
int no_color()
{
    const char *v = getenv("NO_COLOR");
    return v && *v;
}

void make_pairs()
{
    if (no_color() || !has_colors() || start_color() == ERR || COLORS < 8) {
        ncolours = 0;
        return;
    }
    // Pair 0, for the request and for what lies beyond our 80x25, is the
    // terminal's own colours where it can say so.
    use_default_colors();
    ncolours = COLORS >= 16 ? 16 : 8;
    for (int bg = 0; bg < 8; bg++)
        for (int fg = 0; fg < ncolours; fg++) {
            short p = pair_of(fg, bg);
            if (p)
                init_pair(p, (short)(pc_to_term[fg & 7] + (fg & 8)), pc_to_term[bg]);
        }
}

void put_cell(int row, int col, scr::cell c)
{
    int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
    attr_t a = A_NORMAL;
    short pair = 0;
    if (ncolours) {
        pair = pair_of(fg, bg);
        if (ncolours == 8 && (fg & 8))
            a |= A_BOLD;
    } else {
        // No colours at all: bright text bold, and the coloured
        // backgrounds (the whole body) in reverse. Reverse makes every
        // coloured background one, so those other than the window's blue
        // (an answer field, the title bar) are underlined as well.
        if (fg & 8)
            a |= A_BOLD;
        if (bg)
            a |= A_REVERSE;
        if (bg > 1)
            a |= A_UNDERLINE;
    }
    if (as_glyph[c.ch]) {
        wchar_t w[2] = {(wchar_t)cp437_uni[c.ch], 0};
        cchar_t cc;
        setcchar(&cc, w, a, pair, nullptr);
        mvadd_wch(row, col, &cc);
    } else {
        mvaddch(row, col, (chtype)(unsigned char)cp437_ascii[c.ch] | a | COLOR_PAIR(pair));
    }
}

void draw_cells()
{
    const scr::cell *cells = scr::scr_cells();
    for (int i = 0; i < scr::SCREEN_ROWS * scr::SCREEN_COLS; i++) {
        if (!stale && cells[i].ch == shown[i].ch && cells[i].attr == shown[i].attr)
            continue;
        put_cell(i / scr::SCREEN_COLS, i % scr::SCREEN_COLS, cells[i]);
        shown[i] = cells[i];
    }
    stale = 0;
    int row, col;
    scr::scr_cursor(&row, &col);
    move(row - 1, col - 1);
    refresh();
}

// The request, word-wrapped to whatever width there is.
void draw_small()
{
    erase();
    int width = COLS > 0 ? COLS : 1;
    wrap w = {too_small_text, 0, 0};
    const char *word;
    int row, col, k;
    while ((k = wrap_next(&w, width, &word, &row, &col)) >= 0 && row < LINES)
        mvaddnstr(row, col, word, k);
    refresh();
}

// Take the terminal's present size, and paint everything afresh.
void repaint()
{
    struct winsize ws;
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
        resizeterm(ws.ws_row, ws.ws_col);
    term_leave_bytes();
    trm.small = LINES < scr::SCREEN_ROWS || COLS < scr::SCREEN_COLS;
    // What ncurses believes is on the terminal may be wrong now (a stop
    // gave the screen back behind its back): clear and draw it all.
    vidattr(A_NORMAL);
    clearok(curscr, TRUE);
    if (trm.small) {
        draw_small();
        return;
    }
    erase();
    stale = 1;
    draw_cells();
}

void learn_glyphs()
{
    for (int c = 0; c < 256; c++) {
        char b[MB_LEN_MAX];
        mbstate_t st = {};
        as_glyph[c] =
            trm.utf8 || (c >= 128 && wcrtomb(b, (wchar_t)cp437_uni[c], &st) != (size_t)-1);
    }
}

}  // namespace

void screen_open()
{
    learn_glyphs();
    make_pairs();
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    sigset_t old;
    sig_hold(&old);
    repaint();
    sig_release(&old);
}

void screen_sync()
{
    if (!trm.taken)
        return;
    // Drawing is held against the signals that act on the terminal, so
    // that they never cut into a half-written control sequence.
    sigset_t old;
    sig_hold(&old);
    if (trm.resized || trm.resumed) {
        trm.resized = trm.resumed = 0;
        repaint();
    } else if (!trm.small) {
        draw_cells();
    }
    sig_release(&old);
}

void screen_close()
{
    endwin();
    fflush(stdout);
}

void con_update()
{
    screen_sync();
}
