// The one UTF-8 decoder and encoder: what it takes, how much of a bad
// sequence it drops, and that every code point goes there and back.
#include <gtest/gtest.h>

#include <string.h>

#include "platform/text/utf8.h"

TEST(utf8, get_takes_shortest_forms_and_says_what_to_drop)
{
    struct {
        const char *bytes;
        int want;  // length, 0 for more needed, -k for k bytes dropped
        unsigned long u;
    } cases[] = {
        {"A", 1, 'A'},
        {"\xc3\xa9", 2, 0xe9},
        {"\xe2\x82\xac", 3, 0x20ac},
        {"\xf4\x8f\xbf\xbf", 4, 0x10ffff},
        {"\xc3", 0, 0},  // cut short: wait for the rest
        {"\xe2\x82", 0, 0},
        {"\x80", -1, 0},              // a continuation alone
        {"\xc0\xaf", -1, 0},          // a lead that only begins overlong forms
        {"\xf5\x80\x80\x80", -1, 0},  // past U+10FFFF from its lead
        {"\xe2"
         "A",
         -1, 0},  // the lead alone goes, the A stays
        {"\xe2\x82"
         "A",
         -2, 0},
        {"\xe0\x80\xaf", -3, 0},      // overlong
        {"\xed\xa0\x80", -3, 0},      // a surrogate
        {"\xf4\x90\x80\x80", -4, 0},  // past U+10FFFF
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        unsigned long u = 0;
        EXPECT_EQ(utf8_get((const unsigned char *)c.bytes, strlen(c.bytes), &u), c.want);
        if (c.want > 0) {
            EXPECT_EQ(u, c.u);
        }
    }
    unsigned long u = 0;
    EXPECT_EQ(utf8_get((const unsigned char *)"", 0, &u), 0);
}

TEST(utf8, every_code_point_goes_there_and_back)
{
    for (unsigned long u = 0; u <= 0x10ffff; u++) {
        if (u >= 0xd800 && u <= 0xdfff)
            continue;
        char b[4];
        int k = utf8_put(u, b);
        ASSERT_EQ(k, utf8_len((unsigned char)b[0])) << u;
        unsigned long back = 0;
        ASSERT_EQ(utf8_get((const unsigned char *)b, (size_t)k, &back), k) << u;
        ASSERT_EQ(back, u);
    }
}
