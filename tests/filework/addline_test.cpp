// The line inserter: the rewritten file for each kind of old file, the
// write-protect retry, and every failure with the user's file kept safe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "filework/filework.h"
#include "platform/files/heap.h"
#include "tests/filework/world.h"

namespace {

const std::string set_line = "SET RUVCAD=C:\\RUVCAD";
const std::string load_line = "(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK";

short at;
const char *fname_arg;
const char *line_arg;
void run_add() { addline(at, fname_arg, line_arg); }

int add(short locat, const char *fname, const std::string &line)
{
    at = locat;
    fname_arg = fname;
    line_arg = line.c_str();
    return hl_run(run_add);
}

}  // namespace

TEST(addline, rewrites_the_file_with_the_line_once_and_crlf_throughout)
{
    const std::string s = set_line, l = load_line;
    const std::string l498(498, 'a'), l499(499, 'b'), l5000(5000, 'c');
    // The tail of a long line, read apart, that looks like the new line.
    const std::string tail = std::string(499, 'd') + s;
    struct {
        const char *what;
        short locat;
        std::string line, before, after;
    } cases[] = {
        {"two lines, first", 1, s, "@ECHO OFF\r\nPATH C:\\DOS\r\n",
         s + "\r\n@ECHO OFF\r\nPATH C:\\DOS\r\n"},
        {"last line without end, last", 0, l, "(setvar \"CMDECHO\" 0)\r\n(princ)",
         "(setvar \"CMDECHO\" 0)\r\n(princ)\r\n" + l + "\r\n"},
        {"duplicate in the middle, first", 1, s, "A\r\n" + s + "\r\nB\r\n",
         s + "\r\nA\r\nB\r\n"},
        {"duplicate in the middle, last", 0, l, "A\r\n" + l + "\r\nB\r\n" + l + "\r\n",
         "A\r\nB\r\n" + l + "\r\n"},
        {"differs in case or spaces", 1, s, "set ruvcad=C:\\RUVCAD\r\n" + s + " \r\n",
         s + "\r\nset ruvcad=C:\\RUVCAD\r\n" + s + " \r\n"},
        {"empty lines", 0, l, "\r\n\r\nA\r\n\r\n", "\r\n\r\nA\r\n\r\n" + l + "\r\n"},
        {"empty file, first", 1, s, "", s + "\r\n"},
        {"empty file, last", 0, l, "", l + "\r\n"},
        {"line feeds alone", 1, s, "A\nB\n\nC", s + "\r\nA\r\nB\r\n\r\nC\r\n"},
        {"Ctrl-Z at the end", 0, l, "A\r\nB\r\n\x1a", "A\r\nB\r\n" + l + "\r\n"},
        {"nothing after a Ctrl-Z", 1, s, "A\r\n\x1a" "B\r\n", s + "\r\nA\r\n"},
        {"lone carriage return", 1, s, "A\rB\r\n", s + "\r\nA\rB\r\n"},
        {"498 and 499 characters", 1, s, l498 + "\r\n" + l499,
         s + "\r\n" + l498 + "\r\n" + l499 + "\r\n"},
        {"499 characters and a line end", 0, l, l499 + "\r\nX\r\n",
         l499 + "\r\nX\r\n" + l + "\r\n"},
        {"5000 characters", 0, l, "A\r\n" + l5000 + "\r\n" + l5000,
         "A\r\n" + l5000 + "\r\n" + l5000 + "\r\n" + l + "\r\n"},
        {"long line ending like the new one", 1, s, tail + "\r\n" + s + "\r\n" + tail,
         s + "\r\n" + tail + "\r\n" + tail + "\r\n"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.what);
        world w;
        put_file(w.c + "/AUTOEXEC.BAT", k.before);

        EXPECT_EQ(add(k.locat, "C:\\AUTOEXEC.BAT", k.line), HL_RETURNED);
        EXPECT_EQ(wrow(2), "Modifying C:\\AUTOEXEC.BAT...Completed.");
        EXPECT_TRUE(prompt_coloured(2));
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), k.after);
        EXPECT_FALSE(host_exists(w.disk + "/TOVIK.TMP"));
        EXPECT_EQ(heap_live(), 0);

        // A second run of the installer changes nothing more.
        EXPECT_EQ(add(k.locat, "C:\\AUTOEXEC.BAT", k.line), HL_RETURNED);
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), k.after);
    }
}

namespace {

std::string protect_dir;
void unprotect(int n)
{
    // Just before the second Enter: the disk can be written from then on.
    if (n == 3 + 601)
        rmdir(protect_dir.c_str());
}

}  // namespace

TEST(addline, write_protected_disk_is_asked_for_until_it_can_be_written)
{
    world w;
    put_file(w.c + "/AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    protect_dir = w.disk + "/TOVIK.TMP";
    mkdir(protect_dir.c_str(), 0755);
    // A short reply, then one far longer than the buffer.
    hl_keys("ab\r");
    hl_keys((std::string(600, 'x') + "\r").c_str());
    hl_onkey(unprotect);

    EXPECT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), HL_RETURNED);
    EXPECT_EQ(hl_keys_left(), 0);
    EXPECT_EQ(wrow(2), "Modifying C:\\AUTOEXEC.BAT...");
    EXPECT_EQ(wrow(3), "Please remove write protect tab from installation disk.");
    EXPECT_EQ(wrow(4), "Press <ENTER> when ready.ab");
    EXPECT_EQ(wrow(5), "Please remove write protect tab from installation disk.");
    // The reply takes 500 characters; "Completed." follows it.
    std::string reply = wrows(6, 13);
    EXPECT_EQ(reply, "Press <ENTER> when ready." + std::string(500, 'x') + "Completed.");
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), set_line + "\r\nPATH C:\\DOS\r\n");
    EXPECT_FALSE(host_exists(w.disk + "/TOVIK.TMP"));
    EXPECT_FALSE(host_exists(protect_dir));
}

TEST(addline, file_that_cannot_be_read_is_named_and_nothing_is_made)
{
    // A link to nothing; a directory.
    for (int dir : {0, 1}) {
        SCOPED_TRACE(dir);
        world w;
        std::string f = w.c + "/ACAD.LSP";
        if (dir) {
            mkdir(f.c_str(), 0755);
        } else {
            ASSERT_EQ(symlink((w.t / "gone").c_str(), f.c_str()), 0);
        }
        hl_keys("x");

        EXPECT_EQ(add(0, "C:\\ACAD.LSP", load_line), 0);
        EXPECT_EQ(wrow(2), "Modifying C:\\ACAD.LSP...");
        EXPECT_EQ(wrow(4), "Error - cannot open C:\\ACAD.LSP for reading, TOVSET cancelled.");
        EXPECT_FALSE(host_exists(w.disk + "/TOVIK.TMP"));
    }
}

TEST(addline, failure_in_the_first_pass_leaves_the_file_and_no_work_file)
{
    const std::string old = "(setvar \"CMDECHO\" 0)\r\n" + std::string(3000, 'z') + "\r\n(princ)";
    enum { FULL, SHORT_WRITE, SHORT_READ };
    for (int kind : {FULL, SHORT_WRITE, SHORT_READ}) {
        SCOPED_TRACE(kind);
        world w;
        put_file(w.c + "/ACAD.LSP", old);
        if (kind == FULL) {
            ASSERT_EQ(symlink("/dev/full", (w.disk + "/TOVIK.TMP").c_str()), 0);
        }
        if (kind == SHORT_WRITE)
            dfault_write("tovik.tmp", 1000);
        if (kind == SHORT_READ)
            dfault_read("ACAD.LSP", 1000);
        hl_keys("x");

        EXPECT_EQ(add(0, "C:\\ACAD.LSP", load_line), 0);
        EXPECT_EQ(wrow(2), "Modifying C:\\ACAD.LSP...");
        EXPECT_EQ(wrow(4), kind == SHORT_READ
                               ? "Error - cannot read C:\\ACAD.LSP, TOVSET cancelled."
                               : "Error - cannot write TOVIK.TMP, TOVSET cancelled.");
        EXPECT_EQ(wrow(5), "Press a key to return to system...");
        EXPECT_TRUE(get_file(w.c + "/ACAD.LSP") == old);
        EXPECT_FALSE(host_exists(w.disk + "/TOVIK.TMP"));
    }
}

TEST(addline, failure_in_the_second_pass_keeps_the_new_content_in_the_work_file)
{
    const std::string old = "@ECHO OFF\n" + std::string(3000, 'z') + "\nPATH C:\\DOS\n";
    const std::string now = set_line + "\r\n@ECHO OFF\r\n" + std::string(3000, 'z') +
                            "\r\nPATH C:\\DOS\r\n";
    for (int writing : {1, 0}) {
        SCOPED_TRACE(writing);
        world w;
        put_file(w.c + "/AUTOEXEC.BAT", old);
        if (writing)
            dfault_write("AUTOEXEC.BAT", 1000);
        else
            dfault_read("tovik.tmp", 1000);
        hl_keys("x");

        EXPECT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), 0);
        EXPECT_EQ(wrow(4), writing ? "Error - cannot write C:\\AUTOEXEC.BAT, TOVSET cancelled."
                                   : "Error - cannot read TOVIK.TMP, TOVSET cancelled.");
        EXPECT_EQ(wrow(5), "The new content is in TOVIK.TMP.");
        EXPECT_EQ(wrow(6), "Press a key to return to system...");
        EXPECT_TRUE(get_file(w.disk + "/TOVIK.TMP") == now);
    }
}

TEST(addline, file_on_a_read_only_medium_is_left_and_the_work_file_kept)
{
    world w;
    const std::string old = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
    put_file(w.c + "/AUTOEXEC.BAT", old);
    int r = on_readonly(w.c, [&] {
        hl_keys("x");
        EXPECT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), 0);
        EXPECT_EQ(wrow(4),
                  "Error - cannot open C:\\AUTOEXEC.BAT for writing, TOVSET cancelled.");
        EXPECT_EQ(wrow(5), "Press a key to return to system...");
    });
    if (r < 0)
        GTEST_SKIP() << "no read-only medium to be had";
    EXPECT_EQ(r, 1);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), old);
    EXPECT_EQ(get_file(w.disk + "/TOVIK.TMP"), set_line + "\r\n" + old);
}
