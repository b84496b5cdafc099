// The drives a DOSBox configuration mounts, read from a small sample in
// the host's own paths.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dosbox/dosbox.h"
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
    put_file(
        t / "dosbox.conf",
        std::string("[sdl]\n"
                    "mount q /not/in/autoexec\n"
                    "[autoexec]\r\n"
                    "# mount a letter\r\n") +
            ON_HOST("mount c \"/srv/dos games/c\"\r\n",  // quoted, with a space
                    "mount c \"D:\\dos games\\c\"\r\n") +
            ON_HOST("  MOUNT D ~/dos/d\n",  // the home directory, any case
                    "  MOUNT D ~\\dos\\d\n") +
            "mount e cd -t cdrom -label GAMES\n"  // relative, options after
            "@mount -t cdrom f: ~\n"              // options first, a colon
            "mount c /second/c\n"                 // already mounted: stays
            "mount g /gone\n"
            "mount -u g\n" +                 // taken back
            ON_HOST("mount g /back\n",       // and mounted again
                    "mount g Z:\\back\n") +  // (a drive's path is absolute)
            "mount -u h\n"
            "imgmount i " ON_HOST(
                "/images/disk.img",
                "D:\\images\\disk.img") " -t hdd -fs fat "
                                        "-size 512,63,16,142\n"
                                        "imgmount l \"my a.img\" -t floppy\n"  // relative, quoted
                                        "IMGMOUNT m hdd.img\n"  // a hard disk by default
                                        "mount m /second/m\n"   // already mounted: stays
                                        "imgmount n cd.iso -t iso\n"
                                        "imgmount o cd.cue -t cdrom\n"
                                        "imgmount p raw.img -t hdd -fs none\n"
                                        "imgmount r gone.img\n"
                                        "imgmount -u r\n"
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
    EXPECT_EQ(std::string(dir_of('E')), t / "cd");  // beside the configuration
    EXPECT_STREQ(dir_of('F'), home);
    EXPECT_STREQ(dir_of('G'), ON_HOST("/back", "Z:\\back"));
    EXPECT_STREQ(dir_of('I'), ON_HOST("/images/disk.img", "D:\\images\\disk.img"));
    EXPECT_EQ(std::string(dir_of('L')), t / "my a.img");
    EXPECT_EQ(std::string(dir_of('M')), t / "hdd.img");
    EXPECT_EQ(mounts['I' - 'A'].image + mounts['L' - 'A'].image + mounts['M' - 'A'].image, 3);
    EXPECT_EQ(mounts['C' - 'A'].image, 0);
    EXPECT_EQ(mounts['I' - 'A'].hdd, 1);
    EXPECT_EQ(mounts['L' - 'A'].hdd, 0);
    EXPECT_EQ(mounts['M' - 'A'].hdd, 1);
    for (char x : std::string("ABHJKNOPQR"))
        EXPECT_STREQ(dir_of(x), "") << x;
    std::string conf = "tovset: warning: " + (t / "dosbox.conf");
    EXPECT_EQ(err, conf + ":18: imgmount passed over: a CD image cannot be a drive here\n" + conf +
                       ":19: imgmount passed over: a CD image cannot be a drive here\n" + conf +
                       ":20: imgmount passed over: an image mounted without a file system "
                       "cannot be a drive here\n");
}

TEST(dosbox, a_file_that_cannot_be_read)
{
    tmpdir t;
    EXPECT_EQ(dosbox_read((t / "none.conf").c_str(), mounts), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dosbox_read(t.dir.c_str(), mounts), DOSBOX_NOT_FILE);
    // a mount whose path beside the configuration would not fit is an
    // error, never a shorter path
    put_file(t / "long.conf", "[autoexec]\nmount c " + std::string(HOST_PATH, 'x') + "\n");
    EXPECT_EQ(dosbox_read((t / "long.conf").c_str(), mounts), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

#ifndef _WIN32
// Whether the section runs C:\AUTOEXEC.BAT (or C:\DOS\AUTOEXEC.BAT), the
// way DOSBox runs its lines; drive C: and D: are two directories.
TEST(dosbox, lines_that_run_an_autoexec_bat)
{
    tmpdir t;
    const std::string c = t / "c", d = t / "d";
    mkdir(c.c_str(), 0755);
    mkdir(d.c_str(), 0755);
    mkdir((c + "/DOS").c_str(), 0755);
    put_file(c + "/AUTOEXEC.BAT", "");
    put_file(c + "/DOS/AUTOEXEC.BAT", "");
    put_file(d + "/AUTOEXEC.BAT", "");
    const std::string mount_cd = "mount c \"" + c + "\"\nmount d \"" + d + "\"\n";
    const struct {
        const char *lines;  // after the mounts
        const char *runs;   // the file that must be found run, "" for C:\AUTOEXEC.BAT
        int want;
    } cases[] = {
        {"call c:\\autoexec.bat\n", "", 1},
        {"@autoexec\n", "", 0},  // on Z:, where DOSBox starts
        {"c:\n@autoexec\n", "", 1},
        {"c:\nAUTOEXEC\n", "", 1},
        {"c:\nCALL C:/Autoexec.Bat\n", "", 1},
        {"c:\ncd \\dos\nautoexec\n", "DOS/AUTOEXEC.BAT", 1},
        {"c:\ncd \\dos\nautoexec\n", "", 0},
        {"c:\ncd\\dos\ncd ..\nautoexec.bat\n", "", 1},
        {"c:\ncd \\nothere\nautoexec\n", "", 1},  // a cd that fails stays
        {"d:\nautoexec\n", "", 0},                // D:'s own
        {"c:\nd:autoexec\n", "", 0},
        {"c:\n# autoexec\nrem autoexec\necho autoexec\n", "", 0},
        {"c:\nautoexec2\nmyautoexec.bat\nautoexec.cmd\n", "", 0},
        {"c:\n", "", 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.lines);
        put_file(t / "dosbox.conf", "[autoexec]\r\n" + mount_cd + k.lines);
        const std::string want = *k.runs ? c + "/" + k.runs : c + "/AUTOEXEC.BAT";
        EXPECT_EQ(dosbox_runs((t / "dosbox.conf").c_str(), want.c_str()), k.want);
    }
    // A line before the drive is mounted runs nothing, and only
    // [autoexec] is run.
    put_file(t / "dosbox.conf", "[autoexec]\ncall c:\\autoexec.bat\n" + mount_cd);
    EXPECT_EQ(dosbox_runs((t / "dosbox.conf").c_str(), (c + "/AUTOEXEC.BAT").c_str()), 0);
    put_file(t / "dosbox.conf", "[autoexec]\n" + mount_cd + "[dos]\ncall c:\\autoexec.bat\n");
    EXPECT_EQ(dosbox_runs((t / "dosbox.conf").c_str(), (c + "/AUTOEXEC.BAT").c_str()), 0);
}

// A REM line longer than any buffer is one line, whatever it holds, and
// only regular files within the limit are read.
// On a drive mounted from a disk image, the file run is a DOS path inside
// that image.
TEST(dosbox, lines_that_run_an_autoexec_bat_inside_an_image)
{
    tmpdir t;
    put_file(t / "hdd.img", "");
    put_file(t / "other.img", "");
    const std::string img = t / "hdd.img";
    const struct {
        const char *lines;
        const char *image;  // of the drive looked at
        const char *inner;  // the file inside it
        int want;
    } cases[] = {
        {"imgmount c hdd.img -t hdd\nc:\ncall autoexec\n", "hdd.img", "\\AUTOEXEC.BAT", 1},
        {"imgmount c hdd.img\nc:\ncd dos\nautoexec\n", "hdd.img", "\\DOS\\AUTOEXEC.BAT", 1},
        {"imgmount c hdd.img\nc:\ncd dos\nautoexec\n", "hdd.img", "\\AUTOEXEC.BAT", 0},
        {"imgmount c other.img\nc:\nautoexec\n", "hdd.img", "\\AUTOEXEC.BAT", 0},
        {"mount c .\nc:\nautoexec\n", "hdd.img", "\\AUTOEXEC.BAT", 0},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.lines);
        put_file(t / "dosbox.conf", std::string("[autoexec]\n") + k.lines);
        EXPECT_EQ(dosbox_runs((t / "dosbox.conf").c_str(), (t / k.image).c_str(), k.inner), k.want);
    }
    // A host file is never one inside an image.
    put_file(t / "dosbox.conf", "[autoexec]\nimgmount c hdd.img\nc:\nautoexec\n");
    EXPECT_EQ(dosbox_runs((t / "dosbox.conf").c_str(), (t / "AUTOEXEC.BAT").c_str()), 0);
}

TEST(dosbox, lines_of_any_length_and_what_is_not_read)
{
    tmpdir t;
    std::string rem = "rem " + std::string(5000, 'x');
    rem.replace(4095, 18, "\nmount c /crafted\n");
    rem.erase(rem.find('\n'), 1);
    rem.erase(rem.find('\n'), 1);
    put_file(t / "long.conf", "[autoexec]\n" + rem + "\nmount d /real/d\n");
    ASSERT_EQ(dosbox_read((t / "long.conf").c_str(), mounts), 0);
    EXPECT_STREQ(dir_of('C'), "");
    EXPECT_STREQ(dir_of('D'), "/real/d");
    EXPECT_EQ(mounts[3].line, 3);

    EXPECT_EQ(dosbox_read("/dev/zero", mounts), DOSBOX_NOT_FILE);
    symlink("/dev/zero", (t / "zero.conf").c_str());
    EXPECT_EQ(dosbox_read((t / "zero.conf").c_str(), mounts), DOSBOX_NOT_FILE);
    mkfifo((t / "fifo.conf").c_str(), 0600);
    EXPECT_EQ(dosbox_read((t / "fifo.conf").c_str(), mounts), DOSBOX_NOT_FILE);

    std::string big = "[autoexec]\nmount c /c\n";
    put_file(t / "max.conf", big + std::string(DOSBOX_MAX - big.size(), '#'));
    EXPECT_EQ(dosbox_read((t / "max.conf").c_str(), mounts), 0);
    EXPECT_STREQ(dir_of('C'), "/c");
    put_file(t / "big.conf", big + std::string(DOSBOX_MAX + 1 - big.size(), '#'));
    EXPECT_EQ(dosbox_read((t / "big.conf").c_str(), mounts), DOSBOX_TOO_BIG);
}

#endif

// The SET line in [autoexec]: after the last mount, its copies elsewhere
// in the section dropped, every other byte kept.
TEST(dosbox, the_set_line_put_in_and_taken_out)
{
    const char set[] = "SET RUVCAD=C:\\RUV\x82";
    const struct {
        const char *before;
        int add;
        const char *after;
        long at;
        int drops;
    } cases[] = {
        {"[sdl]\nx=1\n[autoexec]\nmount c /c\nimgmount d a.iso\nc:\nacad\n", 1,
         "[sdl]\nx=1\n[autoexec]\nmount c /c\nimgmount d a.iso\nSET RUVCAD=C:\\RUV\x82\nc:\nacad\n",
         5, 0},
        // CR LF kept, a last line without an end given one
        {"[autoexec]\r\n@MOUNT c /c", 1, "[autoexec]\r\n@MOUNT c /c\r\nSET RUVCAD=C:\\RUV\x82\r\n",
         2, 0},
        // no mount: first in the section
        {"[autoexec]  \nc:\n", 1, "[autoexec]  \nSET RUVCAD=C:\\RUV\x82\nc:\n", 1, 0},
        // copies dropped, the one after the mounts put back: the same bytes
        {"[autoexec]\nSET RUVCAD=C:\\RUV\x82\nmount c /c\nSET RUVCAD=C:\\RUV\x82\nSET RUVCAD=C:\\OTHER\n",
         1, "[autoexec]\nmount c /c\nSET RUVCAD=C:\\RUV\x82\nSET RUVCAD=C:\\OTHER\n", 3, 2},
        {"[autoexec]\nmount c /c\nSET RUVCAD=C:\\RUV\x82\n", 1,
         "[autoexec]\nmount c /c\nSET RUVCAD=C:\\RUV\x82\n", 2, 1},
        // outside the section it is not DOSBox's to run, and stays
        {"[dos]\nSET RUVCAD=C:\\RUV\x82\n[autoexec]\nmount c /c\n", 1,
         "[dos]\nSET RUVCAD=C:\\RUV\x82\n[autoexec]\nmount c /c\nSET RUVCAD=C:\\RUV\x82\n", 4, 0},
        // taken out: only the exact line
        {"[autoexec]\r\nmount c /c\r\nSET RUVCAD=C:\\RUV\x82\r\n set RUVCAD=C:\\RUV\x82\r\nc:", 0,
         "[autoexec]\r\nmount c /c\r\n set RUVCAD=C:\\RUV\x82\r\nc:", 0, 1},
        // no section: one of its own
        {"[sdl]\r\nx=1", 1, "[sdl]\r\nx=1\r\n[autoexec]\r\nSET RUVCAD=C:\\RUV\x82\r\n", 2, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.before);
        std::string in = k.before;
        std::string out(in.size() + sizeof set + 16, '\0');
        dosbox_edit e;
        size_t n = dosbox_change(in.data(), in.size(), set, k.add, &out[0], &e);
        EXPECT_EQ(out.substr(0, n), k.after);
        EXPECT_EQ(e.after, k.at);
        EXPECT_EQ(e.ndrop, k.drops);
    }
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
