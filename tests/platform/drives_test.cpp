// The drive table and the DOS path rules, on real directories made for
// each host. Where the hosts answer differently the tables give both: on
// Windows the names go to the file system in DOS's capitals, which finds
// an existing entry whatever its case.
#include <gtest/gtest.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/files/hostwalk.h"
#include "platform/process/hostproc.h"
#include "tests/support/tmpdir.h"

namespace {

std::string host_of(const char *dospath)
{
    char host[HOST_PATH];
    if (dos_host(dospath, host, sizeof host) != 0)
        return "<none>";
    return host;
}

#ifdef _WIN32
#define ON_HOST(posix, windows) windows
#else
#define ON_HOST(posix, windows) posix
#endif

std::string real(const std::string &p)
{
    char buf[HOST_PATH];
    return host_real(p.c_str(), buf, sizeof buf) == 0 ? buf : p;
}

// A path below a directory, written with slashes, in the host's form.
std::string below(const std::string &dir, std::string rest)
{
    for (char &c : rest)
        if (c == '/')
            c = host_sep();
    return dir + rest;
}

// Made through the layer, which takes UTF-8 names on every host.
void make_dirs(const tmpdir &t, const char *const *names)
{
    for (; *names; names++)
        ASSERT_EQ(host_mkdir((t / *names).c_str()), 0) << *names;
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
    EXPECT_STREQ(drv_dir('A'), "\\job");  // the host's names, as they are
    EXPECT_STREQ(drv_dir('C'), "\\");
    EXPECT_STREQ(drv_root('A'), (t / "c/disk").c_str());  // trailing / gone
    EXPECT_EQ(host_of("C:x"), t / "c/X");
    EXPECT_EQ(host_of("x"), t / ON_HOST("c/disk/job/X", "c/disk/JOB/X"));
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
    EXPECT_EQ(drv_map('1', t.dir.c_str()), -1);
}

// A drive that is a disk image holds no host directory: the start is
// never on it, and its paths are the volume's own.
TEST(drives, an_image_drive_is_a_volume_not_a_directory)
{
    tmpdir t;
    const char *dirs[] = {"c", nullptr};
    make_dirs(t, dirs);
    put_file(t / "c/hdd.img", "");
    const std::string img = t / "c/hdd.img";

    drv_clear();
    ASSERT_EQ(drv_map_image('C', img.c_str(), 2), 0);
    ASSERT_EQ(drv_map('D', (t / "c").c_str()), 0);
    EXPECT_EQ(drv_kind('C'), DRV_IMAGE);
    EXPECT_EQ(drv_kind('D'), DRV_DIR);
    EXPECT_EQ(drv_part('C'), 2);
    // the image's directory is D:'s, not C:'s
    ASSERT_EQ(drv_start((t / "c").c_str()), 0);
    EXPECT_EQ(drv_current(), 'D');
    ASSERT_EQ(drv_start_at('C'), 0);
    EXPECT_EQ(drv_current(), 'C');

    dos_place p;
    ASSERT_EQ(dos_place_of("ruvcad\\tovik.lsp", &p, 0), 0);
    EXPECT_EQ(p.kind, DRV_IMAGE);
    EXPECT_EQ(p.letter, 'C');
    EXPECT_STREQ(p.path, "\\RUVCAD\\TOVIK.LSP");
    ASSERT_EQ(dos_place_of("c:\\a\\..\\longname.text", &p, 0), 0);
    EXPECT_STREQ(p.path, "\\LONGNAME.TEX");
    EXPECT_EQ(dos_place_of("c:\\nul", &p, 1), -1);
    ASSERT_EQ(dos_place_of("c:\\", &p, 0), 0);
    EXPECT_STREQ(p.path, "");
    ASSERT_EQ(dos_place_of("d:\\x", &p, 0), 0);
    EXPECT_EQ(p.kind, DRV_DIR);
    EXPECT_EQ(std::string(p.path), below(real(t / "c"), "/X"));

    char host[HOST_PATH];
    EXPECT_EQ(dos_host("c:\\ruvcad", host, sizeof host), -1);
    EXPECT_EQ(errno, ENOTSUP);
    ASSERT_EQ(dos_where("c:\\ruvcad", host, sizeof host), 0);
    EXPECT_EQ(std::string(host), img + ", partition 2");
    ASSERT_EQ(drv_map_image('E', img.c_str(), 0), 0);
    ASSERT_EQ(dos_where("e:\\ruvcad", host, sizeof host), 0);
    EXPECT_EQ(std::string(host), img);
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
        const char *dos, *posix, *windows;  // windows nullptr: as on POSIX
    } cases[] = {
        {"C:\\SUB\\DIR\\New.Txt", "/Sub/Dir/NEW.TXT", "/SUB/DIR/NEW.TXT"},  // new names in capitals
        {"c:/sub/dir", "/Sub/Dir", "/SUB/DIR"},
        {"C:\\Sub\\\\Dir\\", "/Sub/Dir", "/SUB/DIR"},
        {"x", "/Sub/X", "/SUB/X"},  // below the current directory
        {"C:", "/Sub", "/SUB"},     // the drive alone: its current dir
        {"C:dir", "/Sub/Dir", "/SUB/DIR"},
        {"\\", "", nullptr},
        {"C:\\", "", nullptr},
        {"..\\..\\..\\etc\\passwd", "/ETC/PASSWD", nullptr},  // .. held at the root
        {"C:\\..\\..", "", nullptr},
        {"/./a/./b/../c", "/A/C", nullptr},
        {"\\new\\SUB", "/NEW/SUB", nullptr},  // nothing below a missing name
        // an exact match wins; otherwise the first in byte order (on
        // Windows the two are one file)
        {"C:\\note.TXT", "/note.TXT", "/NOTE.TXT"},
        {"C:\\Note.txt", "/Note.txt", "/NOTE.TXT"},
        {"C:\\NOTE.TXT", "/Note.txt", "/NOTE.TXT"},
        {"C:\\note.txt", "/Note.txt", "/NOTE.TXT"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.dos);
        const char *want = ON_HOST(k.posix, k.windows ? k.windows : k.posix);
        EXPECT_EQ(host_of(k.dos), below(t.dir, want));
    }
}

TEST(dospath, refuses_what_has_no_host_path)
{
    tmpdir t;
    drv_clear();
    ASSERT_EQ(drv_map('C', t.dir.c_str()), 0);
    ASSERT_EQ(drv_start(t.dir.c_str()), 0);
    char small[8];

    EXPECT_EQ(host_of("D:\\x"), "<none>");  // not mapped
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
    tmpdir t;
    char root[HOST_PATH];
    ASSERT_GT(host_root(t.dir.c_str(), root, sizeof root), 0);  // "/" or "C:\\"
    drv_clear();
    ASSERT_EQ(drv_map('C', root), 0);
    ASSERT_EQ(drv_start(root), 0);
    EXPECT_EQ(host_of("C:\\"), root);
    EXPECT_EQ(host_of("\\..\\..\\new"), std::string(root) + "NEW");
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
        const char *dos, *host;  // host "" for an invalid path
        int valid_new;           // also valid as a name to make
    } cases[] = {
        {"C:\\TOVIKPROGRAM", "/TOVIKPRO", 1},
        {"C:\\tovikprogram\\README.TEXT", "/TOVIKPRO/readme.tex", 1},
        {"C:\\longername.extension", "/LONGERNA.EXT", 1},
        {"C:\\name.", "/NAME", 1},
        {"x.y", "/Long Host Name/X.Y", 1},  // the current directory as the host has it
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
        std::string want = k.host;
#ifdef _WIN32
        for (char &c : want)
            c = (char)toupper((unsigned char)c);  // the file system's own case
#endif
        EXPECT_EQ(host_of(k.dos), valid ? below(t.dir, want) : "<none>");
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

// A DOS name beyond ASCII is its Unicode on the host: a new one in
// DOS's capitals, an existing one found in either case, and an entry no
// DOS name can spell (a raw code page byte, a character off the page)
// passed over. In C: "\x82" is e acute and "\x90" E acute.
TEST(dospath, host_names_are_the_unicode_of_the_dos_names)
{
    tmpdir t;
    // (a name that is no UTF-8 cannot be made on Windows)
    const char *dirs[] = {"Caf\xc3\xa9", "NA\xc3\xafVE", "Z\xe2\x82\xac",
                          ON_HOST("RUV\x82", nullptr), nullptr};
    make_dirs(t, dirs);
    drv_clear();
    ASSERT_EQ(drv_map('C', t.dir.c_str()), 0);
    ASSERT_EQ(drv_start(t.dir.c_str()), 0);

    struct {
        const char *dos, *host, *windows;
    } cases[] = {
        {"\\RUV\x82", "/RUV\xc3\x89", "/RUV\xc3\x89"},  // new: E acute, not the raw byte
        {"\\ruv\x90\\sub\x82.t\x82", "/RUV\xc3\x89/SUB\xc3\x89.T\xc3\x89",
         "/RUV\xc3\x89/SUB\xc3\x89.T\xc3\x89"},
        {"\\caf\x82", "/Caf\xc3\xa9", "/CAF\xc3\x89"},
        {"\\CAF\x90", "/Caf\xc3\xa9", "/CAF\xc3\x89"},
        {"\\CAFE", "/CAFE", "/CAFE"},                      // e is not e acute
        {"\\na\x8bve", "/NA\xc3\xafVE", "/NA\xc3\xafVE"},  // i umlaut, which has no capital
        {"\\NA\x8bVE\\x", "/NA\xc3\xafVE/X", "/NA\xc3\xafVE/X"},
        {"\\r\x85", "/R\xc3\xa0", "/R\xc3\xa0"},  // a grave kept, as DOS had no capital
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.dos);
        EXPECT_EQ(host_of(k.dos), below(t.dir, ON_HOST(k.host, k.windows)));
    }
    char full[80];
    ASSERT_EQ(dos_full("\\caf\x82\\n\x82", full, sizeof full), 0);
    EXPECT_STREQ(full, "C:\\CAF\x90\\N\x90");

    // The start directory's names are DOS names as well ...
    ASSERT_EQ(drv_start((t / "Caf\xc3\xa9").c_str()), 0);
    EXPECT_EQ(drv_current(), 'C');
    EXPECT_STREQ(drv_dir('C'), "\\Caf\x82");
    EXPECT_EQ(host_of("x"), t / ON_HOST("Caf\xc3\xa9/X", "CAF\xc3\x89/X"));
    // ... and one that DOS cannot spell is no place on C: but a drive of
    // its own.
    ASSERT_EQ(drv_start((t / "Z\xe2\x82\xac").c_str()), 0);
    EXPECT_EQ(drv_current(), 'A');
    EXPECT_EQ(host_of("x"), t / "Z\xe2\x82\xac/X");
}

// The walk's own steps, in each host's spelling of paths: the clean form
// of a directory, and a start directory below a drive root whose names go
// beyond ASCII (user names and localised folders: letters on the code
// page are a DOS name, others make the folder a drive of its own).
TEST(hostwalk, clean_forms_of_the_hosts_paths)
{
    struct {
        const char *in, *out;  // out nullptr: refused
    } cases[] = {
#ifdef _WIN32
        {"c:/a//b\\.\\c\\", "C:\\a\\b\\c"},
        {"C:\\", "C:\\"},
        {"\\\\srv\\share\\x\\", "\\\\srv\\share\\x"},
        {"//srv/share", "\\\\srv\\share\\"},
        {"C:", nullptr},
        {"\\a", nullptr},
#else
        {"/a//b/./c/", "/a/b/c"}, {"//", "/"},   {"/.", "/"}, {"C:\\a", nullptr},
#endif
        {"rel/a", nullptr},
        {"", nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.in);
        char out[HOST_PATH];
        EXPECT_EQ(host_absolute(k.in), k.out ? 1 : 0);
        ASSERT_EQ(host_clean(k.in, out, sizeof out), k.out ? 0 : -1);
        if (k.out) {
            EXPECT_STREQ(out, k.out);
        }
    }
    char small[3];
    EXPECT_EQ(host_clean(ON_HOST("/abc", "C:\\abc"), small, sizeof small), -1);
}

TEST(hostwalk, start_folders_beyond_ascii)
{
    struct {
        const char *folder;
        const char *dos;  // the current directory on C:; nullptr: a drive of its own
    } cases[] = {
        {"Diskette\xc3\xa9", "\\Diskette\x82\\disk"},
        {"\xc5\x81\xc3\xb3"
         "d\xc5\xba",
         nullptr},  // Lodz
        {"\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8", nullptr},
        {"\xe4\xb8\x8b\xe8\xbd\xbd", nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.folder);
        tmpdir t;
        std::string disk = t / (std::string(k.folder) + "/disk");
        const char *dirs[] = {k.folder, nullptr};
        make_dirs(t, dirs);
        ASSERT_EQ(host_mkdir(disk.c_str()), 0);
        put_file(disk + ON_HOST("/TOVSET.EXE", "\\TOVSET.EXE"), "exe");

        drv_clear();
        ASSERT_EQ(drv_map('C', t.dir.c_str()), 0);
        ASSERT_EQ(drv_start(real(disk).c_str()), 0);
        EXPECT_EQ(drv_current(), k.dos ? 'C' : 'A');
        EXPECT_STREQ(drv_dir(drv_current()), k.dos ? k.dos : "\\");
        // the file on the disk is found and opened by its DOS name
        int h = host_open_read(host_of("tovset.exe").c_str());
        EXPECT_GE(h, 0);
        if (h >= 0) {
            host_close(h);
        }
    }
}

// On a host with drive letters of its own, those drives keep the host's
// rules for names: no 8.3 cut, spaces allowed; only a device's name is
// still refused as the name of what is made.
TEST(dospath, the_hosts_own_drives_keep_its_rules)
{
    if (!host_letters())
        GTEST_SKIP() << "the host has no drive letters of its own";
    tmpdir t;
    drv_clear();
    ASSERT_EQ(drv_native(), 1);
    char letter = (char)toupper((unsigned char)t.dir[0]);
    ASSERT_EQ(drv_own(letter), 1);
    ASSERT_EQ(drv_own('A'), drv_mapped('A'));

    std::string dos = t.dir + "\\Long Folder Name.text";
    std::string got = host_of(dos.c_str()), want = dos;
    for (char &c : want)
        c = (char)toupper((unsigned char)c);  // the names go in DOS capitals
    EXPECT_EQ(got, want);
    char host[HOST_PATH];
    EXPECT_EQ(dos_host_new((t.dir + "\\con.txt").c_str(), host, sizeof host), -1);

    // a directory mapped onto the same letter is held to DOS's rules again
    ASSERT_EQ(drv_map(letter, t.dir.c_str()), 0);
    EXPECT_EQ(drv_own(letter), 0);
    std::string mapped = std::string(1, letter) + ":\\Long Folder Name.text";
    EXPECT_EQ(host_of(mapped.c_str()), "<none>");
}

// A root holds what lies below it name by name: a sibling whose name only
// starts with the root's is not under it.
TEST(drives, a_root_holds_its_own_names_only)
{
    tmpdir t;
    for (const char *d : {"c", "cx", "c/SUB"})
        ASSERT_EQ(host_mkdir((t / d).c_str()), 0);
    char rel[HOST_PATH];
    EXPECT_EQ(host_below((t / "c").c_str(), (t / "cx").c_str(), rel, sizeof rel), -1);
    EXPECT_GT(host_below((t / "c").c_str(), (t / "c/SUB").c_str(), rel, sizeof rel), 0);
    EXPECT_STREQ(rel, "\\SUB");
    EXPECT_GT(host_below((t / "c").c_str(), (t / "c").c_str(), rel, sizeof rel), 0);
    EXPECT_STREQ(rel, "\\");
}
