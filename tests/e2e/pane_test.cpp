// Reading tmux's capture into cells: the harness's own check, without tmux.
#include <gtest/gtest.h>

#include "tests/e2e/tmux_driver.h"

TEST(e2e_pane, capture_becomes_cells_in_pc_colours)
{
    // Red background carried into the next line, bright yellow as 93 and
    // as 38;5;11, bold grey as bright white, reverse, UTF-8 glyphs.
    const std::string out = "\x1b[37m\x1b[41mAB\n"
                            "C\x1b[93mD\x1b[38;5;11mE\x1b[0m\n"
                            "\x1b[1;37;44mF\x1b[22;7mG\x1b[0m\xe2\x95\x94\xc3\xa9\n";
    pane p = parse_capture(out, 4, 5);

    EXPECT_EQ(pane_text(p, 1), "AB   ");
    EXPECT_EQ(pane_at(p, 1, 1).fg, PC_GREY);
    EXPECT_EQ(pane_at(p, 1, 2).bg, PC_RED);
    EXPECT_EQ(pane_at(p, 1, 3).bg, PC_DEFAULT);  // nothing written there
    EXPECT_EQ(pane_at(p, 2, 1).bg, PC_RED);
    EXPECT_EQ(pane_at(p, 2, 2).fg, PC_YELLOW);
    EXPECT_EQ(pane_at(p, 2, 3).fg, PC_YELLOW);
    EXPECT_EQ(pane_at(p, 3, 1).fg, 15);
    EXPECT_EQ(pane_at(p, 3, 1).bg, PC_BLUE);
    EXPECT_EQ(pane_at(p, 3, 2).fg, PC_BLUE);  // reversed
    EXPECT_EQ(pane_at(p, 3, 2).bg, PC_GREY);
    EXPECT_EQ(pane_text(p, 3, 3, 2), "\xe2\x95\x94\xc3\xa9");
    EXPECT_EQ(pane_at(p, 3, 3).fg, PC_DEFAULT);
    EXPECT_EQ(pane_text(p, 4), "     ");
}
