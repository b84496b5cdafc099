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

// Runs drv_from_env in `dir` with only the given TOVSET_DRIVE_ variables
// set, and puts the process's directory and environment back after.
struct env_run {
    char saved_cwd[PATH_MAX];
    env_run(const char *dir, const char *const *vars)
    {
        EXPECT_TRUE(getcwd(saved_cwd, sizeof saved_cwd));
        for (char c = 'A'; c <= 'Z'; c++) {
            std::string v = std::string("TOVSET_DRIVE_") + c;
            unsetenv(v.c_str());
        }
        for (; vars && *vars; vars += 2)
            setenv(vars[0], vars[1], 1);
        EXPECT_EQ(chdir(dir), 0);
        drv_from_env();
    }
    ~env_run()
    {
        for (char c = 'A'; c <= 'Z'; c++) {
            std::string v = std::string("TOVSET_DRIVE_") + c;
            unsetenv(v.c_str());
        }
        EXPECT_EQ(chdir(saved_cwd), 0);
    }
};

}  // namespace

TEST(drives, without_variables_c_is_the_host_root_and_current)
{
    tmpdir t;
    const char *dirs[] = {"Sub", nullptr};
    make_dirs(t, dirs);
    env_run e((t / "Sub").c_str(), nullptr);

    EXPECT_EQ(drv_current(), 'C');
    EXPECT_STREQ(drv_root('C'), "/");
    std::string dir = real(t / "Sub");
    for (char &c : dir)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(std::string(drv_dir('C')), dir);
    EXPECT_FALSE(drv_mapped('A'));
    EXPECT_FALSE(drv_mapped('D'));
    EXPECT_EQ(host_of("x.txt"), real(t / "Sub") + "/x.txt");
}

TEST(drives, variables_map_drives_and_the_deepest_root_is_current)
{
    tmpdir t;
    const char *dirs[] = {"c", "c/disk", "c/disk/job", nullptr};
    make_dirs(t, dirs);
    std::string c = t / "c", a = t / "c/disk/";
    const char *vars[] = {"TOVSET_DRIVE_C", c.c_str(), "TOVSET_DRIVE_A", a.c_str(),
                          "TOVSET_DRIVE_E", "relative/dir", nullptr};
    env_run e((t / "c/disk/job").c_str(), vars);

    EXPECT_EQ(drv_current(), 'A');
    EXPECT_STREQ(drv_dir('A'), "\\job");
    EXPECT_STREQ(drv_dir('C'), "\\");
    EXPECT_STREQ(drv_root('A'), (t / "c/disk").c_str());   // trailing / gone
    EXPECT_FALSE(drv_mapped('E'));
    EXPECT_EQ(host_of("C:x"), t / "c/x");
    EXPECT_EQ(host_of("x"), t / "c/disk/job/x");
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
        {"C:\\SUB\\DIR\\New.Txt", "/Sub/Dir/New.Txt"},
        {"c:/sub/dir", "/Sub/Dir"},
        {"C:\\Sub\\\\Dir\\", "/Sub/Dir"},
        {"x", "/Sub/x"},                        // below the current directory
        {"C:", "/Sub"},                         // the drive alone: its current dir
        {"C:dir", "/Sub/Dir"},
        {"\\", ""},
        {"C:\\", ""},
        {"..\\..\\..\\etc\\passwd", "/etc/passwd"},   // .. held at the root
        {"C:\\..\\..", ""},
        {"/./a/./b/../c", "/a/c"},
        {"\\new\\SUB", "/new/SUB"},             // nothing below a missing name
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
        deep += "\\abcdefghij";
    EXPECT_EQ(host_of(deep.c_str()), "<none>");
    // while one that climbs back down to a short one is fine
    std::string back = "C:\\a";
    for (int i = 0; i < 1000; i++)
        back += "\\..\\a";
    EXPECT_EQ(host_of(back.c_str()), t / "a");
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
