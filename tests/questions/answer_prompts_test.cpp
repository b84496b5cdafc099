// The drive, command-name and yes/no questions: their rows, colours and
// cursor, the retry message, the defaults, and where each leaves the text
// position.
#include <gtest/gtest.h>
#include <stdio.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "questions/questions.h"
#include "platform/headless/headless.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "tests/questions/fixture.h"
#include "tests/support/texts.h"

using namespace scr;

namespace {

std::string rep(char c, size_t n)
{
    return std::string(n, c);
}

// Rows 1 to 20 of the window filled with dots, to show what a prompt wipes.
void fill_window()
{
    for (short r = 1; r <= 20; r++) {
        _settextposition(r, 1);
        _outtext(rep('.', 75).c_str());
    }
}

// An answer buffer taken from the heap at its exact size, so that a write
// past its end is caught, and what the question returned.
struct answer_buf {
    char *s;
    short result = -1;
    answer_buf(size_t n, const char *init)
    {
        s = (char *)calloc(n, 1);
        snprintf(s, n, "%s", init);
    }
    ~answer_buf()
    {
        free(s);
    }
};

int ask_drive(answer_buf &b)
{
    return hl_run([&] { b.result = get_drive(b.s, txt_ask_drive, "C"); });
}
int ask_ct(answer_buf &b)
{
    return hl_run([&] { b.result = get_string(b.s, txt_ask_ct, "CT"); });
}
int ask_yesno(const char *prompt, char def, short *result)
{
    return hl_run([&] { *result = get_yesno(prompt, def); });
}

}  // namespace

// ---- get_drive -------------------------------------------------------

TEST(get_drive, enter_takes_the_default_and_a_typed_letter_is_upper_cased)
{
    const struct {
        const char *keys;
        const char *want;
    } cases[] = {
        {"\r", "C"}, {"d", "D"}, {"D", "D"}, {"5!- c", "C"},  // no letters: ignored, no message
    };
    drives w(true);
    for (auto &c : cases) {
        SCOPED_TRACE(c.keys);
        answer_buf b(3, "");
        stage(1);
        hl_keys(c.keys);
        ASSERT_EQ(ask_drive(b), HL_RETURNED);
        EXPECT_EQ(b.result, 0);
        EXPECT_STREQ(b.s, c.want);
        std::string q = std::string(txt_ask_drive) + " <C> ? ";
        // While it waits: the question, and the one red cell under the cursor.
        const shot &s = before_key(1);
        EXPECT_EQ(s.lines[2], std::string(txt_ask_drive) + " <C> ?");
        EXPECT_EQ(s.colours[2].substr(0, q.size() + 2), rep('p', q.size()) + "fp");
        EXPECT_EQ(s.row, 2);
        EXPECT_EQ(s.col, (int)q.size() + 1);
        // Answered: the letter over the field, in prompt colours.
        EXPECT_EQ(win_line(2), q + c.want);
        EXPECT_EQ(wcolours(2, 1, 76), rep('p', 76));
        EXPECT_EQ(win_line(3), "");
        EXPECT_EQ(cur_row(), 1);
        EXPECT_EQ(cur_col(), 1);
        EXPECT_EQ(_gettextcolor(), PROMPT_FG);
        EXPECT_EQ(_getbkcolor(), PROMPT_BG);
        EXPECT_EQ(heap_live(), 0);
    }
}

TEST(get_drive, a_letter_without_a_drive_gets_the_retry_message)
{
    drives w;
    answer_buf b(3, "");
    stage(1);
    hl_keys("qzc");
    ASSERT_EQ(ask_drive(b), HL_RETURNED);
    std::string msg = txt_bad_drive;
    std::string q = std::string(txt_ask_drive) + " <C> ?";
    for (int k : {2, 3}) {
        SCOPED_TRACE(k);
        // The message stays whole while the question is asked again with
        // an empty field.
        const shot &s = before_key(k);
        EXPECT_EQ(s.lines[3], "   " + msg);
        EXPECT_EQ(s.colours[3].substr(0, 3 + msg.size() + 1), "ppp" + rep('w', msg.size()) + "p");
        EXPECT_EQ(s.lines[2], q);
        EXPECT_EQ(s.colours[2][q.size() + 1], 'f');
        EXPECT_EQ(s.row, 2);
    }
    EXPECT_EQ(win_line(3), "");  // wiped by the accepted answer
    EXPECT_EQ(win_line(2), q + " C");
    EXPECT_STREQ(b.s, "C");
}

TEST(get_drive, escape_cancels_and_leaves_the_buffer)
{
    drives w;
    answer_buf b(3, "Z");
    stage(1);
    hl_keys("q\x1b"
            "k");
    EXPECT_EQ(ask_drive(b), 0);
    EXPECT_STREQ(b.s, "Z");
    EXPECT_EQ(hl_text(5, 4, 53), txt_cancelled);
    EXPECT_EQ(hl_text(6, 4, 34), txt_press_key);
    EXPECT_EQ(hl_keys_left(), 0);
}

// ---- get_string ------------------------------------------------------

TEST(get_string, accepted_names_are_kept_as_typed)
{
    const struct {
        const char *name;
        std::string typed, want;
    } cases[] = {
        {"empty line takes the default", "", "CT"},
        {"lower case kept", "ct", "ct"},
        {"digits only", "123", "123"},
        {"80 letters", rep('a', 40) + rep('B', 40), rep('a', 40) + rep('B', 40)},
        {"keys past 80 refused", rep('x', 85), rep('x', 80)},
    };
    const std::string q = std::string(txt_ask_ct) + " <CT> ? ";
    const int p = (int)q.size() + 1;  // the field's first column
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer_buf b(81, "");
        stage(1);
        fill_window();
        _settextposition(3, 1);
        type_line(c.typed);
        ASSERT_EQ(ask_ct(b), HL_RETURNED);
        EXPECT_EQ(b.result, 0);
        EXPECT_EQ(b.s, c.want);

        const shot &s = before_key(1);
        EXPECT_EQ(s.lines[4], q.substr(0, q.size() - 1));
        EXPECT_EQ(s.colours[4], rep('p', q.size()) + rep('f', 8) + rep('p', 76 - q.size() - 8));
        EXPECT_EQ(s.lines[5], rep('.', 75));  // the message row is not touched
        EXPECT_EQ(s.row, 4);
        EXPECT_EQ(s.col, p);

        // The answer over the field, what was below it wiped; the call row
        // untouched, the message-row wipe reaching 15 cells into row 8.
        std::string shown = c.want + rep(' ', 160);
        EXPECT_EQ(wtext(3), rep('.', 75) + " ");
        EXPECT_EQ(wtext(4), q + shown.substr(0, 76 - q.size()));
        EXPECT_EQ(wtext(5), shown.substr(76 - q.size(), 76));
        EXPECT_EQ(win_line(6), "");
        EXPECT_EQ(win_line(7), "");
        EXPECT_EQ(wtext(8, 1, 16), rep(' ', 15) + ".");
        for (int r = 4; r <= 7; r++)
            EXPECT_EQ(wcolours(r, 1, 76), rep('p', 76)) << r;
        EXPECT_EQ(cur_row(), 4);
        EXPECT_EQ(cur_col(), 1);
        EXPECT_EQ(heap_live(), 0);
    }
}

TEST(get_string, a_name_with_another_character_gets_the_retry_message)
{
    const char *bad[] = {"C T", "C-T", "C_T", "CT.", "\xc8T"};
    const std::string msg = txt_bad_name;
    const std::string q = std::string(txt_ask_ct) + " <CT> ?";
    for (const char *typed : bad) {
        SCOPED_TRACE(typed);
        answer_buf b(81, "");
        stage(3);
        type_line(typed);
        type_line("ct");
        ASSERT_EQ(ask_ct(b), HL_RETURNED);
        // Asked again: the message whole in warning colours, the field
        // empty and red, the line echoed into it from its first cell.
        const shot &s = before_key((int)strlen(typed) + 2);
        EXPECT_EQ(s.lines[5], "   " + msg);
        EXPECT_EQ(s.colours[5].substr(3, msg.size()), rep('w', msg.size()));
        EXPECT_EQ(s.lines[4], q);
        EXPECT_EQ(s.colours[4].substr(q.size() + 1, 8), rep('f', 8));
        const shot &t = before_key((int)strlen(typed) + 3);
        EXPECT_EQ(t.lines[4], q + " c");
        EXPECT_EQ(t.colours[4].substr(q.size() + 1, 2), "ff");
        EXPECT_EQ(t.lines[5], "   " + msg);
        // Accepted: the message gone.
        EXPECT_STREQ(b.s, "ct");
        EXPECT_EQ(win_line(5), "");
        EXPECT_EQ(win_line(4), q + " ct");
    }
}

// ---- get_yesno -------------------------------------------------------

TEST(get_yesno, shows_the_answer_letter_and_returns_its_code)
{
    const struct {
        const char *keys;
        char def;
        short want;
    } cases[] = {
        {"y", 'Y', 89}, {"Y", 'N', 89}, {"\r", 'N', 78}, {"\r", 'Y', 89}, {"x1n", 'Y', 78},
    };
    const std::string q = std::string(txt_ask_acadlsp) + " <?> ? ";
    for (auto &c : cases) {
        SCOPED_TRACE(c.keys);
        stage(16);
        hl_keys(c.keys);
        short result = -1;
        ASSERT_EQ(ask_yesno(txt_ask_acadlsp, c.def, &result), HL_RETURNED);
        EXPECT_EQ(result, c.want);
        std::string shown = q;
        shown[q.size() - 5] = c.def;
        const shot &s = before_key(1);
        EXPECT_EQ(s.lines[17] + " ", shown);
        EXPECT_EQ(s.colours[17].substr(0, q.size() + 2), rep('p', q.size()) + "fp");
        EXPECT_EQ(s.col, (int)q.size() + 1);
        EXPECT_EQ(win_line(17), shown + (char)c.want);
        EXPECT_EQ(wcolours(17, 1, 76), rep('p', 76));
        EXPECT_EQ(cur_row(), 17);
        EXPECT_EQ(cur_col(), 1);
        EXPECT_EQ(heap_live(), 0);
    }
}

TEST(get_yesno, a_prompt_beginning_with_a_newline_leaves_the_question_row_blank)
{
    stage(12);
    _outtext(("\n\n    " + std::string(txt_set_line)).c_str());
    hl_keys("\r");
    short result = -1;
    ASSERT_EQ(ask_yesno(txt_ask_autoexec, 'Y', &result), HL_RETURNED);
    EXPECT_EQ(result, 89);
    EXPECT_EQ(win_line(14), "    " + std::string(txt_set_line));
    EXPECT_EQ(win_line(15), "");
    EXPECT_EQ(win_line(16), std::string(txt_q_autoexec) + "Y");
    EXPECT_EQ(cur_row(), 15);
    EXPECT_EQ(cur_col(), 1);
}

// The wipe from a field low in the window scrolls it; the prompt keeps the
// rows it noted, so the letter lands three rows below its question.
TEST(get_yesno, a_wipe_past_the_last_row_scrolls_under_the_noted_field)
{
    const std::string text = rep('q', 58);  // 65 characters when framed
    stage(19);
    hl_keys("y");
    short result = -1;
    ASSERT_EQ(ask_yesno(text.c_str(), 'N', &result), HL_RETURNED);
    const shot &s = before_key(1);
    EXPECT_EQ(s.row, 20);
    EXPECT_EQ(s.col, 66);
    EXPECT_EQ(s.colours[20][65], 'f');
    EXPECT_EQ(scrolls(), 3);
    EXPECT_EQ(win_line(17), text + " <N> ?");
    EXPECT_EQ(win_line(20), rep(' ', 65) + "Y");
    for (int r : {18, 19, 21})
        EXPECT_EQ(win_line(r), "") << r;
    EXPECT_EQ(cur_row(), 20);
    EXPECT_EQ(cur_col(), 1);
}

// The create question of the file-location prompt carries a path of up to
// 80 characters: it is shown whole, over two rows.
TEST(get_yesno, a_question_longer_than_a_row_is_shown_whole)
{
    const std::string text = "C:\\" + rep('L', 68) + "\\ACAD.LSP not found, create it ? ";
    ASSERT_EQ(text.size(), 80u + 24u);
    stage(1);
    hl_keys("n");
    short result = -1;
    ASSERT_EQ(ask_yesno(text.c_str(), 'N', &result), HL_RETURNED);
    EXPECT_EQ(result, 78);
    const shot &s = before_key(1);
    EXPECT_EQ(s.lines[2] + s.lines[3], text + " <N> ?");
    EXPECT_EQ(s.row, 3);
    EXPECT_EQ(s.col, 111 - 76 + 1);
    EXPECT_EQ(win_line(3), (text + " <N> ? N").substr(76));
}

TEST(get_yesno, escape_cancels)
{
    stage(5);
    hl_keys("x\x1b"
            "k");
    short result = -1;
    EXPECT_EQ(ask_yesno(txt_ask_acadlsp, 'Y', &result), 0);
    EXPECT_EQ(hl_text(5, 4, 53), txt_cancelled);
    EXPECT_EQ(hl_bg(10, 40), 0);  // the whole screen black
}
