// The drives a DOSBox configuration mounts, read from a small sample in
// the host's own paths.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdlib.h>

#include <string>

#include "platform/files/dosbox.h"
#include "tests/support/tmpdir.h"

namespace {

dosbox_mount mounts[26];

#ifdef _WIN32
#define ON_HOST(posix, windows) windows
#else
#define ON_HOST(posix, windows) posix
#endif

const char *dir_of(char letter)
{
    return mounts[letter - 'A'].dir;
}

}  // namespace

TEST(dosbox, mount_lines_of_the_autoexec_section)
{
    tmpdir t;
    std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    const char *home = ON_HOST("/home/ann", "C:\\Users\\ann");
    setenv("HOME", home, 1);
    put_file(t / "dosbox.conf",
             std::string("[sdl]\n"
             "mount q /not/in/autoexec\n"
             "[autoexec]\r\n"
             "# mount a letter\r\n") +
             ON_HOST("mount c \"/srv/dos games/c\"\r\n",     // quoted, with a space
                     "mount c \"D:\\dos games\\c\"\r\n") +
             ON_HOST("  MOUNT D ~/dos/d\n",                  // the home directory, any case
                     "  MOUNT D ~\\dos\\d\n") +
             "mount e cd -t cdrom -label GAMES\n"    // relative, options after
             "@mount -t cdrom f: ~\n"                // options first, a colon
             "mount c /second/c\n"                   // already mounted: stays
             "mount g /gone\n"
             "mount -u g\n" +                        // taken back
             ON_HOST("mount g /back\n",              // and mounted again
                     "mount g Z:\\back\n") +           // (a drive's path is absolute)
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
    EXPECT_STREQ(dir_of('C'), ON_HOST("/srv/dos games/c", "D:\\dos games\\c"));
    EXPECT_EQ(mounts[2].line, 5);
    EXPECT_STREQ(dir_of('D'), ON_HOST("/home/ann/dos/d", "C:\\Users\\ann\\dos\\d"));
    EXPECT_EQ(std::string(dir_of('E')), t / "cd");   // beside the configuration
    EXPECT_STREQ(dir_of('F'), home);
    EXPECT_STREQ(dir_of('G'), ON_HOST("/back", "Z:\\back"));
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
    EXPECT_EQ(errno, ON_HOST(EISDIR, EACCES));
    // a mount whose path beside the configuration would not fit is an
    // error, never a shorter path
    put_file(t / "long.conf", "[autoexec]\nmount c " + std::string(HOST_PATH, 'x') + "\n");
    EXPECT_EQ(dosbox_read((t / "long.conf").c_str(), mounts), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

// The home directory, on Windows, is USERPROFILE where HOME is not set.
TEST(dosbox, the_home_directory)
{
    tmpdir t;
    std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    setenv("USERPROFILE", ON_HOST("/profile", "C:\\Users\\bea"), 1);
    setenv("HOME", ON_HOST("/home/bea", ""), 1);
    put_file(t / "d.conf", "[autoexec]\nmount c ~\n");
    ASSERT_EQ(dosbox_read((t / "d.conf").c_str(), mounts), 0);
    setenv("HOME", old_home.c_str(), 1);
    EXPECT_STREQ(dir_of('C'), ON_HOST("/home/bea", "C:\\Users\\bea"));
}
