// The frame: the title screen, the fatal exit, the memory failure and the
// cancel, each with its screen and its status.
#include <gtest/gtest.h>
#include <string.h>

#include "platform/headless/headless.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "tovset/tovset_main.h"
#include "tests/support/fresh.h"
#include "tests/support/texts.h"

using namespace scr;

namespace {

const char title[] = "TOVIK Installation  Ver. 2.0 (C) 1995 RUV CAD Software";
const char *const status = txt_break_hint;

// Fills a text with blanks to 80 columns, since hl_text given a row alone is compared as a whole
// screen row. A text longer than n would be cut.
std::string pad(const char *s, size_t n = 80)
{
    std::string r(s);
    r.resize(n, ' ');
    return r;
}

// Leaves the window on screen rows 3 to 23 and columns 4 to 79. Writes then count from the
// window's corner while the hl_ checks count from the screen's, so window row 1, column 1 is read
// back at 3, 4.
void framed()
{
    fresh_run();
    start_screen();
    _settextwindow(3, 4, 23, 79);
}

}  // namespace

TEST(frame, title_screen)
{
    fresh_run();
    start_screen();
    EXPECT_EQ(hl_text(1), pad(title));
    EXPECT_EQ(hl_text(2), pad(""));
    EXPECT_EQ(hl_text(25), pad(status));
    for (int c = 1; c <= 80; c++) {
        EXPECT_EQ(hl_fg(1, c), 7) << c;
        EXPECT_EQ(hl_bg(1, c), 4) << c;
        EXPECT_EQ(hl_bg(2, c), 4) << c;
        EXPECT_EQ(hl_bg(25, c), 1) << c;
        for (int r = 3; r <= 24; r++)
            ASSERT_EQ(hl_bg(r, c), 1) << r << "," << c;
    }
    for (int c = 1; c <= (int)strlen(status); c++)
        EXPECT_EQ(hl_fg(25, c), 0);
    // Status colours stay in force; the text position is row 3, column 1.
    EXPECT_EQ(_gettextcolor(), 0);
    EXPECT_EQ(_getbkcolor(), 1);
    EXPECT_EQ(hl_row(), 3);
    EXPECT_EQ(hl_col(), 1);
    EXPECT_EQ(heap_live(), 0);
}

TEST(frame, fatal_message_two_rows_below_in_field_colours)
{
    framed();
    set_colors(PROMPT_FG, PROMPT_BG);
    _outtext("some row");
    hl_keys("x");
    // The text before stands on screen row 3, so the message belongs on row 3 + 2 = 5 and the key
    // prompt on row 6. A fatal exit still gives status 0.
    EXPECT_EQ(hl_run([] { er_exit("Error - something, TOVSET cancelled."); }), 0);
    EXPECT_EQ(hl_text(5, 4, 36), "Error - something, TOVSET cancelled.");
    EXPECT_EQ(hl_text(6, 4, 34), txt_press_key);
    EXPECT_EQ(hl_fg(5, 4), 14);
    EXPECT_EQ(hl_bg(5, 4), 4);
    EXPECT_EQ(hl_keys_left(), 0);  // the key was waited for
    EXPECT_EQ(hl_restores(), 1);
    EXPECT_EQ(_gettextcolor(), 7);
    EXPECT_EQ(_getbkcolor(), 0);
}

TEST(frame, fatal_message_in_a_full_window_scrolls_the_window_alone)
{
    framed();
    set_colors(PROMPT_FG, PROMPT_BG);
    // Thirty lines overrun the window's 21 rows, so nothing is free below the cursor: the window
    // must scroll until the message and the key prompt take its last two rows, 22 and 23.
    for (int i = 0; i < 30; i++)
        _outtext("\nfilling the window");
    hl_keys("x");
    EXPECT_EQ(hl_run([] { er_exit("Error - full, TOVSET cancelled."); }), 0);
    EXPECT_EQ(hl_text(22, 4, 31), "Error - full, TOVSET cancelled.");
    EXPECT_EQ(hl_text(23, 4, 34), txt_press_key);
    EXPECT_EQ(hl_text(1), pad(title));
    EXPECT_EQ(hl_text(2), pad(""));
    EXPECT_EQ(hl_text(24), pad(""));
    EXPECT_EQ(hl_text(25), pad(status));
    EXPECT_EQ(hl_bg(24, 40), 1);
}

TEST(frame, memory_failure_before_the_window_is_set)
{
    fresh_run();
    heap_fail_at(1);
    hl_keys("x");
    EXPECT_EQ(hl_run(tovset_main), 0);
    // Nothing painted: the message stands at the cursor of the whole screen.
    EXPECT_EQ(hl_text(3, 1, 24), txt_no_memory);
    EXPECT_EQ(hl_fg(3, 1), 14);
    EXPECT_EQ(hl_bg(3, 1), 4);
    EXPECT_EQ(hl_text(4, 1, 34), txt_press_key);
    // The title bar would have given this cell background 4.
    EXPECT_EQ(hl_bg(1, 1), 0);
    EXPECT_EQ(hl_restores(), 1);
}

TEST(frame, memory_failure_at_every_start_allocation_ends_with_0)
{
    // The nine run buffers and the title line.
    for (int n = 1; n <= 10; n++) {
        SCOPED_TRACE(n);
        fresh_run();
        heap_fail_at(n);
        hl_keys("x");
        EXPECT_EQ(hl_run(tovset_main), 0);
        bool found = false;
        // The message is not tied to one row here, so the whole screen is searched for it.
        for (int r = 1; r <= 25; r++)
            found = found || hl_text(r).find(txt_no_memory) != std::string::npos;
        EXPECT_TRUE(found);
        EXPECT_EQ(hl_restores(), 1);
    }
}

TEST(frame, cancel_turns_the_screen_black_and_ends_with_0)
{
    framed();
    set_colors(PROMPT_FG, PROMPT_BG);
    // Window position 10, 10 is screen row 12, column 13. The message is still expected on rows 5
    // and 6, so its place must not follow the cursor.
    _settextposition(10, 10);
    _outtext("a question");
    hl_keys("x");
    EXPECT_EQ(hl_run(inst_cancel), 0);
    EXPECT_EQ(hl_text(5, 4, 53), txt_cancelled);
    EXPECT_EQ(hl_text(6, 4, 34), txt_press_key);
    EXPECT_EQ(hl_fg(5, 4), 14);
    EXPECT_EQ(hl_bg(5, 4), 4);
    for (int r = 1; r <= 25; r++) {
        if (r == 5 || r == 6)
            continue;
        EXPECT_EQ(hl_text(r), pad("")) << r;
        // Columns 1 and 80 lie outside the window, so these two checks fail if the cancel blackens
        // the window alone.
        EXPECT_EQ(hl_bg(r, 1), 0) << r;
        EXPECT_EQ(hl_bg(r, 80), 0) << r;
    }
    EXPECT_EQ(hl_restores(), 1);
}
