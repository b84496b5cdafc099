// The output rules of the text screen, on the program's own window.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/screen/textscr.h"
#include "tests/support/fresh.h"

using namespace scr;

namespace {

// The program's window: screen rows 3-23, columns 4-79.
void program_window()
{
    fresh_run();
    _setbkcolor(1);
    _clearscreen(_GCLEARSCREEN);
    _settextcolor(7);
    // The window comes last, since setting it puts the cursor at its first cell. It has 21 rows
    // and 76 columns, and window position (r, c) is screen cell (r + 2, c + 3).
    _settextwindow(3, 4, 23, 79);
}

struct place_case {
    const char *name;
    short row, col;  // window position before the write
    const char *text;
    // Counted on the screen and after any scrolling, unlike the window positions before and after
    // the write.
    int last_row, last_col;  // screen cell of the text's last character
    short end_row, end_col;  // window position after the write
    long scrolls;
};

// The cursor moves on as soon as the last column is filled. From (21, 75), "ab" fills columns 78
// and 79 of screen row 23; the move to the next line scrolls, so b ends on row 22 with the cursor
// at (21, 1). In the long write the first newline reaches row 21 and the other three scroll.
const place_case place_cases[] = {
    {"plain", 1, 1, "abc", 3, 6, 1, 4, 0},
    {"wraps at the right edge", 1, 75, "abc", 4, 4, 2, 2, 0},
    {"ending in the last column moves on", 1, 75, "ab", 3, 79, 2, 1, 0},
    {"newline", 1, 5, "a\nb", 4, 4, 2, 2, 0},
    {"newline on the last row scrolls", 21, 1, "a\nb", 23, 4, 21, 2, 1},
    {"last column of the last row scrolls", 21, 75, "ab", 22, 79, 21, 1, 1},
    {"a long write scrolls as often as it needs", 20, 1, "\n\n\n\nx", 23, 4, 21, 2, 3},
};

}  // namespace

TEST(textscr, writes_land_where_the_rules_say)
{
    for (const place_case &t : place_cases) {
        SCOPED_TRACE(t.name);
        // A fresh screen for each case starts the scroll count at zero again.
        program_window();
        _settextposition(t.row, t.col);
        _outtext(t.text);
        // The last character is looked for on the screen, so a case's text must not be empty or
        // end in a newline.
        const char *p = t.text + strlen(t.text) - 1;
        EXPECT_EQ(scr_at(t.last_row, t.last_col).ch, (unsigned char)*p);
        _rccoord end = _gettextposition();
        EXPECT_EQ(end.row, t.end_row);
        EXPECT_EQ(end.col, t.end_col);
        EXPECT_EQ(scr_scrolls(), t.scrolls);
    }
}

TEST(textscr, scrolling_moves_the_window_alone)
{
    fresh_run();
    _setbkcolor(4);
    _clearscreen(_GCLEARSCREEN);  // red everywhere, to see what moves
    _settextposition(1, 1);
    _outtext("title");
    _settextposition(24, 1);
    _outtext("row 24");
    _settextposition(25, 1);
    _outtext("status");
    _settextposition(3, 80);
    _outtext("!");  // column 80, outside the window to come

    _settextwindow(3, 4, 23, 79);
    _settextcolor(7);
    _setbkcolor(1);
    // No position is set before this: the new window has put the cursor at its first cell, screen
    // (3, 4).
    _outtext("first row");
    _settextposition(21, 1);
    // "last" goes on screen row 23; the newline scrolls it to 22, drops "first row" off the top
    // and leaves row 23 for "new".
    _outtext("last\nnew");

    EXPECT_EQ(hl_text(1, 1, 5), "title");
    EXPECT_EQ(hl_text(24, 1, 6), "row 24");
    EXPECT_EQ(hl_text(25, 1, 6), "status");
    EXPECT_EQ(hl_text(3, 80, 1), "!");
    EXPECT_EQ(hl_bg(3, 3), 4);                         // column 3 untouched
    EXPECT_EQ(hl_text(3, 4, 9), std::string(9, ' '));  // first row scrolled off
    EXPECT_EQ(hl_text(22, 4, 4), "last");
    EXPECT_EQ(hl_text(23, 4, 3), "new");
    // The row scrolled in takes the colours in force.
    EXPECT_EQ(hl_bg(23, 79), 1);
    // Row 2 lies just above the window and must keep its red.
    EXPECT_EQ(hl_bg(2, 79), 4);
}

TEST(textscr, positions_are_clamped_into_the_window)
{
    program_window();
    const struct {
        short row, col, want_row, want_col;
    } cases[] = {
        {0, 0, 1, 1}, {-5, 3, 1, 3}, {99, 99, 21, 76}, {21, 77, 21, 76}, {5, 0, 5, 1},
    };
    for (auto &c : cases) {
        _settextposition(c.row, c.col);
        _rccoord p = _gettextposition();
        EXPECT_EQ(p.row, c.want_row);
        EXPECT_EQ(p.col, c.want_col);
    }
    _settextposition(0, 0);
    // hl_row and hl_col count on the screen, so window (1, 1) reads as 3, 4.
    EXPECT_EQ(hl_row(), 3);
    EXPECT_EQ(hl_col(), 4);
}

TEST(textscr, setting_the_window_and_clearing_home_the_cursor)
{
    program_window();
    EXPECT_EQ(hl_row(), 3);
    EXPECT_EQ(hl_col(), 4);
    // The cursor is moved away first, so that finding it home again is the work of the clear and
    // not of the window call.
    _settextposition(10, 10);
    _setbkcolor(0);
    _clearscreen(_GCLEARSCREEN);
    EXPECT_EQ(hl_row(), 3);
    EXPECT_EQ(hl_col(), 4);
    // A clear takes the background in force, over the whole screen.
    EXPECT_EQ(hl_bg(1, 1), 0);
    EXPECT_EQ(hl_bg(25, 80), 0);
    EXPECT_EQ(hl_text(12, 1, 80), std::string(80, ' '));
}

TEST(textscr, colours_of_a_write)
{
    program_window();
    _settextcolor(14);
    _setbkcolor(4);
    _outtext("x");
    EXPECT_EQ(hl_fg(3, 4), 14);
    EXPECT_EQ(hl_bg(3, 4), 4);
    // Each setter returns the colour it replaces.
    EXPECT_EQ(_settextcolor(7), 14);
    EXPECT_EQ(_setbkcolor(1), 4);
}

TEST(textscr, echo_keeps_the_colours_on_the_screen)
{
    program_window();
    _settextcolor(14);
    _setbkcolor(4);
    // Two cells are laid out in 14 on 4 and the colours then changed. The echoed a and b must keep
    // the 4 under them; c falls past them, on the 1 of the cleared screen.
    _outtext("  ");
    _settextposition(1, 1);
    _settextcolor(7);
    _setbkcolor(1);
    scr_echo('a');
    scr_echo('b');
    scr_echo('c');
    EXPECT_EQ(hl_text(3, 4, 3), "abc");
    EXPECT_EQ(hl_bg(3, 4), 4);
    EXPECT_EQ(hl_bg(3, 6), 1);
    // Taking back the c blanks its cell and steps the cursor from column 7 to 6.
    scr_unecho();
    EXPECT_EQ(hl_text(3, 4, 3), "ab ");
    EXPECT_EQ(hl_col(), 6);
}

// Paged text never scrolls a row out of the window before it was on the
// screen at a pause or at the end: rows of every length, some wrapping
// onto a second row and one filling the last column, begun anywhere in
// the window. The pause stands on the window's last row; once it is gone
// the text goes on there.
TEST(textscr, paged_text_shows_every_row_before_it_scrolls_out)
{
    const char more[] = "Press a key to see more...";
    for (short start : {1, 12, 21}) {
        SCOPED_TRACE(start);
        program_window();
        std::vector<std::string> rows;
        for (int i = 0; i < 60; i++) {
            std::string r = "row " + std::to_string(i);
            r.resize(i % 7 == 3 ? 110 : i % 11 == 5 ? 76 : r.size(), i % 7 == 3 ? 'w' : 'f');
            rows.push_back(r);
        }
        // What the window showed at each pause, its rows run together.
        std::string shown;
        int pauses = 0;
        hl_onkey([&](int) {
            pauses++;
            EXPECT_EQ(hl_text(23, 4, sizeof more - 1), more);
            EXPECT_EQ(hl_text(23, 4 + sizeof more - 1, 76 - (sizeof more - 1)),
                      std::string(76 - (sizeof more - 1), ' '));
            for (int r = 3; r <= 22; r++)
                shown += hl_text(r, 4, 76);
        });
        for (int i = 0; i < 40; i++)
            hl_key('x');
        int st = hl_run([&] {
            _settextposition(start, 1);
            scr_paged(more);
            for (const std::string &r : rows)
                _outtext(("\n" + r).c_str());
            scr_paged(nullptr);
        });
        hl_onkey(nullptr);
        EXPECT_EQ(st, HL_RETURNED);
        EXPECT_GE(pauses, 2);
        for (int r = 3; r <= 23; r++)
            shown += hl_text(r, 4, 76);
        // Each row stands in what was shown, whole, a wrapped one over two
        // rows of the window.
        for (const std::string &r : rows) {
            std::string padded = r + std::string((76 - r.size() % 76) % 76, ' ');
            if (r.size() == 76)
                padded = r;
            EXPECT_NE(shown.find(padded), std::string::npos) << r;
        }
    }
}
