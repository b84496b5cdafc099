// The text screen: 25 rows of 80 cells, each an 8-bit code page 437
// character and a colour attribute, with a cursor, the current colours and
// a text window. The operations keep the names and the behaviour of the old
// text-screen library; they live in a namespace because names with a
// leading underscore are reserved at global scope.
//
// Host-independent: presentation (terminal or headless) reads the cells.
#ifndef PLATFORM_SCREEN_TEXTSCR_H
#define PLATFORM_SCREEN_TEXTSCR_H

namespace scr {

enum { SCREEN_ROWS = 25, SCREEN_COLS = 80 };

struct _rccoord {
    short row;
    short col;
};

// _clearscreen areas
enum { _GCLEARSCREEN = 0, _GVIEWPORT = 1, _GWINDOW = 2 };
// _setvideomode: back to the mode in force at start
enum { _DEFAULTMODE = -1 };

void _settextwindow(short r1, short c1, short r2, short c2);
_rccoord _settextposition(short row, short col);  // returns the old position
_rccoord _gettextposition();
short _settextcolor(short color);  // returns the old colour
long _setbkcolor(long color);      // returns the old colour
short _gettextcolor();
long _getbkcolor();
void _outtext(const char *text);
void _clearscreen(short area);
short _setvideomode(short mode);

// What the old library kept hidden, for presentation and tests.
struct cell {
    unsigned char ch;    // code page 437
    unsigned char attr;  // text colour in bits 0-3, background in bits 4-6
};

const cell *scr_cells();                              // SCREEN_ROWS*SCREEN_COLS cells, row major
cell scr_at(int row, int col);                        // screen row and column from 1
void scr_cursor(int *row, int *col);                  // cursor in screen coordinates
void scr_window(int *r1, int *c1, int *r2, int *c2);  // the text window, screen coordinates
long scr_scrolls();                                   // window scrolls since reset
// Blank window rows r1 to r2 (clamped into the window) across its width
// in the current colours, leaving the cursor where it is. Unlike a write
// it never scrolls, so it can blank the window's last row: a prompt uses
// it to take its own pieces off rows that scrolls have moved.
void scr_blank_rows(short r1, short r2);
void scr_reset();  // blank black screen, whole window

// Line echo: put one character at the cursor in the colours the cell
// already has, and advance as a write does; take it back again.
void scr_echo(unsigned char ch);
void scr_unecho();

// One cell set at a screen row and column (from 1), the cursor left where
// it is; outside the screen nothing happens.
void scr_put(int row, int col, cell c);

// Paged text, while `prompt` is given (nullptr: off): when the rows
// written since it was turned on, or since its last pause, fill the window
// above its last row, the next row to begin there waits first: the prompt
// on that row, a key (pagekey.h), the row blank again, and the text goes
// on, so that no row scrolls out of the window unseen. The prompt is not
// copied: it must stay until paging is turned off.
void scr_paged(const char *prompt);

// Plain output, for a run without a terminal: while it is on, _outtext
// writes its text to standard output as lines instead of into the cells,
// each code in UTF-8.
// A newline ends the line being written; one with no line open writes
// nothing, so the blank rows that space the screen do not come out as
// empty lines. Turning it off ends a line left open.
void scr_plain(int on);
// While plain output is on: `line` on a line of its own, now, and the line
// that was being written begun again after it, so that what follows still
// finishes it. Off, nothing happens: the screen has its own ways. 1 when
// the line was written, 0 when plain output is off.
int scr_aside(const char *line);

}  // namespace scr

#endif
