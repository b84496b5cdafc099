// The tree an installation leaves, as DOS itself sees it: DOSBox, run
// headless on the installed drive, runs its AUTOEXEC.BAT and lists the
// directory %RUVCAD% names. The SET line must take effect and name a
// directory DOS reaches under that name, holding the twelve files; a long
// host name would show in DOS only as a mangled NAME~1.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "tests/e2e/installer.h"

#ifndef DOSBOX_BIN
#error "DOSBOX_BIN: the DOSBox to run, or empty, set by the build"
#endif

namespace {

const char complete[] = "Installation complete, press any key to return to system.";

// An interactive installation in the terminal, its drives given by these
// options: Enter at every question but the directory's, where dir is typed
// when given. Runs to its end with status 0.
void install(e2e_session *s, e2e_run r, const std::vector<std::string> &drives,
             const std::string &dir)
{
    r.env = {{"LC_ALL", "C.UTF-8"}};
    r.args = drives;
    pane p;
    ASSERT_TRUE(start_at_drive_question(s, r, &p));
    e2e_keys(s, {"Enter"});
    ASSERT_TRUE(e2e_wait_text(s, "Enter the path for TOVIK <\\RUVCAD> ? ", &p)) << pane_dump(p);
    if (!dir.empty())
        e2e_type(s, dir);
    e2e_keys(s, {"Enter"});
    for (const char *q :
         {"Name entered to access Change Text <CT> ? ",
          "Name entered to access Change Property <TK> ? ",
          "and add it to your AUTOEXEC.BAT file <Y> ? ", "Where is AUTOEXEC.BAT located <C:\\> ? ",
          "Should I modify your ACAD.LSP file to load TOVIK automatically <Y> ? ",
          " <C:\\ACADR13\\COMMON\\SUPPORT> ? "}) {
        ASSERT_TRUE(e2e_wait_text(s, q, &p)) << q << "\n" << pane_dump(p);
        e2e_keys(s, {"Enter"});
    }
    ASSERT_TRUE(e2e_wait_text(s, complete, &p)) << pane_dump(p);
    e2e_keys(s, {"Space"});
    ASSERT_EQ(wait_status(s), 0);
}

struct dos_view {
    std::string ruvcad;              // the variable after AUTOEXEC.BAT
    std::vector<std::string> names;  // what DIR /B lists under it, sorted
};

// A configuration of DOSBox's own (no sound, no window) in t, with drive
// C: the directory C beside it, named as a relative path as a bundle
// would, and D: a scratch directory with the batch file that looks. Its
// [autoexec] runs C:\AUTOEXEC.BAT itself, so the installer asks nothing
// about it. The batch file is needed: %RUVCAD% is expanded only inside one.
void put_config(const tmpdir &t)
{
    const std::string d = t / "D";
    mkdir(d.c_str(), 0755);
    put_file(d + "/LOOK.BAT", "@echo off\r\n"
                              "echo %RUVCAD%>D:\\RUVCAD.OUT\r\n"
                              "dir /b %RUVCAD%>D:\\LIST.OUT\r\n"
                              "exit\r\n");
    put_file(t / "dosbox.conf", "[sdl]\noutput=surface\n"
                                "[mixer]\nnosound=true\n"
                                "[sblaster]\nsbtype=none\n"
                                "[gus]\ngus=false\n"
                                "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
                                "[midi]\nmpu401=none\nmididevice=none\n"
                                "[autoexec]\n"
                                "mount c C\n"
                                "mount d \"" +
                                    d +
                                    "\"\n"
                                    "call C:\\AUTOEXEC.BAT\n"
                                    "d:\n"
                                    "LOOK.BAT\n");
}

// DOSBox run on that configuration from its directory; the batch file's
// findings and DOSBox's own output go to files.
void look_from_dos(const tmpdir &t, dos_view *v)
{
    const std::string d = t / "D", home = t / "home";
    mkdir(home.c_str(), 0755);
    // A hung DOSBox is stopped rather than left to the test's own limit;
    // HOME keeps it off the user's own configuration.
    const std::string cmd = "cd '" + t.dir + "' && HOME='" + home +
                            "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 '" +
                            DOSBOX_BIN + "' -conf dosbox.conf >dosbox.out 2>dosbox.err";
    std::string out, err;
    int st = run_plain({"sh", "-c", cmd}, &out, &err);
    ASSERT_EQ(st, 0) << "DOSBox said:\n"
                     << get_file(t / "dosbox.out") << get_file(t / "dosbox.err");

    v->ruvcad = get_file(d + "/RUVCAD.OUT");
    while (!v->ruvcad.empty() && strchr("\r\n ", v->ruvcad.back()))
        v->ruvcad.pop_back();
    std::istringstream list(get_file(d + "/LIST.OUT"));
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            v->names.push_back(line);
    }
    std::sort(v->names.begin(), v->names.end());
}

}  // namespace

TEST(e2e_dosbox, dos_finds_the_installed_files_where_the_set_line_says)
{
    if (!*DOSBOX_BIN)
        GTEST_SKIP() << "no dosbox here (scripts/deps test installs it)";
    std::vector<std::string> twelve = product_files;
    twelve.push_back("TOVIK.LSP");
    std::sort(twelve.begin(), twelve.end());

    const struct {
        bool dosbox;  // the drives from DOSBox's configuration, else --drive
        const char *typed;
        const char *ruvcad;
    } cases[] = {
        {false, "", "C:\\RUVCAD"},
        // Longer than DOS's 8 characters: made as TOVIKPRO, which is where
        // DOS looks for C:\TOVIKPROGRAM. The installer reads the very
        // configuration DOSBox then runs.
        {true, "\\TOVIKPROGRAM", "C:\\TOVIKPROGRAM"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.ruvcad);
        e2e_session s;
        e2e_run r = installer_run(&s);
        put_demo(&s, &r);
        put_config(s.dir);
        const std::vector<std::string> drives =
            k.dosbox ? std::vector<std::string>{"--dosbox", s.dir / "dosbox.conf"}
                     : std::vector<std::string>{"--drive", "C=" + (s.dir / "C")};
        ASSERT_NO_FATAL_FAILURE(install(&s, r, drives, k.typed));

        dos_view v;
        ASSERT_NO_FATAL_FAILURE(look_from_dos(s.dir, &v));
        EXPECT_EQ(v.ruvcad, k.ruvcad);
        EXPECT_EQ(v.names, twelve);
    }
}

namespace {

// A configuration that mounts C: and changes to it, as DOSBox's own users
// write it, and never runs C:\AUTOEXEC.BAT; CR LF line ends, as an editor
// on Windows leaves them.
std::string plain_config()
{
    return "[sdl]\r\noutput=surface\r\n"
           "[mixer]\r\nnosound=true\r\n"
           "[sblaster]\r\nsbtype=none\r\n"
           "[gus]\r\ngus=false\r\n"
           "[speaker]\r\npcspeaker=false\r\ntandy=off\r\ndisney=false\r\n"
           "[midi]\r\nmpu401=none\r\nmididevice=none\r\n"
           "[autoexec]\r\n"
           "# the CAD drive\r\n"
           "mount c C\r\n"
           "c:\r\n";
}

// What DOSBox's session has in %RUVCAD% after its [autoexec], in brackets,: a private
// copy of the configuration with a check appended, which writes the
// variable into a file on a drive of its own and ends DOSBox.
std::string ruvcad_in_dosbox(const tmpdir &t)
{
    const std::string d = t / "D", home = t / "home";
    mkdir(d.c_str(), 0755);
    mkdir(home.c_str(), 0755);
    put_file(d + "/CHECK.BAT", "@echo off\r\necho [%RUVCAD%]>D:\\RUVCAD.OUT\r\nexit\r\n");
    put_file(t / "check.conf",
             get_file(t / "dosbox.conf") + "mount d \"" + d + "\"\r\nD:\\CHECK.BAT\r\n");
    const std::string cmd = "cd '" + t.dir + "' && HOME='" + home +
                            "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 '" +
                            DOSBOX_BIN + "' -conf check.conf >dosbox.out 2>dosbox.err";
    std::string out, err;
    EXPECT_EQ(run_plain({"sh", "-c", cmd}, &out, &err), 0)
        << get_file(t / "dosbox.out") << get_file(t / "dosbox.err");
    std::string v = get_file(d + "/RUVCAD.OUT");
    while (!v.empty() && strchr("\r\n ", v.back()))
        v.pop_back();
    return v;
}

}  // namespace

// DOSBox runs its own [autoexec], not C:\AUTOEXEC.BAT: the run asks, below
// the AUTOEXEC.BAT location, whether to set RUVCAD there too. Yes puts the
// SET line in after the mount, in code page 437, and DOSBox then has it;
// No leaves the file and warns.
TEST(e2e_dosbox, the_set_line_goes_into_autoexec_where_dosbox_runs_it)
{
    if (!*DOSBOX_BIN)
        GTEST_SKIP() << "no dosbox here (scripts/deps test installs it)";
    // One row of the window's 76 columns, field and answer included.
    const char ask[] = "Also set RUVCAD in DOSBox's [autoexec], which skips AUTOEXEC.BAT <Y> ? ";
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        e2e_session s;
        e2e_run r = installer_run(&s);
        put_demo(&s, &r);
        const std::string conf = s.dir / "dosbox.conf";
        put_file(conf, plain_config());
        r.env = {{"LC_ALL", "C.UTF-8"}};
        r.args = {"--dosbox", conf, "--save-answers", s.dir / "saved.ans"};
        pane p;
        ASSERT_TRUE(start_at_drive_question(&s, r, &p));
        e2e_keys(&s, {"Enter"});
        ASSERT_TRUE(e2e_wait_text(&s, "Enter the path for TOVIK <\\RUVCAD> ? ", &p))
            << pane_dump(p);
        e2e_type(&s, "\\RUV\xc3\xa9");
        e2e_keys(&s, {"Enter"});
        for (const char *q : {"Name entered to access Change Text <CT> ? ",
                              "Name entered to access Change Property <TK> ? ",
                              "and add it to your AUTOEXEC.BAT file <Y> ? ",
                              "Where is AUTOEXEC.BAT located <C:\\> ? "}) {
            ASSERT_TRUE(e2e_wait_text(&s, q, &p)) << q << "\n" << pane_dump(p);
            e2e_keys(&s, {"Enter"});
        }
        // On the row below the location, which is blank without it: the
        // ACAD.LSP question stands where it stands when nothing is asked.
        ASSERT_TRUE(wait_win_row(&s, 16, ask, &p));
        e2e_keys(&s, {yes ? "Enter" : "n"});
        ASSERT_TRUE(wait_win_row(&s, 17,
                                 "Should I modify your ACAD.LSP file to load TOVIK "
                                 "automatically <Y> ? ",
                                 &p));
        EXPECT_EQ(win_text(p, 15), "Where is AUTOEXEC.BAT located <C:\\> ? C:\\AUTOEXEC.BAT");
        EXPECT_EQ(win_text(p, 16), std::string(ask) + (yes ? "Y" : "N"));
        e2e_keys(&s, {"Enter"});
        ASSERT_TRUE(e2e_wait_text(&s, " <C:\\ACADR13\\COMMON\\SUPPORT> ? ", &p)) << pane_dump(p);
        e2e_keys(&s, {"Enter"});
        ASSERT_TRUE(e2e_wait_text(&s, complete, &p)) << pane_dump(p);
        if (yes) {
            EXPECT_GT(win_find(p, "Modifying " + conf + "...Completed."), 0) << pane_dump(p);
        }
        e2e_keys(&s, {"Space"});
        ASSERT_EQ(wait_status(&s), 0);

        std::string want = plain_config();
        if (yes)
            want.insert(want.rfind("c:\r\n"), "SET RUVCAD=C:\\RUV\x82\r\n");
        EXPECT_EQ(get_file(conf), want);
        EXPECT_NE(get_file(s.dir / "saved.ans")
                      .find(yes ? "dosbox_autoexec = yes\n" : "dosbox_autoexec = no\n"),
                  std::string::npos);
        EXPECT_TRUE(e2e_wait_text(&s,
                                  yes ? "It takes effect the next time DOSBox starts."
                                      : "Warning: this DOSBox configuration does not run "
                                        "C:\\AUTOEXEC.BAT",
                                  &p))
            << pane_dump(p);
        // DOSBox hands the line to its shell as bytes: code page 437.
        EXPECT_EQ(ruvcad_in_dosbox(s.dir), yes ? "[C:\\RUV\x82]" : "[]");
    }
}
