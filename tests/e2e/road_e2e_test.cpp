// Whole runs of the installer in a real terminal, on the demo disk and
// drive: every question on its row in its colours, the progress rows and
// the completion message, the files written, the status and the terminal
// given back.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <functional>

#include "tests/e2e/installer.h"

namespace {

const char *const setline = txt_set_line;
const char *const loadline = txt_load_line;
const char *const complete = txt_complete;
const char lsp_rel[] = "/ACADR13/COMMON/SUPPORT/ACAD.LSP";

// Screen coordinates of window row and column.
int srow(int row)
{
    return row + 2;
}
int scol(int col)
{
    return col + 3;
}

void expect_colours(const pane &p, int row, int col, int n, int fg, int bg, const char *what)
{
    for (int c = col; c < col + n; c++) {
        SCOPED_TRACE(std::string(what) + " at window row " + std::to_string(row) + ", column " +
                     std::to_string(c));
        EXPECT_EQ(pane_at(p, srow(row), scol(c)).fg, fg);
        EXPECT_EQ(pane_at(p, srow(row), scol(c)).bg, bg);
    }
}

// Wait for the question with the cursor on the first cell of its field;
// its text white on blue, its empty field yellow on red; and for what
// more the caller checks on the same screen.
void expect_question(e2e_session *s, const dialogue_question &q, pane *p,
                     const std::function<void(const pane &)> &more = nullptr)
{
    SCOPED_TRACE(q.text);
    const std::string text = q.text, rest = q.rest;
    int frow = q.row, fcol = (int)text.size() + 1;
    if (!rest.empty()) {
        frow = q.row + 1;
        fcol = (int)rest.size() + 1;
    }
    const std::string cursor =
        std::to_string(scol(fcol) - 1) + "," + std::to_string(srow(frow) - 1);
    ASSERT_TRUE(e2e_expect_screen(
        s,
        [&](const pane &c) {
            ASSERT_EQ(pane_text(c, srow(q.row), scol(1), (int)text.size()), text);
            EXPECT_EQ(e2e_format(s, "#{cursor_x},#{cursor_y}"), cursor)
                << "the cursor on the field";
            if (!rest.empty()) {
                EXPECT_EQ(win_text(c, q.row + 1), rest.substr(0, rest.size() - 1));
            }
            expect_colours(c, q.row, 1, (int)text.size(), 7, PC_BLUE, "question");
            EXPECT_EQ(pane_text(c, srow(frow), scol(fcol), q.width),
                      std::string((size_t)q.width, ' '));
            expect_colours(c, frow, fcol, q.width, PC_YELLOW, PC_RED, "answer field");
            expect_colours(c, frow, fcol + q.width, 1, 7, PC_BLUE, "after the field");
            if (more)
                more(c);
        },
        p));
}

// The window rows that end the run, from the bottom up: the completion
// message in white on blue, a blank row, then the progress rows given.
void expect_last_rows(const pane &p, const std::vector<std::string> &progress)
{
    int r = win_find(p, complete);
    ASSERT_GT(r, 0) << pane_dump(p);
    EXPECT_EQ(win_text(p, r), complete);
    expect_colours(p, r, 1, (int)strlen(complete), 7, PC_BLUE, "completion message");
    EXPECT_EQ(win_text(p, r - 1), "") << pane_dump(p);
    for (size_t i = 0; i < progress.size(); i++)
        EXPECT_EQ(win_text(p, r - 2 - (int)(progress.size() - 1 - i)), progress[i]) << pane_dump(p);
}

void press_key_and_expect_0(e2e_session *s)
{
    e2e_keys(s, {"Space"});
    EXPECT_EQ(wait_status(s), 0);
    expect_given_back(s);
}

struct demo {
    e2e_session s;
    e2e_run r;
    std::string c, disk, d;
    std::string autoexec, acadlsp;  // as the demo drive has them
    explicit demo(bool with_d = false)
    {
        r = installer_run(&s);
        c = s.dir / "C";
        disk = r.cwd;
        if (with_d)
            d = s.dir / "D";
        put_demo(&s, &r, d);
        autoexec = get_file(c + "/AUTOEXEC.BAT");
        acadlsp = get_file(c + lsp_rel);
    }
};

}  // namespace

// Enter at every question: the road of the dialogue, then the files.
TEST(e2e_road, every_default)
{
    demo w;
    ASSERT_FALSE(w.autoexec.empty());
    pane p;
    ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
    // The explanation and the proposal, above the first yes/no question.
    auto explained = [](const pane &c) {
        for (int r = 6; r <= 13; r++)
            EXPECT_EQ(win_text(c, r), default_dialogue[r - 1].text) << "window row " << r;
        expect_colours(c, 12, 1, 24, 7, PC_BLUE, "proposal");
    };
    // Each question with its answer, in prompt colours, as the last waits.
    auto answered = [](const pane &c) {
        for (int r : {1, 2, 3, 4, 5, 14, 15, 17})
            EXPECT_EQ(win_text(c, r), default_dialogue[r - 1].text) << "window row " << r;
        expect_colours(c, 2, 59, 1, 7, PC_BLUE, "drive answer");
        expect_colours(c, 15, 39, 15, 7, PC_BLUE, "location answer");
    };
    for (const dialogue_question &q : default_questions) {
        std::function<void(const pane &)> more;
        if (q.row == 14)
            more = explained;
        if (&q == &default_questions[7])
            more = answered;
        ASSERT_NO_FATAL_FAILURE(expect_question(&w.s, q, &p, more));
        e2e_keys(&w.s, {"Enter"});
    }

    // The steps from the seventh copy on, as the window has scrolled.
    std::vector<std::string> progress;
    const std::vector<std::string> steps = default_steps();
    for (size_t i = 7; i < steps.size(); i++)
        progress.push_back(steps[i] + txt_done);
    e2e_expect_screen(&w.s, [&](const pane &c) {
        expect_last_rows(c, progress);
        // Only the window scrolled: the title, row 24 and the status row stay.
        EXPECT_EQ(pane_text(c, 1, 1, 18), txt_title);
        EXPECT_EQ(pane_text(c, 24), std::string(80, ' '));
        EXPECT_EQ(pane_text(c, 25, 1, 12), "Press CTRL-C");
    });
    press_key_and_expect_0(&w.s);

    const std::string dir = w.c + "/RUVCAD";
    const std::string lsp = get_file(dir + "/TOVIK.LSP");
    EXPECT_EQ(lsp.compare(0, 12, ";;_TOVIK.LSP"), 0) << lsp;
    EXPECT_NE(lsp.find("(defun C:CT( / fn)"), std::string::npos);
    EXPECT_NE(lsp.find("(defun C:TK( / fn)"), std::string::npos);
    for (const std::string &f : product_files) {
        EXPECT_EQ(get_file(dir + "/" + f), get_file(w.disk + "/" + f)) << f << " copied exactly";
    }
    EXPECT_GT(get_file(dir + "/TOVSET.EXE").size(), 10000u) << "the installer itself";
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), std::string(setline) + "\r\n" + w.autoexec);
    EXPECT_EQ(get_file(w.c + lsp_rel), w.acadlsp + "\r\n" + loadline + "\r\n");
    EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));

    // Again over the first run: every line still once.
    e2e_session again;
    ASSERT_TRUE(start_at_drive_question(&again, w.r, &p));
    for (const dialogue_question &q : default_questions) {
        ASSERT_TRUE(wait_win_row(&again, q.row, q.text, &p));
        e2e_keys(&again, {"Enter"});
    }
    ASSERT_TRUE(e2e_wait_text(&again, complete, &p)) << pane_dump(p);
    press_key_and_expect_0(&again);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), std::string(setline) + "\r\n" + w.autoexec);
    EXPECT_EQ(get_file(w.c + lsp_rel), w.acadlsp + "\r\n" + loadline + "\r\n");
}

// A letter with no drive behind it, then drive D, an install directory in
// lower case, and no edit of ACAD.LSP.
TEST(e2e_road, drive_d_and_a_directory_in_lower_case)
{
    demo w(true);
    pane p;
    ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
    e2e_keys(&w.s, {"q"});
    const std::string retry = txt_bad_drive;
    // Asked again while the message stays, in its colours, with an empty field.
    ASSERT_NO_FATAL_FAILURE(expect_question(&w.s, default_questions[0], &p, [&](const pane &c) {
        EXPECT_EQ(win_text(c, 3), "   " + retry);
        expect_colours(c, 3, 4, (int)retry.size(), PC_YELLOW, PC_BLUE, "retry message");
    }));

    e2e_keys(&w.s, {"d"});
    ASSERT_TRUE(e2e_expect_screen(&w.s, [&](const pane &c) {
        ASSERT_TRUE(win_has_at(c, 3, 1, default_questions[1].text));
        EXPECT_EQ(win_text(c, 2), std::string(default_questions[0].text) + "D");
        EXPECT_EQ(win_find(c, retry), 0) << "the message is gone";
    }));
    e2e_type(&w.s, "ruvdemo");
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(e2e_expect_screen(&w.s, [&](const pane &c) {
        ASSERT_TRUE(win_has_at(c, 4, 1, default_questions[2].text));
        EXPECT_EQ(win_text(c, 3), std::string(txt_q_dir) + "\\ruvdemo");
    }));
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(wait_win_row(&w.s, 5, default_questions[3].text, &p));
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(e2e_expect_screen(&w.s, [&](const pane &c) {
        ASSERT_TRUE(win_has_at(c, 14, 1, default_questions[4].text));
        EXPECT_EQ(win_text(c, 12), "    SET RUVCAD=D:\\ruvdemo");
    }));
    e2e_keys(&w.s, {"y"});
    ASSERT_TRUE(wait_win_row(&w.s, 15, "Where is AUTOEXEC.BAT located <D:\\> ? ", &p));
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(wait_win_row(&w.s, 17, default_questions[6].text, &p));
    e2e_keys(&w.s, {"n"});

    e2e_expect_screen(&w.s, [&](const pane &c) {
        expect_last_rows(c, {txt_copied("D:\\ruvdemo", "LISTING.TXT"),
                             txt_copied("D:\\ruvdemo", "CATALOG.TXT"),
                             "Modifying D:\\AUTOEXEC.BAT...Completed."});
        EXPECT_GT(win_find(c, "Building D:\\ruvdemo\\TOVIK.LSP...Completed."), 0);
    });
    press_key_and_expect_0(&w.s);

    EXPECT_TRUE(path_exists(w.d + "/RUVDEMO/TOVIK.LSP"));
    EXPECT_EQ(get_file(w.d + "/RUVDEMO/CATALOG.TXT"), get_file(w.disk + "/CATALOG.TXT"));
    EXPECT_EQ(get_file(w.d + "/AUTOEXEC.BAT"), "SET RUVCAD=D:\\RUVDEMO\r\n" + w.autoexec);
    EXPECT_EQ(get_file(w.d + lsp_rel), w.acadlsp);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), w.autoexec);
    EXPECT_FALSE(path_exists(w.c + "/RUVDEMO"));
}

// N to the AUTOEXEC.BAT question: the ACAD.LSP question right below it,
// and that file alone changed; N to both: no location asked, and the
// completion follows the last copy.
TEST(e2e_road, no_to_the_autoexec_edit_or_to_both)
{
    const struct {
        const char *name;
        bool lsp;
    } cases[] = {{"N to AUTOEXEC.BAT", true}, {"N to both", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        demo w;
        pane p;
        ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
        for (int i = 0; i < 4; i++) {
            ASSERT_TRUE(
                wait_win_row(&w.s, default_questions[i].row, default_questions[i].text, &p));
            e2e_keys(&w.s, {"Enter"});
        }
        ASSERT_TRUE(wait_win_row(&w.s, 14, default_questions[4].text, &p));
        e2e_keys(&w.s, {"n"});
        ASSERT_NO_FATAL_FAILURE(
            expect_question(&w.s, {15, default_questions[6].text, 1, ""}, &p, [](const pane &q) {
                EXPECT_EQ(win_text(q, 14), std::string(txt_q_autoexec) + "N");
            }));
        e2e_keys(&w.s, {c.lsp ? "y" : "n"});
        if (c.lsp) {
            ASSERT_TRUE(wait_win_row(&w.s, 16, txt_q_acadlsp_at, &p));
            e2e_keys(&w.s, {"Enter"});
        }
        std::vector<std::string> last = {txt_copied("C:\\RUVCAD", "CATALOG.TXT")};
        if (c.lsp)
            last.push_back("Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.");
        e2e_expect_screen(&w.s, [&](const pane &q) {
            expect_last_rows(q, last);
            EXPECT_EQ(win_find(q, "Modifying C:\\AUTOEXEC.BAT"), 0);
        });
        press_key_and_expect_0(&w.s);

        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), w.autoexec);
        EXPECT_EQ(get_file(w.c + lsp_rel),
                  c.lsp ? w.acadlsp + "\r\n" + loadline + "\r\n" : w.acadlsp);
        EXPECT_EQ(get_file(w.c + "/RUVCAD/CATALOG.TXT"), get_file(w.disk + "/CATALOG.TXT"));
    }
}

// Escape at either yes/no question cancels: the black screen with the
// message, status 0 after a key, nothing installed, the terminal back.
TEST(e2e_road, escape_at_a_yes_no_question_cancels)
{
    for (int at : {4, 6}) {
        SCOPED_TRACE(default_questions[at].text);
        demo w;
        pane p;
        ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
        for (int i = 0; i < at; i++) {
            ASSERT_TRUE(
                wait_win_row(&w.s, default_questions[i].row, default_questions[i].text, &p));
            e2e_keys(&w.s, {"Enter"});
        }
        ASSERT_TRUE(wait_win_row(&w.s, default_questions[at].row, default_questions[at].text, &p));
        e2e_keys(&w.s, {"Escape"});
        ASSERT_TRUE(e2e_expect_screen(&w.s, [](const pane &q) {
            EXPECT_EQ(win_text(q, 3), txt_cancelled);
            EXPECT_EQ(win_text(q, 4), txt_press_key);
            EXPECT_EQ(pane_at(q, 1, 1).bg, PC_BLACK);
        }));
        press_key_and_expect_0(&w.s);
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), w.autoexec);
        EXPECT_EQ(get_file(w.c + lsp_rel), w.acadlsp);
        EXPECT_FALSE(path_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    }
}

// A product file missing from the disk: the fatal message under its copy
// row, status 0 after a key, the files before it in place, no copy of it
// made, no edit made.
TEST(e2e_road, a_product_file_missing)
{
    demo w;
    ASSERT_EQ(unlink((w.disk + "/TK.INI").c_str()), 0);
    pane p;
    ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
    for (const dialogue_question &q : default_questions) {
        ASSERT_TRUE(wait_win_row(&w.s, q.row, q.text, &p));
        e2e_keys(&w.s, {"Enter"});
    }
    const std::string msg = "Error - cannot open TK.INI for reading, TOVSET cancelled.";
    ASSERT_TRUE(e2e_expect_screen(&w.s, [&](const pane &q) {
        int r = win_find(q, msg);
        ASSERT_GT(r, 0);
        EXPECT_EQ(win_text(q, r - 2), "Copying TK.INI to C:\\RUVCAD\\TK.INI...");
        EXPECT_EQ(win_text(q, r - 1), "");
        EXPECT_EQ(win_text(q, r), msg);
        EXPECT_EQ(win_text(q, r + 1), txt_press_key);
        expect_colours(q, r, 1, (int)msg.size(), PC_YELLOW, PC_RED, "fatal message");
        EXPECT_EQ(win_find(q, txt_complete), 0);
    }));
    press_key_and_expect_0(&w.s);

    EXPECT_EQ(get_file(w.c + "/RUVCAD/TOVIK.HLX"), get_file(w.disk + "/TOVIK.HLX"));
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD/TK.INI"));
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD/CT.INI"));
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), w.autoexec);
    EXPECT_EQ(get_file(w.c + lsp_rel), w.acadlsp);
}
