// The text screen under any sequence of its operations: the cursor always
// inside the window, where a small model of the output rules puts it;
// nothing outside the window changed after it is set, except by a clear
// of the whole screen.
//
// Input: operations, each an opcode byte and its operand bytes.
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
    int byte() { return n ? (n--, *p++) : 0; }
    short word() { return (short)(byte() | byte() << 8); }
};

struct win {
    int r1, c1, r2, c2;
};

cell outside[ROWS][COLS];   // as the screen was when the window was set

win window()
{
    win w;
    scr_window(&w.r1, &w.c1, &w.r2, &w.c2);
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

[[noreturn]] void fail(const char *what, int r, int c)
{
    fprintf(stderr, "%s (%d, %d)\n", what, r, c);
    abort();
}

// Looked at before the window moves and at the end: a cell changed once
// stays changed, as nothing but a clear writes outside the window.
void check_outside(const win &w)
{
    const cell *now = scr_cells();
    for (int r = 1; r <= ROWS; r++)
        for (int c = 1; c <= COLS; c++) {
            if (inside(w, r, c))
                continue;
            const cell &a = now[(r - 1) * COLS + c - 1], &b = outside[r - 1][c - 1];
            if (a.ch != b.ch || a.attr != b.attr)
                fail("a cell outside the window changed", r, c);
        }
}

// The cursor as the output rules move it, in screen coordinates.
struct pos {
    int r, c;
    long scrolls;
};

void model_next_row(const win &w, pos *p)
{
    p->c = w.c1;
    if (++p->r > w.r2) {
        p->r = w.r2;
        p->scrolls++;
    }
}

void model_char(const win &w, pos *p)
{
    if (++p->c > w.c2)
        model_next_row(w, p);
}

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    hl_reset();
    keep_outside();
    reader in{data, size};
    char text[65];
    while (in.n) {
        int op = in.byte() % 8;
        win w = window();
        pos want;
        scr_cursor(&want.r, &want.c);
        want.scrolls = scr_scrolls();
        bool whole_clear = false;

        switch (op) {
        case 0: {
            short a = (short)(int8_t)in.byte(), b = (short)(int8_t)in.byte();
            short c = (short)(int8_t)in.byte(), d = (short)(int8_t)in.byte();
            check_outside(w);
            _settextwindow(a, b, c, d);
            w = window();
            if (w.r1 < 1 || w.c1 < 1 || w.r2 > ROWS || w.c2 > COLS || w.r1 > w.r2 || w.c1 > w.c2)
                fail("window off the screen", w.r1, w.c1);
            keep_outside();
            // A window that lies on the screen is taken as it is, with the
            // cursor on its first cell; what becomes of others is the
            // clamping's affair, as long as the rules below hold.
            if (a >= 1 && c <= ROWS && a <= c && b >= 1 && d <= COLS && b <= d) {
                int cr, cc;
                scr_cursor(&cr, &cc);
                if (w.r1 != a || w.c1 != b || w.r2 != c || w.c2 != d)
                    fail("a window on the screen not taken as it is", w.r1, w.c1);
                if (cr != w.r1 || cc != w.c1)
                    fail("setting the window leaves the cursor off its first cell", cr, cc);
            }
            scr_cursor(&want.r, &want.c);
            break;
        }
        case 1: {
            short r = in.word(), c = in.word();
            _settextposition(r, c);
            want.r = w.r1 + clamp(r, 1, w.r2 - w.r1 + 1) - 1;
            want.c = w.c1 + clamp(c, 1, w.c2 - w.c1 + 1) - 1;
            break;
        }
        case 2:
            _settextcolor((short)(int8_t)in.byte());
            break;
        case 3:
            _setbkcolor((long)(int8_t)in.byte());
            break;
        case 4: {
            int n = in.byte() % 65, k = 0;
            for (; k < n && in.n; k++)
                text[k] = (char)in.byte();
            text[k] = 0;
            long s0 = scr_scrolls();
            _outtext(text);
            // Where each character goes; looked at when nothing scrolled
            // under them.
            pos at[65];
            int m = 0;
            for (const char *t = text; *t; t++) {
                if (*t == '\n') {
                    model_next_row(w, &want);
                    continue;
                }
                at[m++] = want;
                model_char(w, &want);
            }
            unsigned char attr = (unsigned char)(_gettextcolor() | _getbkcolor() << 4);
            if (scr_scrolls() == s0) {
                const char *t = text;
                for (int i = 0; i < m; i++, t++) {
                    while (*t == '\n')
                        t++;
                    cell got = scr_at(at[i].r, at[i].c);
                    if (got.ch != (unsigned char)*t || got.attr != attr)
                        fail("a character not where the output rules put it", at[i].r, at[i].c);
                }
            }
            break;
        }
        case 5: {
            short area = (short)(in.byte() % 4);
            whole_clear = area != _GWINDOW && area != _GVIEWPORT;
            if (whole_clear)
                check_outside(w);
            _clearscreen(area);
            want.r = w.r1;
            want.c = w.c1;
            break;
        }
        case 6:
            scr_echo((unsigned char)in.byte());
            model_char(w, &want);
            break;
        case 7:
            scr_unecho();
            if (want.c > w.c1) {
                want.c--;
            } else if (want.r > w.r1) {
                want.r--;
                want.c = w.c2;
            }
            break;
        }

        if (whole_clear)
            keep_outside();
        int r, c;
        scr_cursor(&r, &c);
        if (!inside(w, r, c))
            fail("cursor outside the window", r, c);
        if (r != want.r || c != want.c)
            fail("cursor not where the output rules put it", r, c);
        if (scr_scrolls() != want.scrolls)
            fail("window scrolled a different number of times", (int)scr_scrolls(),
                 (int)want.scrolls);
        _rccoord tp = _gettextposition();
        if (tp.row != r - w.r1 + 1 || tp.col != c - w.c1 + 1)
            fail("text position and cursor disagree", tp.row, tp.col);
        if (_gettextcolor() < 0 || _gettextcolor() > 15 || _getbkcolor() < 0 || _getbkcolor() > 7)
            fail("colour out of the palette", _gettextcolor(), (int)_getbkcolor());
    }
    check_outside(window());
    return 0;
}
