// A terminal too small for the 80x25 screen gets a plain request for a
// larger one, and the screen as soon as it is large enough.
#include <gtest/gtest.h>

#include "tests/e2e/installer.h"

namespace {

const char request[] =
    "TOVSET needs a screen of 80 columns and 25 rows; please enlarge this window.";

bool shows_request(const pane &p)
{
    // Word-wrapped in a narrow window: read the rows as one text.
    std::string all;
    for (int r = 1; r <= p.rows; r++) {
        std::string row = pane_text(p, r);
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        if (!row.empty())
            all += (all.empty() ? "" : " ") + row;
    }
    return all == request;
}

bool shows_screen(const pane &p)
{
    return pane_text(p, 1, 1, 18) == txt_title && pane_at(p, 1, 80).bg == PC_RED &&
           at_drive_question(p) && pane_at(p, 25, 80).bg == PC_BLUE;
}

}  // namespace

TEST(e2e_size, a_small_terminal_waits_for_a_larger_one)
{
    e2e_session s;
    ASSERT_TRUE(e2e_start(&s, installer_run(&s, 80, 24)));
    pane p;
    ASSERT_TRUE(e2e_wait(&s, shows_request, &p)) << pane_dump(p);

    e2e_resize(&s, 80, 25);
    ASSERT_TRUE(e2e_wait(&s, shows_screen, &p)) << pane_dump(p);

    // Narrower again: the request, wrapped to the width.
    e2e_resize(&s, 50, 30);
    ASSERT_TRUE(e2e_wait(&s, shows_request, &p)) << pane_dump(p);

    // Larger than needed: the screen at the top left, nothing beside it.
    e2e_resize(&s, 100, 30);
    ASSERT_TRUE(e2e_expect_screen(&s, [](const pane &q) {
        EXPECT_TRUE(shows_screen(q));
        EXPECT_EQ(pane_text(q, 1, 81), std::string(20, ' '));
        EXPECT_EQ(pane_at(q, 1, 81).bg, PC_DEFAULT);
        EXPECT_EQ(pane_text(q, 26), std::string(100, ' '));
    }));

    // Too small, only Ctrl-C is acted on, and at once.
    e2e_resize(&s, 79, 25);
    ASSERT_TRUE(e2e_wait(&s, shows_request, &p)) << pane_dump(p);
    e2e_keys(&s, {"C-c"});
    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    EXPECT_EQ(status, 130);
    expect_given_back(&s, true);
}
