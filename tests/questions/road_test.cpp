// The rows the question sequence lands on when every default is taken:
// each prompt's question right under the one before, as the sequence
// counts on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/headless/headless.h"
#include "frame/frame.h"
#include "frame/install.h"
#include "tovset/sequence.h"
#include "tests/questions/fixture.h"
#include "tests/support/texts.h"

TEST(road, every_default_takes_the_rows_of_the_dialogue)
{
    drives w;
    char drv[3], dir[ANS_BUF], ct[ANS_BUF], tk[ANS_BUF], apath[ANS_BUF], lpath[ANS_BUF],
        buf[ANS_BUF];
    put_file(w.c + "/AUTOEXEC.BAT", "");
    for (const char *d : {"/ACADR13", "/ACADR13/COMMON", "/ACADR13/COMMON/SUPPORT"})
        mkdir((w.c + d).c_str(), 0755);
    put_file(w.c + "/ACADR13/COMMON/SUPPORT/ACAD.LSP", "");
    drive = drv;
    path = dir;
    ctname = ct;
    tkname = tk;
    answers a{apath, lpath, buf, 0, 0};

    stage(1);
    hl_keys("\r\r\r\r\r\r\r\r");
    ASSERT_EQ(hl_run([&] { ask_questions(&a); }), HL_RETURNED);
    ASSERT_EQ(shots_taken(), 8);

    // The window as the last question waits for its answer.
    const shot &s = before_key(8);
    for (const dialogue_row &r : default_dialogue)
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
