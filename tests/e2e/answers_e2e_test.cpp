// The answers of an installation typed in a real terminal, saved with
// --save-answers, and replayed with --answers on another machine's fresh
// drives: the same files, byte for byte. A dry run and a removal there
// with the same file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/e2e/installer.h"
#include "tests/support/tree.h"

namespace {

const char complete[] = "Installation complete, press any key to return to system.";

// The installer without a terminal, in the disk of s, drive C: in s.
int plain_run(e2e_session *s, const std::vector<std::string> &args, std::string *out,
              std::string *err)
{
    std::vector<std::string> argv = {"env", "-C", s->dir / "disk",
                                     "TOVSET_DRIVE_C=" + (s->dir / "C"), TOVSET_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_plain(argv, out, err);
}

}  // namespace

TEST(e2e_answers, a_saved_installation_replays_to_the_same_files)
{
    e2e_session typed;
    e2e_run r = installer_run(&typed);
    ASSERT_NO_FATAL_FAILURE(put_demo(&typed, &r));
    const std::string saved = typed.dir / "answers.txt";
    r.args = {"--save-answers", saved};

    pane p;
    ASSERT_TRUE(start_at_drive_question(&typed, r, &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 3, "Enter the path for TOVIK <\\RUVCAD> ? ", &p));
    e2e_type(&typed, "\\TOVIK\\PRG");
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 4, "Name entered to access Change Text <CT> ? ", &p));
    e2e_type(&typed, "CT2");
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 5, "Name entered to access Change Property <TK> ? ", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 14, "and add it to your AUTOEXEC.BAT file <Y> ? ", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 15, "Where is AUTOEXEC.BAT located <C:\\> ? ", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 17, "Should I modify your ACAD.LSP file", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(wait_win_row(&typed, 18, "Where is ACAD.LSP located", &p));
    e2e_keys(&typed, {"Enter"});
    ASSERT_TRUE(e2e_wait_text(&typed, complete, &p)) << pane_dump(p);
    e2e_keys(&typed, {"Space"});
    ASSERT_EQ(wait_status(&typed), 0);
    expect_given_back(&typed);
    const std::map<std::string, std::string> installed = tree_of(typed.dir / "C");
    ASSERT_TRUE(installed.count("/TOVIK/PRG/TOVIK.LSP")) << get_file(saved);

    // Another machine: the same disk and drive, untouched.
    e2e_session other;
    e2e_run o = installer_run(&other);
    ASSERT_NO_FATAL_FAILURE(put_demo(&other, &o));
    const std::map<std::string, std::string> fresh = tree_of(other.dir / "C");
    std::string out, err;

    EXPECT_EQ(plain_run(&other, {"--answers", saved, "--dry-run"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find("Make directory C:\\TOVIK\\PRG\n"), std::string::npos) << out;
    EXPECT_TRUE(tree_of(other.dir / "C") == fresh) << "the dry run changed the drive";

    EXPECT_EQ(plain_run(&other, {"--answers", saved}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.substr(0, 20), "Installing files...\n");
    EXPECT_EQ(out.substr(out.size() - 23), "Installation complete.\n");
    EXPECT_TRUE(tree_of(other.dir / "C") == installed) << get_file(saved);
    EXPECT_TRUE(tree_of(other.dir / "disk") == tree_of(typed.dir / "disk"));

    // Taken back with the same answers, the drive is as it came.
    EXPECT_EQ(plain_run(&other, {"--answers", saved, "--uninstall"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    std::map<std::string, std::string> back = tree_of(other.dir / "C");
    EXPECT_EQ(back["/TOVIK"], "<dir>") << out;
    back.erase("/TOVIK");
    // Its rewrite ends the last line of ACAD.LSP, as the insertion did.
    const std::string lsp = "/ACADR13/COMMON/SUPPORT/ACAD.LSP";
    EXPECT_EQ(back[lsp], fresh.at(lsp) + "\r\n");
    back[lsp] = fresh.at(lsp);
    EXPECT_TRUE(back == fresh) << out;
}
