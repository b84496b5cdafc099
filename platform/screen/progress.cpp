#include "platform/screen/progress.h"

#include <stdio.h>
#include <string.h>

#include "platform/console.h"
#include "platform/screen/textscr.h"

using namespace scr;

namespace {

const long long SHOW_AFTER_MS = 1000;  // quicker steps show nothing
const long long EVERY_MS = 250;        // a few times a second
enum { WIDTH = 5 };                    // " 100%"

int active;  // a step is under way
long long total, done;
long long start, last;  // when it began, when it was last shown
int row, col, width;    // where the text goes, and how much fits
cell under[WIDTH];      // what those cells held
int shown;              // the cells hold our text
int pct_shown = -1;
// A note after the row, which has cells of its own to put back.
int note_row, note_col, note_len;
cell note_under[scr::SCREEN_COLS];

void show(int pct)
{
    char t[WIDTH + 1];
    snprintf(t, sizeof t, " %d%%", pct);
    if (!shown) {
        for (int i = 0; i < width; i++)
            under[i] = scr_at(row, col + i);
        shown = 1;
    }
    unsigned char attr = (unsigned char)((_gettextcolor() & 15) | ((_getbkcolor() & 7) << 4));
    int i = 0;
    for (; i < width && t[i]; i++)
        scr_put(row, col + i, cell{(unsigned char)t[i], attr});
    for (; i < width; i++)
        scr_put(row, col + i, cell{' ', attr});
    pct_shown = pct;
}

}  // namespace

void prog_note(const char *text)
{
    for (int i = 0; i < note_len; i++)
        scr_put(note_row, note_col + i, note_under[i]);
    note_len = 0;
    if (!text)
        return;
    int r1, c1, r2, c2, n = (int)strlen(text);
    scr_window(&r1, &c1, &r2, &c2);
    scr_cursor(&note_row, &note_col);
    if (n > SCREEN_COLS || note_col + n - 1 > c2)
        return;
    unsigned char attr = (unsigned char)((_gettextcolor() & 15) | ((_getbkcolor() & 7) << 4));
    for (int i = 0; i < n; i++) {
        note_under[i] = scr_at(note_row, note_col + i);
        scr_put(note_row, note_col + i, cell{(unsigned char)text[i], attr});
    }
    note_len = n;
}

void prog_begin(long long n)
{
    prog_end();
    total = n;
    done = 0;
    start = last = con_ms();
    int r1, c1, r2, c2;
    scr_window(&r1, &c1, &r2, &c2);
    scr_cursor(&row, &col);
    // The whole text or nothing: a cut number would mislead.
    width = c2 - col + 1 >= WIDTH ? WIDTH : 0;
    active = total > 0 && width > 0;
    shown = 0;
    pct_shown = -1;
}

void prog_add(long long n)
{
    if (!active)
        return;
    done += n;
    long long now = con_ms();
    if (now - start < SHOW_AFTER_MS || (shown && now - last < EVERY_MS))
        return;
    last = now;
    // 100% only once "Completed." is due, which takes the text away.
    long long pct = done >= total ? 99 : done * 100 / total;
    if (pct != pct_shown)
        show((int)pct);
}

void prog_end()
{
    prog_note(nullptr);
    if (active && shown)
        for (int i = 0; i < width; i++)
            scr_put(row, col + i, under[i]);
    active = shown = 0;
}

void prog_reset()
{
    active = shown = 0;
    pct_shown = -1;
    note_len = 0;
}
