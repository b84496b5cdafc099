// Whole runs of the installer from its entry, on temporary drives, with
// scripted answers: the rows of the dialogue and the files it leaves.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/hooks/hooks.h"
#include "frame/frame.h"
#include "tovset/tovset_main.h"
#include "tests/support/install_world.h"
#include "tests/support/rows.h"
#include "tests/support/texts.h"

namespace {

const std::string &autoexec = old_autoexec;
const std::string &acadlsp = old_acadlsp;
// Held as std::string so that the tests can join them with + to line ends and file contents.
const std::string setline = txt_set_line;
const std::string loadline = txt_load_line;

// One run from the entry; shots[n], when asked for, is the screen as key
// n+1 was read.
int run(install_world &w, const std::string &keys,
        std::vector<std::vector<std::string>> *shots = nullptr)
{
    start_world(w, keys.c_str());
    if (shots) {
        shots->clear();
        // The hook keeps the caller's pointer, so the vector must outlive the run. It is cleared
        // first so that one vector can serve two runs, with index 0 again the first key of the
        // latest.
        hl_onkey([shots](int) { shots->push_back(screen_rows()); });
    }
    return hl_run(tovset_main);
}

}  // namespace

TEST(run, every_default)
{
    install_world w;
    std::vector<std::vector<std::string>> shots;
    // drive, directory, two names, yes, location, yes, location, last key
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r", &shots), 0);
    // One shot for each key read: a question added or dropped shows here before the fixed indexes
    // below go wrong.
    ASSERT_EQ(shots.size(), 9u);

    // The questions on the rows of the dialogue, as the last question waits.
    const auto &q = shots[7];
    for (const dialogue_row &r : default_dialogue)
        EXPECT_EQ(shot_line(q, r.row), r.text) << "row " << r.row;

    // The progress rows, and the completion message one blank row below.
    int h = win_find(txt_installing);
    // win_find gives a row counted within the window, and 0 when the text is not there.
    ASSERT_GT(h, 0);
    std::vector<std::string> want = {txt_installing};
    for (const std::string &s : default_steps())
        want.push_back(s + txt_done);
    want.push_back("");
    want.push_back(txt_complete);
    // The window has 21 rows. A longer list would have scrolled its heading away, and the row by
    // row comparison below would not hold.
    ASSERT_LE(h + (int)want.size() - 1, 21);
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(win_line(h + (int)i), want[i]);
    // The window starts on screen row 3, so window row r is screen row r + 2; column 4 is the
    // window's first column.
    EXPECT_EQ(hl_fg(win_find(txt_complete) + 2, 4), 7);
    EXPECT_EQ(hl_bg(win_find(txt_complete) + 2, 4), 1);

    // The files.
    EXPECT_TRUE(path_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    for (const std::string &f : product_files)
        EXPECT_EQ(get_file(w.c + "/RUVCAD/" + f), product_bytes(f)) << f;
    // The SET line goes in front of the old AUTOEXEC.BAT and the load line after the old ACAD.LSP,
    // and the old text of both must survive byte for byte.
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), setline + "\r\n" + autoexec);
    EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp + "\r\n" + loadline + "\r\n");
    EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
    EXPECT_EQ(hl_restores(), 1);
}

TEST(run, a_second_run_keeps_each_line_once)
{
    install_world w;
    std::vector<std::vector<std::string>> shots;
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r", &shots), 0);
    // The same world is used again, so this run meets the files the first one changed. The
    // expected contents are those of a single run: neither line may be added twice.
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r", &shots), 0);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), setline + "\r\n" + autoexec);
    EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp + "\r\n" + loadline + "\r\n");
}

TEST(run, drive_d_moves_the_defaults)
{
    install_world w;
    std::vector<std::vector<std::string>> shots;
    // The drive is a single-key question: d takes the place of the first Enter and needs none
    // after it. The run still reads nine keys, and shots[7] is still the last question.
    ASSERT_EQ(run(w, "d\r\r\r\r\r\r\r\r", &shots), 0);
    const auto &q = shots[7];
    EXPECT_EQ(shot_line(q, 2), "Enter the drive letter you wish to install TOVIK to <C> ? D");
    EXPECT_EQ(shot_line(q, 12), "    SET RUVCAD=D:\\RUVCAD");
    EXPECT_EQ(shot_line(q, 15), "Where is AUTOEXEC.BAT located <D:\\> ? D:\\AUTOEXEC.BAT");
    EXPECT_EQ(shot_line(q, 19), " <D:\\ACADR13\\COMMON\\SUPPORT> ?");
    EXPECT_EQ(get_file(w.d + "/AUTOEXEC.BAT"), "SET RUVCAD=D:\\RUVCAD\r\n" + autoexec);
    EXPECT_EQ(get_file(w.lsp(w.d)), acadlsp + "\r\n" + loadline + "\r\n");
    // The AUTOEXEC.BAT of the drive not chosen must stay as it was.
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), autoexec);
    EXPECT_TRUE(path_exists(w.d + "/RUVCAD/TOVIK.LSP"));
}

TEST(run, no_to_either_or_both_edits)
{
    // A no drops the location question that would follow it, so one no leaves eight keys and two
    // leave seven. Without the AUTOEXEC.BAT location the ACAD.LSP question also moves up two rows,
    // from 17 to 15.
    const struct {
        const char *name, *keys;
        bool autoexec_changed, lsp_changed;
        int lsp_question_row;
    } cases[] = {
        {"N to AUTOEXEC.BAT", "\r\r\r\rn\r\r\r", false, true, 15},
        {"N to ACAD.LSP", "\r\r\r\r\r\rn\r", true, false, 17},
        {"N to both", "\r\r\r\rnn\r", false, false, 15},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        install_world w;
        std::vector<std::vector<std::string>> shots;
        ASSERT_EQ(run(w, c.keys, &shots), 0);
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT") != autoexec, c.autoexec_changed);
        EXPECT_EQ(get_file(w.lsp(w.c)) != acadlsp, c.lsp_changed);
        // The screen just before the ACAD.LSP answer was read.
        const auto &q = shots[c.autoexec_changed ? 6 : 5];
        EXPECT_EQ(shot_line(q, c.lsp_question_row),
                  "Should I modify your ACAD.LSP file to load TOVIK automatically <Y> ?");
        if (!c.autoexec_changed) {
            EXPECT_EQ(shot_line(q, 14), std::string(txt_q_autoexec) + "N");
        }
        // An edit that was declined must not show a progress row either.
        EXPECT_EQ(win_find("Modifying C:\\AUTOEXEC.BAT") > 0, c.autoexec_changed);
        EXPECT_EQ(win_find("Modifying C:\\ACADR13") > 0, c.lsp_changed);
        EXPECT_GT(win_find(txt_complete), 0);
    }
}

// The texts keep the answer as typed; the disk holds the directory as DOS
// stores it, in capitals and cut to 8 characters, where DOS then finds it
// under the name the SET line gives.
TEST(run, install_directory_in_lower_case_and_long)
{
    install_world w;
    std::vector<std::vector<std::string>> shots;
    ASSERT_EQ(run(w, "\rtovikprogram\r\r\r\r\r\r\r\r", &shots), 0);
    // Each typed letter is a key with its own shot, so the index is taken from the end: 1 + 12 + 8
    // = 21 keys, and the last question is shot 19, just before the closing key.
    EXPECT_EQ(shot_line(shots[shots.size() - 2], 12), "    SET RUVCAD=C:\\tovikprogram");
    EXPECT_GT(win_find("Building C:\\tovikprogram\\TOVIK.LSP...Completed."), 0);
    EXPECT_GT(win_find("Copying TK.INI to C:\\tovikprogram\\TK.INI...Completed."), 0);
    // The SET line is written in capitals but with the full name; the directory on the disk has
    // the first eight letters, TOVIKPRO.
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), "SET RUVCAD=C:\\TOVIKPROGRAM\r\n" + autoexec);
    EXPECT_TRUE(path_exists(w.c + "/TOVIKPRO/TOVIK.LSP"));
    EXPECT_TRUE(path_exists(w.c + "/TOVIKPRO/TK.INI"));
}

TEST(run, escape_at_each_single_key_question_cancels)
{
    // The x after each Escape answers the key prompt under the cancel message; hl_keys_left below
    // shows that both were read.
    const struct {
        const char *name, *keys;
    } cases[] = {
        {"drive", "\x1b"
                  "x"},
        {"AUTOEXEC.BAT", "\r\r\r\r\x1b"
                         "x"},
        {"ACAD.LSP", "\r\r\r\r\r\r\x1b"
                     "x"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        install_world w;
        std::vector<std::vector<std::string>> shots;
        ASSERT_EQ(run(w, c.keys, &shots), 0);
        EXPECT_EQ(hl_text(5, 4, 53), txt_cancelled);
        EXPECT_EQ(hl_text(6, 4, 34), txt_press_key);
        EXPECT_EQ(hl_keys_left(), 0);
        // In the last case AUTOEXEC.BAT had already been agreed to, yet it must be unchanged: the
        // answers are gathered before the files are edited.
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), autoexec);
        EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp);
        EXPECT_FALSE(path_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    }
}

TEST(run, a_product_file_missing_from_the_disk)
{
    install_world w;
    std::vector<std::vector<std::string>> shots;
    unlink((w.disk + "/TK.INI").c_str());
    // The status is 0 although the run fails, so the outcome has to be read from the screen and
    // the files. The ninth Enter answers the key prompt under the error.
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r", &shots), 0);
    int r = win_find("Copying TK.INI to C:\\RUVCAD\\TK.INI...");
    ASSERT_GT(r, 0);
    EXPECT_EQ(win_line(r + 1), "");
    EXPECT_EQ(win_line(r + 2), "Error - cannot open TK.INI for reading, TOVSET cancelled.");
    EXPECT_EQ(win_line(r + 3), txt_press_key);
    // Window row r + 2, where the error stands, is screen row r + 4.
    EXPECT_EQ(hl_fg(r + 4, 4), 14);
    EXPECT_EQ(hl_bg(r + 4, 4), 4);
    // Files copied before the missing one stay. The run stops at TK.INI, so CT.INI, which comes
    // later, is not copied and the two edits are not reached.
    EXPECT_EQ(get_file(w.c + "/RUVCAD/TOVIK.HLX"), product_bytes("TOVIK.HLX"));
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD/TK.INI"));
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD/CT.INI"));
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), autoexec);
    EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp);
}

TEST(run, a_reinstall_from_a_disk_that_lacks_a_file_keeps_its_installed_copy)
{
    install_world w;
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r"), 0);
    ASSERT_EQ(get_file(w.c + "/RUVCAD/TK.INI"), product_bytes("TK.INI"));
    unlink((w.disk + "/TK.INI").c_str());
    // Status 0 does not tell this failed run from a good one; the error text on the next line
    // does.
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r"), 0);
    EXPECT_GT(win_find("Error - cannot open TK.INI for reading, TOVSET cancelled."), 0);
    // The failed open of the source must neither empty nor remove the copy already installed.
    EXPECT_EQ(get_file(w.c + "/RUVCAD/TK.INI"), product_bytes("TK.INI"));
}

TEST(run, a_file_system_that_cannot_sync_is_no_error)
{
    // Some FUSE and network mounts answer every sync so: the run goes on.
    // A sync that fails for real is a write error at the first file.
    for (int err : {EINVAL, ENOTSUP, EIO}) {
        SCOPED_TRACE(err);
        install_world w;
        dfault_sync("", err);
        // The status is kept and the fault taken off before anything is checked, because a failing
        // ASSERT leaves the test at once and would carry the fault into later tests.
        int st = run(w, "\r\r\r\r\r\r\r\r\r");
        dfault_sync(nullptr, 0);
        if (err == EIO) {
            EXPECT_EQ(st, 0);
            // TOVIK.LSP is the first file written, so the run ends there and AUTOEXEC.BAT is left
            // alone.
            EXPECT_GT(win_find("Error - cannot write C:\\RUVCAD\\TOVIK.LSP, TOVSET cancelled."), 0);
            EXPECT_EQ(win_find("Installation complete"), 0);
            EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), autoexec);
            continue;
        }
        ASSERT_EQ(st, 0);
        EXPECT_GT(win_find(txt_complete), 0);
        for (const std::string &f : product_files)
            EXPECT_EQ(get_file(w.c + "/RUVCAD/" + f), product_bytes(f)) << f;
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), setline + "\r\n" + autoexec);
        EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp + "\r\n" + loadline + "\r\n");
        EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
    }
}
