// What a run leaves in the terminal once it has given the screen back: the
// summary of what it did to the disk, after each kind of end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/files/dosvol.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/headless/headless.h"
#include "platform/hooks/hooks.h"
#include "platform/stops/lockwait.h"
#include "filework/filework.h"
#include "tests/support/install_world.h"
#include "frame/frame.h"
#include "frame/summary.h"
#include "tovset/tovset_main.h"

namespace {

const char installed[] =
    "TOVIK 2.0 is installed.\n"
    "Made the directory C:\\RUVCAD ({C}/RUVCAD).\n"
    "Wrote 12 files into C:\\RUVCAD ({C}/RUVCAD).\n"
    "Changed C:\\AUTOEXEC.BAT ({C}/AUTOEXEC.BAT), putting in the line:\n"
    "    SET RUVCAD=C:\\RUVCAD\n"
    "Changed C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP ({C}/ACADR13/COMMON/SUPPORT/ACAD.LSP), "
    "putting in the line:\n"
    "    (load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK\n";

}  // namespace

TEST(summary, after_each_kind_of_end)
{
    const struct {
        const char *name;
        const char *keys;
        const char *missing;  // a product file taken off the disk first
        int brk;              // a SIGTERM at this look for a break
        int status;
        const char *text;
    } cases[] = {
        {"default run", "\r\r\r\r\r\r\r\r\r", "", 0, 0, installed},
        {"cancelled at once", "\x1b\r", "", 0, 0,
         "TOVIK Installation cancelled.\nNothing was changed.\n"},
        {"cancelled after the directory was made", "\r\\NEW\r\r\r\x1b\r", "", 0, 0,
         "TOVIK Installation cancelled.\nMade the directory C:\\NEW ({C}/NEW).\n"},
        // Typed and shown on the screen in code page 437, in UTF-8 here.
        {"an accented directory", "\r\\NEW\x82\r\r\r\x1b\r", "", 0, 0,
         "TOVIK Installation cancelled.\nMade the directory C:\\NEW\xc3\xa9 ({C}/NEW\xc3\x89).\n"},
        {"a fatal error part way", "\r\r\r\r\r\r\r\r\r", "CT.INI", 0, 0,
         "TOVSET stopped on an error: Error - cannot open CT.INI for reading, TOVSET "
         "cancelled.\nDone before it:\n"
         "Made the directory C:\\RUVCAD ({C}/RUVCAD).\n"
         "Wrote 8 files into C:\\RUVCAD ({C}/RUVCAD).\n"},
        {"a signal during the copies", "\r\r\r\r\r\r\r\r\r", "", 3, 143,
         "TOVSET was stopped before the installation was complete.\n"
         "Made the directory C:\\RUVCAD ({C}/RUVCAD).\n"
         "Wrote 1 file into C:\\RUVCAD ({C}/RUVCAD).\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        install_world w;
        if (*c.missing)
            unlink((w.disk + "/" + c.missing).c_str());
        start_world(w, c.keys);
        if (c.brk)
            hl_break_at(c.brk, c.status);
        EXPECT_EQ(hl_run(tovset_main), c.status);
        EXPECT_EQ(hl_epilogue(), at_c(c.text, w));
        EXPECT_FALSE(hl_epilogue_err());
    }
}

// A reinstall into another directory leaves the old SET line after the new
// one; DOS takes the later, so the summary says which line that is.
TEST(summary, warns_of_a_later_set_line_that_wins)
{
    install_world w;
    start_world(w, "\r\r\r\r\r\r\r\r\r");
    ASSERT_EQ(hl_run(tovset_main), 0);
    start_world(w, "\r\\OTHER\r\r\r\r\r\r\r\r\r");
    ASSERT_EQ(hl_run(tovset_main), 0);
    const std::string s = hl_epilogue();
    EXPECT_NE(s.find("    SET RUVCAD=C:\\OTHER\n"), std::string::npos) << s;
    const std::string warning =
        "Warning: line 2 of C:\\AUTOEXEC.BAT sets RUVCAD again, to another directory; DOS "
        "takes that later line, not the new first one.\n";
    ASSERT_GE(s.size(), warning.size());
    EXPECT_EQ(s.substr(s.size() - warning.size()), warning) << s;
    const std::string top = "SET RUVCAD=C:\\OTHER\r\nSET RUVCAD=C:\\RUVCAD\r\n";
    EXPECT_EQ(get_file(w.bat(w.c)).substr(0, top.size()), top) << "the file as the line went in";
}

namespace {

// The look for a later SET line over AUTOEXEC.BAT as a dry run reads it.
void look_for_set(const char *value)
{
    set_look_start(value);
    std::string line = std::string("SET RUVCAD=") + value;
    addline_scan("C:\\AUTOEXEC.BAT", line.c_str(), set_look);
    set_look_end("C:\\AUTOEXEC.BAT");
}

}  // namespace

// Every warning of a run stays, in the order they came.
TEST(summary, keeps_every_warning_in_order)
{
    install_world w;
    start_world(w, "");
    summary_start();
    put_file(w.bat(w.c), "SET RUVCAD=C:\\NEW\r\nSET RUVCAD=C:\\OLD\r\n");
    look_for_set("C:\\NEW");
    note_warning("A:\\TOVIK.TMP could not be deleted.");
    const std::string s = summary_text();
    size_t a = s.find("Warning: line 2 of C:\\AUTOEXEC.BAT sets RUVCAD again");
    size_t b = s.find("Warning: A:\\TOVIK.TMP could not be deleted.\n");
    EXPECT_NE(a, std::string::npos) << s;
    EXPECT_NE(b, std::string::npos) << s;
    EXPECT_LT(a, b) << s;
}

namespace {

int other_run = -1;
std::string bat_of_other;

// The other run ends its rewrite: the file whole again, its lock let go.
void other_run_ends(int tries)
{
    if (tries == 2 && other_run >= 0) {
        put_file(bat_of_other, "SET RUVCAD=C:\\NEW\r\nSET RUVCAD=C:\\OLD\r\n");
        host_close(other_run);
        other_run = -1;
    }
}

}  // namespace

// A dry run reads the file only while no other run is rewriting it: a
// half-written file would hide the later SET line.
TEST(summary, the_later_set_line_is_looked_for_in_the_whole_file)
{
    install_world w;
    start_world(w, "");
    summary_start();
    bat_of_other = w.bat(w.c);
    put_file(bat_of_other, "");  // emptied by the other run's rewrite
    other_run = host_open_lock(bat_of_other.c_str(), 1);
    ASSERT_GE(other_run, 0);
    ASSERT_EQ(host_trylock(other_run), 0);
    hook_naps(other_run_ends);
    look_for_set("C:\\NEW");
    hook_naps(nullptr);
    if (other_run >= 0)
        host_close(other_run);
    EXPECT_NE(std::string(summary_text()).find("Warning: line 2 of C:\\AUTOEXEC.BAT"),
              std::string::npos)
        << summary_text();
}

#ifndef _WIN32
namespace {

// A 1.44 MB floppy image beside the world's files, holding its AUTOEXEC.BAT
// in the root and, `with_lsp`, its ACAD.LSP where the defaults look: the
// image's path, or "" when it could not be made.
std::string floppy(const install_world &w, bool with_lsp)
{
    const std::string img = w.t / "c.img";
    std::string cmd = "mkfs.fat -F 12 -C '" + img + "' 1440 >/dev/null && mcopy -i '" + img +
                      "' '" + w.bat(w.c) + "' ::/";
    if (with_lsp)
        cmd += " && mmd -i '" + img +
               "' ::/ACADR13 ::/ACADR13/COMMON ::/ACADR13/COMMON/SUPPORT && mcopy -i '" + img +
               "' '" + w.lsp(w.c) + "' ::/ACADR13/COMMON/SUPPORT/";
    return system(cmd.c_str()) == 0 ? img : "";
}

}  // namespace
#endif

#ifndef _WIN32
// The screen's road into a drive that is a disk image: the same run, and a
// summary that names each file there by the image it is in.
TEST(summary, names_the_image_a_drive_stands_for)
{
    if (system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
        GTEST_SKIP() << "no dosfstools or mtools (scripts/deps test installs them)";
    install_world w;
    const std::string img = floppy(w, true);
    ASSERT_FALSE(img.empty());
    start_world(w, "\r\r\r\r\r\r\r\r\r");
    char why[200];
    ASSERT_EQ(drv_map_image('C', img.c_str(), PART_FIRST_FAT), 0);
    ASSERT_EQ(dvol_take('C', why, sizeof why), VOL_OK) << why;
    EXPECT_EQ(hl_run(tovset_main), 0);
    dvol_closeall();
    const std::string s = hl_epilogue(), at = " (" + img + ")";
    EXPECT_EQ(s, "TOVIK 2.0 is installed.\n"
                 "Made the directory C:\\RUVCAD" +
                     at +
                     ".\n"
                     "Wrote 12 files into C:\\RUVCAD" +
                     at +
                     ".\n"
                     "Changed C:\\AUTOEXEC.BAT" +
                     at +
                     ", putting in the line:\n"
                     "    SET RUVCAD=C:\\RUVCAD\n"
                     "Changed C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP" +
                     at +
                     ", putting in the line:\n"
                     "    (load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK\n");
    // the host directory of C: untouched, the image holding the installation
    EXPECT_NE(access((w.c + "/RUVCAD").c_str(), F_OK), 0);
    EXPECT_EQ(system(("mdir -i '" + img + "' ::/RUVCAD/TOVIK.LSP >/dev/null").c_str()), 0);
    EXPECT_EQ(system(("fsck.fat -n '" + img + "' >/dev/null").c_str()), 0);

    // Stopped by a signal in the middle of the copies again: a copy inside
    // an image is never put in its file's place half made, so the copies
    // there stay whole, none taken away.
    start_world(w, "\r\r\r\r\r\r\r\r\r");
    ASSERT_EQ(drv_map_image('C', img.c_str(), PART_FIRST_FAT), 0);
    ASSERT_EQ(dvol_take('C', why, sizeof why), VOL_OK) << why;
    hl_break_at(3, 143);
    EXPECT_EQ(hl_run(tovset_main), 143);
    dvol_closeall();
    for (const char *f : {"TOVSET.EXE", "_TOVIK.LSP", "TOVIK.DCL", "RUV_LOGO.SLD", "CATALOG.TXT"})
        EXPECT_EQ(system(("mtype -i '" + img + "' ::/RUVCAD/" + f + " | cmp -s - '" + w.disk + "/" +
                          f + "'")
                             .c_str()),
                  0)
            << f;
    EXPECT_EQ(system(("fsck.fat -n '" + img + "' >/dev/null").c_str()), 0);
}
#endif

#ifndef _WIN32
// FAT copies that differ only in a cluster no entry names, as a run stopped
// between the two copies' writes leaves them, are no damage to the next
// run; copies that differ in a file's chain are.
TEST(summary, fat_copies_that_differ_only_in_a_lost_cluster_are_no_damage)
{
    if (system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
        GTEST_SKIP() << "no dosfstools or mtools (scripts/deps test installs them)";
    install_world w;
    const std::string img = floppy(w, false);
    ASSERT_FALSE(img.empty());
    const std::string good = get_file(img);
    // Entry n of the floppy's FAT copy k (at sectors 1 and 10) set to x.
    auto set = [](std::string &b, int k, unsigned n, unsigned x) {
        size_t o = 512 + (size_t)k * 9 * 512 + n * 3 / 2;
        unsigned char *p = (unsigned char *)&b[o];
        if (n % 2 == 0) {
            p[0] = (unsigned char)x;
            p[1] = (unsigned char)((p[1] & 0xF0) | (x >> 8 & 0x0F));
        } else {
            p[0] = (unsigned char)((p[0] & 0x0F) | (x << 4 & 0xF0));
            p[1] = (unsigned char)(x >> 4);
        }
    };
    // AUTOEXEC.BAT is cluster 2, cluster 100 is free.
    const struct {
        const char *name;
        int copy;
        unsigned entry, value;
        int status;
    } cases[] = {
        {"a lost cluster in the first copy only", 0, 100, 0xFFF, VOL_OK},
        {"a lost cluster in the second copy only", 1, 100, 0xFFF, VOL_OK},
        {"the file's cluster free in the second copy", 1, 2, 0, VOL_DAMAGED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        set(bytes, c.copy, c.entry, c.value);
        put_file(img, bytes);
        start_world(w, "");
        char why[200];
        ASSERT_EQ(drv_map_image('C', img.c_str(), PART_FIRST_FAT), 0);
        EXPECT_EQ(dvol_take('C', why, sizeof why), c.status) << why;
        if (c.status == VOL_DAMAGED) {
            EXPECT_NE(strstr(why, "its two FATs differ"), nullptr) << why;
        }
        dvol_closeall();
        EXPECT_TRUE(get_file(img) == bytes) << "the image was changed";
    }
}
#endif

#ifndef _WIN32
// A damaged image is refused before the run writes anything at all: the
// screen's road makes the install directory at its question, before its
// checks, so the whole volume is checked when it is taken.
TEST(summary, a_damaged_image_is_refused_before_anything_is_written)
{
    if (system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
        GTEST_SKIP() << "no dosfstools or mtools (scripts/deps test installs them)";
    install_world w;
    const std::string img = floppy(w, false);
    ASSERT_FALSE(img.empty());
    // AUTOEXEC.BAT is the first file, in cluster 2: its chain made to loop
    // there in both FATs (sectors 1 and 10 of the floppy).
    std::string bytes = get_file(img);
    for (size_t fat : {512u, 512u + 9 * 512u}) {
        bytes[fat + 3] = 0x02;
        bytes[fat + 4] = (char)(bytes[fat + 4] & 0xF0);
    }
    put_file(img, bytes);
    start_world(w, "");
    char why[200];
    ASSERT_EQ(drv_map_image('C', img.c_str(), PART_FIRST_FAT), 0);
    EXPECT_EQ(dvol_take('C', why, sizeof why), VOL_DAMAGED);
    EXPECT_NE(strstr(why, "chain"), nullptr) << why;
    EXPECT_EQ(dvol_of('C'), nullptr);
    dvol_closeall();
    EXPECT_TRUE(get_file(img) == bytes) << "the image was changed";
}
#endif
