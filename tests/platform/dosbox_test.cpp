// The drives a DOSBox configuration mounts, read from a small sample.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdlib.h>

#include <string>

#include "platform/files/dosbox.h"
#include "tests/support/tmpdir.h"

namespace {

dosbox_mount mounts[26];

const char *dir_of(char letter)
{
    return mounts[letter - 'A'].dir;
}

}  // namespace

TEST(dosbox, mount_lines_of_the_autoexec_section)
{
    tmpdir t;
    std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/ann", 1);
    put_file(t / "dosbox.conf",
             "[sdl]\n"
             "mount q /not/in/autoexec\n"
             "[autoexec]\r\n"
             "# mount a letter\r\n"
             "mount c \"/srv/dos games/c\"\r\n"     // quoted, with a space
             "  MOUNT D ~/dos/d\n"                   // the home directory, any case
             "mount e cd -t cdrom -label GAMES\n"    // relative, options after
             "@mount -t cdrom f: ~\n"                // options first, a colon
             "mount c /second/c\n"                   // already mounted: stays
             "mount g /gone\n"
             "mount -u g\n"                          // taken back
             "mount g /back\n"                       // and mounted again
             "mount -u h\n"
             "imgmount i /images/disk.img -t hdd\n"
             "mount\n"
             "mount j\n"
             "c:\n"
             "[serial]\n"
             "mount k /after/autoexec\n");
    testing::internal::CaptureStderr();
    int r = dosbox_read((t / "dosbox.conf").c_str(), mounts);
    std::string err = testing::internal::GetCapturedStderr();
    setenv("HOME", old_home.c_str(), 1);

    ASSERT_EQ(r, 0);
    EXPECT_STREQ(dir_of('C'), "/srv/dos games/c");
    EXPECT_EQ(mounts[2].line, 5);
    EXPECT_STREQ(dir_of('D'), "/home/ann/dos/d");
    EXPECT_EQ(std::string(dir_of('E')), t / "cd");   // beside the configuration
    EXPECT_STREQ(dir_of('F'), "/home/ann");
    EXPECT_STREQ(dir_of('G'), "/back");
    for (char x : std::string("ABHIJKQ"))
        EXPECT_STREQ(dir_of(x), "") << x;
    EXPECT_EQ(err, "tovset: warning: " + (t / "dosbox.conf") +
                       ":14: imgmount passed over: a disk image cannot be a drive here\n");
}

TEST(dosbox, a_file_that_cannot_be_read)
{
    tmpdir t;
    EXPECT_EQ(dosbox_read((t / "none.conf").c_str(), mounts), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dosbox_read(t.dir.c_str(), mounts), -1);
    EXPECT_EQ(errno, EISDIR);
}
