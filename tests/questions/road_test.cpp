// The rows the question sequence lands on when every default is taken:
// each prompt's question right under the one before, as the sequence
// counts on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/headless/headless.h"
#include "tovset/frame.h"
#include "tovset/install.h"
#include "tests/questions/fixture.h"

namespace {

char drv[3], dir[81], ct[81], tk[81], apath[81], lpath[81], buf[81];
answers a;

void ask() { ask_questions(&a); }

}  // namespace

TEST(road, every_default_takes_the_rows_of_the_dialogue)
{
    drives w;
    put_file(w.c + "/AUTOEXEC.BAT", "");
    for (const char *d : {"/ACADR13", "/ACADR13/COMMON", "/ACADR13/COMMON/SUPPORT"})
        mkdir((w.c + d).c_str(), 0755);
    put_file(w.c + "/ACADR13/COMMON/SUPPORT/ACAD.LSP", "");
    drive = drv;
    path = dir;
    ctname = ct;
    tkname = tk;
    a = answers{apath, lpath, buf, 0, 0};

    stage(1);
    hl_keys("\r\r\r\r\r\r\r\r");
    ASSERT_EQ(hl_run(ask), HL_RETURNED);
    ASSERT_EQ(shots_taken(), 8);

    // The window as the last question waits for its answer.
    const shot &s = before_key(8);
    const struct { int row; const char *text; } rows[] = {
        {1, ""},
        {2, "Enter the drive letter you wish to install TOVIK to <C> ? C"},
        {3, "Enter the path for TOVIK <\\RUVCAD> ? \\RUVCAD"},
        {4, "Name entered to access Change Text <CT> ? CT"},
        {5, "Name entered to access Change Property <TK> ? TK"},
        {6, ""},
        {7, "In order for TOVIK to work properly, TOVIK must be located"},
        {10, "variable RUVCAD to:"},
        {11, ""},
        {12, "    SET RUVCAD=C:\\RUVCAD"},
        {13, ""},
        {14, "and add it to your AUTOEXEC.BAT file <Y> ? Y"},
        {15, "Where is AUTOEXEC.BAT located <C:\\> ? C:\\AUTOEXEC.BAT"},
        {16, ""},
        {17, "Should I modify your ACAD.LSP file to load TOVIK automatically <Y> ? Y"},
        {18, "Where is ACAD.LSP located"},
        {19, " <C:\\ACADR13\\COMMON\\SUPPORT> ?"},
    };
    for (auto &r : rows)
        EXPECT_EQ(s.lines[r.row], r.text) << "row " << r.row;
    EXPECT_STREQ(drive, "C");
    EXPECT_STREQ(path, "C:\\RUVCAD");
    EXPECT_STREQ(ctname, "CT");
    EXPECT_STREQ(tkname, "TK");
    EXPECT_STREQ(apath, "C:\\AUTOEXEC.BAT");
    EXPECT_STREQ(lpath, "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP");
    EXPECT_EQ(a.modauto, 'Y');
    EXPECT_EQ(a.autolsp, 'Y');
}
