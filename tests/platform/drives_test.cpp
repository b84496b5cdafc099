// The drive table and the DOS path rules, on real directories.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/files/hostfs.h"
#include "tests/support/tmpdir.h"

namespace {

std::string host_of(const char *dospath)
{
    char host[HOST_PATH];
    if (dos_host(dospath, host, sizeof host) != 0)
        return "<none>";
    return host;
}

std::string real(const std::string &p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? buf : p;
}

void make_dirs(const tmpdir &t, const char *const *names)
{
    for (; *names; names++)
        ASSERT_EQ(mkdir((t / *names).c_str(), 0777), 0) << *names;
}

}  // namespace

TEST(drives, the_deepest_root_holding_the_start_is_current)
{
    tmpdir t;
    const char *dirs[] = {"c", "c/disk", "c/disk/job", nullptr};
    make_dirs(t, dirs);

    drv_clear();
    ASSERT_EQ(drv_map('C', (t / "c").c_str()), 0);
    ASSERT_EQ(drv_map('A', (t / "c/disk/").c_str()), 0);
    ASSERT_EQ(drv_start(real(t / "c/disk/job").c_str()), 0);

    EXPECT_EQ(drv_current(), 'A');
    EXPECT_STREQ(drv_dir('A'), "\\job");   // the host's names, as they are
    EXPECT_STREQ(drv_dir('C'), "\\");
    EXPECT_STREQ(drv_root('A'), (t / "c/disk").c_str());   // trailing / gone
    EXPECT_EQ(host_of("C:x"), t / "c/X");
    EXPECT_EQ(host_of("x"), t / "c/disk/job/X");
}

TEST(drives, start_outside_every_root_becomes_a_drive_of_its_own)
{
    tmpdir t;
    const char *dirs[] = {"c", "disk", nullptr};
    make_dirs(t, dirs);

    drv_clear();
    ASSERT_EQ(drv_map('C', (t / "c").c_str()), 0);
    ASSERT_EQ(drv_start((t / "disk").c_str()), 0);
    EXPECT_EQ(drv_current(), 'A');
    EXPECT_STREQ(drv_root('A'), (t / "disk").c_str());
    EXPECT_STREQ(drv_dir('A'), "\\");

    // A: already stands for something else: the first free letter.
    drv_clear();
    ASSERT_EQ(drv_map('a', (t / "c").c_str()), 0);
    ASSERT_EQ(drv_map('B', (t / "c").c_str()), 0);
    ASSERT_EQ(drv_start((t / "disk").c_str()), 0);
    EXPECT_EQ(drv_current(), 'C');
    EXPECT_STREQ(drv_root('C'), (t / "disk").c_str());

    EXPECT_EQ(drv_start("relative"), -1);
    EXPECT_EQ(drv_map('C', "relative"), -1);
    EXPECT_EQ(drv_map('1', "/"), -1);
}

TEST(drives, a_root_reached_through_a_link_still_holds_the_start)
{
    tmpdir t;
    const char *dirs[] = {"real", "real/in", nullptr};
    make_dirs(t, dirs);
    ASSERT_EQ(symlink((t / "real").c_str(), (t / "link").c_str()), 0);

    drv_clear();
    ASSERT_EQ(drv_map('D', (t / "link").c_str()), 0);
    ASSERT_EQ(drv_start(real(t / "real/in").c_str()), 0);
    EXPECT_EQ(drv_current(), 'D');
    EXPECT_STREQ(drv_dir('D'), "\\in");
}

TEST(dospath, names_resolve_under_the_drive_root)
{
    tmpdir t;
    const char *dirs[] = {"Sub", "Sub/Dir", nullptr};
    make_dirs(t, dirs);
    put_file(t / "Note.txt", "");
    put_file(t / "note.TXT", "");
    put_file(t / "NOTE.TXT.bak", "");
    drv_clear();
    ASSERT_EQ(drv_map('C', t.dir.c_str()), 0);
    ASSERT_EQ(drv_start((t / "Sub").c_str()), 0);

    struct {
        const char *dos, *host;
    } cases[] = {
        {"C:\\SUB\\DIR\\New.Txt", "/Sub/Dir/NEW.TXT"},   // new names in capitals
        {"c:/sub/dir", "/Sub/Dir"},
        {"C:\\Sub\\\\Dir\\", "/Sub/Dir"},
        {"x", "/Sub/X"},                        // below the current directory
        {"C:", "/Sub"},                         // the drive alone: its current dir
        {"C:dir", "/Sub/Dir"},
        {"\\", ""},
        {"C:\\", ""},
        {"..\\..\\..\\etc\\passwd", "/ETC/PASSWD"},   // .. held at the root
        {"C:\\..\\..", ""},
        {"/./a/./b/../c", "/A/C"},
        {"\\new\\SUB", "/NEW/SUB"},             // nothing below a missing name
        // an exact match wins; otherwise the first in byte order
        {"C:\\note.TXT", "/note.TXT"},
        {"C:\\Note.txt", "/Note.txt"},
        {"C:\\NOTE.TXT", "/Note.txt"},
        {"C:\\note.txt", "/Note.txt"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.dos);
        EXPECT_EQ(host_of(k.dos), t.dir + k.host);
    }
}

TEST(dospath, refuses_what_has_no_host_path)
{
    tmpdir t;
    drv_clear();
    ASSERT_EQ(drv_map('C', t.dir.c_str()), 0);
    ASSERT_EQ(drv_start(t.dir.c_str()), 0);
    char small[8];

    EXPECT_EQ(host_of("D:\\x"), "<none>");      // not mapped
    EXPECT_EQ(host_of("D:"), "<none>");
    EXPECT_EQ(host_of(""), "<none>");
    EXPECT_EQ(dos_host("C:\\abcdefgh", small, sizeof small), -1);

    // Never cut: a DOS path whose host form passes the host's limit.
    std::string deep = "C:";
    while (deep.size() < HOST_PATH)
        deep += "\\abcdefgh";
    EXPECT_EQ(host_of(deep.c_str()), "<none>");
    // while one that climbs back down to a short one is fine
    std::string back = "C:\\a";
    for (int i = 0; i < 1000; i++)
        back += "\\..\\a";
    EXPECT_EQ(host_of(back.c_str()), t / "A");
}

TEST(dospath, the_host_root_as_a_drive)
{
    drv_clear();
    ASSERT_EQ(drv_map('C', "/"), 0);
    ASSERT_EQ(drv_start("/"), 0);
    EXPECT_EQ(host_of("C:\\"), "/");
    EXPECT_EQ(host_of("\\..\\dev\\null"), "/dev/null");
    EXPECT_EQ(host_of("C:\\DEV\\NULL"), "/dev/null");
}

// What DOS makes of each name: cut to 8.3 on the way to the disk, found
// there without regard to case; refused characters, a second dot or no
// name before the dot make the path invalid; devices are refused as the
// names of what is made, and only there.
TEST(dospath, names_are_held_to_the_dos_rules)
{
    tmpdir t;
    const char *dirs[] = {"TOVIKPRO", "Long Host Name", nullptr};
    make_dirs(t, dirs);
    put_file(t / "TOVIKPRO/readme.tex", "");
    drv_clear();
    ASSERT_EQ(drv_map('C', t.dir.c_str()), 0);
    ASSERT_EQ(drv_start((t / "Long Host Name").c_str()), 0);

    struct {
        const char *dos, *host;   // host "" for an invalid path
        int valid_new;            // also valid as a name to make
    } cases[] = {
        {"C:\\TOVIKPROGRAM", "/TOVIKPRO", 1},
        {"C:\\tovikprogram\\README.TEXT", "/TOVIKPRO/readme.tex", 1},
        {"C:\\longername.extension", "/LONGERNA.EXT", 1},
        {"C:\\name.", "/NAME", 1},
        {"x.y", "/Long Host Name/X.Y", 1},   // the current directory as the host has it
        {"C:\\CON", "/CON", 0},
        {"C:\\sub\\con.txt", "/SUB/CON.TXT", 0},
        {"C:\\LPT3\\X", "/LPT3/X", 0},
        {"C:\\COM5", "/COM5", 1},
        {"C:\\CONSOLE", "/CONSOLE", 1},
        {"C:\\a b", "", 0},
        {"C:\\a.b.c", "", 0},
        {"C:\\.profile", "", 0},
        {"C:\\D:\\X", "", 0},
        {"C:\\a\"b", "", 0},
        {"C:\\tab\there", "", 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.dos);
        bool valid = k.host[0] != 0;
        EXPECT_EQ(host_of(k.dos), valid ? t.dir + k.host : "<none>");
        EXPECT_EQ(dos_valid(k.dos, 0), valid ? 1 : 0);
        EXPECT_EQ(dos_valid(k.dos, 1), k.valid_new);
        char host[HOST_PATH];
        EXPECT_EQ(dos_host_new(k.dos, host, sizeof host), k.valid_new ? 0 : -1);
    }
    for (char c : std::string("*+,:;<=>?[]|")) {
        std::string bad = std::string("C:\\A") + c + "B";
        EXPECT_EQ(dos_valid(bad.c_str(), 0), 0) << bad;
    }
}
