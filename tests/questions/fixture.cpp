/*
 * Sets the stage for a question and keeps a copy of the text window for each key read. stage()
 * comes before the question is run: it hooks record() to the key reads, and it resets the shots
 * and scroll baseline that all tests in the program share. Afterwards before_key() gives the
 * window as it stood at a key, while the other readers look at the screen as it is now.
 */
#include "tests/questions/fixture.h"
#include "tests/support/blanks.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "tests/support/fresh.h"

using namespace scr;

namespace {

std::vector<shot> shots;
long scrolls0;

char colour_letter(int fg, int bg)
{
    if (fg == PROMPT_FG && bg == PROMPT_BG)
        return 'p';
    if (fg == FIELD_FG && bg == FIELD_BG)
        return 'f';
    if (fg == WARN_FG && bg == WARN_BG)
        return 'w';
    return '?';
}

void record(int)
{
    shot s;
    // Index 0 is a filler, so that lines[r] and colours[r] take window rows 1 to 21 directly.
    s.lines.push_back("");
    s.colours.push_back("");
    for (int r = 1; r <= 21; r++) {
        s.lines.push_back(win_line(r));
        s.colours.push_back(wcolours(r, 1, 76));
    }
    s.row = cur_row();
    s.col = cur_col();
    shots.push_back(s);
}

}  // namespace

void stage(int row)
{
    fresh_run();
    set_blanks();
    start_screen();
    _settextwindow(3, 4, 23, 79);
    set_colors(PROMPT_FG, PROMPT_BG);
    _settextposition((short)row, 1);
    scrolls0 = scr_scrolls();
    shots.clear();
    hl_onkey(record);
}

drives::drives(bool with_d)
{
    c = t / "C";
    d = t / "D";
    mkdir(c.c_str(), 0755);
    drv_clear();
    drv_map('C', c.c_str());
    if (with_d) {
        mkdir(d.c_str(), 0755);
        drv_map('D', d.c_str());
    }
    drv_start(c.c_str());
}

std::string wtext(int row, int col, int n)
{
    // The window's first cell is screen row 3, column 4, so window row 2, column 1 is read at
    // screen row 4, column 4.
    return hl_text(row + 2, col + 3, n);
}

std::string wcolours(int row, int col, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += colour_letter(hl_fg(row + 2, col + 3 + i), hl_bg(row + 2, col + 3 + i));
    return s;
}

int cur_row()
{
    return hl_row() - 2;
}
int cur_col()
{
    return hl_col() - 3;
}
long scrolls()
{
    return scr_scrolls() - scrolls0;
}

// The reference points into shots, so it must not be used after another key is recorded or stage()
// is called again.
const shot &before_key(int n)
{
    // A key that was never read gives an empty window, so the test fails
    // on its content instead of reading past the shots.
    static shot none{std::vector<std::string>(22), std::vector<std::string>(22), 0, 0};
    EXPECT_TRUE(n >= 1 && n <= (int)shots.size()) << "no key " << n << " was read";
    if (n < 1 || n > (int)shots.size())
        return none;
    return shots[n - 1];
}

int shots_taken()
{
    return (int)shots.size();
}

void type_line(const std::string &s)
{
    hl_keys(s.c_str());
    hl_keys("\r");
}
