// The removal asked on the screen, in a real terminal: a list longer than
// the window waits for a key before its first rows would scroll away, so
// that all of it is read before the question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/installer.h"
#include "tests/support/tmpdir.h"
#include "tests/support/tree.h"

TEST(e2e_removal, a_long_list_waits_for_a_key_before_it_scrolls_on)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
    const std::string answers = s.dir / "answers.txt", bat = s.dir / "C/AUTOEXEC.BAT";
    put_file(answers, "");
    std::string out, err;
    ASSERT_EQ(run_plain({"env", "-C", r.cwd, "TOVSET_DRIVE_C=" + (s.dir / "C"), TOVSET_BIN,
                         "--answers", answers},
                        &out, &err),
              0)
        << err;
    // Lines like the installer's own, each a row of the list: more than
    // the window holds.
    std::string text = get_file(bat);
    for (int i = 0; i < 30; i++)
        text += "SET RUVCAD=C:\\OLD" + std::to_string(i) + "\r\n";
    put_file(bat, text);
    const std::string before = get_file(bat);

    r.args = {"--uninstall"};
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, r, &p));
    for (int i = 0; i < 8; i++)
        e2e_keys(&s, {"Enter"});
    const std::string more = "Press a key to see more...";
    ASSERT_TRUE(wait_win_row(&s, WIN_ROWS, more, &p));
    // The window holds the list from its first row on.
    EXPECT_EQ(win_text(p, 1).rfind("Drop from C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP line ", 0), 0u)
        << pane_dump(p);
    // Each key goes on to the next pause, whose rows are new, or to the
    // question; the first key is a cursor key, which goes on too.
    bool asked = false;
    std::string top = win_text(p, 1);
    e2e_keys(&s, {"Up"});
    for (int pauses = 1; !asked && pauses < 10; pauses++) {
        ASSERT_TRUE(e2e_wait(
            &s,
            [&](const pane &q) {
                asked = pane_has(q, "Shall I remove TOVIK as listed above");
                return asked || (win_has_at(q, WIN_ROWS, 1, more) && win_text(q, 1) != top);
            },
            &p))
            << pane_dump(p);
        if (!asked) {
            top = win_text(p, 1);
            e2e_keys(&s, {"Space"});
        }
    }
    ASSERT_TRUE(asked) << pane_dump(p);
    e2e_type(&s, "n");
    ASSERT_TRUE(e2e_wait_text(&s, "Nothing was removed, press any key to return to system.", &p))
        << pane_dump(p);
    e2e_keys(&s, {"Space"});
    EXPECT_EQ(wait_status(&s), 0);
    EXPECT_EQ(get_file(bat), before);
    expect_given_back(&s);
}

// Started from the install directory on a host that will not remove the
// running program (Windows; here its file is a mount point, which no
// unlink takes), the removal keeps it and the directory, and ends saying
// that it removed TOVIK in part, not that it is complete.
TEST(e2e_removal, the_running_installer_kept_ends_as_removed_in_part)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
    const std::string answers = s.dir / "answers.txt", app = s.dir / "C/RUVCAD";
    put_file(answers, "");
    std::string out, err;
    ASSERT_EQ(run_plain({"env", "-C", r.cwd, "TOVSET_DRIVE_C=" + (s.dir / "C"), TOVSET_BIN,
                         "--answers", answers},
                        &out, &err),
              0)
        << err;
    // A mount namespace of its own, where the installed TOVSET.EXE is
    // mounted over itself: it cannot be removed.
    const std::string bind = "mount --bind TOVSET.EXE TOVSET.EXE";
    if (run_plain({"env", "-C", app, "unshare", "-rm", "sh", "-c", bind}, &out, &err) != 0)
        GTEST_SKIP() << "no private mounts to be had: " << err;
    r.cwd = app;
    r.prog = "unshare";
    // Its copy there is the installer that runs, as far as the removal can
    // tell: the file it was started beside.
    r.args = {"-rm", "sh", "-c", bind + " && exec \"$0\" --uninstall", TOVSET_BIN};
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, r, &p));
    for (int i = 0; i < 8; i++)
        e2e_keys(&s, {"Enter"});
    ASSERT_TRUE(wait_removal_question(&s, &p)) << pane_dump(p);
    e2e_type(&s, "y");
    ASSERT_TRUE(
        e2e_wait_text(&s, "TOVIK was removed in part, press any key to return to system.", &p))
        << pane_dump(p);
    EXPECT_GT(win_find(p, "Kept C:\\RUVCAD\\TOVSET.EXE: it is the running installer"), 0)
        << pane_dump(p);
    EXPECT_GT(win_find(p, "Kept C:\\RUVCAD: the running installer TOVSET.EXE is still in it"), 0)
        << pane_dump(p);
    EXPECT_FALSE(pane_has(p, "Uninstallation complete"));
    e2e_keys(&s, {"Space"});
    EXPECT_EQ(wait_status(&s), 0);
    // The summary, on the shell's screen.
    EXPECT_TRUE(e2e_wait_text(&s, "TOVIK was removed in part: 1 of 12 files and 0 of", &p))
        << pane_dump(p);
    EXPECT_TRUE(pane_has(p, "Kept C:\\RUVCAD: the running installer TOVSET.EXE is still in it"))
        << pane_dump(p);
    EXPECT_EQ(tree_of(app).size(), 1u);
}
