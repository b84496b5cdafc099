// The install-directory question: composing the path on the install drive,
// making it level by level, the retry message, and the accepted directory
// shown without its drive.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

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

const std::string question = txt_q_dir;
const std::string retry = txt_bad_dir;

std::string rep(char c, size_t n)
{
    return std::string(n, c);
}

bool is_dir(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The answer buffer at its exact size on the heap, so that a write past
// its end is caught, and what the question returned.
struct path_buf {
    char *s = (char *)calloc(ANS_BUF, 1);
    short result = -1;
    path_buf() = default;
    path_buf(const path_buf &) = delete;
    ~path_buf()
    {
        free(s);
    }
    int ask()
    {
        return hl_run([this] { result = get_path("C", s, "\\RUVCAD"); });
    }
};

}  // namespace

TEST(get_path, empty_answer_makes_the_default_directory)
{
    drives w;
    path_buf b;
    stage(1);
    for (short r = 1; r <= 20; r++) {
        _settextposition(r, 1);
        _outtext(rep('.', 75).c_str());
    }
    _settextposition(1, 1);
    type_line("");
    ASSERT_EQ(b.ask(), HL_RETURNED);
    EXPECT_EQ(b.result, 0);
    EXPECT_STREQ(b.s, "C:\\RUVCAD");
    EXPECT_TRUE(is_dir(w.c + "/RUVCAD"));

    const shot &s = before_key(1);
    EXPECT_EQ(s.lines[2], rep('.', 75));  // the row under the call row is not touched
    EXPECT_EQ(s.lines[3], question.substr(0, 36));
    EXPECT_EQ(s.colours[3], rep('p', 37) + rep('f', 26) + rep('p', 13));
    EXPECT_EQ(s.lines[4], rep('.', 75));  // nor the message row, yet
    EXPECT_EQ(s.row, 3);
    EXPECT_EQ(s.col, 38);

    EXPECT_EQ(win_line(2), rep('.', 75));
    EXPECT_EQ(win_line(3), question + "\\RUVCAD");
    for (int r = 3; r <= 6; r++)
        EXPECT_EQ(wcolours(r, 1, 76), rep('p', 76)) << r;
    for (int r = 4; r <= 6; r++)
        EXPECT_EQ(win_line(r), "") << r;
    // The wipe from column 4 of the message row ends 15 cells into row 7.
    EXPECT_EQ(wtext(7, 1, 16), rep(' ', 15) + ".");
    EXPECT_EQ(cur_row(), 3);
    EXPECT_EQ(cur_col(), 1);
    EXPECT_EQ(_gettextcolor(), 7);
    EXPECT_EQ(_getbkcolor(), 1);
    EXPECT_EQ(heap_live(), 0);
}

TEST(get_path, answers_are_composed_on_the_install_drive)
{
    const struct {
        const char *name;
        std::string typed, want;
        std::vector<std::string> dirs;  // made below C:'s root
    } cases[] = {
        {"no leading backslash", "RUVCAD", "C:\\RUVCAD", {"RUVCAD"}},
        {"level by level", "\\A\\B\\C", "C:\\A\\B\\C", {"A", "A/B", "A/B/C"}},
        {"doubled and trailing backslashes", "\\A\\\\B\\", "C:\\A\\B", {"A/B"}},
        {"the root", "\\", "C:\\", {}},
        // The answer stays as typed; the disk has it as DOS stores it:
        // in capitals, each name cut to 8.3.
        {"kept as typed", "ruvcad", "C:\\ruvcad", {"RUVCAD"}},
        {"long names cut",
         "\\TovikProgram\\readme.text",
         "C:\\TovikProgram\\readme.text",
         {"TOVIKPRO", "TOVIKPRO/README.TEX"}},
        {"63 characters", rep('d', 60), "C:\\" + rep('d', 60), {"DDDDDDDD"}},
        {"63 with a backslash", "\\" + rep('e', 60), "C:\\" + rep('e', 60), {"EEEEEEEE"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        drives w(true);
        path_buf b;
        stage(1);
        type_line(c.typed);
        ASSERT_EQ(b.ask(), HL_RETURNED);
        EXPECT_EQ(b.s, c.want);
        for (auto &d : c.dirs)
            EXPECT_TRUE(is_dir(w.c + "/" + d)) << d;
        std::string rows = wtext(3) + win_line(4);  // a long path goes on in row 4
        EXPECT_EQ(rows.substr(0, rows.find_last_not_of(' ') + 1), question + c.want.substr(2));
        EXPECT_FALSE(path_exists(w.d + "/X"));
        EXPECT_EQ(heap_live(), 0);
    }
}

TEST(get_path, an_existing_entry_is_accepted_whatever_it_is)
{
    drives w;
    put_file(w.c + "/NOTES.TXT", "x");
    path_buf b;
    stage(1);
    type_line("notes.txt");
    ASSERT_EQ(b.ask(), HL_RETURNED);
    EXPECT_STREQ(b.s, "C:\\notes.txt");
    EXPECT_EQ(get_file(w.c + "/NOTES.TXT"), "x");
}

TEST(get_path, a_path_that_cannot_be_used_gets_the_retry_message)
{
    const struct {
        const char *name;
        std::string typed;
        std::vector<std::string> absent, present;
    } cases[] = {
        {"64 characters", rep('d', 61), {"DDDDDDDD"}, {}},
        {"too long, nothing made", "\\A\\" + rep('b', 59), {"A"}, {}},
        {"more than 80 keys", rep('f', 85), {"FFFFFFFF"}, {}},
        {"under a file", "\\F\\SUB", {"F/SUB"}, {}},
        {"made levels stay", "\\N\\..\\f\\SUB", {"F/SUB"}, {"N"}},
        // Names DOS refuses, and devices, before any level is made.
        {"a space", "\\OK\\ruv cad", {"OK", "RUV CAD"}, {}},
        {"a drive typed in the answer", "D:\\X", {"D:"}, {}},
        {"a second dot", "\\OK\\A.B.C", {"OK"}, {}},
        {"a refused character", "\\OK\\A+B", {"OK"}, {}},
        {"a device", "\\CON", {"CON"}, {}},
        {"a device with an extension", "\\OK\\nul.txt", {"OK"}, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        drives w;
        put_file(w.c + "/F", "");
        path_buf b;
        stage(1);
        type_line(c.typed);
        type_line("");
        ASSERT_EQ(b.ask(), HL_RETURNED);
        for (auto &d : c.absent)
            EXPECT_FALSE(path_exists(w.c + "/" + d)) << d;
        for (auto &d : c.present)
            EXPECT_TRUE(is_dir(w.c + "/" + d)) << d;

        // Asked again: the message whole, the field empty and red. (What
        // a long answer echoed into the first three columns of the message
        // row stays there: the wipe starts at column 4.)
        const shot &s = before_key((int)c.typed.size() + 2);
        EXPECT_EQ(s.lines[4].substr(3), retry);
        EXPECT_EQ(s.colours[4].substr(3, retry.size() + 1), rep('w', retry.size()) + "p");
        EXPECT_EQ(s.lines[3], question.substr(0, 36));
        EXPECT_EQ(s.colours[3].substr(37, 26), rep('f', 26));
        // The default then accepted, the message gone.
        EXPECT_STREQ(b.s, "C:\\RUVCAD");
        EXPECT_EQ(win_line(4), "");
        EXPECT_EQ(win_line(3), question + "\\RUVCAD");
    }
}
