// The key reader: which codes each mode takes, Enter as the default, the
// two codes of a cursor key judged one by one, and Escape cancelling.
#include <gtest/gtest.h>

#include <vector>

#include "questions/questions.h"
#include "platform/headless/headless.h"
#include "tests/questions/fixture.h"
#include "tests/support/rows.h"
#include "tests/support/texts.h"

// Each case queues all its keys before inkey runs, with the one to be accepted last. A key taken
// too early therefore shows twice: as a wrong result and as keys left in the queue.
TEST(inkey, accepts_by_mode_and_drops_the_rest_silently)
{
    // A cursor key arrives as 0 and a second code, each judged alone. 72 is the letter H, so
    // letter mode takes it while the yes/no case refuses it; 59 is a semicolon, so letter mode
    // goes on to the k.
    const struct {
        const char *name;
        short mode, def;
        std::vector<int> keys;
        short want;
    } cases[] = {
        {"Enter is the letter default", INK_LETTER, 'C', {13}, 'C'},
        {"a letter keeps its case", INK_LETTER, 'C', {'d'}, 'd'},
        {"digit, space, minus, Backspace, Tab, high codes refused",
         INK_LETTER,
         'C',
         {'5', ' ', '-', 8, 9, 128, 200, 255, 'x'},
         'x'},
        {"cursor up's second code is H", INK_LETTER, 'C', {0, 72}, 'H'},
        {"F1's second code is no letter", INK_LETTER, 'C', {0, 59, 'k'}, 'k'},
        {"Enter is No", INK_YESNO, 'N', {13}, 'N'},
        {"Enter is Yes", INK_YESNO, 'Y', {13}, 'Y'},
        {"y", INK_YESNO, 'N', {'y'}, 'Y'},
        {"Y", INK_YESNO, 'N', {'Y'}, 'Y'},
        {"n", INK_YESNO, 'Y', {'n'}, 'N'},
        {"x and 1 refused", INK_YESNO, 'N', {'x', '1', 'a', 0, 72, 'N'}, 'N'},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        stage(1);
        const std::vector<std::string> before = screen_rows();
        for (int k : c.keys)
            hl_key(k);
        short got = -1;
        // An ASSERT leaves the whole test, so the cases after a run that does not return are not
        // tried.
        ASSERT_EQ(hl_run([&] { got = inkey(c.mode, c.def, 27); }), HL_RETURNED);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(hl_keys_left(), 0);  // every refused key was read and dropped
        // The rows were kept after stage, so any echo of a refused or accepted key shows here; the
        // cursor must not have moved either.
        EXPECT_EQ(screen_rows(), before);
        EXPECT_EQ(cur_row(), 1);
        EXPECT_EQ(cur_col(), 1);
    }
}

TEST(inkey, escape_cancels_in_either_mode)
{
    for (short mode : {INK_LETTER, INK_YESNO}) {
        SCOPED_TRACE(mode);
        stage(1);
        // Neither mode takes 5 or the minus, so Escape is the third key read.
        hl_keys("5-\x1b"
                "k");  // the k is the cancel screen's key
        short def = mode == INK_LETTER ? 'C' : 'Y', got = -1;
        EXPECT_EQ(hl_run([&] { got = inkey(mode, def, 27); }), 0);
        // Still the starting value: the run ended inside inkey, before the assignment.
        EXPECT_EQ(got, -1);
        // Screen row 5, column 4 is window row 3, column 1, and 53 is the length of the message.
        EXPECT_EQ(hl_text(5, 4, 53), txt_cancelled);
        EXPECT_EQ(hl_keys_left(), 0);
    }
}
