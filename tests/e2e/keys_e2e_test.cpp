// Keys as the terminal sends them reach the questions as PC key codes.
#include <gtest/gtest.h>

#include "tests/e2e/installer.h"

// Cursor up is 0 and 72; the letter question takes the 72 as an H, and
// there is no drive H: here. Alt-A before it (0 and 30) is refused, and is
// no Escape that would cancel.
TEST(e2e_keys, a_cursor_key_arrives_as_two_codes)
{
    e2e_session s;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, &p));
    e2e_keys(&s, {"M-a"});
    e2e_keys(&s, {"Up"});
    EXPECT_TRUE(e2e_wait_text(&s, txt_bad_drive, &p)) << pane_dump(p);
    e2e_keys(&s, {"C-c"});
    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    EXPECT_EQ(status, 130);
}

// Typed UTF-8 is stored as code page 437 and shown as its glyph again;
// a character the page lacks is not taken at all.
TEST(e2e_keys, text_beyond_ascii_is_echoed_in_its_glyphs)
{
    e2e_session s;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, &p));
    e2e_keys(&s, {"Enter"});
    ASSERT_TRUE(e2e_wait_text(&s, "Enter the path for TOVIK", &p)) << pane_dump(p);
    e2e_keys(&s, {"Enter"});
    const std::string q = txt_q_ct;
    ASSERT_TRUE(e2e_wait_text(&s, q, &p)) << pane_dump(p);

    e2e_type(&s, "\xc3\xa9\xe2\x82\xac\xc2\xbd\xe2\x95\x94");  // é € ½ ╔
    std::string row;
    ASSERT_TRUE(e2e_wait(
        &s,
        [&](const pane &c) {
            for (int r = 1; r <= c.rows; r++) {
                row = pane_text(c, r);
                if (row.find(q) != std::string::npos)
                    return row.find(q + "\xc3\xa9\xc2\xbd\xe2\x95\x94") != std::string::npos;
            }
            return false;
        },
        &p))
        << pane_dump(p);
    e2e_keys(&s, {"C-c"});
    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    EXPECT_EQ(status, 130);
}
