// The line inserter: the rewritten file for each kind of old file, the
// write-protect retry, and every failure with the user's file kept safe.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>

#include "filework/filework.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "tests/filework/world.h"
#include "frame/summary.h"
#include "tests/support/texts.h"

namespace {

const std::string set_line = txt_set_line;
const std::string load_line = txt_load_line;

int add(short locat, const char *fname, const std::string &line)
{
    return hl_run([&] { addline(locat, fname, line.c_str()); });
}

}  // namespace

TEST(addline, rewrites_the_file_with_the_line_once_and_crlf_throughout)
{
    const std::string s = set_line, l = load_line;
    const std::string l498(498, 'a'), l499(499, 'b'), l5000(5000, 'c');
    // Longer than the read buffer, a lone CR in its middle and another
    // where a block may end.
    std::string lbig(300000, 'e');
    lbig[150000] = lbig[122879] = '\r';
    // The tail of a long line, read apart, that looks like the new line.
    const std::string tail = std::string(499, 'd') + s;
    // Past the read buffer, with line ends and Ctrl-Z among the bytes.
    std::string tail_bytes;
    for (int i = 0; i < 300000; i++)
        tail_bytes += (char)(i * 13 % 251);
    struct {
        const char *what;
        short locat;
        std::string line, before, after;
    } cases[] = {
        {"two lines, first", 1, s, "@ECHO OFF\r\nPATH C:\\DOS\r\n",
         s + "\r\n@ECHO OFF\r\nPATH C:\\DOS\r\n"},
        {"last line without end, last", 0, l, "(setvar \"CMDECHO\" 0)\r\n(princ)",
         "(setvar \"CMDECHO\" 0)\r\n(princ)\r\n" + l + "\r\n"},
        {"duplicate in the middle, first", 1, s, "A\r\n" + s + "\r\nB\r\n", s + "\r\nA\r\nB\r\n"},
        {"duplicate in the middle, last", 0, l, "A\r\n" + l + "\r\nB\r\n" + l + "\r\n",
         "A\r\nB\r\n" + l + "\r\n"},
        {"differs in case or spaces", 1, s, "set ruvcad=C:\\RUVCAD\r\n" + s + " \r\n",
         s + "\r\nset ruvcad=C:\\RUVCAD\r\n" + s + " \r\n"},
        {"empty lines", 0, l, "\r\n\r\nA\r\n\r\n", "\r\n\r\nA\r\n\r\n" + l + "\r\n"},
        {"empty file, first", 1, s, "", s + "\r\n"},
        {"empty file, last", 0, l, "", l + "\r\n"},
        {"line feeds alone", 1, s, "A\nB\n\nC", s + "\r\nA\r\nB\r\n\r\nC\r\n"},
        {"Ctrl-Z at the end", 0, l, "A\r\nB\r\n\x1a", "A\r\nB\r\n" + l + "\r\n"},
        // What follows a Ctrl-Z goes along as bytes, never read as text.
        {"text after a Ctrl-Z", 1, s,
         "A\r\n\x1a"
         "B\r\n",
         s + "\r\nA\r\n\x1a"
             "B\r\n"},
        {"after a Ctrl-Z, last", 0, l,
         "A\r\n\x1a"
         "B\nC\r",
         "A\r\n" + l +
             "\r\n\x1a"
             "B\nC\r"},
        {"two Ctrl-Z at the end", 0, l, "A\r\n\x1a\x1a", "A\r\n" + l + "\r\n\x1a\x1a"},
        {"the line after a Ctrl-Z stays", 1, s, "\x1a" + s + "\r\n", s + "\r\n\x1a" + s + "\r\n"},
        {"a long tail", 1, s, "A\x1a" + tail_bytes, s + "\r\nA\r\n\x1a" + tail_bytes},
        {"lone carriage return", 1, s, "A\rB\r\n", s + "\r\nA\rB\r\n"},
        {"498 and 499 characters", 1, s, l498 + "\r\n" + l499,
         s + "\r\n" + l498 + "\r\n" + l499 + "\r\n"},
        {"499 characters and a line end", 0, l, l499 + "\r\nX\r\n",
         l499 + "\r\nX\r\n" + l + "\r\n"},
        {"5000 characters", 0, l, "A\r\n" + l5000 + "\r\n" + l5000,
         "A\r\n" + l5000 + "\r\n" + l5000 + "\r\n" + l + "\r\n"},
        {"a line longer than the read buffer", 1, s, "A\r\n" + lbig + "\r\n" + lbig,
         s + "\r\nA\r\n" + lbig + "\r\n" + lbig + "\r\n"},
        {"long line ending like the new one", 1, s, tail + "\r\n" + s + "\r\n" + tail,
         s + "\r\n" + tail + "\r\n" + tail + "\r\n"},
    };
    // The work file goes back into the user's file by the kernel's copy,
    // and by blocks where the kernel refuses (another file system).
    for (int blocks : {0, 1})
        for (auto &k : cases) {
            SCOPED_TRACE(std::string(k.what) + (blocks ? ", by blocks" : ", by the kernel"));
            world w;
            put_file(w.c + "/AUTOEXEC.BAT", k.before);
            dno_kcopy(blocks);
#ifndef _WIN32
            struct stat before;
            ASSERT_EQ(chmod((w.c + "/AUTOEXEC.BAT").c_str(), 0640), 0);
            ASSERT_EQ(link((w.c + "/AUTOEXEC.BAT").c_str(), (w.t / "other-name").c_str()), 0);
            ASSERT_EQ(stat((w.c + "/AUTOEXEC.BAT").c_str(), &before), 0);
#endif

            EXPECT_EQ(add(k.locat, "C:\\AUTOEXEC.BAT", k.line), HL_RETURNED);
            EXPECT_EQ(win_line(2), "Modifying C:\\AUTOEXEC.BAT...Completed.");
            EXPECT_TRUE(prompt_coloured(2));
            EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), k.after);
            EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
            EXPECT_EQ(heap_live(), 0);
#ifndef _WIN32
            // The same file, under both its names, with its permissions.
            struct stat after;
            ASSERT_EQ(stat((w.c + "/AUTOEXEC.BAT").c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_nlink, 2u);
            EXPECT_EQ(after.st_mode & 07777, 0640u);
            EXPECT_EQ(get_file(w.t / "other-name"), k.after);
#endif
#ifdef __linux__
            EXPECT_EQ(hook_kcopies() > 0, !blocks);
#endif

            // A second run of the installer changes nothing more.
            EXPECT_EQ(add(k.locat, "C:\\AUTOEXEC.BAT", k.line), HL_RETURNED);
            EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), k.after);
            dno_kcopy(0);
        }
}

TEST(addline, write_protected_disk_is_asked_for_until_it_can_be_written)
{
    world w;
    put_file(w.c + "/AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    int r = on_readonly(w.disk, [&] {
        // A short reply, then one far longer than the buffer.
        hl_keys("ab\r");
        hl_keys((std::string(600, 'x') + "\r").c_str());
        hl_onkey([&](int n) {
            // Just before the second Enter: the disk can be written from then on.
            if (n == 3 + 601)
                ro_writable(w.disk);
        });

        EXPECT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), HL_RETURNED);
        EXPECT_EQ(hl_keys_left(), 0);
        EXPECT_EQ(win_line(2), "Modifying C:\\AUTOEXEC.BAT...");
        EXPECT_EQ(win_line(3), txt_protected);
        EXPECT_EQ(win_line(4), "Press <ENTER> when ready.ab");
        EXPECT_EQ(win_line(5), txt_protected);
        // The reply takes 500 characters; "Completed." follows it.
        std::string reply = win_lines(6, 13);
        EXPECT_EQ(reply, "Press <ENTER> when ready." + std::string(500, 'x') + "Completed.");
    });
    if (r < 0)
        GTEST_SKIP() << "no read-only medium to be had";
    EXPECT_EQ(r, 1);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), set_line + "\r\nPATH C:\\DOS\r\n");
    EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
}

TEST(addline, anything_under_the_work_file_name_is_left_and_stops_the_edit)
{
    // Whatever stands there may be the only copy of a file an earlier run
    // was rewriting: it is never written, followed or deleted, and the
    // write-protect retry is no answer to it.
    const std::string old = "@ECHO OFF\r\n";
    enum { FILE_, LINK_OUT, FIFO_, DIR_, LEFTOVER };
#ifdef _WIN32
    // no FIFOs in a Windows directory, and no links made under Wine
    const int kinds[] = {FILE_, DIR_, LEFTOVER};
#else
    const int kinds[] = {FILE_, LINK_OUT, FIFO_, DIR_, LEFTOVER};
#endif
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        world w;
        // The leftover has the name the run gave it; the others stand in other
        // letters.
        std::string work = w.disk + (kind == FILE_      ? "/Tovik.Tmp"
                                     : kind == LEFTOVER ? "/TOVIK.TMP"
                                                        : "/tovik.tmp");
        std::string outside = w.t / "outside.txt";
        put_file(outside, "not the installer's");
        std::string leftover;
        put_file(w.c + "/AUTOEXEC.BAT", old);
        if (kind == FILE_)
            put_file(work, "the only copy");
        if (kind == LINK_OUT) {
            ASSERT_EQ(symlink(outside.c_str(), work.c_str()), 0);
        }
        if (kind == FIFO_) {
            ASSERT_EQ(mkfifo(work.c_str(), 0644), 0);
        }
        if (kind == DIR_) {
            ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        }
        if (kind == LEFTOVER) {
            // a run that died in its rewrite
            put_file(w.c + "/AUTOEXEC.BAT", old + std::string(3000, 'z') + "\r\n");
            dfault_write("AUTOEXEC.BAT", 1000);
            hl_keys("x");
            ASSERT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), 0);
            dfault_write(nullptr, 0);
            leftover = get_file(work);
            ASSERT_EQ(leftover, set_line + "\r\n" + old + std::string(3000, 'z') + "\r\n");
            fresh_console();
        }
        std::string before = get_file(w.c + "/AUTOEXEC.BAT");
        hl_keys("x");

        EXPECT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), 0);
        EXPECT_EQ(win_line(2), "Modifying C:\\AUTOEXEC.BAT...");
        EXPECT_EQ(win_line(4), "Error - A:\\TOVIK.TMP already exists, TOVSET cancelled.");
        if (kind == LEFTOVER) {
            // the dead run's record names the file
            EXPECT_EQ(win_line(5), "It holds the whole new content of C:\\AUTOEXEC.BAT;");
            EXPECT_EQ(win_line(6), "copy it there, then delete it.");
            EXPECT_EQ(win_line(7), txt_press_key);
        } else {
            EXPECT_EQ(win_line(5),
                      "It may hold the only copy of a file an earlier run was changing.");
            EXPECT_EQ(win_line(6), txt_press_key);
        }
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), before);
        EXPECT_EQ(get_file(outside), "not the installer's");
        std::error_code ec;
        std::filesystem::file_status st = std::filesystem::symlink_status(work, ec);
        ASSERT_FALSE(ec);
        if (kind == FILE_) {
            EXPECT_EQ(get_file(work), "the only copy");
        }
        if (kind == LINK_OUT) {
            EXPECT_TRUE(std::filesystem::is_symlink(st));
        }
        if (kind == FIFO_) {
            EXPECT_TRUE(std::filesystem::is_fifo(st));
        }
        if (kind == DIR_) {
            EXPECT_TRUE(std::filesystem::is_directory(st));
        }
        if (kind == LEFTOVER) {
            EXPECT_EQ(get_file(work), leftover);
        }
        EXPECT_EQ(heap_live(), 0);
    }
}

TEST(addline, file_that_cannot_be_read_is_named_and_nothing_is_made)
{
    // A link to nothing; a directory; a FIFO, which must not hold the open.
    enum { GONE, DIR_, FIFO_ };
#ifdef _WIN32
    const int kinds[] = {DIR_};  // no FIFOs there, and no links made under Wine
#else
    const int kinds[] = {GONE, DIR_, FIFO_};
#endif
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        world w;
        std::string f = w.c + "/ACAD.LSP";
        if (kind == DIR_) {
            ASSERT_EQ(mkdir(f.c_str(), 0755), 0);
        }
        if (kind == GONE) {
            ASSERT_EQ(symlink((w.t / "gone").c_str(), f.c_str()), 0);
        }
        if (kind == FIFO_) {
            ASSERT_EQ(mkfifo(f.c_str(), 0644), 0);
        }
        hl_keys("x");

        EXPECT_EQ(add(0, "C:\\ACAD.LSP", load_line), 0);
        EXPECT_EQ(win_line(2), "Modifying C:\\ACAD.LSP...");
        EXPECT_EQ(win_line(4), "Error - cannot open C:\\ACAD.LSP for reading, TOVSET cancelled.");
        EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
    }
}

TEST(addline, failure_in_the_first_pass_leaves_the_file_and_no_work_file)
{
    const std::string old = "(setvar \"CMDECHO\" 0)\r\n" + std::string(3000, 'z') + "\r\n(princ)";
    enum { SYNC, SHORT_WRITE, SHORT_READ };
    for (int kind : {SYNC, SHORT_WRITE, SHORT_READ}) {
        SCOPED_TRACE(kind);
        world w;
        put_file(w.c + "/ACAD.LSP", old);
        if (kind == SYNC)
            dfault_sync("toviknew.tmp", EIO);
        if (kind == SHORT_WRITE)
            dfault_write("toviknew.tmp", 1000);
        if (kind == SHORT_READ)
            dfault_read("ACAD.LSP", 1000);
        hl_keys("x");

        EXPECT_EQ(add(0, "C:\\ACAD.LSP", load_line), 0);
        EXPECT_EQ(win_line(2), "Modifying C:\\ACAD.LSP...");
        EXPECT_EQ(win_line(4), kind == SHORT_READ
                                   ? "Error - cannot read C:\\ACAD.LSP, TOVSET cancelled."
                                   : "Error - cannot write A:\\TOVIKNEW.TMP, TOVSET cancelled.");
        EXPECT_EQ(win_line(5), txt_press_key);
        EXPECT_TRUE(get_file(w.c + "/ACAD.LSP") == old);
        for (const char *f : {"/TOVIK.TMP", "/TOVIKNEW.TMP", "/TOVIKTMP.REC"})
            EXPECT_FALSE(path_exists(w.disk + f)) << f;
    }
}

TEST(addline, failure_in_the_second_pass_keeps_the_new_content_in_the_work_file)
{
    const std::string old = "@ECHO OFF\n" + std::string(3000, 'z') + "\nPATH C:\\DOS\n";
    const std::string now =
        set_line + "\r\n@ECHO OFF\r\n" + std::string(3000, 'z') + "\r\nPATH C:\\DOS\r\n";
    enum { WRITE, READ, SYNC };
    for (int kind : {WRITE, READ, SYNC}) {
        SCOPED_TRACE(kind);
        world w;
        put_file(w.c + "/AUTOEXEC.BAT", old);
        if (kind == WRITE)
            dfault_write("AUTOEXEC.BAT", 1000);
        if (kind == READ)
            dfault_read("tovik.tmp", 1000);
        if (kind == SYNC)
            dfault_sync("AUTOEXEC.BAT", EIO);
        hl_keys("x");

        EXPECT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), 0);
        EXPECT_EQ(win_line(4), kind == READ
                                   ? "Error - cannot read A:\\TOVIK.TMP, TOVSET cancelled."
                                   : "Error - cannot write C:\\AUTOEXEC.BAT, TOVSET cancelled.");
        EXPECT_EQ(win_line(5), "The new content is in A:\\TOVIK.TMP.");
        EXPECT_EQ(win_line(6), txt_press_key);
        EXPECT_TRUE(get_file(w.disk + "/TOVIK.TMP") == now);
    }
}

TEST(addline, the_message_names_the_work_file_whole_for_long_names)
{
    // Deep directories on both disks: the message with its second row runs
    // past 200 characters, and the work file's name must still end it.
    world w;
    std::string cdir = w.c, ddir = w.disk, cdos = "C:", ddos = "A:";
    for (int i = 0; i < 7; i++) {
        cdir += "/LEVELDIR";
        cdos += "\\LEVELDIR";
        mkdir(cdir.c_str(), 0755);
    }
    for (int i = 0; i < 6; i++) {
        ddir += "/WORKDIRS";
        ddos += "\\WORKDIRS";
        mkdir(ddir.c_str(), 0755);
    }
    drv_start(ddir.c_str());
    const std::string fname = cdos + "\\AUTOEXEC.BAT";
    put_file(cdir + "/AUTOEXEC.BAT", "@ECHO OFF\nPATH C:\\DOS\n");
    dfault_write("AUTOEXEC.BAT", 10);
    hl_keys("x");

    EXPECT_EQ(add(1, fname.c_str(), set_line), 0);
    const std::string want = "Error - cannot write " + fname + ", TOVSET cancelled. " +
                             "The new content is in " + ddos + "\\TOVIK.TMP.";
    EXPECT_NE(std::string(summary_text()).find(want), std::string::npos) << summary_text();
    EXPECT_TRUE(path_exists(ddir + "/TOVIK.TMP"));
}

TEST(addline, file_on_a_read_only_medium_is_left_and_the_work_file_deleted)
{
    // The work file is only a copy while the user's file is whole: it goes,
    // so that nothing stops the next run.
    world w;
    const std::string old = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
    put_file(w.c + "/AUTOEXEC.BAT", old);
    int r = on_readonly(w.c, [&] {
        hl_keys("x");
        EXPECT_EQ(add(1, "C:\\AUTOEXEC.BAT", set_line), 0);
        EXPECT_EQ(win_line(4),
                  "Error - cannot open C:\\AUTOEXEC.BAT for writing, TOVSET cancelled.");
        EXPECT_EQ(win_line(5), txt_press_key);
    });
    if (r < 0)
        GTEST_SKIP() << "no read-only medium to be had";
    EXPECT_EQ(r, 1);
    EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), old);
    EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
}

#ifdef _WIN32
TEST(addline, file_another_program_holds_open_is_left_and_the_work_file_deleted)
{
    // A running CAD session keeps its ACAD.LSP open, letting others read it
    // but not write it: the rewrite stops at its open, as on a read-only
    // medium, before anything is emptied.
    world w;
    const std::string old = "(princ)\r\n";
    std::string f = w.c + "/ACAD.LSP";
    put_file(f, old);
    HANDLE other =
        CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    hl_keys("x");
    EXPECT_EQ(add(0, "C:\\ACAD.LSP", load_line), 0);
    CloseHandle(other);
    EXPECT_EQ(win_line(4), "Error - cannot open C:\\ACAD.LSP for writing, TOVSET cancelled.");
    EXPECT_EQ(win_line(5), txt_press_key);
    EXPECT_EQ(get_file(f), old);
    EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
}
#endif
