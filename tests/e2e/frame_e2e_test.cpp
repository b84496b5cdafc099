// The installer's screen in a real terminal: the title screen in its
// colours, and the cancel end.
#include <gtest/gtest.h>

#include "tests/e2e/installer.h"

namespace {

// Every cell of a row in one pair of colours.
void expect_row_colours(const pane &p, int row, int col1, int col2, int fg, int bg)
{
    // Both column bounds are inclusive and count from 1, and the trace names the cell, so a
    // failure deep in a row can be located.
    for (int c = col1; c <= col2; c++) {
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(c));
        // PC_OTHER as fg means the foreground is not checked, which suits blank cells where only
        // the background shows.
        if (fg != PC_OTHER) {
            EXPECT_EQ(pane_at(p, row, c).fg, fg);
        }
        EXPECT_EQ(pane_at(p, row, c).bg, bg);
    }
}

}  // namespace

TEST(e2e_frame, title_screen_in_its_colours)
{
    e2e_session s;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, &p));

    e2e_expect_screen(&s, [&](const pane &q) {
        const std::string title = "TOVIK Installation  Ver. 2.0 ";
        EXPECT_EQ(pane_text(q, 1, 1, (int)title.size()), title);
        // The title takes 29 columns, so columns 30 to 34 must hold something other than blanks;
        // the wording there is left open.
        EXPECT_NE(pane_text(q, 1, (int)title.size() + 1, 5), "     ") << "the maker's notice";
        expect_row_colours(q, 1, 1, 80, PC_GREY, PC_RED);
        EXPECT_EQ(pane_text(q, 2), std::string(80, ' '));
        expect_row_colours(q, 2, 1, 80, PC_GREY, PC_RED);

        // The body is blue; the one red cell is the answer field of the question.
        for (int r = 3; r <= 24; r++) {
            if (r == DRIVE_ROW) {
                // The question's row is checked in two parts, columns 1 to 61 and 63 to 80,
                // because column 62 is the red answer field.
                expect_row_colours(q, r, 1, DRIVE_FIELD_COL - 1, PC_OTHER, PC_BLUE);
                expect_row_colours(q, r, DRIVE_FIELD_COL + 1, 80, PC_OTHER, PC_BLUE);
            } else {
                expect_row_colours(q, r, 1, 80, PC_OTHER, PC_BLUE);
            }
        }
        expect_row_colours(q, DRIVE_ROW, 4, DRIVE_FIELD_COL - 1, PC_GREY, PC_BLUE);
        expect_row_colours(q, DRIVE_ROW, DRIVE_FIELD_COL, DRIVE_FIELD_COL, PC_YELLOW, PC_RED);
        // tmux counts the cursor from 0 while the pane helpers count from 1: column 62 on row 4 is
        // reported as "61,3".
        EXPECT_EQ(e2e_format(&s, "#{cursor_x},#{cursor_y}"),
                  std::to_string(DRIVE_FIELD_COL - 1) + "," + std::to_string(DRIVE_ROW - 1))
            << "the cursor on the answer field";

        const std::string status = txt_break_hint;
        EXPECT_EQ(pane_text(q, 25, 1, (int)status.size()), status);
        expect_row_colours(q, 25, 1, (int)status.size(), PC_BLACK, PC_BLUE);
        expect_row_colours(q, 25, (int)status.size() + 1, 80, PC_OTHER, PC_BLUE);
    });
}

TEST(e2e_frame, escape_cancels_and_a_key_ends_with_status_0)
{
    e2e_session s;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, &p));

    e2e_keys(&s, {"Escape"});
    // The message must be up before the next key is sent, otherwise that key could reach the run
    // before it waits for one.
    ASSERT_TRUE(e2e_expect_screen(&s, [](const pane &q) {
        const std::string msg = txt_cancelled;
        EXPECT_EQ(pane_text(q, 5, 4, (int)msg.size()), msg);
        // The text starts in column 4, so its last column is 3 plus its length: 10 characters
        // would end in column 13.
        expect_row_colours(q, 5, 4, 3 + (int)msg.size(), PC_YELLOW, PC_RED);
        EXPECT_EQ(pane_text(q, 6, 4, 34), txt_press_key);
        for (int r : {1, 2, 3, 4, 24, 25}) {
            EXPECT_EQ(pane_text(q, r), std::string(80, ' ')) << "row " << r;
            expect_row_colours(q, r, 1, 80, PC_OTHER, PC_BLACK);
        }
    }));

    e2e_keys(&s, {"x"});
    int status = -1;
    // The exit has to come first, since expect_given_back fails at once on a run that has not
    // ended.
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    EXPECT_EQ(status, 0);
    expect_given_back(&s);
}
