// Every way out of the installer gives the terminal back as it was: Ctrl-C,
// signals from outside, a stop and a resume, the end of input, and no
// terminal at all.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/installer.h"

TEST(e2e_ends, ctrl_c_ends_at_once_with_130)
{
    e2e_session s;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, &p));
    e2e_keys(&s, {"C-c"});
    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    EXPECT_EQ(status, 130);
    expect_given_back(&s);
}

TEST(e2e_ends, a_signal_from_outside_gives_the_terminal_back)
{
    const struct {
        int sig;
        const char *name;
    } sigs[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGSEGV, "SIGSEGV"}};
    for (const auto &t : sigs) {
        SCOPED_TRACE(t.name);
        e2e_session s;
        pane p;
        ASSERT_TRUE(start_at_drive_question(&s, &p));
        ASSERT_GT(e2e_pid(&s), 0);
        kill(e2e_pid(&s), t.sig);
        int status = -1;
        ASSERT_TRUE(e2e_wait_exit(&s, &status));
        EXPECT_EQ(status, 128 + t.sig) << "dies of the signal";
        expect_given_back(&s);
    }
}

// Stopped, the shell has its terminal; let go on, the installer has its
// screen back whole and still answers keys.
TEST(e2e_ends, a_stop_gives_the_terminal_back_and_fg_takes_it_again)
{
    for (bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "Ctrl-Z" : "SIGTSTP from outside");
        e2e_session s;
        pane p;
        ASSERT_TRUE(start_at_drive_question(&s, &p));
        if (by_key)
            e2e_keys(&s, {"C-z"});
        else
            kill(e2e_pid(&s), SIGTSTP);
        ASSERT_TRUE(e2e_wait_stopped(&s));
        EXPECT_EQ(e2e_stty(&s, "stopped"), e2e_stty(&s, "before"));
        e2e_expect_screen(&s, [&](const pane &) {
            EXPECT_EQ(e2e_format(&s, "#{alternate_on} #{cursor_flag}"), "0 1");
        });

        // Repainted after fg: the title row, the question, the status row.
        e2e_resume(&s);
        ASSERT_TRUE(e2e_expect_screen(&s, [](const pane &q) {
            EXPECT_EQ(pane_text(q, 1, 1, 18), txt_title);
            EXPECT_TRUE(at_drive_question(q));
            EXPECT_EQ(pane_text(q, 25, 1, 12), "Press CTRL-C");
            EXPECT_EQ(pane_at(q, 25, 1).bg, PC_BLUE);
        }));

        e2e_keys(&s, {"Escape"});
        ASSERT_TRUE(e2e_wait_text(&s, "TOVIK Installation cancelled", &p)) << pane_dump(p);
        e2e_keys(&s, {"Enter"});
        int status = -1;
        ASSERT_TRUE(e2e_wait_exit(&s, &status));
        EXPECT_EQ(status, 0);
        expect_given_back(&s);
    }
}

// With standard input at its end the question cannot be answered: the
// program ends as a break does, and never hangs.
TEST(e2e_ends, input_at_its_end_ends_with_130)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    r.input = "/dev/null";
    ASSERT_TRUE(e2e_start(&s, r));
    int status = -1;
    ASSERT_TRUE(e2e_wait_exit(&s, &status));
    EXPECT_EQ(status, 130);
    expect_given_back(&s);
}

TEST(e2e_ends, without_a_terminal_it_says_so)
{
    tmpdir c;
    std::string out, err;
    EXPECT_EQ(run_plain({"env", "TOVSET_DRIVE_C=" + c.dir, installer_bin}, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("needs a terminal"), std::string::npos) << err;
}
