// Whole runs of the installer from its entry, on temporary drives, with
// scripted answers: the rows of the dialogue and the files it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "tovset/frame.h"
#include "tests/support/install_world.h"

namespace {

const std::string &autoexec = old_autoexec;
const std::string &acadlsp = old_acadlsp;
const std::string setline = "SET RUVCAD=C:\\RUVCAD";
const std::string loadline = "(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK";

// The screen as it stood when each key was read: shots[n] before key n+1.
std::vector<std::vector<std::string>> shots;

void snap(int)
{
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; r++)
        rows.push_back(hl_text(r));
    shots.push_back(rows);
}

int run(install_world &w, const std::string &keys)
{
    start_world(w, keys.c_str());
    shots.clear();
    hl_onkey(snap);
    return hl_run(tovset_main);
}

// Window row n is screen row n+2, from screen column 4.
std::string wrow(const std::vector<std::string> &shot, int n)
{
    std::string s = shot[n + 1].substr(3, 76);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string screen_row(int n)
{
    std::string s = hl_text(n + 2, 4, 76);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

int find_row(const std::string &text)
{
    for (int r = 1; r <= 21; r++)
        if (screen_row(r).find(text) != std::string::npos)
            return r;
    return 0;
}

}  // namespace

TEST(run, every_default)
{
    install_world w;
    // drive, directory, two names, yes, location, yes, location, last key
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r"), 0);
    ASSERT_EQ(shots.size(), 9u);

    // The questions on the rows of the dialogue, as the last question waits.
    const auto &q = shots[7];
    EXPECT_EQ(wrow(q, 1), "");
    EXPECT_EQ(wrow(q, 2), "Enter the drive letter you wish to install TOVIK to <C> ? C");
    EXPECT_EQ(wrow(q, 3), "Enter the path for TOVIK <\\RUVCAD> ? \\RUVCAD");
    EXPECT_EQ(wrow(q, 4), "Name entered to access Change Text <CT> ? CT");
    EXPECT_EQ(wrow(q, 5), "Name entered to access Change Property <TK> ? TK");
    EXPECT_EQ(wrow(q, 6), "");
    EXPECT_EQ(wrow(q, 7), "In order for TOVIK to work properly, TOVIK must be located");
    EXPECT_EQ(wrow(q, 8), "on your SET ACAD=path, in the current directory or in a path");
    EXPECT_EQ(wrow(q, 9), "specified by SET RUVCAD=. Shall I set the RUVCAD environment");
    EXPECT_EQ(wrow(q, 10), "variable RUVCAD to:");
    EXPECT_EQ(wrow(q, 11), "");
    EXPECT_EQ(wrow(q, 12), "    SET RUVCAD=C:\\RUVCAD");
    EXPECT_EQ(wrow(q, 13), "");
    EXPECT_EQ(wrow(q, 14), "and add it to your AUTOEXEC.BAT file <Y> ? Y");
    EXPECT_EQ(wrow(q, 15), "Where is AUTOEXEC.BAT located <C:\\> ? C:\\AUTOEXEC.BAT");
    EXPECT_EQ(wrow(q, 16), "");
    EXPECT_EQ(wrow(q, 17), "Should I modify your ACAD.LSP file to load TOVIK automatically <Y> ? Y");
    EXPECT_EQ(wrow(q, 18), "Where is ACAD.LSP located");
    EXPECT_EQ(wrow(q, 19), " <C:\\ACADR13\\COMMON\\SUPPORT> ?");

    // The progress rows, and the completion message one blank row below.
    int h = find_row("Installing files...");
    ASSERT_GT(h, 0);
    std::vector<std::string> want = {
        "Installing files...",
        "Building C:\\RUVCAD\\TOVIK.LSP...Completed.",
    };
    for (const char *f : product_files)
        want.push_back(std::string("Copying ") + f + " to C:\\RUVCAD\\" + f + "...Completed.");
    want.push_back("Modifying C:\\AUTOEXEC.BAT...Completed.");
    want.push_back("Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.");
    want.push_back("");
    want.push_back("Installation complete, press any key to return to system.");
    ASSERT_LE(h + (int)want.size() - 1, 21);
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(screen_row(h + (int)i), want[i]);
    EXPECT_EQ(hl_fg(find_row("Installation complete") + 2, 4), 7);
    EXPECT_EQ(hl_bg(find_row("Installation complete") + 2, 4), 1);

    // The files.
    EXPECT_TRUE(host_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    for (const char *f : product_files)
        EXPECT_EQ(get_file(w.c + "/RUVCAD/" + f), product_bytes(f)) << f;
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), setline + "\r\n" + autoexec);
    EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp + "\r\n" + loadline + "\r\n");
    EXPECT_FALSE(host_exists(w.disk + "/TOVIK.TMP"));
    EXPECT_EQ(hl_restores(), 1);
}

TEST(run, a_second_run_keeps_each_line_once)
{
    install_world w;
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r"), 0);
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r"), 0);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), setline + "\r\n" + autoexec);
    EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp + "\r\n" + loadline + "\r\n");
}

TEST(run, drive_d_moves_the_defaults)
{
    install_world w;
    ASSERT_EQ(run(w, "d\r\r\r\r\r\r\r\r"), 0);
    const auto &q = shots[7];
    EXPECT_EQ(wrow(q, 2), "Enter the drive letter you wish to install TOVIK to <C> ? D");
    EXPECT_EQ(wrow(q, 12), "    SET RUVCAD=D:\\RUVCAD");
    EXPECT_EQ(wrow(q, 15), "Where is AUTOEXEC.BAT located <D:\\> ? D:\\AUTOEXEC.BAT");
    EXPECT_EQ(wrow(q, 19), " <D:\\ACADR13\\COMMON\\SUPPORT> ?");
    EXPECT_EQ(get_file(w.d + "/AUTOEXEC.BAT"), "SET RUVCAD=D:\\RUVCAD\r\n" + autoexec);
    EXPECT_EQ(get_file(w.lsp(w.d)), acadlsp + "\r\n" + loadline + "\r\n");
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), autoexec);
    EXPECT_TRUE(host_exists(w.d + "/RUVCAD/TOVIK.LSP"));
}

TEST(run, no_to_either_or_both_edits)
{
    const struct { const char *name, *keys; bool autoexec_changed, lsp_changed; int lsp_question_row; } cases[] = {
        {"N to AUTOEXEC.BAT", "\r\r\r\rn\r\r\r", false, true, 15},
        {"N to ACAD.LSP", "\r\r\r\r\r\rn\r", true, false, 17},
        {"N to both", "\r\r\r\rnn\r", false, false, 15},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        install_world w;
        ASSERT_EQ(run(w, c.keys), 0);
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT") != autoexec, c.autoexec_changed);
        EXPECT_EQ(get_file(w.lsp(w.c)) != acadlsp, c.lsp_changed);
        // The screen just before the ACAD.LSP answer was read.
        const auto &q = shots[c.autoexec_changed ? 6 : 5];
        EXPECT_EQ(wrow(q, c.lsp_question_row),
                  "Should I modify your ACAD.LSP file to load TOVIK automatically <Y> ?");
        if (!c.autoexec_changed) {
            EXPECT_EQ(wrow(q, 14), "and add it to your AUTOEXEC.BAT file <Y> ? N");
        }
        EXPECT_EQ(find_row("Modifying C:\\AUTOEXEC.BAT") > 0, c.autoexec_changed);
        EXPECT_EQ(find_row("Modifying C:\\ACADR13") > 0, c.lsp_changed);
        EXPECT_GT(find_row("Installation complete"), 0);
    }
}

// The texts keep the answer as typed; the disk holds the directory as DOS
// stores it, in capitals and cut to 8 characters, where DOS then finds it
// under the name the SET line gives.
TEST(run, install_directory_in_lower_case_and_long)
{
    install_world w;
    ASSERT_EQ(run(w, "\rtovikprogram\r\r\r\r\r\r\r\r"), 0);
    EXPECT_EQ(wrow(shots[shots.size() - 2], 12), "    SET RUVCAD=C:\\tovikprogram");
    EXPECT_GT(find_row("Building C:\\tovikprogram\\TOVIK.LSP...Completed."), 0);
    EXPECT_GT(find_row("Copying TK.INI to C:\\tovikprogram\\TK.INI...Completed."), 0);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), "SET RUVCAD=C:\\TOVIKPROGRAM\r\n" + autoexec);
    EXPECT_TRUE(host_exists(w.c + "/TOVIKPRO/TOVIK.LSP"));
    EXPECT_TRUE(host_exists(w.c + "/TOVIKPRO/TK.INI"));
}

TEST(run, escape_at_each_single_key_question_cancels)
{
    const struct { const char *name, *keys; } cases[] = {
        {"drive", "\x1b" "x"},
        {"AUTOEXEC.BAT", "\r\r\r\r\x1b" "x"},
        {"ACAD.LSP", "\r\r\r\r\r\r\x1b" "x"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        install_world w;
        ASSERT_EQ(run(w, c.keys), 0);
        EXPECT_EQ(hl_text(5, 4, 53), "TOVIK Installation cancelled, type TOVSET to restart.");
        EXPECT_EQ(hl_text(6, 4, 34), "Press a key to return to system...");
        EXPECT_EQ(hl_keys_left(), 0);
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), autoexec);
        EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp);
        EXPECT_FALSE(host_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    }
}

TEST(run, a_product_file_missing_from_the_disk)
{
    install_world w;
    unlink((w.disk + "/TK.INI").c_str());
    ASSERT_EQ(run(w, "\r\r\r\r\r\r\r\r\r"), 0);
    int r = find_row("Copying TK.INI to C:\\RUVCAD\\TK.INI...");
    ASSERT_GT(r, 0);
    EXPECT_EQ(screen_row(r + 1), "");
    EXPECT_EQ(screen_row(r + 2), "Error - cannot open TK.INI for reading, TOVSET cancelled.");
    EXPECT_EQ(screen_row(r + 3), "Press a key to return to system...");
    EXPECT_EQ(hl_fg(r + 4, 4), 14);
    EXPECT_EQ(hl_bg(r + 4, 4), 4);
    EXPECT_EQ(get_file(w.c + "/RUVCAD/TOVIK.HLX"), product_bytes("TOVIK.HLX"));
    EXPECT_TRUE(host_exists(w.c + "/RUVCAD/TK.INI"));
    EXPECT_EQ(get_file(w.c + "/RUVCAD/TK.INI"), "");
    EXPECT_FALSE(host_exists(w.c + "/RUVCAD/CT.INI"));
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), autoexec);
    EXPECT_EQ(get_file(w.lsp(w.c)), acadlsp);
}
