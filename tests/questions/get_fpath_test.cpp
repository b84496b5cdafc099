// The file-location question: the full path from the answer or the
// default, the create question, the empty file made on Yes, the retry
// message, and the screen each way leaves.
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

const char lsp_def[] = "C:\\ACADR13\\COMMON\\SUPPORT";
const std::string retry = txt_bad_location;

// A call's arguments, its buffers at their exact sizes on the heap so
// that a write past an end is caught, and what it returned.
struct args {
    char *ret, *def;
    const char *prompt, *fname;
    short result = -1;
    args(const char *p, const char *d, const char *f)
        : ret((char *)calloc(ANS_BUF, 1)), def(strdup(d)), prompt(p), fname(f)
    {
    }
    args(const args &) = delete;
    ~args()
    {
        free(ret);
        free(def);
    }
    int ask()
    {
        return hl_run([this] { result = get_fpath(ret, prompt, def, fname); });
    }
};

std::string rep(char c, size_t n)
{
    return std::string(n, c);
}

// AUTOEXEC.BAT in the root of C: and in C:\DOS, ACAD.LSP where the
// program looks for it first.
void put_text_files(const drives &w)
{
    put_file(w.c + "/AUTOEXEC.BAT", "@ECHO OFF\r\n");
    mkdir((w.c + "/DOS").c_str(), 0755);
    put_file(w.c + "/DOS/AUTOEXEC.BAT", "");
    mkdir((w.c + "/ACADR13").c_str(), 0755);
    mkdir((w.c + "/ACADR13/COMMON").c_str(), 0755);
    mkdir((w.c + "/ACADR13/COMMON/SUPPORT").c_str(), 0755);
    put_file(w.c + "/ACADR13/COMMON/SUPPORT/ACAD.LSP", "");
}

}  // namespace

TEST(get_fpath, a_file_found_at_once_follows_the_question)
{
    const struct {
        std::string typed, want;
    } cases[] = {
        {"", "C:\\AUTOEXEC.BAT"},
        {"C:", "C:AUTOEXEC.BAT"},
        {"C:\\DOS", "C:\\DOS\\AUTOEXEC.BAT"},
        {"C:\\DOS\\", "C:\\DOS\\AUTOEXEC.BAT"},
        {"\\DOS", "\\DOS\\AUTOEXEC.BAT"},
        {"c:\\dos", "c:\\dos\\AUTOEXEC.BAT"},
    };
    const std::string q = std::string(txt_ask_autoexec_at) + " <C:\\> ? ";
    for (auto &c : cases) {
        SCOPED_TRACE(c.typed);
        drives w;
        put_text_files(w);
        args a(txt_ask_autoexec_at, "C:\\", "AUTOEXEC.BAT");
        stage(14);
        type_line(c.typed);
        ASSERT_EQ(a.ask(), HL_RETURNED);
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(a.ret, c.want);
        EXPECT_STREQ(a.def, "C:\\");

        const shot &s = before_key(1);
        EXPECT_EQ(s.lines[15] + " ", q);
        EXPECT_EQ(s.colours[15], rep('p', q.size()) + rep('f', 25) + rep('p', 76 - q.size() - 25));
        EXPECT_EQ(s.row, 15);
        EXPECT_EQ(s.col, (int)q.size() + 1);

        EXPECT_EQ(win_line(15), q + c.want);
        EXPECT_EQ(wcolours(15, 1, 76), rep('p', 76));
        for (int r = 16; r <= 18; r++)
            EXPECT_EQ(win_line(r), "") << r;
        EXPECT_EQ(cur_row(), 16);
        EXPECT_EQ(cur_col(), 1);
        EXPECT_EQ(_gettextcolor(), 7);
        EXPECT_EQ(_getbkcolor(), 1);
        EXPECT_EQ(scrolls(), 0);
        EXPECT_EQ(heap_live(), 0);
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), "@ECHO OFF\r\n");
    }
}

TEST(get_fpath, a_question_ending_in_a_newline_puts_the_field_on_the_message_row)
{
    drives w;
    put_text_files(w);
    args a(txt_ask_acadlsp_at, lsp_def, "ACAD.LSP");
    stage(5);
    type_line("C:\\NODIR");
    hl_keys("y");
    type_line("");
    ASSERT_EQ(a.ask(), HL_RETURNED);
    const std::string line2 = std::string(" <") + lsp_def + "> ? ";
    const shot &s = before_key(1);
    EXPECT_EQ(s.lines[6], txt_q_acadlsp_at);
    EXPECT_EQ(s.lines[7] + " ", line2);
    EXPECT_EQ(s.colours[7].substr(line2.size(), 26), rep('f', 25) + "p");
    EXPECT_EQ(s.row, 7);
    EXPECT_EQ(s.col, 32);
    // The retry message on that row is overwritten by the question line.
    const shot &t = before_key(11);
    EXPECT_EQ(t.lines[6], txt_q_acadlsp_at);
    EXPECT_EQ(t.lines[7] + " ", line2);
    EXPECT_EQ(t.colours[7].substr(0, 57), rep('p', 31) + rep('f', 25) + "p");
    EXPECT_STREQ(a.ret, "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP");
    EXPECT_EQ(win_line(6), txt_q_acadlsp_at);
    // The wipe after the read took the default and the field with it; the
    // path stands at the field's column.
    EXPECT_EQ(win_line(7), rep(' ', line2.size()) + a.ret);
    EXPECT_EQ(cur_row(), 7);
    EXPECT_EQ(cur_col(), 1);
}

// Asked low in the window, as the ACAD.LSP location is, each wipe that
// passes the last row scrolls the window while the prompt keeps the rows
// it noted.
TEST(get_fpath, asked_low_in_the_window_it_keeps_its_noted_rows)
{
    drives w;
    put_text_files(w);
    args a(txt_ask_acadlsp_at, lsp_def, "ACAD.LSP");
    stage(17);
    type_line("");
    ASSERT_EQ(a.ask(), HL_RETURNED);
    EXPECT_EQ(before_key(1).lines[18], txt_q_acadlsp_at);
    EXPECT_EQ(scrolls(), 2);
    EXPECT_EQ(win_line(16), txt_q_acadlsp_at);
    EXPECT_EQ(win_line(17), "");
    EXPECT_EQ(win_line(18), "");
    EXPECT_EQ(win_line(19), rep(' ', 31) + "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP");
    EXPECT_EQ(cur_row(), 19);
    EXPECT_EQ(cur_col(), 1);
}

TEST(get_fpath, no_asks_again_and_yes_makes_an_empty_file)
{
    drives w;
    args a(txt_ask_autoexec_at, "C:\\", "AUTOEXEC.BAT");
    stage(1);
    type_line("");
    hl_keys("n");
    type_line("");
    hl_keys("y");
    ASSERT_EQ(a.ask(), HL_RETURNED);
    const std::string q = std::string(txt_ask_autoexec_at) + " <C:\\> ? ";
    const std::string create = "C:\\AUTOEXEC.BAT not found, create it ?  <N> ? ";

    // The create question under the message row, two question marks in it.
    const shot &s = before_key(2);
    EXPECT_EQ(s.lines[3], "");
    EXPECT_EQ(s.lines[4] + " ", create);
    EXPECT_EQ(s.colours[4].substr(create.size(), 2), "fp");
    EXPECT_EQ(s.row, 4);
    EXPECT_EQ(s.col, (int)create.size() + 1);
    // No: the question again at once, an empty field, no message.
    const shot &t = before_key(3);
    EXPECT_EQ(t.lines[2] + " ", q);
    EXPECT_EQ(t.colours[2].substr(q.size(), 25), rep('f', 25));
    EXPECT_EQ(t.lines[3], "");
    EXPECT_EQ(t.lines[4], "");

    // Yes: the file made empty; only the path stands, where the field began.
    EXPECT_TRUE(path_exists(w.c + "/AUTOEXEC.BAT"));
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), "");
    EXPECT_STREQ(a.ret, "C:\\AUTOEXEC.BAT");
    EXPECT_EQ(win_line(2), rep(' ', q.size()) + "C:\\AUTOEXEC.BAT");
    for (int r = 3; r <= 6; r++)
        EXPECT_EQ(win_line(r), "") << r;
    EXPECT_EQ(wcolours(2, 1, 76), rep('p', 76));
    EXPECT_EQ(cur_row(), 3);
    EXPECT_EQ(cur_col(), 1);
    EXPECT_EQ(heap_live(), 0);
}

TEST(get_fpath, a_file_that_cannot_be_made_or_used_gets_the_retry_message)
{
    const struct {
        const char *name;
        std::string typed, keys;  // the line, then single keys
    } cases[] = {
        {"yes in a missing directory", "C:\\NODIR", "y"},
        {"81 characters", "C:\\" + rep('x', 65), ""},
        {"more than 80 keys", rep('x', 85), ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        drives w;
        put_text_files(w);
        args a(txt_ask_autoexec_at, "C:\\", "AUTOEXEC.BAT");
        stage(1);
        type_line(c.typed);
        hl_keys(c.keys.c_str());
        type_line("");
        ASSERT_EQ(a.ask(), HL_RETURNED);
        const std::string q = std::string(txt_ask_autoexec_at) + " <C:\\> ?";
        const shot &s = before_key((int)(c.typed.size() + 1 + c.keys.size() + 1));
        EXPECT_EQ(s.lines[3], retry);
        EXPECT_EQ(s.colours[3].substr(0, retry.size() + 1), rep('w', retry.size()) + "p");
        EXPECT_EQ(s.lines[2], q);
        EXPECT_EQ(s.colours[2].substr(q.size() + 1, 25), rep('f', 25));
        EXPECT_EQ(s.lines[4], "");  // the over-long ones got no create question
        EXPECT_FALSE(path_exists(w.c + "/NODIR"));
        EXPECT_STREQ(a.ret, "C:\\AUTOEXEC.BAT");
        EXPECT_EQ(win_line(3), "");
    }
}

// The longest full path, 80 characters, gets its create question whole.
TEST(get_fpath, an_80_character_path_is_offered_whole)
{
    drives w;
    // 64 characters in names DOS keeps whole.
    std::string dir, host = w.c;
    for (int i = 0; i < 7; i++) {
        dir += rep('L', 8) + "\\";
        host += "/" + rep('L', 8);
        mkdir(host.c_str(), 0755);
    }
    dir += "L";
    host += "/L";
    mkdir(host.c_str(), 0755);
    args a(txt_ask_autoexec_at, "C:\\", "AUTOEXEC.BAT");
    stage(1);
    type_line("C:\\" + dir);
    hl_keys("y");
    ASSERT_EQ(a.ask(), HL_RETURNED);
    const std::string full = "C:\\" + dir + "\\AUTOEXEC.BAT";
    ASSERT_EQ(full.size(), 80u);
    const shot &s = before_key((int)dir.size() + 5);
    EXPECT_EQ(s.lines[4] + s.lines[5] + " ", full + " not found, create it ?  <N> ? ");
    EXPECT_EQ(a.ret, full);
    EXPECT_TRUE(path_exists(host + "/AUTOEXEC.BAT"));
}

TEST(get_fpath, escape_at_the_create_question_cancels)
{
    drives w;
    args a(txt_ask_autoexec_at, "C:\\", "AUTOEXEC.BAT");
    stage(1);
    type_line("");
    hl_keys("\x1b"
            "k");
    EXPECT_EQ(a.ask(), 0);
    EXPECT_EQ(hl_text(5, 4, 53), txt_cancelled);
    EXPECT_FALSE(path_exists(w.c + "/AUTOEXEC.BAT"));
    EXPECT_STREQ(a.ret, "");
}

namespace {

// Whether a window row is blank or a piece of the location question's own
// texts: each text laid out from column 1 in rows of 76, a row of it
// possibly blanked from its start by a later wipe. What the create
// question leaves ends in its answer or in its own words, never so.
bool own_row(const std::string &row, const std::vector<std::string> &texts)
{
    if (row.empty())
        return true;
    for (const std::string &t : texts)
        for (size_t at = 0; at < t.size(); at += WIN_WIDTH) {
            const std::string piece = rtrim(t.substr(at, WIN_WIDTH));
            size_t lead = row.find_first_not_of(' ');
            if (row.size() == piece.size() &&
                row.compare(lead, std::string::npos, piece, lead) == 0)
                return true;
        }
    return false;
}

void expect_no_create_question(const std::vector<std::string> &lines,
                               const std::vector<std::string> &texts, const char *when)
{
    for (int r = 1; r <= 21; r++)
        EXPECT_TRUE(own_row(lines[(size_t)r], texts))
            << when << ", window row " << r << " holds a piece of the create question: \""
            << lines[(size_t)r] << "\"";
}

}  // namespace

// The create question answered leaves no piece of itself, on one row or
// wrapped onto two, whether the window scrolls under it at its foot or
// not: answered No (the question asked again) and then Yes (the file
// made). A path of 41 characters at the ACAD.LSP question on row 17 left
// the whole create question standing once the window scrolled; past 57
// characters its second row kept its end.
TEST(get_fpath, an_answered_create_question_leaves_no_piece_of_itself)
{
    const struct {
        const char *prompt, *def, *fname;
        std::vector<std::string> lead;  // the question's rows before the typed text
    } kinds[] = {
        {txt_ask_autoexec_at,
         "C:\\",
         "AUTOEXEC.BAT",
         {std::string(txt_ask_autoexec_at) + " <C:\\> ? "}},
        {txt_ask_acadlsp_at,
         lsp_def,
         "ACAD.LSP",
         {txt_q_acadlsp_at, std::string(" <") + lsp_def + "> ? "}},
    };
    for (const auto &k : kinds)
        for (int row : {1, 10, 14, 17, 19, 21})
            for (size_t len : {30u, 41u, 45u, 46u, 57u, 58u, 80u}) {
                const std::string file = std::string("\\") + k.fname;
                // Directories of eight letters, as DOS names allow, to the length wanted.
                drives w;
                std::string dir, host = w.c;
                for (size_t left = len - 3 - file.size(); left > 0;) {
                    size_t n = left > 9 ? 8 : left;
                    if (left == 9)
                        n = 7;  // no empty name after the last separator
                    dir += rep('Q', n);
                    host += "/" + rep('Q', n);
                    mkdir(host.c_str(), 0755);
                    left -= n;
                    if (left > 0) {
                        dir += "\\";
                        left--;
                    }
                }
                const std::string typed = "C:\\" + dir, full = typed + file;
                SCOPED_TRACE(std::string(k.fname) + ", call row " + std::to_string(row) +
                             ", a path of " + std::to_string(len));
                args a(k.prompt, k.def, k.fname);
                stage(row);
                type_line(typed);
                hl_keys("n");
                type_line(typed);
                hl_keys("y");
                ASSERT_EQ(a.ask(), HL_RETURNED);
                EXPECT_EQ(a.ret, full);
                EXPECT_TRUE(path_exists(host + "/" + k.fname));

                // The location question's own texts: its rows with what was
                // typed, as drawn again, and the path where the field began.
                std::vector<std::string> texts = k.lead;
                texts.back() += typed;
                texts.push_back(k.lead.back());
                texts.push_back(std::string(k.lead.back().size(), ' ') + full);
                expect_no_create_question(before_key((int)typed.size() + 3).lines, texts,
                                          "after No");
                std::vector<std::string> now(22);
                for (int r = 1; r <= 21; r++)
                    now[(size_t)r] = win_line(r);
                expect_no_create_question(now, texts, "after Yes");
            }
}
