// Bad input at every question of a run, in a real terminal: pastes of
// 10,000 characters, text the code page lacks and broken UTF-8, escape
// sequences broken across reads, Alt combinations, keys while the window
// is resized. The answer rules of each question hold, and the run then
// finishes normally.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/installer.h"
#include "tests/support/tree.h"

namespace {

// The window row of each question with every default before it.
enum {
    Q_DRIVE = 2,
    Q_DIR = 3,
    Q_CT = 4,
    Q_TK = 5,
    Q_AUTO = 14,
    Q_AUTO_AT = 15,
    Q_LSP = 17,
    Q_LSP_AT = 18
};

// unit repeated up to n bytes.
std::string repeat_to(const std::string &unit, size_t n)
{
    std::string s;
    while (s.size() < n)
        s += unit;
    s.resize(n);
    return s;
}

// Printable ASCII that no single-key question takes: no drive letter that
// is mapped here (A, the disk; C and D), no Y and no N.
const std::string no_answer = "xq7 ,.;:!?-_()[]{}#=+*/'\"&%$@~^`|<>0123456789befghijklmoprstuvwz";

struct run {
    e2e_session s;
    e2e_run r;
    std::string c, d;
    run()
    {
        r = installer_run(&s);
        c = s.dir / "C";
        d = s.dir / "D";
        put_demo(&s, &r, d);
    }
};

// Wait for the question on its row.
bool at(run *w, int row, const char *question)
{
    return wait_win_row(&w->s, row, question, nullptr);
}

// Wait for the question on its row with an earlier question's answer
// shown on its own row.
bool at_after(run *w, int row, const char *question, int arow, const std::string &answered)
{
    return e2e_expect_screen(&w->s, [&](const pane &p) {
        EXPECT_TRUE(win_has_at(p, row, 1, question)) << "window row " << row;
        EXPECT_EQ(win_text(p, arow), answered);
    });
}

// The completion message, the last key and status 0; the loader file's text.
std::string finish(run *w, const std::string &dir)
{
    pane p;
    EXPECT_TRUE(e2e_wait_text(&w->s, txt_complete, &p)) << pane_dump(p);
    e2e_keys(&w->s, {"Enter"});
    EXPECT_EQ(wait_status(&w->s), 0);
    return get_file(w->c + "/" + dir + "/TOVIK.LSP");
}

}  // namespace

// A paste of 10,000 characters at each question: a single-key question
// takes a letter or nothing from it, a name keeps 80 characters and is
// taken whole or refused, a directory or a location too long to use is
// refused with its message and leaves nothing made.
TEST(e2e_bad_input, a_paste_of_10000_characters_at_every_question)
{
    run w;
    const std::set<std::string> c_before = names_in(w.c);
    const std::string name(repeat_to("Tovik2Cad9", 10000));
    pane p;
    ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));

    // Every x gets the retry message; the c at the end is the answer.
    e2e_paste(&w.s, repeat_to(no_answer, 9999) + "c");
    ASSERT_TRUE(at_after(&w, Q_DIR, txt_q_dir, Q_DRIVE, std::string(txt_q_drive) + "C"));

    // The echo runs onto the message row; its first columns keep what
    // the wipe from column 4 does not reach.
    e2e_paste(&w.s, repeat_to("ruvcad", 10000) + "\n");
    ASSERT_TRUE(wait_win_at(&w.s, Q_DIR + 1, 4, txt_bad_dir, &p));
    EXPECT_EQ(names_in(w.c), c_before) << "no directory made";
    e2e_keys(&w.s, {"Enter"});

    ASSERT_TRUE(at(&w, Q_CT, txt_q_ct));
    e2e_paste(&w.s, name + "\n");
    ASSERT_TRUE(at_after(&w, Q_TK, txt_q_tk, Q_CT,
                         std::string(txt_q_ct) + name.substr(0, 76 - sizeof txt_q_ct + 1)));

    e2e_paste(&w.s, repeat_to("tk ", 10000) + "\n");
    ASSERT_TRUE(wait_win_at(&w.s, Q_TK + 1, 4, txt_bad_name, &p));
    e2e_keys(&w.s, {"Enter"});

    ASSERT_TRUE(at(&w, Q_AUTO, txt_q_autoexec));
    e2e_paste(&w.s, repeat_to(no_answer, 9999) + "y");
    ASSERT_TRUE(at(&w, Q_AUTO_AT, txt_q_autoexec_at));
    e2e_paste(&w.s, repeat_to("C:\\DOS\\", 10000) + "\n");
    ASSERT_TRUE(wait_win_row(&w.s, Q_AUTO_AT + 1, txt_bad_location, &p));
    e2e_keys(&w.s, {"Enter"});

    ASSERT_TRUE(at(&w, Q_LSP, txt_q_acadlsp));
    e2e_paste(&w.s, repeat_to(no_answer, 9999) + "Y");
    ASSERT_TRUE(at(&w, Q_LSP_AT, txt_q_acadlsp_at));
    // Too long: refused, and asked again in place; the default then holds.
    e2e_paste(&w.s, repeat_to("C:\\ACADR13\\", 10000) + "\n");
    e2e_keys(&w.s, {"Enter"});

    const std::string lsp = finish(&w, "RUVCAD");
    EXPECT_NE(lsp.find("(defun C:" + name.substr(0, 80) + "( / fn)"), std::string::npos) << lsp;
    EXPECT_NE(lsp.find("(defun C:TK( / fn)"), std::string::npos) << lsp;
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT").compare(0, 22, std::string(txt_set_line) + "\r\n"),
              0);
    EXPECT_NE(get_file(w.c + "/ACADR13/COMMON/SUPPORT/ACAD.LSP").find(txt_load_line),
              std::string::npos);
    expect_given_back(&w.s);
    std::set<std::string> c_after = names_in(w.c);
    c_after.erase("RUVCAD");
    EXPECT_EQ(c_after, c_before) << "nothing made but the install directory";
}

// Characters the code page lacks are not taken at all, nor are broken
// UTF-8 bytes; a character it has is taken, and a name holding it is
// refused.
TEST(e2e_bad_input, text_outside_the_code_page_and_broken_utf8)
{
    const std::string lacking = "\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x98\x80\xc5\xb8";  // € 中 😀 Ÿ
    const std::string broken = "\xff\x80\xc0\xaf\xed\xa0\x80\xf8\x88\x80\x80\x80\xe2\x82";
    run w;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
    e2e_paste(&w.s, lacking + broken +
                        "\xc3\xa9"
                        "c");  // é is in the page, but no letter
    ASSERT_TRUE(at(&w, Q_DIR, txt_q_dir));
    e2e_paste(&w.s, "ru" + lacking + "vd" + broken + "emo\n");
    ASSERT_TRUE(at_after(&w, Q_CT, txt_q_ct, Q_DIR, std::string(txt_q_dir) + "\\ruvdemo"));
    e2e_paste(&w.s, "x" + lacking + "y" + broken + "z\n");
    ASSERT_TRUE(at(&w, Q_TK, txt_q_tk));
    e2e_paste(&w.s, "t\xc3\xa9k\n");
    ASSERT_TRUE(wait_win_row(&w.s, Q_TK + 1, "   Invalid command name.", &p));
    e2e_paste(&w.s, lacking + "tk" + broken + "\n");
    ASSERT_TRUE(at(&w, Q_AUTO, txt_q_autoexec));
    e2e_paste(&w.s, lacking + "\xc3\xb1" + broken + "y");  // ñ is in the page
    ASSERT_TRUE(at(&w, Q_AUTO_AT, txt_q_autoexec_at));
    e2e_paste(&w.s, "C:" + lacking + "\\" + broken + "\n");
    ASSERT_TRUE(at_after(&w, Q_LSP, txt_q_acadlsp, Q_AUTO_AT,
                         std::string(txt_q_autoexec_at) + "C:\\AUTOEXEC.BAT"));
    e2e_paste(&w.s, lacking + broken + "n");

    const std::string lsp = finish(&w, "RUVDEMO");
    EXPECT_NE(lsp.find("(defun C:xyz( / fn)"), std::string::npos) << lsp;
    EXPECT_NE(lsp.find("(defun C:tk( / fn)"), std::string::npos) << lsp;
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT").compare(0, 23, "SET RUVCAD=C:\\RUVDEMO\r\n"), 0);
    expect_given_back(&w.s);
}

// Key sequences arrive in reads of the terminal's choosing, and a long
// paste of them is cut into many reads: a sequence broken across two is
// still one key. Alt combinations are no Escape (which would cancel) and
// no letter (Alt-D is not D).
TEST(e2e_bad_input, escape_sequences_across_reads_and_alt_combinations)
{
    const std::vector<std::string> seqs = {
        "\x1b[D",  // Left
        "\x1b"
        "d",           // Alt-D
        "\x1b[3~",     // Del
        "\x1bOP",      // F1
        "\x1b\x1b[A",  // Alt-Up
        "\x1b[1;5C",   // Ctrl-Right
        "\x1b[15;3~",  // Alt-F5
        "\x1b[I",      // focus report
        "\x1bOQ",      // F2
        "\x1b[1;3B",   // Alt-Down
        "\x1b[200~",   // bracketed-paste mark
    };
    // Letters with a key sequence after each, some hundreds of bytes.
    auto mixed = [&](const std::string &letters) {
        std::string s;
        for (size_t i = 0; i < letters.size(); i++)
            s += letters.substr(i, 1) + seqs[i % seqs.size()];
        return s;
    };
    std::string keys_only;
    for (int i = 0; i < 30; i++)
        for (const std::string &q : seqs)
            keys_only += q;
    const std::string name = repeat_to("abcdefghijkl", 80);

    run w;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
    e2e_paste(&w.s, keys_only + "\x1b[A"
                                "c");  // Up is 0 and 72, H: no drive
    ASSERT_TRUE(at_after(&w, Q_DIR, txt_q_dir, Q_DRIVE, std::string(txt_q_drive) + "C"));
    e2e_paste(&w.s, keys_only + mixed("ruvdemo") + "\n");
    ASSERT_TRUE(at(&w, Q_CT, txt_q_ct));
    e2e_paste(&w.s, mixed(name) + "\n");
    ASSERT_TRUE(at(&w, Q_TK, txt_q_tk));
    // Alt-Enter is no Enter, Alt-Backspace no Backspace.
    e2e_keys(&w.s, {"M-t", "t", "M-k", "k", "M-Enter", "M-BSpace", "Enter"});
    ASSERT_TRUE(at(&w, Q_AUTO, txt_q_autoexec));
    e2e_keys(&w.s, {"M-n", "M-N", "M-y", "F12", "Up", "y"});
    ASSERT_TRUE(at(&w, Q_AUTO_AT, txt_q_autoexec_at));
    e2e_paste(&w.s, mixed("C:\\") + "\n");
    ASSERT_TRUE(at(&w, Q_LSP, txt_q_acadlsp));
    e2e_paste(&w.s, keys_only + "n");

    const std::string lsp = finish(&w, "RUVDEMO");
    EXPECT_NE(lsp.find("(defun C:" + name + "( / fn)"), std::string::npos) << lsp;
    EXPECT_NE(lsp.find("(defun C:tk( / fn)"), std::string::npos) << lsp;
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT").compare(0, 23, "SET RUVCAD=C:\\RUVDEMO\r\n"), 0);
    EXPECT_EQ(names_in(w.d), names_in(std::string(demo_dir) + "/C")) << "drive D untouched";
    expect_given_back(&w.s);
}

// Keys typed while the window changes size are all taken in their order;
// those typed while it is too small wait for it to be large enough.
TEST(e2e_bad_input, keys_during_a_resize)
{
    run w;
    pane p;
    ASSERT_TRUE(start_at_drive_question(&w.s, w.r, &p));
    e2e_paste(&w.s, repeat_to(no_answer, 9999) + "c");
    for (int i = 0; i < 4; i++) {
        e2e_resize(&w.s, 100 + i, 30 + i);
        e2e_resize(&w.s, 80, 25);
    }
    ASSERT_TRUE(at(&w, Q_DIR, txt_q_dir));
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(at(&w, Q_CT, txt_q_ct));

    const char *parts[] = {"ab", "cd", "ef", "gh"};
    for (int i = 0; i < 4; i++) {
        e2e_type(&w.s, parts[i]);
        e2e_resize(&w.s, 80 + 7 * i, 25 + i);
    }
    e2e_resize(&w.s, 80, 25);
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(at_after(&w, Q_TK, txt_q_tk, Q_CT, std::string(txt_q_ct) + "abcdefgh"));

    // Keys typed while the screen cannot be shown are no answers.
    e2e_resize(&w.s, 60, 20);
    ASSERT_TRUE(e2e_wait_text(&w.s, "TOVSET needs a screen", &p)) << pane_dump(p);
    const long long before = e2e_bytes_read(&w.s);
    ASSERT_GE(before, 0);
    e2e_type(&w.s, "ij");
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(e2e_wait_read(&w.s, before + 3)) << "the keys were never read";
    e2e_resize(&w.s, 80, 25);
    ASSERT_TRUE(at(&w, Q_TK, txt_q_tk));
    e2e_type(&w.s, "kl");
    e2e_keys(&w.s, {"Enter"});
    ASSERT_TRUE(e2e_expect_screen(&w.s, [](const pane &q) {
        EXPECT_TRUE(win_has_at(q, Q_AUTO, 1, txt_q_autoexec));
        EXPECT_EQ(win_text(q, Q_TK), std::string(txt_q_tk) + "kl");
        EXPECT_EQ(pane_text(q, 1, 1, 18), txt_title);
        EXPECT_EQ(pane_at(q, 1, 80).bg, PC_RED);
        EXPECT_EQ(pane_text(q, 25, 1, 12), "Press CTRL-C");
    }));

    for (const char *k : {"y", "Enter", "y", "Enter"}) {
        e2e_keys(&w.s, {k});
        e2e_resize(&w.s, 81, 26);
        e2e_resize(&w.s, 80, 25);
    }
    const std::string lsp = finish(&w, "RUVCAD");
    EXPECT_NE(lsp.find("(defun C:abcdefgh( / fn)"), std::string::npos) << lsp;
    EXPECT_NE(lsp.find("(defun C:kl( / fn)"), std::string::npos) << lsp;
    expect_given_back(&w.s, true);
}
