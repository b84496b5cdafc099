// The code page 437 tables: every code has one glyph of its own that
// takes one column, and the way back from Unicode finds it.
#include <gtest/gtest.h>

#include <locale.h>
#include <wchar.h>

#include <set>

#include "platform/text/cp437.h"

TEST(cp437, the_upper_half_goes_there_and_back)
{
    std::set<unsigned> seen;
    for (int c = 0; c < 256; c++) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(seen.insert(cp437_uni[c]).second || c == 0x20)
            << "glyph used twice";  // code 0 is a blank too
        if (c >= 128) {
            EXPECT_EQ(cp437_from_uni(cp437_uni[c]), c);
        }
    }
    EXPECT_EQ(cp437_from_uni('A'), 'A');
    EXPECT_EQ(cp437_from_uni(0x03B2), 0xE1);  // beta typed for sharp s
    EXPECT_EQ(cp437_from_uni(0x20AC), -1);    // the euro is not on the page
    EXPECT_EQ(cp437_from_uni(0x263A), -1);    // a control picture is no key
    // either side of every glyph of the upper half
    EXPECT_EQ(cp437_code(0x80), -1);
    EXPECT_EQ(cp437_code(0x10FFFF), -1);
}

TEST(cp437, ascii_stand_ins_are_printable)
{
    EXPECT_EQ(cp437_ascii[256], 0);
    for (int c = 0; c < 256; c++) {
        SCOPED_TRACE(c);
        EXPECT_GE(cp437_ascii[c], ' ');
        EXPECT_LE(cp437_ascii[c], '~');
        if (c >= ' ' && c < 127) {
            EXPECT_EQ(cp437_ascii[c], c);
        }
    }
}

// A glyph two columns wide (or none) would push the rest of its row out.
TEST(cp437, every_glyph_is_one_column_wide)
{
    if (!setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no UTF-8 locale here";
    for (int c = 0; c < 256; c++) {
        SCOPED_TRACE(c);
        EXPECT_EQ(wcwidth((wchar_t)cp437_uni[c]), 1);
    }
    setlocale(LC_CTYPE, "C");
}
