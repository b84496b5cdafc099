// The one writer of standard output and error: a text of any length goes
// out whole, in UTF-8, formatted or not.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/dosname.h"
#include "platform/process/say.h"

TEST(say, long_texts_go_out_whole)
{
    // past the writers' own buffers, with a character of two bytes where
    // a piece would end
    std::string path(5000, 'a');
    path[1022] = '\xc3';
    path[1023] = '\xa9';
    testing::internal::CaptureStdout();
    EXPECT_EQ(sayf(stdout, "tovset: %s: %d\n", path.c_str(), 7), 0);
    EXPECT_EQ(say(stdout, "short\n"), 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tovset: " + path + ": 7\nshort\n");

    // a DOS text, code page 437, in UTF-8: e acute is 0x82
    std::string dos(1500, '\x82');
    testing::internal::CaptureStderr();
    EXPECT_EQ(dos_fputs(dos.c_str(), stderr), 0);
    fflush(stderr);
    std::string want;
    for (size_t i = 0; i < dos.size(); i++)
        want += "\xc3\xa9";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
}
