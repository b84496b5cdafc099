// Runs whose drives come from a DOSBox configuration: whether the SET line
// also goes into its [autoexec] section, what the run says about it, and
// its removal.
#include <gtest/gtest.h>

// The configuration's paths are POSIX ones here; the Windows host reads
// its own in its own tests.
#ifndef _WIN32

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "platform/headless/headless.h"
#include "platform/stops/lockwait.h"
#include "tovset/drivemap.h"
#include "frame/frame.h"
#include "frame/runlog.h"
#include "tovset/options.h"
#include "tovset/tovset_main.h"
#include "tests/support/fresh.h"
#include "tests/support/install_world.h"
#include "tests/support/readonly.h"
#include "tests/support/rows.h"
#include "tests/support/unattended_run.h"

namespace {

options opt;

// The drives as `--dosbox conf` (and `--drive C=` c_dir, when given) map
// them, the disk current.
void map_from(const install_world &w, const std::string &conf, const std::string &c_dir)
{
    drive_args d = {};
    d.dosbox = conf.c_str();
    d.dir['D' - 'A'] = w.d.c_str();
    if (!c_dir.empty())
        d.dir['C' - 'A'] = c_dir.c_str();
    ASSERT_EQ(map_drives(&d), 0);
    drv_start(w.disk.c_str());
}

outcome unattended(install_world &w, const std::string &conf, const std::string &answers,
                   int dry = 0, int uninstall = 0, const std::string &c_dir = "",
                   const char *log = nullptr)
{
    const std::string file = ua_answers(w, answers);
    fresh_run();
    work_dir[0] = 0;
    map_from(w, conf, c_dir);
    opt = {};
    opt.answers = file.c_str();
    opt.dry_run = dry;
    opt.uninstall = uninstall;
    opt.log = log;
    return ua_run(opt);
}

const char set_line[] = "SET RUVCAD=C:\\RUVCAD";

std::string warn_not_run(const std::string &conf)
{
    return "tovset: warning: this DOSBox configuration does not run C:\\AUTOEXEC.BAT, so RUVCAD is not "
           "set there; add \"call C:\\AUTOEXEC.BAT\" or the SET line to [autoexec] in " +
           conf + " (dosbox_autoexec = yes does it).\n";
}

}  // namespace

// What an unattended installation does with the configuration, by what its
// [autoexec] runs and what the answers say; the dry run says the same. On
// standard error the warnings say whose they are.
TEST(dosbox_run, the_set_line_goes_where_dosbox_will_see_it)
{
    enum { QUIET, NOT_RUN, OTHER_C, OTHER_D };
    const struct {
        const char *what;
        const char *autoexec;  // after the mount of C:
        const char *answers;
        bool override_c;  // --drive C= another directory
        bool added;
        int warn;
    } cases[] = {
        {"it runs AUTOEXEC.BAT", "c:\r\ncall autoexec.bat\r\n", "dosbox_autoexec = yes\n", false,
         false, QUIET},
        {"yes", "c:\r\nacad\r\n", "dosbox_autoexec = yes\n", false, true, QUIET},
        {"the key left out", "c:\r\nacad\r\n", "", false, false, NOT_RUN},
        {"no", "c:\r\nacad\r\n", "dosbox_autoexec = no\n", false, false, NOT_RUN},
        {"drive C: overridden", "c:\r\nacad\r\n",
         "create = yes\nacadlsp = no\ndosbox_autoexec = yes\n", true, false, OTHER_C},
        {"AUTOEXEC.BAT on a drive it does not mount", "c:\r\nacad\r\n",
         "autoexec_dir = D:\\\ndosbox_autoexec = yes\n", false, false, OTHER_D},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        install_world w;
        const std::string conf = w.t / "dosbox.conf", other = w.t / "elsewhere";
        mkdir(other.c_str(), 0755);
        const std::string head =
            "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\nmount c \"" + w.c + "\"\r\n";
        const std::string before = head + k.autoexec;
        const std::string after = k.added ? head + set_line + "\r\n" + k.autoexec : before;
        const std::string err[] = {
            "", warn_not_run(conf),
            "tovset: warning: DOSBox's drive C: is not the one installed to, so DOSBox does not see "
            "C:\\AUTOEXEC.BAT (" +
                conf + " mounts " + w.c + " as C:).\n",
            "tovset: warning: DOSBox's drive D: is not the one installed to, so DOSBox does not see "
            "D:\\AUTOEXEC.BAT (" +
                conf + " mounts no D:).\n"};
        const std::string c_dir = k.override_c ? other : "";
        put_file(conf, before);

        outcome dry = unattended(w, conf, k.answers, 1, 0, c_dir);
        EXPECT_EQ(dry.status, 0);
        EXPECT_EQ(dry.err, err[k.warn]);
        EXPECT_EQ(dry.out.find("\nInsert into " + conf + " after line 4: " + set_line + "\n") !=
                      std::string::npos,
                  k.added)
            << dry.out;
        EXPECT_EQ(get_file(conf), before);

        outcome o = unattended(w, conf, k.answers, 0, 0, c_dir);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, err[k.warn]);
        EXPECT_EQ(get_file(conf), after);
        EXPECT_EQ(o.out.find("Modifying " + conf + "...Completed.\nModifying ") !=
                      std::string::npos,
                  k.added)
            << o.out;
    }
}

// A log on the configuration: refused whether the run only reads its

// A replace of the configuration killed while it renamed leaves its new
// file beside it: the next run that changes the configuration takes such a
// file away and names it; a file of the user's under a like name stays.
TEST(dosbox_run, a_new_file_left_beside_the_configuration_is_taken_away)
{
    install_world w;
    const std::string conf = w.t / "dosbox.conf";
    const std::string head =
        "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\nmount c \"" + w.c + "\"\r\n";
    const std::string before = head + "c:\r\nacad\r\n";
    put_file(conf, before);
    // The new file as this host's replace names it.
    char made[HOST_PATH];
    int h = host_open_beside(conf.c_str(), made, sizeof made);
    ASSERT_GE(h, 0);
    const std::string text = head + set_line + "\r\nc:\r\nacad\r\n";
    ASSERT_EQ(host_write(h, text.data(), (int64_t)text.size()), (int64_t)text.size());
    ASSERT_EQ(host_close(h), 0);
    const std::string left = made, mine = conf + ".backup";
    put_file(mine, before);
    outcome o = unattended(w, conf, "dosbox_autoexec = yes\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Removed " + left + ", left by a run that had stopped.\n"),
              std::string::npos)
        << o.out;
    EXPECT_FALSE(path_exists(left));
    EXPECT_EQ(get_file(mine), before) << "a file of the user's went";
    EXPECT_EQ(get_file(conf), head + set_line + "\r\nc:\r\nacad\r\n");
}
// mounts or rewrites its [autoexec], and the configuration stays as it was.
TEST(dosbox_run, the_log_is_not_the_configuration)
{
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "read");
        install_world w;
        const std::string conf = w.t / "dosbox.conf";
        const std::string text = "[autoexec]\r\nmount c \"" + w.c + "\"\r\nc:\r\nacad\r\n";
        put_file(conf, text);
        ASSERT_EQ(log_open(conf.c_str()), 0);
        outcome o = unattended(w, conf, edit ? "dosbox_autoexec = yes\n" : "dosbox_autoexec = no\n",
                               0, 0, "", conf.c_str());
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "tovset: --log " + conf + ": it is " + conf +
                             (edit ? ", which this run changes\n" : ", which this run reads\n"));
        EXPECT_EQ(get_file(conf), text);
        EXPECT_FALSE(path_exists(w.c + "/RUVCAD"));
        log_end(0);
    }
}

// What the configuration's reader and the run say of it on standard error
// (an image it passes over, a configuration that does not run the file)
// is in the log too.
TEST(dosbox_run, its_warnings_are_in_the_log)
{
    install_world w;
    const std::string conf = w.t / "dosbox.conf", log = w.t / "run.log";
    put_file(conf,
             "[autoexec]\r\nmount c \"" + w.c + "\"\r\nimgmount e cd.iso -t iso\r\nc:\r\nacad\r\n");
    ASSERT_EQ(log_open(log.c_str()), 0);
    outcome o = unattended(w, conf, "", 0, 0, "", log.c_str());
    log_end(o.status);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string text = get_file(log);
    for (const std::string &l :
         {conf + ":3: imgmount passed over: a CD image cannot be a drive here",
          warn_not_run(conf).substr(strlen("tovset: warning: "))}) {
        std::string line = l;
        if (line.back() == '\n')
            line.pop_back();
        EXPECT_NE(text.find(" warning " + line + "\n"), std::string::npos) << line << "\n" << text;
    }
}

// On the screen the question fits its row with its field and answer, on
// the AUTOEXEC.BAT location's message row, so that the ACAD.LSP question
// and every row after it stand where they stand when nothing is asked.
TEST(dosbox_run, the_question_fits_its_row_and_moves_nothing)
{
    std::vector<std::string> shot[2];
    for (int ask : {0, 1}) {
        SCOPED_TRACE(ask ? "asked" : "not asked");
        install_world w;
        const std::string conf = w.t / "dosbox.conf";
        put_file(conf, "[autoexec]\r\nmount c \"" + w.c + "\"\r\nc:\r\n" +
                           (ask ? "acad\r\n" : "call autoexec.bat\r\n"));
        fresh_run();
        map_from(w, conf, "");
        opt = {};
        tovset_options(&opt);
        // Every default; the screen as the ACAD.LSP question reads its key.
        const int acad_key = ask ? 8 : 7;
        hl_keys("\r\r\r\r\r\r\r\r\r\r ");
        hl_onkey([&](int n) {
            if (n == acad_key)
                shot[ask] = screen_rows();
        });
        EXPECT_EQ(hl_run(tovset_main), 0);
        hl_onkey(nullptr);
        tovset_options(nullptr);
        ASSERT_FALSE(shot[ask].empty());
        EXPECT_EQ(get_file(conf).find("SET RUVCAD=") != std::string::npos, ask == 1);
    }
    int loc = 0;
    for (int n = 1; n <= WIN_ROWS && !loc; n++)
        if (shot_line(shot[1], n).rfind("Where is AUTOEXEC.BAT located", 0) == 0)
            loc = n;
    ASSERT_GT(loc, 0);
    EXPECT_EQ(shot_line(shot[1], loc + 1),
              "Also set RUVCAD in DOSBox's [autoexec], which skips AUTOEXEC.BAT <Y> ? Y");
    EXPECT_EQ(shot_line(shot[0], loc + 1), "");
    for (int n = 1; n <= WIN_ROWS; n++)
        if (n != loc + 1) {
            EXPECT_EQ(shot_line(shot[1], n), shot_line(shot[0], n)) << "row " << n;
        }
}

// A removal takes back only the exact line, and only when it sees the
// configuration.
TEST(dosbox_run, a_removal_takes_the_line_back)
{
    install_world w;
    const std::string conf = w.t / "dosbox.conf";
    const std::string before = "[autoexec]\nmount c \"" + w.c + "\"\nc:\nacad\n";
    put_file(conf, before);
    ASSERT_EQ(unattended(w, conf, "dosbox_autoexec = yes\n").status, 0);
    const std::string installed = get_file(conf);
    ASSERT_NE(installed, before);
    put_file(conf, installed + "SET RUVCAD=C:\\RUVCAD2\n");

    outcome dry = unattended(w, conf, "dosbox_autoexec = yes\n", 1, 1);
    EXPECT_EQ(dry.status, 0);
    EXPECT_NE(dry.out.find("Drop from " + conf + " line 3: SET RUVCAD=C:\\RUVCAD\n"),
              std::string::npos)
        << dry.out;
    outcome o = unattended(w, conf, "dosbox_autoexec = yes\n", 0, 1);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Modifying " + conf + "...Completed."), std::string::npos) << o.out;
    EXPECT_EQ(get_file(conf), before + "SET RUVCAD=C:\\RUVCAD2\n");

    // On the screen, the summary names the line it took out, as its row did.
    ASSERT_EQ(unattended(w, conf, "dosbox_autoexec = yes\n").status, 0);
    fresh_run();
    map_from(w, conf, "");
    opt = {};
    opt.uninstall = 1;
    tovset_options(&opt);
    // The space lets the list go on from its pause on the last row.
    hl_keys("\r\r\r\r\r\r\r\r y\r");
    EXPECT_EQ(hl_run(tovset_main), 0);
    tovset_options(nullptr);
    EXPECT_EQ(get_file(conf), before + "SET RUVCAD=C:\\RUVCAD2\n");
    EXPECT_NE(hl_epilogue().find("Changed the DOSBox configuration " + conf +
                                 ", taking out the line:\n    SET RUVCAD=C:\\RUVCAD\n"),
              std::string::npos)
        << hl_epilogue();

    // Without --dosbox the removal cannot see it, and says so.
    fresh_run();
    drv_clear();
    drv_map('C', w.c.c_str());
    drv_map('D', w.d.c_str());
    drive_args none = {};
    none.dir['C' - 'A'] = w.c.c_str();
    ASSERT_EQ(map_drives(&none), 0);
    drv_start(w.disk.c_str());
    const std::string file = ua_answers(w, "dosbox_autoexec = yes\n");
    opt = {};
    opt.answers = file.c_str();
    opt.uninstall = 1;
    opt.dry_run = 1;
    o = ua_run(opt);
    ASSERT_TRUE(o.returned) << o.err;
    EXPECT_NE(o.out.find("Kept the SET line in the [autoexec] of the DOSBox configuration: it is "
                         "not seen without --dosbox FILE"),
              std::string::npos)
        << o.out;
}

// The change of the configuration is a step of the installation as the
// others are: the log has its line, between the two text files' ones.
TEST(dosbox_run, the_log_records_the_change_of_the_configuration)
{
    install_world w;
    const std::string conf = w.t / "dosbox.conf", log = w.t / "run.log";
    put_file(conf, "[autoexec]\r\nmount c \"" + w.c + "\"\r\nc:\r\nacad\r\n");
    const std::string file = ua_answers(w, "dosbox_autoexec = yes\n");
    fresh_run();
    work_dir[0] = 0;
    map_from(w, conf, "");
    opt = {};
    opt.answers = file.c_str();
    opt.log = log.c_str();
    ASSERT_EQ(log_open(opt.log), 0);
    outcome o = ua_run(opt);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string text = get_file(log);
    const size_t bat = text.find(" step Change C:\\AUTOEXEC.BAT ("),
                 step = text.find(" step Change " + conf + ": Completed.\n"),
                 lsp = text.find(" step Change C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP (");
    EXPECT_NE(step, std::string::npos) << text;
    EXPECT_LT(bat, step) << text;
    EXPECT_LT(step, lsp) << text;
}

// DOSBox runs its [autoexec] besides AUTOEXEC.BAT: an installation that
// only the configuration sets RUVCAD to still needs the load line, which
// the removal of another one leaves.
TEST(dosbox_run, the_load_line_stays_for_an_installation_the_configuration_names)
{
    install_world w;
    const std::string conf = w.t / "dosbox.conf";
    put_file(conf, "[autoexec]\nmount c \"" + w.c + "\"\nc:\nacad\n");
    ASSERT_EQ(unattended(w, conf, "").status, 0);
    put_file(w.bat(w.c), old_autoexec);
    put_file(conf, get_file(conf) + "SET RUVCAD=C:\\RUVCAD\n");
    ASSERT_EQ(unattended(w, conf, "directory = \\SECOND\n").status, 0);
    const std::string lsp = get_file(w.lsp(w.c));

    outcome o = unattended(w, conf, "directory = \\SECOND\n", 0, 1);
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find(": the installation in C:\\RUVCAD (line 5 of " + conf + ") needs it\n"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(get_file(w.lsp(w.c)), lsp);
    EXPECT_FALSE(path_exists(w.c + "/SECOND"));
}

// The reader's refusals name the file.
TEST(dosbox_run, a_configuration_that_is_no_file_or_too_large_is_refused)
{
    install_world w;
    const std::string big = w.t / "big.conf";
    put_file(big, std::string((4 << 20) + 1, '#'));
    const struct {
        std::string file, err;
    } cases[] = {
        {"/dev/zero", "tovset: --dosbox /dev/zero: not a regular file\n"},
        {big, "tovset: --dosbox " + big + ": larger than 4 MiB, the limit for a configuration\n"},
    };
    for (const auto &k : cases) {
        drive_args d = {};
        d.dosbox = k.file.c_str();
        testing::internal::CaptureStderr();
        EXPECT_EQ(map_drives(&d), 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.err);
    }
}

namespace {

int held = -1, phase = 0;
std::string held_conf;

// Other runs, done while this one waits: the first replaced the
// configuration with a line of its own in, and a second one already holds
// the new file when the first lets go; then that one ends as well.
void other_runs(int)
{
    if (held < 0)
        return;
    const std::string now = get_file(held_conf);
    put_file(held_conf + ".new", now + "SET OTHER" + std::to_string(++phase) + "=1\n");
    rename((held_conf + ".new").c_str(), held_conf.c_str());
    int next = phase == 1 ? host_open_lock(held_conf.c_str(), 0) : -1;
    if (next >= 0 && host_trylock(next) != 0) {
        host_close(next);
        next = -1;
    }
    host_close(held);
    held = next;
}

}  // namespace

// A run that finds the configuration held waits for it, and then works on
// the file the other run left, under that file's own lock.
TEST(dosbox_run, a_run_waits_for_another_and_reads_the_file_afresh)
{
    install_world w;
    const std::string conf = w.t / "dosbox.conf";
    put_file(conf, "[autoexec]\nmount c \"" + w.c + "\"\nc:\n");
    held = host_open_lock(conf.c_str(), 0);
    ASSERT_GE(held, 0);
    ASSERT_EQ(host_trylock(held), 0);
    held_conf = conf;
    phase = 0;
    hook_naps(other_runs);
    outcome o = unattended(w, conf, "dosbox_autoexec = yes\n");
    hook_naps(nullptr);
    EXPECT_EQ(phase, 2) << "did not wait for the file the first other run left";
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(get_file(conf), "[autoexec]\nmount c \"" + w.c +
                                  "\"\nSET RUVCAD=C:\\RUVCAD\nc:\nSET OTHER1=1\nSET OTHER2=1\n");
    EXPECT_NE(o.out.find("Waiting for another program or TOVSET run to finish with " + conf + "."),
              std::string::npos)
        << o.out;
}

// A configuration in a directory that takes no new file cannot be
// replaced: the checks say so before anything is written.
TEST(dosbox_run, a_configuration_that_cannot_be_replaced_stops_the_run_first)
{
    install_world w;
    const std::string dir = w.t / "conf", conf = dir + "/dosbox.conf";
    mkdir(dir.c_str(), 0755);
    const std::string text = "[autoexec]\nmount c \"" + w.c + "\"\nc:\n";
    put_file(conf, text);
    const std::string bat = get_file(w.bat(w.c));
    int r = on_readonly(dir, [&] {
        for (int dry : {1, 0}) {
            outcome o = unattended(w, conf, "dosbox_autoexec = yes\n", dry);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "tovset: cannot install: the DOSBox configuration " + conf +
                                 " cannot be replaced (Read-only file system)\n");
        }
        EXPECT_EQ(get_file(w.bat(w.c)), bat);
        EXPECT_FALSE(path_exists(w.c + "/RUVCAD"));
    });
    if (r < 0)
        GTEST_SKIP() << "no private mounts to be had";
    EXPECT_EQ(r, 1);
    EXPECT_EQ(get_file(conf), text);
}

// A configuration the user marked read-only is kept so, by root's runs too:
// the checks refuse it before anything is written.
TEST(dosbox_run, a_configuration_marked_read_only_stops_the_run_first)
{
    install_world w;
    const std::string conf = w.t / "dosbox.conf";
    const std::string text = "[autoexec]\nmount c \"" + w.c + "\"\nc:\n";
    put_file(conf, text);
    ASSERT_EQ(chmod(conf.c_str(), 0444), 0);
    const std::string bat = get_file(w.bat(w.c));
    for (int dry : {1, 0}) {
        outcome o = unattended(w, conf, "dosbox_autoexec = yes\n", dry);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "tovset: cannot install: the DOSBox configuration " + conf +
                             " cannot be replaced (Permission denied)\n");
    }
    EXPECT_EQ(get_file(conf), text);
    EXPECT_EQ(get_file(w.bat(w.c)), bat);
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD"));
}

#endif
