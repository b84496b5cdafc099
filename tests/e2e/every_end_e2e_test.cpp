// The terminal given back on every end, at the points of a run the drive
// question does not show: in the middle of a typed line, at the fatal
// message and at the completion message; a stop and fg that leave the
// screen as it was; and standard input closed or ending part way.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "tests/e2e/installer.h"

namespace {

struct point {
    const char *name;
    const char *missing;  // a product file taken off the disk, or ""
    int enters;           // Enter pressed this many times from the start
    const char *typed;    // then this typed
    const char *shown;    // and this waited for
    bool last;            // the last message's key wait
};

const point points[] = {
    {"a typed line", "", 2, "ab", "Name entered to access Change Text <CT> ? ab", false},
    {"the fatal message", "CT.INI", 8, "", txt_press_key, true},
    {"the completion message", "", 8, "", txt_complete, true},
};

// Start a demo run and bring it to the point; false when it is not reached.
bool reach(e2e_session *s, const point &at)
{
    e2e_run r = installer_run(s);
    put_demo(s, &r);
    if (*at.missing)
        unlink((r.cwd + "/" + at.missing).c_str());
    pane p;
    if (!start_at_drive_question(s, r, &p))
        return false;
    for (int i = 0; i < at.enters; i++)
        e2e_keys(s, {"Enter"});
    if (*at.typed)
        e2e_type(s, at.typed);
    bool ok = e2e_wait_text(s, at.shown, &p);
    if (!ok)
        ADD_FAILURE() << "not at " << at.name << "; the screen:\n" << pane_dump(p);
    return ok;
}

bool same_cells(const pane &a, const pane &b)
{
    if (a.rows != b.rows || a.cols != b.cols)
        return false;
    for (size_t i = 0; i < a.cells.size(); i++)
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].fg != b.cells[i].fg ||
            a.cells[i].bg != b.cells[i].bg)
            return false;
    return true;
}

}  // namespace

TEST(e2e_every_end, break_and_signals_at_each_point_give_the_terminal_back)
{
    const struct {
        const char *name;
        int sig;  // 0: Ctrl-C typed
        int status;
    } ends[] = {
        {"Ctrl-C", 0, 130},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGABRT", SIGABRT, 128 + SIGABRT},
    };
    for (const point &at : points) {
        for (const auto &e : ends) {
            SCOPED_TRACE(std::string(e.name) + " at " + at.name);
            e2e_session s;
            ASSERT_TRUE(reach(&s, at));
            if (e.sig) {
                ASSERT_GT(e2e_pid(&s), 0);
                kill(e2e_pid(&s), e.sig);
            } else {
                e2e_keys(&s, {"C-c"});
            }
            // At the last message a hang-up is the key waited for: the run
            // is over, and ends as that key ends it.
            EXPECT_EQ(wait_status(&s), at.last && e.sig == SIGHUP ? 0 : e.status);
            expect_given_back(&s);
        }
    }
}

// Stopped in the middle of an answer, with a retry message on the screen,
// or at the last key: given back while stopped; after fg every cell is as
// it was, in its colours, the cursor too, and the run goes on from there.
TEST(e2e_every_end, ctrl_z_and_fg_draw_the_screen_again_as_it_was)
{
    for (bool at_end : {false, true}) {
        SCOPED_TRACE(at_end ? "at the completion message" : "in a line after a retry");
        e2e_session s;
        ASSERT_TRUE(reach(&s, points[at_end ? 2 : 0]));
        // The whole picture before the stop, with the cursor where the
        // next key goes: after the typed line, or after the message.
        pane before;
        std::string cursor;
        if (!at_end) {
            e2e_type(&s, " c");
            e2e_keys(&s, {"Enter"});
            ASSERT_TRUE(e2e_wait_text(&s, txt_bad_name, &before)) << pane_dump(before);
            e2e_type(&s, "xy");
            cursor = std::to_string(3 + strlen(txt_q_ct) + 2) + ",5";
            ASSERT_TRUE(e2e_expect_screen(
                &s,
                [&](const pane &c) {
                    EXPECT_EQ(win_text(c, 4), std::string(txt_q_ct) + "xy");
                    EXPECT_EQ(win_text(c, 5), "   Invalid command name.");
                    EXPECT_EQ(e2e_format(&s, "#{cursor_x},#{cursor_y}"), cursor);
                },
                &before));
        } else {
            ASSERT_TRUE(e2e_expect_screen(
                &s,
                [&](const pane &c) {
                    int r = win_find(c, txt_complete);
                    ASSERT_GT(r, 0);
                    EXPECT_EQ(win_text(c, r), txt_complete);
                    cursor = std::to_string(3 + strlen(txt_complete)) + "," + std::to_string(r + 1);
                    EXPECT_EQ(e2e_format(&s, "#{cursor_x},#{cursor_y}"), cursor);
                },
                &before));
        }

        e2e_keys(&s, {"C-z"});
        ASSERT_TRUE(e2e_wait_stopped(&s));
        EXPECT_EQ(e2e_stty(&s, "stopped"), e2e_stty(&s, "before"));
        e2e_expect_screen(&s, [&](const pane &c) {
            EXPECT_EQ(e2e_format(&s, "#{alternate_on} #{cursor_flag}"), "0 1");
            EXPECT_EQ(pane_text(c, 1, 1, (int)strlen(e2e_shell_line)), e2e_shell_line)
                << "the shell's screen while stopped";
        });

        e2e_resume(&s);
        pane after;
        std::string at;
        EXPECT_TRUE(e2e_wait(
            &s,
            [&](const pane &p) {
                at = e2e_format(&s, "#{cursor_x},#{cursor_y}");
                return same_cells(p, before) && at == cursor;
            },
            &after))
            << "before the stop, the cursor at " << cursor << ":\n"
            << pane_dump(before) << "after fg, the cursor at " << at << ":\n"
            << pane_dump(after);

        if (at_end) {
            e2e_keys(&s, {"Enter"});
            EXPECT_EQ(wait_status(&s), 0);
        } else {
            // What was typed before the stop is still in the line.
            e2e_type(&s, "z");
            e2e_keys(&s, {"Enter"});
            pane p;
            ASSERT_TRUE(e2e_expect_screen(&s, [](const pane &c) {
                EXPECT_TRUE(win_has_at(c, 5, 1, txt_ask_tk));
                EXPECT_EQ(win_text(c, 4), std::string(txt_q_ct) + "xyz");
            }));
            e2e_keys(&s, {"C-c"});
            EXPECT_EQ(wait_status(&s), 130);
        }
        expect_given_back(&s);
    }
}

// Standard input closed, or a file of answers that ends: a line read at
// the end takes an empty line (the default), the next read ends the run
// as a break does, and the terminal is given back. At the completion
// message the end of input is the key it waits for: the run was whole.
TEST(e2e_every_end, standard_input_closed_or_ending_part_way)
{
    const struct {
        const char *name;
        const char *answers;  // nullptr: standard input closed
        bool dir_made, installed;
        int status;
    } cases[] = {
        {"closed", nullptr, false, false, 130},
        {"after the drive", "\r", true, false, 130},
        {"before the last key", "\r\r\r\r\r\r\r\r", true, true, 0},
        {"before the cancel message's key", "\x1b", false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e2e_session s;
        e2e_run r = installer_run(&s);
        put_demo(&s, &r);
        if (c.answers) {
            put_file(s.dir / "answers", c.answers);
            r.input = s.dir / "answers";
        } else {
            r.args = {"-c", "exec \"$0\" <&-", r.prog};
            r.prog = "sh";
        }
        ASSERT_TRUE(e2e_start(&s, r));
        EXPECT_EQ(wait_status(&s), c.status);
        expect_given_back(&s);
        const std::string dir = s.dir / "C/RUVCAD";
        EXPECT_EQ(path_exists(dir), c.dir_made);
        EXPECT_EQ(path_exists(dir + "/CATALOG.TXT"), c.installed);
        if (c.installed) {
            EXPECT_EQ(get_file(dir + "/TOVSET.EXE"), get_file(r.cwd + "/TOVSET.EXE"));
        }
    }
}
