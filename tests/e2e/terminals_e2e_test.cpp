// The installer in terminals of several types: those that can address the
// cursor show the screen (in colour where they have it) and give the
// terminal back; one that cannot is refused before anything is touched;
// one without an alternate screen keeps the last screen, and what comes
// after starts on a fresh line below it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/e2e/installer.h"
#include "tests/support/texts.h"
#include "tests/support/tree.h"

TEST(e2e_terminals, each_type_shows_the_screen_or_is_refused)
{
    const struct {
        const char *term;
        bool shown;      // the screen, else refused
        bool colour;     // the title bar red
        bool alternate;  // the shell's screen comes back
    } types[] = {
        {"xterm-256color", true, true, true}, {"screen", true, true, true},
        {"linux", true, true, false},         {"vt100", true, false, false},
        {"dumb", false, false, false},
    };
    for (const auto &t : types) {
        SCOPED_TRACE(t.term);
        e2e_session s;
        e2e_run r = installer_run(&s);
        r.env.push_back({"TERM", t.term});
        ASSERT_TRUE(e2e_start(&s, r));
        if (!t.shown) {
            int status = -1;
            ASSERT_TRUE(e2e_wait_exit(&s, &status));
            EXPECT_EQ(status, 1);
            pane p;
            EXPECT_TRUE(e2e_wait_text(
                &s, std::string("cannot use the terminal type \"") + t.term + "\"", &p))
                << pane_dump(p);
            EXPECT_TRUE(names_in(s.dir / "C").empty()) << "the drive touched";
            EXPECT_EQ(e2e_stty(&s, "after"), e2e_stty(&s, "before"));
            continue;
        }
        ASSERT_TRUE(e2e_expect_screen(&s, [&](const pane &p) {
            EXPECT_TRUE(at_drive_question(p));
            EXPECT_EQ(pane_text(p, 1, 1, 18), "TOVIK Installation");
            EXPECT_EQ(pane_text(p, 25, 1, (int)strlen(txt_break_hint)), txt_break_hint);
            // Written cells: tmux does not fill an erased line with the
            // colour when it is told it is another type of terminal.
            if (t.colour) {
                EXPECT_EQ(pane_at(p, 1, 1).bg, PC_RED);
                EXPECT_EQ(pane_at(p, 25, 1).bg, PC_BLUE);
            }
        }));
        e2e_keys(&s, {"Escape"});
        pane p;
        ASSERT_TRUE(e2e_wait_text(&s, txt_press_key, &p)) << pane_dump(p);
        int key_at_end = 0;  // the message's row on the last screen
        for (int row = 1; row <= p.rows; row++)
            if (pane_text(p, row, 4, (int)strlen(txt_press_key)) == txt_press_key)
                key_at_end = row;
        e2e_keys(&s, {"Enter"});
        int status = -1;
        ASSERT_TRUE(e2e_wait_exit(&s, &status));
        EXPECT_EQ(status, 0);
        if (t.alternate) {
            expect_given_back(&s);
            continue;
        }
        // The last screen stays; the summary starts on a line of its own
        // below it.
        e2e_expect_screen(&s, [&](const pane &q) {
            int key = -1, at = -1;
            for (int row = 1; row <= q.rows; row++) {
                if (pane_text(q, row, 4, (int)strlen(txt_press_key)) == txt_press_key)
                    key = row;
                if (pane_text(q, row, 1, 29) == "TOVIK Installation cancelled.")
                    at = row;
            }
            ASSERT_GT(key, 0) << "the last screen's message";
            // What came after scrolled the screen up by key_at_end - key
            // rows; its last row is now at 25 less that, and the summary
            // comes right below, not on it.
            EXPECT_EQ(at, 25 - (key_at_end - key) + 1) << "the summary on a fresh line";
            EXPECT_EQ(pane_text(q, at + 1, 1, 20), "Nothing was changed.");
        });
    }
}

// A window smaller than the screen, in a terminal of xterm's kind, is asked
// once to grow to at least 80x25, never narrower or lower than it is. tmux
// itself takes no such request, so the test reads what was sent, through
// script(1) between the pane and the installer.
TEST(e2e_terminals, a_small_xterm_window_is_asked_to_grow)
{
    const struct {
        const char *term;
        int cols, rows;
        const char *request;  // "" none
    } cases[] = {
        {"xterm-256color", 80, 24, "\033[8;25;80t"},
        {"xterm", 100, 24, "\033[8;25;100t"},
        {"xterm-256color", 70, 30, "\033[8;30;80t"},
        {"xterm-256color", 80, 25, ""},
        {"screen", 80, 24, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.cols) + "x" +
                     std::to_string(c.rows));
        e2e_session s;
        e2e_run r = installer_run(&s, c.cols, c.rows);
        const std::string sent = s.dir / "sent";
        r.env.push_back({"TERM", c.term});
        r.args = {"-q", "-e", "-f", "-c", r.prog, sent};
        r.prog = "script";
        ASSERT_TRUE(e2e_start(&s, r));
        pane p;
        const bool small = c.cols < 80 || c.rows < 25;
        ASSERT_TRUE(e2e_wait(
            &s,
            [&](const pane &q) {
                return small ? pane_has(q, "TOVSET needs a screen") : at_drive_question(q);
            },
            &p))
            << pane_dump(p);
        e2e_keys(&s, {"C-c"});
        int status = -1;
        ASSERT_TRUE(e2e_wait_exit(&s, &status));
        EXPECT_EQ(status, 130);
        const std::string out = get_file(sent);
        size_t at = out.find("\033[8;");
        if (*c.request) {
            EXPECT_EQ(out.substr(at == std::string::npos ? 0 : at, strlen(c.request)), c.request);
            EXPECT_EQ(out.find("\033[8;", at + 1), std::string::npos) << "asked twice";
        } else {
            EXPECT_EQ(at, std::string::npos);
        }
    }
}

// What is echoed is what is stored, in every locale: in a UTF-8 one a
// typed e acute is that character on the screen, and the new directory
// is its capital in UTF-8 on the host; in the C locale its bytes are no
// character, refused, and neither show nor go into the name.
TEST(e2e_terminals, a_typed_character_is_echoed_as_it_is_stored)
{
    const struct {
        const char *locale;
        const char *echo;  // after the question
        const char *made;  // the directory's host name
    } cases[] = {
        {"C.UTF-8", "\\RUV\xc3\xa9X", "RUV\xc3\x89X"},
        {"C", "\\RUVX", "RUVX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        e2e_session s;
        e2e_run r = installer_run(&s);
        for (auto &kv : r.env)
            if (kv.first == "LC_ALL")
                kv.second = c.locale;
        pane p;
        ASSERT_TRUE(start_at_drive_question(&s, r, &p));
        e2e_keys(&s, {"Enter"});
        ASSERT_TRUE(wait_win_row(&s, 3, txt_q_dir, &p));
        e2e_type(&s, "\\RUV\xc3\xa9X");
        e2e_keys(&s, {"Enter"});
        ASSERT_TRUE(e2e_expect_screen(&s, [&](const pane &q) {
            EXPECT_TRUE(win_has_at(q, 4, 1, txt_q_ct));
            EXPECT_EQ(win_text(q, 3), std::string(txt_q_dir) + c.echo);
        }));
        e2e_keys(&s, {"C-c"});
        EXPECT_EQ(wait_status(&s), 130);
        const std::set<std::string> made = names_in(s.dir / "C");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(*made.begin(), c.made);
    }
}

namespace {

std::vector<int> params_of(const std::string &params)
{
    std::vector<int> v;
    for (size_t i = 0; i <= params.size();) {
        v.push_back(atoi(params.c_str() + i));
        i = params.find(';', i);
        if (i == std::string::npos)
            break;
        i++;
    }
    return v;
}

// A colour among the parameters: 30-37, 40-47, 90-107 and the 256 and
// true colour forms (38, 48); 39 and 49, the terminal's own colours, are
// none.
bool has_colour(const std::string &params)
{
    for (int n : params_of(params))
        if ((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 107))
            return true;
    return false;
}

struct sgr_cell {
    bool bold = false, underline = false, reverse = false;
};

// What a raw capture shows at row and column (from 1) of bold, underline
// and reverse: tmux writes each change of them only, so they are followed
// from the start. Every SGR with a colour in it is put in *colours.
sgr_cell sgr_at(const std::string &raw, int row, int col, std::vector<std::string> *colours)
{
    sgr_cell now, at;
    int r = 1, c = 1;
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw.compare(i, 2, "\x1b[") == 0) {
            size_t m = raw.find('m', i);
            std::string params = raw.substr(i + 2, m - i - 2);
            if (has_colour(params))
                colours->push_back(params);
            for (int n : params_of(params)) {
                if (n == 0)
                    now = sgr_cell();
                now.bold = n == 1 ? true : n == 22 ? false : now.bold;
                now.underline = n == 4 ? true : n == 24 ? false : now.underline;
                now.reverse = n == 7 ? true : n == 27 ? false : now.reverse;
            }
            i = m;
        } else if (raw[i] == '\n') {
            r++;
            c = 1;
        } else if (((unsigned char)raw[i] & 0xc0) != 0x80) {  // a character begins
            if (r == row && c == col)
                at = now;
            c++;
        }
    }
    return at;
}

}  // namespace

// NO_COLOR: not one colour on the screen, the window in reverse, and the
// answer field underlined besides, so that it stands out from the
// question's row.
TEST(e2e_terminals, no_color_draws_without_colour_and_marks_the_field)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    r.env.push_back({"TERM", "xterm-256color"});
    r.env.push_back({"NO_COLOR", "1"});
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, r, &p));
    std::string raw;
    std::vector<std::string> colours;
    // The field is drawn last: wait until it stands.
    ASSERT_TRUE(e2e_wait(
        &s,
        [&](const pane &) {
            raw = e2e_capture_raw(&s);
            colours.clear();
            sgr_cell field = sgr_at(raw, DRIVE_ROW, DRIVE_FIELD_COL, &colours);
            return field.underline && field.reverse;
        },
        &p))
        << raw;
    EXPECT_TRUE(colours.empty()) << colours[0];
    sgr_cell question = sgr_at(raw, DRIVE_ROW, 4, &colours);
    EXPECT_TRUE(question.reverse);
    EXPECT_FALSE(question.underline);
    e2e_keys(&s, {"C-c"});
    EXPECT_EQ(wait_status(&s), 130);
}
