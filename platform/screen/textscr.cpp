// The text screen's cells and its output rules. Every rule about where a
// write goes (wrapping, scrolling the window alone, clamping) lives here.
#include "platform/screen/textscr.h"

#include <stdio.h>
#include <string.h>

#include "platform/console.h"
#include "platform/process/say.h"
#include "platform/screen/pagekey.h"
#include "platform/text/cp437.h"

namespace scr {

namespace {

cell cells[SCREEN_ROWS][SCREEN_COLS];
int currow = 1, curcol = 1;  // screen coordinates, from 1
int wtop = 1, wleft = 1, wbot = SCREEN_ROWS, wright = SCREEN_COLS;
short fgcol = 7;
long bgcol = 0;
long nscroll = 0;
int plain = 0;         // text goes to standard output as lines
int plain_open = 0;    // a line has been begun there
char plain_line[256];  // the text of that line so far, as far as it fits
size_t plain_len = 0;
const char *page_prompt = nullptr;  // paged text: the pause's words
int page_first;                     // the first row not seen yet

unsigned char curattr()
{
    return (unsigned char)((fgcol & 15) | ((bgcol & 7) << 4));
}

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Rows r1 to r2, columns c1 to c2, blank in the current colours. One row
// is filled and copied down: a prompt scrolls and clears the window for
// every few keys, and a cell at a time was most of their cost.
void blank(int r1, int c1, int r2, int c2)
{
    cell row[SCREEN_COLS];
    size_t n = (size_t)(c2 - c1 + 1);
    for (size_t i = 0; i < n; i++)
        row[i] = cell{' ', curattr()};
    for (int r = r1; r <= r2; r++)
        memcpy(&cells[r - 1][c1 - 1], row, n * sizeof row[0]);
}

// The window alone moves up one row; the new last row is blank in the
// current colours.
void scroll_window()
{
    size_t n = (size_t)(wright - wleft + 1) * sizeof(cell);
    for (int r = wtop; r < wbot; r++)
        memcpy(&cells[r - 1][wleft - 1], &cells[r][wleft - 1], n);
    blank(wbot, wleft, wbot, wright);
    nscroll++;
}

// The rows not seen yet fill the window down to its last row, where the
// cursor has come to begin a row: the reader sees them before the next
// scroll takes the first one away.
void page_pause()
{
    unsigned char attr = curattr();
    int c = wleft;
    for (const char *p = page_prompt; *p && c < wright; p++)
        cells[wbot - 1][c++ - 1] = cell{(unsigned char)*p, attr};
    curcol = c;
    con_update();
    scr_page_key();
    blank(wbot, wleft, wbot, wright);
    curcol = wleft;
    page_first = wbot;
    con_update();
}

void next_row()
{
    curcol = wleft;
    if (++currow > wbot) {
        scroll_window();
        currow = wbot;
        page_first--;
    }
    if (page_prompt && currow == wbot && page_first <= wtop)
        page_pause();
}

// A write that fills the last column moves on at once, so a write ending
// there leaves the cursor at the start of the next row.
void advance()
{
    if (++curcol > wright)
        next_row();
}

// Each line goes out whole as soon as it ends, so a pipe sees the
// progress of the run as it happens. The lines are read outside the
// screen, beside the host's names, so they are in UTF-8 as those are.
void plain_text(const char *text)
{
    char line[512];
    size_t len = 0;
    for (const char *p = text; *p; p++) {
        if (len + 5 > sizeof line) {
            say(stdout, line);
            len = 0;
        }
        if (*p == '\n') {
            if (plain_open) {
                memcpy(line + len, "\n", 2);
                say(stdout, line);
                say_flush();
                len = 0;
            }
            plain_open = 0;
            plain_len = 0;
            continue;
        }
        char u[4];
        size_t k = (size_t)cp437_utf8((unsigned char)*p, u);
        memcpy(line + len, u, k);
        len += k;
        line[len] = 0;
        plain_open = 1;
        if (plain_len + 1 < sizeof plain_line)
            plain_line[plain_len++] = *p;
    }
    if (len > 0)
        say(stdout, line);
}

}  // namespace

void _settextwindow(short r1, short c1, short r2, short c2)
{
    r1 = (short)clamp(r1, 1, SCREEN_ROWS);
    r2 = (short)clamp(r2, 1, SCREEN_ROWS);
    c1 = (short)clamp(c1, 1, SCREEN_COLS);
    c2 = (short)clamp(c2, 1, SCREEN_COLS);
    if (r1 > r2 || c1 > c2)
        return;
    wtop = r1;
    wleft = c1;
    wbot = r2;
    wright = c2;
    currow = wtop;
    curcol = wleft;
}

_rccoord _gettextposition()
{
    return _rccoord{(short)(currow - wtop + 1), (short)(curcol - wleft + 1)};
}

_rccoord _settextposition(short row, short col)
{
    _rccoord old = _gettextposition();
    currow = wtop + clamp(row, 1, wbot - wtop + 1) - 1;
    curcol = wleft + clamp(col, 1, wright - wleft + 1) - 1;
    return old;
}

short _settextcolor(short color)
{
    short old = fgcol;
    fgcol = (short)(color & 15);
    return old;
}

long _setbkcolor(long color)
{
    long old = bgcol;
    bgcol = color & 7;
    return old;
}

short _gettextcolor()
{
    return fgcol;
}
long _getbkcolor()
{
    return bgcol;
}

void _outtext(const char *text)
{
    if (plain) {
        plain_text(text);
        return;
    }
    const unsigned char *p = (const unsigned char *)text;
    while (*p) {
        if (*p == '\n') {
            next_row();
            p++;
            continue;
        }
        // The characters up to the next newline or the window's right
        // edge go in as one run, and only its last one can wrap: the
        // prompts write the window full for every few keys.
        size_t n = strnlen((const char *)p, (size_t)(wright - curcol + 1));
        const void *nl = memchr(p, '\n', n);
        if (nl)
            n = (size_t)((const unsigned char *)nl - p);
        cell *to = &cells[currow - 1][curcol - 1];
        unsigned char attr = curattr();
        for (size_t i = 0; i < n; i++)
            to[i] = cell{p[i], attr};
        p += n;
        curcol += (int)n - 1;
        advance();
    }
    con_update();
}

void _clearscreen(short area)
{
    int r1 = 1, c1 = 1, r2 = SCREEN_ROWS, c2 = SCREEN_COLS;
    if (area == _GWINDOW || area == _GVIEWPORT) {
        r1 = wtop;
        c1 = wleft;
        r2 = wbot;
        c2 = wright;
    }
    blank(r1, c1, r2, c2);
    currow = wtop;
    curcol = wleft;
    con_update();
}

short _setvideomode(short mode)
{
    (void)mode;  // the only mode this program asks for is the one at start
    con_restore();
    return SCREEN_ROWS;
}

const cell *scr_cells()
{
    return &cells[0][0];
}

cell scr_at(int row, int col)
{
    return cells[clamp(row, 1, SCREEN_ROWS) - 1][clamp(col, 1, SCREEN_COLS) - 1];
}

void scr_cursor(int *row, int *col)
{
    *row = currow;
    *col = curcol;
}

void scr_window(int *r1, int *c1, int *r2, int *c2)
{
    *r1 = wtop;
    *c1 = wleft;
    *r2 = wbot;
    *c2 = wright;
}

long scr_scrolls()
{
    return nscroll;
}

void scr_blank_rows(short r1, short r2)
{
    int rows = wbot - wtop + 1;
    int top = wtop + clamp(r1, 1, rows) - 1, bot = wtop + clamp(r2, 1, rows) - 1;
    blank(top, wleft, bot, wright);
    con_update();
}

void scr_reset()
{
    plain = plain_open = 0;
    plain_len = 0;
    fgcol = 7;
    bgcol = 0;
    blank(1, 1, SCREEN_ROWS, SCREEN_COLS);
    wtop = 1;
    wleft = 1;
    wbot = SCREEN_ROWS;
    wright = SCREEN_COLS;
    currow = 1;
    curcol = 1;
    nscroll = 0;
    page_prompt = nullptr;
}

void scr_echo(unsigned char ch)
{
    cells[currow - 1][curcol - 1].ch = ch;
    advance();
    con_update();
}

void scr_put(int row, int col, cell c)
{
    if (row < 1 || row > SCREEN_ROWS || col < 1 || col > SCREEN_COLS)
        return;
    cells[row - 1][col - 1] = c;
    con_update();
}

void scr_paged(const char *prompt)
{
    page_prompt = prompt;
    page_first = currow + 1;
}

void scr_plain(int on)
{
    if (!on && plain_open) {
        say(stdout, "\n");
        say_flush();
        plain_open = 0;
    }
    plain_len = 0;
    plain = on;
}

int scr_aside(const char *line)
{
    if (!plain)
        return 0;
    char open[sizeof plain_line];
    size_t n = plain_open ? plain_len : 0;
    memcpy(open, plain_line, n);
    open[n] = 0;
    plain_text("\n");
    plain_text(line);
    plain_text("\n");
    plain_text(open);
    return 1;
}

void scr_unecho()
{
    if (curcol > wleft) {
        curcol--;
    } else if (currow > wtop) {
        currow--;
        curcol = wright;
    }
    cells[currow - 1][curcol - 1].ch = ' ';
    con_update();
}

}  // namespace scr
