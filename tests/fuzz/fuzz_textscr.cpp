// The text screen under any sequence of its operations, held to rules that
// need no second copy of its code: the cursor always inside the window,
// nothing outside the window changed except by a clear of the whole
// screen, and every cell holding a character that was written and colours
// that were in force (or the blank it started as), so nothing comes from
// anywhere else. The window is found through the calls the program makes:
// the first cell is where setting it leaves the cursor, the last where the
// largest text position is clamped to.
//
// Input: operations, each an opcode byte and its operand bytes.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/headless/headless.h"
#include "platform/screen/textscr.h"

using namespace scr;

namespace {

struct reader {
    const uint8_t *p;
    size_t n;
    int byte()
    {
        return n ? (n--, *p++) : 0;
    }
    short word()
    {
        return (short)(byte() | byte() << 8);
    }
};

struct win {
    int r1, c1, r2, c2;
};

cell outside[SCREEN_ROWS][SCREEN_COLS];  // as the screen was when the window was set
bool chars[256];                         // characters written so far, and the blank
bool attrs[256];                         // attributes in force so far, and the start's

[[noreturn]] void fail(const char *what, int r, int c)
{
    fprintf(stderr, "%s (%d, %d)\n", what, r, c);
    abort();
}

void cursor(int *r, int *c)
{
    *r = hl_row(), *c = hl_col();
}

// The window as the text positions show it; the cursor is put back.
win probe_window()
{
    _rccoord was = _gettextposition();
    win w;
    _settextposition(1, 1);
    cursor(&w.r1, &w.c1);
    _settextposition(SHRT_MAX, SHRT_MAX);
    cursor(&w.r2, &w.c2);
    _settextposition(was.row, was.col);
    return w;
}

bool inside(const win &w, int r, int c)
{
    return r >= w.r1 && r <= w.r2 && c >= w.c1 && c <= w.c2;
}

void keep_outside()
{
    memcpy(outside, scr_cells(), sizeof outside);
}

void note_colours()
{
    attrs[(unsigned char)(_gettextcolor() | _getbkcolor() << 4)] = true;
}

// Row by row, what lies left and right of the window (the whole row above
// and below it) compared at once, and only a row that differs looked at a
// cell at a time: under the sanitizers a walk over every cell at every
// window set was most of this target's time.
void check_outside(const win &w)
{
    const cell *now = scr_cells();
    for (int r = 1; r <= SCREEN_ROWS; r++) {
        const cell *a = now + (r - 1) * SCREEN_COLS, *b = outside[r - 1];
        bool rows = r >= w.r1 && r <= w.r2;
        size_t left = rows ? (size_t)(w.c1 - 1) : SCREEN_COLS;
        size_t right = rows ? (size_t)w.c2 : SCREEN_COLS;
        if (!memcmp(a, b, left * sizeof *a) &&
            !memcmp(a + right, b + right, (SCREEN_COLS - right) * sizeof *a))
            continue;
        for (int c = 1; c <= SCREEN_COLS; c++)
            if (!inside(w, r, c) && (a[c - 1].ch != b[c - 1].ch || a[c - 1].attr != b[c - 1].attr))
                fail("a cell outside the window changed", r, c);
    }
}

void check_cells()
{
    const cell *now = scr_cells();
    for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS; i++) {
        if (!chars[now[i].ch])
            fail("a character that was never written", i / SCREEN_COLS + 1, i % SCREEN_COLS + 1);
        if (!attrs[now[i].attr])
            fail("colours that were never in force", i / SCREEN_COLS + 1, i % SCREEN_COLS + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    hl_reset();
    memset(chars, 0, sizeof chars);
    memset(attrs, 0, sizeof attrs);
    chars[(unsigned char)' '] = true;
    attrs[scr_at(1, 1).attr] = true;
    keep_outside();
    win w = probe_window();
    reader in{data, size};
    char text[65];
    while (in.n) {
        note_colours();  // what a write, a clear or a scroll may use
        switch (in.byte() % 8) {
        case 0: {
            short a = (short)(int8_t)in.byte(), b = (short)(int8_t)in.byte();
            short c = (short)(int8_t)in.byte(), d = (short)(int8_t)in.byte();
            check_outside(w);
            int r0, c0, cr, cc;
            cursor(&r0, &c0);
            const win old = w;
            _settextwindow(a, b, c, d);
            cursor(&cr, &cc);
            w = probe_window();
            if (w.r1 < 1 || w.c1 < 1 || w.r2 > SCREEN_ROWS || w.c2 > SCREEN_COLS || w.r1 > w.r2 ||
                w.c1 > w.c2)
                fail("window off the screen", w.r1, w.c1);
            // A window taken puts the cursor on its first cell; one refused
            // leaves window and cursor as they were.
            bool kept = !memcmp(&w, &old, sizeof w) && cr == r0 && cc == c0;
            if ((cr != w.r1 || cc != w.c1) && !kept)
                fail("setting the window leaves the cursor off its first cell", cr, cc);
            // A window that lies on the screen is taken as it is; what
            // becomes of others is the clamping's affair.
            if (a >= 1 && c <= SCREEN_ROWS && a <= c && b >= 1 && d <= SCREEN_COLS && b <= d &&
                (w.r1 != a || w.c1 != b || w.r2 != c || w.c2 != d))
                fail("a window on the screen not taken as it is", w.r1, w.c1);
            keep_outside();
            break;
        }
        case 1: {
            short r = in.word(), c = in.word();
            _settextposition(r, c);
            break;
        }
        case 2: _settextcolor((short)(int8_t)in.byte()); break;
        case 3: _setbkcolor((long)(int8_t)in.byte()); break;
        case 4: {
            int n = in.byte() % 65, k = 0;
            for (; k < n && in.n; k++)
                text[k] = (char)in.byte();
            text[k] = 0;
            for (int i = 0; i < k; i++)
                chars[(unsigned char)text[i]] = true;
            _outtext(text);
            break;
        }
        case 5: {
            short area = (short)(in.byte() % 4);
            bool whole = area != _GWINDOW && area != _GVIEWPORT;
            if (whole)
                check_outside(w);
            _clearscreen(area);
            int r, c;
            cursor(&r, &c);
            if (r != w.r1 || c != w.c1)
                fail("a clear leaves the cursor off the window's first cell", r, c);
            if (whole)
                keep_outside();
            break;
        }
        case 6: {
            unsigned char ch = (unsigned char)in.byte();
            chars[ch] = true;
            scr_echo(ch);
            break;
        }
        case 7: scr_unecho(); break;
        }

        int r, c;
        cursor(&r, &c);
        if (!inside(w, r, c))
            fail("cursor outside the window", r, c);
        _rccoord tp = _gettextposition();
        if (tp.row != r - w.r1 + 1 || tp.col != c - w.c1 + 1)
            fail("text position and cursor disagree", tp.row, tp.col);
        if (_gettextcolor() < 0 || _gettextcolor() > 15 || _getbkcolor() < 0 || _getbkcolor() > 7)
            fail("colour out of the palette", _gettextcolor(), (int)_getbkcolor());
    }
    check_outside(w);
    check_cells();
    return 0;
}
