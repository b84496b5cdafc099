// The loader file generator: its two progress rows, the loader file line
// by line against a construction of its own, and its failures.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "filework/filework.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "frame/frame.h"
#include "tests/filework/world.h"
#include "tests/support/fresh.h"
#include "tests/support/texts.h"

namespace {

// path, ctname and tkname are pointers, so the text behind them must outlive the call that sets
// them; these buffers last for the whole program, and each call of answers overwrites them.
char p_buf[200], ct_buf[ANS_BUF], tk_buf[ANS_BUF];

// The run answers makelisp reads.
void answers(const std::string &dir, const char *ct, const char *tk)
{
    snprintf(p_buf, sizeof p_buf, "%s", dir.c_str());
    snprintf(ct_buf, sizeof ct_buf, "%s", ct);
    snprintf(tk_buf, sizeof tk_buf, "%s", tk);
    path = p_buf;
    ctname = ct_buf;
    tkname = tk_buf;
}

// Each piece with the length it must have.
std::string piece(const char *s, size_t len)
{
    // The count checks the expected text itself: a slip in a literal is reported here with its
    // piece, not only as a mismatch of the whole third line. The check is not fatal, so the text
    // is returned either way.
    EXPECT_EQ(strlen(s), len) << s;
    return s;
}

// The fixed pieces and the digit come to 419 characters, so a two-letter name gives a definition
// of 421. The digit is what the defined command passes to _tovik.
std::string command(const std::string &name, char digit)
{
    return piece("(defun C:", 9) + name +
           piece("( / fn)(if (not _tovik)(progn (if(setq fn (toviklocfile \"_TOVIK.LSP\"))", 70) +
           piece("(progn(princ \"\\nLoading program...\")(load fn))(progn", 52) +
           piece("(princ \"\\n\\nError - could not locate _TOVIK.LSP which is required to\")", 70) +
           piece("(princ \"\\nrun TOVIK 2.0. Please ensure file is located on you ACAD path,\")",
                 74) +
           piece("(princ \"\\nRUVCAD path, or in the current directory. Read TOVIK.DOC for\")",
                 72) +
           piece("(princ \"\\ninstallation instructions.\")))))(if _tovik (_tovik ", 61) + digit +
           piece("))(princ))", 10);
}

std::string line3(const std::string &ct, const std::string &tk)
{
    // Added twice at each place, because a Lisp string needs two backslashes in the file to mean
    // one.
    std::string bs(1, '\\');
    return command(ct, '0') + command(tk, '1') +
           piece("(defun toviklocfile ( fnm / rslt tmp)(setq rslt nil)"
                 "(if (setq tmp (getenv \"RUVCAD\"))",
                 84) +
           piece("(progn (if (/= \"", 16) + bs + bs +
           piece("\" (substr tmp (strlen tmp) 1))(setq tmp (strcat tmp \"", 53) + bs + bs +
           piece("\")))", 4) +
           piece("(setq tmp (strcat tmp fnm))(if (findfile tmp)(setq rslt tmp))))(if (= nil rslt)",
                 79) +
           piece("(progn(if (setq tmp (findfile fnm))(setq rslt tmp))))(setq rlst rslt))(princ)",
                 77);
}

// The file's lines, split at CR LF; the last one is what follows the last
// line end.
std::vector<std::string> crlf_lines(const std::string &s)
{
    std::vector<std::string> v;
    size_t at = 0, e;
    while ((e = s.find("\r\n", at)) != std::string::npos) {
        v.push_back(s.substr(at, e - at));
        // Steps over both bytes of the pair. A text that ends in CR LF therefore gives an empty
        // last element, and an empty text gives one empty element.
        at = e + 2;
    }
    v.push_back(s.substr(at));
    return v;
}

void expect_loader(const std::string &file, const std::string &ct, const std::string &tk)
{
    std::vector<std::string> v = crlf_lines(file);
    // Exactly three also proves that nothing, not even a line end, follows the third line. Being
    // fatal, it keeps the indexing below within the vector.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].rfind(";;_TOVIK.LSP", 0), 0u) << v[0];
    EXPECT_EQ(v[1].rfind(";;", 0), 0u) << v[1];
    EXPECT_GT(v[1].size(), 2u);
    // The split takes out only whole CR LF pairs, so a lone CR or LF would still be inside these
    // lines.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(v[i].find_first_of("\r\n"), std::string::npos);
    // Two definitions of 419 characters and 317 for the locator make 1155 without the names; CT
    // and TK bring it to 1159.
    EXPECT_EQ(v[2].size(), 1155 + ct.size() + tk.size());
    EXPECT_EQ(v[2], line3(ct, tk));
}

int build()
{
    return hl_run(makelisp);
}

}  // namespace

TEST(makelisp, default_names_give_the_loader_file_and_its_rows)
{
    world w;
    answers("C:\\RUVCAD", "CT", "TK");
    EXPECT_EQ(build(), HL_RETURNED);

    EXPECT_EQ(win_line(2), txt_installing);
    EXPECT_EQ(win_line(3), "Building C:\\RUVCAD\\TOVIK.LSP...Completed.");
    EXPECT_TRUE(prompt_coloured(2) && prompt_coloured(3));
    EXPECT_EQ(heap_live(), 0);

    std::string file = get_file(w.inst + "/TOVIK.LSP");
    expect_loader(file, "CT", "TK");
    std::string l3 = crlf_lines(file)[2];
    EXPECT_EQ(l3.size(), 1159u);
    // Each backslash of the locator is one byte in the file.
    EXPECT_NE(l3.find("(/= \"\\\\\" (substr tmp (strlen tmp) 1))"), std::string::npos);
    EXPECT_NE(l3.find("(strcat tmp \"\\\\\")))"), std::string::npos);
    // The second definition follows the first's digit and piece 10 at once.
    EXPECT_EQ(l3.find("(_tovik 0))(princ))(defun C:TK( / fn)"),
              9 + 2 + 70 + 52 + 70 + 74 + 72 + 53u);
    // Back from the end of both definitions, 842, by the closing piece of 10 and the 9 of "(_tovik
    // 1", which gives 823.
    EXPECT_EQ(l3.find("(_tovik 1))(princ))(defun toviklocfile"), 2 * 421 - 10 - 9u);
    EXPECT_EQ(file.substr(file.size() - 24), "(setq rlst rslt))(princ)");
}

TEST(makelisp, names_go_in_as_they_were_typed_and_a_second_run_replaces_the_first)
{
    const std::string long_name(80, 'Q');
    struct {
        const char *ct;
        const char *tk;
    } runs[] = {
        {long_name.c_str(), "zz9"},
        {"chtext", "X"},
        {"%s%n", "TK"},
        {"CT", "TK"},
    };
    // Made once, outside the loop, so that each later run finds the loader file of the run before
    // it.
    world w;
    for (auto &k : runs) {
        SCOPED_TRACE(k.ct);
        fresh_run();
        answers("C:\\RUVCAD", k.ct, k.tk);
        EXPECT_EQ(build(), HL_RETURNED);
        expect_loader(get_file(w.inst + "/TOVIK.LSP"), k.ct, k.tk);
    }
}

TEST(makelisp, install_directory_of_any_length_and_the_root)
{
    struct {
        std::string sub;  // below C:'s root, "" for the root itself
        std::string shown;
    } cases[] = {
        {"", "C:\\TOVIK.LSP"},
        {std::string(67, 'L'), "C:\\" + std::string(67, 'L') + "\\TOVIK.LSP"},
        {std::string(77, 'L'), "C:\\" + std::string(77, 'L') + "\\TOVIK.LSP"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.shown.size());
        world w;
        std::string host = w.c;
        if (!k.sub.empty()) {
            host += "/LLLLLLLL";  // the long name as DOS cuts it
            mkdir(host.c_str(), 0755);
        }
        answers("C:\\" + k.sub, "CT", "TK");
        EXPECT_EQ(build(), HL_RETURNED);
        // Two window lines are read because the longer rows have 102 and 112 characters; the
        // root's has 34.
        EXPECT_EQ(win_lines(3, 4), "Building " + k.shown + "...Completed.");
        expect_loader(get_file(host + "/TOVIK.LSP"), "CT", "TK");
    }
}

// What stands under the loader's name and is not a regular file (a
// directory, a FIFO, a link to a device) is refused at the open, never
// waited on or written into; a write that fails part of the way is
// reported too.
TEST(makelisp, failures_end_the_run_without_completed)
{
    enum { DIRECTORY, FIFO_, FULL, SHORT };
    for (int kind : {DIRECTORY, FIFO_, FULL, SHORT}) {
        SCOPED_TRACE(kind);
        world w;
        std::string lsp = w.inst + "/TOVIK.LSP";
        if (kind == DIRECTORY)
            mkdir(lsp.c_str(), 0755);
        if (kind == FIFO_) {
            ASSERT_EQ(mkfifo(lsp.c_str(), 0644), 0);
        }
        if (kind == FULL) {
            ASSERT_EQ(symlink("/dev/full", lsp.c_str()), 0);
        }
        // The open succeeds here and the write fails after 500 bytes, inside the long third line,
        // hence the other message below.
        if (kind == SHORT)
            dfault_write("TOVIK.LSP", 500);
        answers("C:\\RUVCAD", "CT", "TK");
        // Queued before the run, since a failure waits for a key before it ends.
        hl_keys("x");

        EXPECT_EQ(build(), 0);
        // The whole row is compared, so a "Completed." after the dots would fail the test.
        EXPECT_EQ(win_line(3), "Building C:\\RUVCAD\\TOVIK.LSP...");
        EXPECT_EQ(win_line(5),
                  kind != SHORT ? "Error - cannot open C:\\RUVCAD\\TOVIK.LSP for writing, "
                                  "TOVSET cancelled."
                                : "Error - cannot write C:\\RUVCAD\\TOVIK.LSP, TOVSET cancelled.");
    }
}

TEST(makelisp, read_only_install_directory_is_refused)
{
    world w;
    answers("C:\\RUVCAD", "CT", "TK");
    int r = on_readonly(w.inst, [&] {
        hl_keys("x");
        EXPECT_EQ(build(), 0);
        EXPECT_EQ(win_line(5),
                  "Error - cannot open C:\\RUVCAD\\TOVIK.LSP for writing, TOVSET cancelled.");
    });
    // A negative result means the medium could not be set up, so the skip has to come before the
    // checks on the outcome.
    if (r < 0)
        GTEST_SKIP() << "no read-only medium to be had";
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(path_exists(w.inst + "/TOVIK.LSP"));
}
