// The screen's road in a real terminal with drive C: a FAT16 disk image
// that dosfstools made, holding the demo's AUTOEXEC.BAT and ACAD.LSP: the
// same questions and progress rows as on a directory drive, a summary
// that names the image, and an image that fsck.fat passes and mtools
// reads back byte for byte as the same installation into a directory
// writes it; then the removal asked on the screen, the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/installer.h"

namespace {

std::string q(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// A shell command outside the terminal: its status, both its streams in
// *out.
int sh(const std::string &cmd, std::string *out)
{
    std::string err;
    int st = run_plain({"sh", "-c", "export MTOOLS_SKIP_CHECK=1; " + cmd}, out, &err);
    *out += err;
    return st;
}

const char lsp_rel[] = "ACADR13/COMMON/SUPPORT/ACAD.LSP";

// The file f (a path below the root) inside the image, read out by mtools,
// is the same file in the directory dir, byte for byte.
void expect_same(const std::string &img, const std::string &dir, const std::string &f)
{
    std::string out;
    EXPECT_EQ(sh("mtype -i " + q(img) + " " + q("::/" + f) + " | cmp - " + q(dir + "/" + f), &out),
              0)
        << f << ": " << out;
}

// The summary, once the run has given the terminal back: these lines below
// the shell's, each wrapped at the terminal's width, and nothing after.
void expect_summary(e2e_session *s, const std::vector<std::string> &lines)
{
    e2e_expect_screen(s, [&](const pane &cap) {
        int row = 2;
        for (const std::string &line : lines)
            for (size_t k = 0; k == 0 || k < line.size(); k += (size_t)cap.cols)
                EXPECT_EQ(rtrim(pane_text(cap, row++)), line.substr(k, (size_t)cap.cols));
        EXPECT_EQ(rtrim(pane_text(cap, row)), "");
    });
}

}  // namespace

TEST(e2e_image, the_screens_road_into_a_fat16_image_and_its_removal)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
    const std::string img = s.dir / "hdd.img", c = s.dir / "C", ref = s.dir / "ref";
    std::string out;
    ASSERT_EQ(sh("mkfs.fat -F 16 -C " + q(img) + " 32768 && mmd -i " + q(img) +
                     " ::/ACADR13 ::/ACADR13/COMMON ::/ACADR13/COMMON/SUPPORT && mcopy -i " +
                     q(img) + " " + q(c + "/AUTOEXEC.BAT") + " ::/ && mcopy -i " + q(img) + " " +
                     q(c + "/" + lsp_rel) + " ::/ACADR13/COMMON/SUPPORT/",
                 &out),
              0)
        << out;
    // The same installation into a copy of the directory drive, to compare.
    const std::string reference =
        "cd " + q(r.cwd) + " && env -u TOVSET_DRIVE_C XDG_STATE_HOME=" + q(s.dir / "state") + " " +
        q(installer_bin) + " --drive C=" + q(ref) + " --set drive=C";
    ASSERT_EQ(sh("cp -R " + q(c) + " " + q(ref) + " && " + reference + " </dev/null", &out), 0)
        << out;

    // C: the image alone.
    for (auto it = r.env.begin(); it != r.env.end();)
        it = it->first == "TOVSET_DRIVE_C" ? r.env.erase(it) : it + 1;
    r.args = {"--drive", "C=" + img};
    pane p;
    ASSERT_TRUE(start_at_drive_question(&s, r, &p));
    for (const dialogue_question &dq : default_questions) {
        ASSERT_TRUE(wait_win_row(&s, dq.row, dq.text, &p));
        e2e_keys(&s, {"Enter"});
    }
    // The last rows as on a directory drive: the progress from the seventh
    // copy on, a blank row, the completion message.
    const std::vector<std::string> steps = default_steps();
    e2e_expect_screen(&s, [&](const pane &cap) {
        int row = win_find(cap, txt_complete);
        ASSERT_GT(row, 0);
        EXPECT_EQ(win_text(cap, row - 1), "");
        for (size_t i = 7; i < steps.size(); i++)
            EXPECT_EQ(win_text(cap, row - 2 - (int)(steps.size() - 1 - i)), steps[i] + txt_done);
    });
    e2e_keys(&s, {"Space"});
    ASSERT_EQ(wait_status(&s), 0);
    expect_given_back(&s);
    // The summary below the shell's line, each file named by the image
    // that holds it, its lines wrapped at the terminal's width.
    const std::string at = " (" + img + ")";
    const std::vector<std::string> summary = {
        "TOVIK 2.0 is installed.",
        "Made the directory C:\\RUVCAD" + at + ".",
        "Wrote 12 files into C:\\RUVCAD" + at + ".",
        "Changed C:\\AUTOEXEC.BAT" + at + ", putting in the line:",
        std::string("    ") + txt_set_line,
        "Changed C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP" + at + ", putting in the line:",
        std::string("    ") + txt_load_line,
    };
    expect_summary(&s, summary);

    // The image as the outside tools see it: a clean volume, the twelve
    // files in the install directory, every file the installation wrote
    // as it wrote them into the directory drive.
    EXPECT_EQ(sh("fsck.fat -n " + q(img), &out), 0) << out;
    std::vector<std::string> names = {"TOVIK.LSP"};
    names.insert(names.end(), product_files.begin(), product_files.end());
    ASSERT_EQ(sh("mdir -b -i " + q(img) + " ::/RUVCAD", &out), 0) << out;
    std::vector<std::string> listed, want;
    for (size_t b = 0, e; (e = out.find('\n', b)) != std::string::npos; b = e + 1)
        listed.push_back(out.substr(b, e - b));
    for (const std::string &n : names)
        want.push_back("::/RUVCAD/" + n);
    std::sort(listed.begin(), listed.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(listed, want);
    std::vector<std::string> written = {"AUTOEXEC.BAT", lsp_rel};
    for (const std::string &n : names)
        written.push_back("RUVCAD/" + n);
    for (const std::string &f : written)
        expect_same(img, ref, f);
    // what the directory drive got, as the edits put their lines in
    EXPECT_EQ(get_file(ref + "/AUTOEXEC.BAT"),
              std::string(txt_set_line) + "\r\n" + get_file(c + "/AUTOEXEC.BAT"));
    EXPECT_EQ(get_file(ref + "/" + lsp_rel),
              get_file(c + "/" + lsp_rel) + "\r\n" + txt_load_line + "\r\n");
    // and the host directory the image stands beside is untouched
    EXPECT_FALSE(path_exists(c + "/RUVCAD"));

    // The removal asked on the screen, from the same image.
    e2e_session again;
    r.args = {"--uninstall", "--drive", "C=" + img};
    ASSERT_TRUE(start_at_drive_question(&again, r, &p));
    for (int i = 0; i < 8; i++)
        e2e_keys(&again, {"Enter"});
    ASSERT_TRUE(wait_removal_question(&again, &p)) << pane_dump(p);
    e2e_type(&again, "y");
    ASSERT_TRUE(
        e2e_wait_text(&again, "Uninstallation complete, press any key to return to system.", &p))
        << pane_dump(p);
    e2e_keys(&again, {"Space"});
    EXPECT_EQ(wait_status(&again), 0);
    expect_given_back(&again);
    expect_summary(&again, {
                               "TOVIK was removed.",
                               "Removed 12 files from C:\\RUVCAD" + at + ".",
                               "Changed C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP" + at +
                                   ", taking out the line:",
                               std::string("    ") + txt_load_line,
                               "Changed C:\\AUTOEXEC.BAT" + at + ", taking out the line:",
                               std::string("    ") + txt_set_line,
                               "Removed the directory C:\\RUVCAD" + at + ".",
                           });
    // The image clean, the install directory gone, both files as the
    // removal from the directory drive leaves them.
    EXPECT_EQ(sh("fsck.fat -n " + q(img), &out), 0) << out;
    EXPECT_NE(sh("mdir -i " + q(img) + " ::/RUVCAD", &out), 0) << out;
    ASSERT_EQ(sh(reference + " --uninstall </dev/null", &out), 0) << out;
    EXPECT_FALSE(path_exists(ref + "/RUVCAD"));
    expect_same(img, ref, "AUTOEXEC.BAT");
    expect_same(img, ref, lsp_rel);
}
