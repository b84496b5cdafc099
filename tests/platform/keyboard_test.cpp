// Keys and lines on the headless console: echo, refusal, break and the
// end of input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "tests/support/fresh.h"

using namespace scr;

namespace {

// kbd_line `times` times into a buffer of n bytes on the heap, where a
// write past its end is caught: the status the run ended with and the
// last line read.
struct line_read {
    int status;
    std::string text;
};

line_read read_line(size_t n = 81, int times = 1)
{
    std::vector<char> buf(n);
    int status = hl_run([&] {
        for (int i = 0; i < times; i++)
            kbd_line(buf.data(), n);
    });
    return {status, buf.data()};
}

}  // namespace

TEST(keyboard, line_echoes_in_the_colours_on_the_screen)
{
    fresh_run();
    _settextcolor(14);
    _setbkcolor(4);
    _outtext("    ");
    _settextposition(1, 1);
    hl_keys("ab\bcd\r");
    line_read r = read_line();
    EXPECT_EQ(r.status, HL_RETURNED);
    EXPECT_EQ(r.text, "acd");
    EXPECT_EQ(hl_text(1, 1, 4), "acd ");
    EXPECT_EQ(hl_fg(1, 1), 14);
    EXPECT_EQ(hl_bg(1, 3), 4);
}

TEST(keyboard, line_refuses_keys_past_its_buffer_and_controls)
{
    fresh_run();
    hl_keys("a\tb\x1b");
    hl_key(0);
    hl_key(72);  // cursor up: no character
    hl_keys("cdef\r");
    line_read r = read_line(4);
    EXPECT_EQ(r.status, HL_RETURNED);
    EXPECT_EQ(r.text, "abc");
    EXPECT_EQ(hl_text(1, 1, 4), "abc ");
}

// A typed character the screen has no code for rings the bell, once each,
// and is neither echoed nor stored; at a key wait too.
TEST(keyboard, a_character_without_a_code_is_refused_aloud)
{
    fresh_run();
    hl_keys("a");
    hl_key(CON_REFUSED);
    hl_key(CON_REFUSED);
    hl_keys("\x82\r");
    line_read r = read_line();
    EXPECT_EQ(r.status, HL_RETURNED);
    EXPECT_EQ(r.text, "a\x82");
    EXPECT_EQ(hl_text(1, 1, 3), "a\x82 ");
    EXPECT_EQ(hl_bells(), 2);

    fresh_run();
    hl_key(CON_REFUSED);
    hl_keys("y");
    int key = 0;
    EXPECT_EQ(hl_run([&] { key = kbd_key(); }), HL_RETURNED);
    EXPECT_EQ(key, 'y');
    EXPECT_EQ(hl_bells(), 1);
}

TEST(keyboard, backspace_stops_at_the_start)
{
    fresh_run();
    _settextposition(1, 5);
    hl_keys("\b\bx\b\by\r");
    line_read r = read_line();
    EXPECT_EQ(r.status, HL_RETURNED);
    EXPECT_EQ(r.text, "y");
    EXPECT_EQ(hl_col(), 6);
}

TEST(keyboard, end_of_input_gives_one_empty_line_then_ends)
{
    fresh_run();
    hl_keys("abc");
    line_read r = read_line();
    EXPECT_EQ(r.status, HL_RETURNED);
    EXPECT_EQ(r.text, "abc");
    EXPECT_EQ(read_line().status, 130);
}

TEST(keyboard, a_second_read_after_the_end_stops_the_program)
{
    fresh_run();
    EXPECT_EQ(read_line(81, 2).status, 130);
    EXPECT_EQ(hl_restores(), 1);
}

TEST(keyboard, break_at_a_key_or_a_line_ends_with_130)
{
    fresh_run();
    hl_key(CON_BREAK);
    EXPECT_EQ(hl_run([] { kbd_key(); }), 130);
    fresh_run();
    hl_keys("ab");
    hl_key(CON_BREAK);
    EXPECT_EQ(read_line().status, 130);
    EXPECT_EQ(hl_restores(), 1);
}

TEST(keyboard, a_key_wait_at_the_end_of_input_ends)
{
    fresh_run();
    EXPECT_EQ(hl_run([] { kbd_key(); }), 130);
}
