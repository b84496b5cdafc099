// Runs from an answers file, dry runs, saved answers and removals on
// temporary drives: what they print, their statuses, and the files they
// leave, held against those of an interactive run with the same answers.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files/dosfile.h"
#include "platform/files/drives.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "platform/headless/headless.h"
#include "platform/stops/lockwait.h"
#include "frame/frame.h"
#include "tovset/options.h"
#include "tovset/tovset_main.h"
#include "tovset/unattended.h"
#include "tests/support/install_world.h"
#include "tests/support/readonly.h"
#include "tests/support/rows.h"
#include "tests/support/tree.h"
#include "tests/support/unattended_run.h"

namespace {

typedef std::map<std::string, std::string> tree;

// Everything on the two drives and the disk.
tree world_tree(const install_world &w)
{
    tree all;
    for (const auto &[name, dir] :
         {std::pair<std::string, std::string>{"C", w.c}, {"D", w.d}, {"disk", w.disk}})
        for (const auto &[k, v] : tree_of(dir))
            all[name + k] = v;
    return all;
}

// The paths where two trees differ, for a failure message short enough to
// read.
std::string differ(const tree &a, const tree &b)
{
    std::string d;
    for (const auto &[k, v] : a)
        if (!b.count(k) || b.at(k) != v)
            d += k + (b.count(k) ? " differs\n" : " only in the first\n");
    for (const auto &[k, v] : b)
        if (!a.count(k))
            d += k + " only in the second\n";
    return d;
}

options opt;
std::string answers_file;

// A run with these answers; the file lies beside the drives, not on them.
// With `start`, the run starts in that host directory instead of the disk.
outcome unattended(install_world &w, const std::string &answers, int dry = 0, int uninstall = 0,
                   const std::string &start = "")
{
    answers_file = ua_answers(w, answers);
    start_world(w, "");
    if (!start.empty())
        drv_start(start.c_str());
    work_dir[0] = 0;
    opt = {};
    opt.answers = answers_file.c_str();
    opt.dry_run = dry;
    opt.uninstall = uninstall;
    return ua_run(opt);
}

// An interactive run on the headless console, with the options given.
int interactive(install_world &w, const std::string &keys, const char *save = nullptr,
                int uninstall = 0, std::string *err = nullptr)
{
    start_world(w, keys.c_str());
    opt = {};
    opt.save_answers = save;
    opt.uninstall = uninstall;
    tovset_options(&opt);
    testing::internal::CaptureStderr();
    int st = hl_run(tovset_main);
    std::string e = testing::internal::GetCapturedStderr();
    if (err)
        *err = e;
    tovset_options(nullptr);
    return st;
}

std::string last_line(const std::string &out)
{
    size_t end = out.size() && out.back() == '\n' ? out.size() - 1 : out.size();
    size_t start = out.rfind('\n', end ? end - 1 : 0);
    start = start == std::string::npos || start >= end ? 0 : start + 1;
    return out.substr(start, end - start);
}

std::string screen_has(const std::string &text)
{
    for (int r = 1; r <= 25; r++)
        if (hl_text(r).find(text) != std::string::npos)
            return text;
    return "not on the screen: " + text;
}

const char install_lines[] = "Installing files...\n"
                             "Building C:\\RUVCAD\\TOVIK.LSP...Completed.\n"
                             "Copying TOVSET.EXE to C:\\RUVCAD\\TOVSET.EXE...Completed.\n"
                             "Copying _TOVIK.LSP to C:\\RUVCAD\\_TOVIK.LSP...Completed.\n"
                             "Copying TOVIK.DCL to C:\\RUVCAD\\TOVIK.DCL...Completed.\n"
                             "Copying TOVIK.DOC to C:\\RUVCAD\\TOVIK.DOC...Completed.\n"
                             "Copying TOVIK.HLP to C:\\RUVCAD\\TOVIK.HLP...Completed.\n"
                             "Copying TOVIK.HLX to C:\\RUVCAD\\TOVIK.HLX...Completed.\n"
                             "Copying TK.INI to C:\\RUVCAD\\TK.INI...Completed.\n"
                             "Copying CT.INI to C:\\RUVCAD\\CT.INI...Completed.\n"
                             "Copying RUV_LOGO.SLD to C:\\RUVCAD\\RUV_LOGO.SLD...Completed.\n"
                             "Copying LISTING.TXT to C:\\RUVCAD\\LISTING.TXT...Completed.\n"
                             "Copying CATALOG.TXT to C:\\RUVCAD\\CATALOG.TXT...Completed.\n"
                             "Modifying C:\\AUTOEXEC.BAT...Completed.\n"
                             "Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.\n";

}  // namespace

// The same files, byte for byte, whether the answers are typed, written by
// hand or saved from the typed run and replayed.
TEST(unattended, leaves_the_files_an_interactive_run_with_the_same_answers_leaves)
{
    const struct {
        const char *what;
        bool text_files;
        std::string keys, answers;
    } cases[] = {
        {"every default", true, "\r\r\r\r\r\r\r\r\r", ""},
        {"drive D, own directory and name, no AUTOEXEC.BAT edit", true, "dtovik\\x\rab1\r\rny\r\r",
         "drive = d\ndirectory = tovik\\x\nct_name = ab1\nautoexec = no\n"},
        {"both text files made, ACAD.LSP in the root", false, "\r\r\r\ry\ryyC:\\\ry\r",
         "create = yes\nacadlsp_dir = C:\\\n"},
        {"no edit at all", true, "\r\\\r\r\rnn\r", "autoexec = n\nacadlsp = N\ndirectory = \\\n"},
        // Typed in code page 437, written and saved in UTF-8.
        {"an accented directory", true, "\rNEW\x82\r\r\r\r\r\r\r\r", "directory = NEW\xc3\xa9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        install_world typed(c.text_files), written(c.text_files), replayed(c.text_files);
        std::string saved = typed.t / "saved.txt";
        ASSERT_EQ(interactive(typed, c.keys, saved.c_str()), 0);
        ASSERT_TRUE(path_exists(saved));

        outcome o = unattended(written, c.answers);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(differ(world_tree(written), world_tree(typed)), "");

        o = unattended(replayed, get_file(saved));
        EXPECT_EQ(o.status, 0) << o.err << get_file(saved);
        EXPECT_EQ(differ(world_tree(replayed), world_tree(typed)), "") << get_file(saved);
    }
}

TEST(unattended, progress_goes_to_standard_output_line_by_line)
{
    install_world w;
    outcome o = unattended(w, "# all defaults\n\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::string(install_lines) + "Installation complete.\n");
    EXPECT_EQ(o.err, "");
}

TEST(unattended, a_refused_answer_ends_the_run_before_anything_is_written)
{
    // Each reason in the file's terms: what is wrong with the value, never
    // the screen's "try again".
    const struct {
        bool text_files;
        std::string answers, reason;  // reason after "tovset: FILE"
    } cases[] = {
        {true, "drive = E", ":1: drive E: is not mapped"},
        {true, "drive = e", ":1: drive E: is not mapped"},
        {true, "\n# two lines down\ndirectory = \\AUTOEXEC.BAT\\X",
         ":3: C:\\AUTOEXEC.BAT is a file, not a directory"},
        {true, "directory = \\AUTOEXEC.BAT", ":1: C:\\AUTOEXEC.BAT is a file, not a directory"},
        {true, "directory = \\" + std::string(61, 'A'),
         ":1: C:\\" + std::string(61, 'A') + " is longer than 63 characters"},
        // Names DOS would not reach, or would take for a device.
        {true, "directory = \\TOVIK PROG", ":1: \"TOVIK PROG\": a space cannot be in a DOS name"},
        {true, "directory = A*B", ":1: \"A*B\": \"*\" cannot be in a DOS name"},
        {true, "directory = NUL", ":1: NUL is a device name"},
        {true, "directory = RUV\\CON.TXT", ":1: CON.TXT is a device name"},
        {true, "directory = A.B.C", ":1: \"A.B.C\": a second dot cannot be in a DOS name"},
        {true, "create = yes\nacadlsp_dir = C:\\A;B", ":2: \"A;B\": \";\" cannot be in a DOS name"},
        {true, "ct_name = a-b", ":1: \"a-b\": a command name is letters and digits only"},
        {true, "tk_name = " + std::string(81, 'k'),
         ":1: a command name is at most 80 characters long"},
        {true, "autoexec_dir = C:\\DOS",
         ":1: C:\\DOS\\AUTOEXEC.BAT not found (create = yes makes it, empty)"},
        {true, "autoexec_dir = C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP",
         ":1: C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP\\AUTOEXEC.BAT not found (create = yes makes it, "
         "empty)"},
        {true, "acadlsp_dir = C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP",
         ":1: C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP\\ACAD.LSP not found (create = yes makes it, empty)"},
        {true, "create = yes\nacadlsp_dir = C:\\NONE", ":2: C:\\NONE\\ACAD.LSP cannot be made"},
        {true, "autoexec_dir = C:\\" + std::string(70, 'D'),
         ":1: C:\\" + std::string(70, 'D') + "\\AUTOEXEC.BAT is longer than 80 characters"},
        // A default the drive cannot take: there is no line to name.
        {false, "acadlsp = no",
         ": autoexec_dir = C:\\ (the default): C:\\AUTOEXEC.BAT not found (create = yes makes it, "
         "empty)"},
        {true, "colour = red", ":1: unknown key \"colour\""},
        // The DOS text of the reason in UTF-8, as the file gave it.
        {true, "autoexec_dir = C:\\D\xc3\xa9",
         ":1: C:\\D\xc3\xa9\\AUTOEXEC.BAT not found (create = yes makes it, empty)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers);
        install_world w(c.text_files);
        tree before = world_tree(w);
        outcome o = unattended(w, c.answers);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "tovset: " + answers_file + c.reason + "\n");
        EXPECT_EQ(o.err.find("try again"), std::string::npos);
        EXPECT_EQ(differ(world_tree(w), before), "");

        // A dry run refuses it the same way.
        o = unattended(w, c.answers, 1);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "tovset: " + answers_file + c.reason + "\n");
    }
}

TEST(unattended, a_missing_product_file_ends_it_before_the_answers_are_looked_at)
{
    install_world w;
    unlink((w.disk + "/TOVIK.HLX").c_str());
    tree before = world_tree(w);
    outcome o = unattended(w, "drive = E\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tovset: Error - cannot open TOVIK.HLX for reading, TOVSET cancelled. (" +
                         std::string(strerror(ENOENT)) + ")\n");
    EXPECT_EQ(differ(world_tree(w), before), "");
}

namespace {

#ifdef _WIN32
// No private mounts on Windows to make a full drive with.
int on_full(const std::string &, const std::function<void()> &, const std::function<void()> &)
{
    return -1;
}
#else
// Run fn in a child that sees `dir` as an empty file system of its own
// with no room left once `fill` has put what it wants into it. 1 when the
// child's expectations held, 0 when not, -1 without private mounts.
int on_full(const std::string &dir, const std::function<void()> &fill,
            const std::function<void()> &fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const char *d = dir.c_str();
        if (!ro_detail::own_namespace() ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", d, "tmpfs", 0, "size=256k") != 0)
            _exit(77);
        fill();
        int h = open((dir + "/FILLER").c_str(), O_WRONLY | O_CREAT, 0644);
        static char block[4096];
        while (h >= 0 && write(h, block, sizeof block) > 0) {
        }
        close(h);
        fn();
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st))
        return 0;
    return WEXITSTATUS(st) == 77 ? -1 : WEXITSTATUS(st) == 0;
}

#endif

// A host path under root, with the host's own separators, in the plain
// form the installer gives it (the temporary directory's own name may have
// a doubled one).
std::string host(const std::string &root, std::string rel)
{
#ifdef _WIN32
    std::string all = root + rel, plain;
    for (char c : all) {
        if (c == '/')
            c = '\\';
        if (!(c == '\\' && !plain.empty() && plain.back() == '\\'))
            plain += c;
    }
    return plain;
#else
    return root + rel;
#endif
}

}  // namespace

// The checks before the first write, each in the place it guards: the dry
// run fails as the real run would, with the same message, and the real
// run writes nothing.
TEST(unattended, what_cannot_be_done_is_found_before_anything_is_written)
{
    enum { DISK_RO, DISK_RO_NEW, BAT_RO, FULL, LEFTOVER };
    const struct {
        const char *what;
        int where;
        const char *answers;
        int status;
        const char *err;
    } cases[] = {
        {"a read-only disk", DISK_RO, "", 1,
         "tovset: cannot install: the installation disk A:\\ takes no new file A:\\TOVIKPRB.TMP; "
         "--work-dir DIR puts the work file elsewhere (Read-only file system)\n"},
        {"a read-only disk, the work file elsewhere", DISK_RO, "work_dir = C:\\TEMP\n", 0, ""},
        {"a read-only disk, both text files to make", DISK_RO_NEW, "create = yes\n", 1,
         "tovset: cannot install: the installation disk A:\\ takes no new file A:\\TOVIKPRB.TMP; "
         "--work-dir DIR puts the work file elsewhere (Read-only file system)\n"},
        {"an AUTOEXEC.BAT that cannot be written", BAT_RO, "", 1,
         "tovset: cannot install: C:\\AUTOEXEC.BAT cannot be opened for writing (Read-only file "
         "system)\n"},
        {"a full drive C:", FULL, "", 1, nullptr},
        {"a work file left by a run that died", LEFTOVER, "", 1,
         "tovset: cannot install: A:\\TOVIK.TMP already exists: it holds the whole new content "
         "of C:\\AUTOEXEC.BAT ({C}/AUTOEXEC.BAT); copy it there, then delete it\n"},
        {"the same, with a work directory", LEFTOVER, "work_dir = C:\\TEMP\n", 1,
         "tovset: cannot install: A:\\TOVIK.TMP already exists: it holds the whole new content "
         "of C:\\AUTOEXEC.BAT ({C}/AUTOEXEC.BAT); copy it there, then delete it\n"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        install_world w;
        mkdir((w.c + "/TEMP").c_str(), 0755);
        if (k.where == DISK_RO_NEW) {
            ASSERT_EQ(unlink(w.bat(w.c).c_str()), 0);
            ASSERT_EQ(unlink(w.lsp(w.c).c_str()), 0);
        }
        if (k.where == LEFTOVER) {
            put_file(w.disk + "/TOVIK.TMP", "SET RUVCAD=C:\\OLD\r\n" + old_autoexec);
            put_file(w.disk + "/TOVIKTMP.REC", "C:\\AUTOEXEC.BAT " + w.bat(w.c) + "\n");
        }
        std::string err = k.err ? k.err : "";
        size_t at = err.find("{C}");
        if (at != std::string::npos) {
            size_t end = err.find(')', at);
            err.replace(at, end - at, host(w.c, err.substr(at + 3, end - at - 3)));
        }
        auto both = [&] {
            tree before = world_tree(w);
            outcome dry = unattended(w, k.answers, 1);
            EXPECT_EQ(dry.status, k.status);
            if (k.err)
                EXPECT_EQ(dry.err, err);
            else
                EXPECT_NE(dry.err.find("tovset: cannot install: not enough room on the disk of "
                                       "C:\\: "),
                          std::string::npos)
                    << dry.err;
            outcome o = unattended(w, k.answers);
            EXPECT_EQ(o.status, k.status);
            EXPECT_EQ(o.err, dry.err);
            if (k.status) {
                EXPECT_EQ(o.out, "");
                EXPECT_EQ(differ(world_tree(w), before), "");
            } else {
                EXPECT_EQ(get_file(w.bat(w.c)), "SET RUVCAD=C:\\RUVCAD\r\n" + old_autoexec);
            }
        };
        int r = 1;
        if (k.where == DISK_RO || k.where == DISK_RO_NEW)
            r = on_readonly(w.disk, both);
        else if (k.where == BAT_RO)
            r = on_readonly(w.bat(w.c), both);
        else if (k.where == FULL)
            r = on_full(
                w.c,
                [&] {
                    put_file(w.bat(w.c), old_autoexec);
                    mkdir((w.c + "/ACADR13").c_str(), 0755);
                    mkdir((w.c + "/ACADR13/COMMON").c_str(), 0755);
                    mkdir((w.c + "/ACADR13/COMMON/SUPPORT").c_str(), 0755);
                    put_file(w.lsp(w.c), old_acadlsp);
                },
                both);
        else
            both();
        if (r < 0)
            GTEST_SKIP() << "no private mounts to be had";
        EXPECT_EQ(r, 1);
    }
}

// A work file a dead run left, found by the check after the last
// question: the rows the edit itself would give, whose content it is or
// that nobody can tell, and no system reason after them; nothing written.
TEST(unattended, the_check_at_the_last_question_names_what_a_work_file_holds)
{
    const struct {
        const char *what;
        const char *rec;  // "" none; "@" the host path of C:
        std::vector<std::string> rows;
    } cases[] = {
        {"this run's file",
         "C:\\AUTOEXEC.BAT @/AUTOEXEC.BAT\r\n",
         {"It holds the whole new content of C:\\AUTOEXEC.BAT;", "copy it there, then delete it."}},
        {"another mapping's",
         "C:\\AUTOEXEC.BAT %/AUTOEXEC.BAT\r\n",
         {"It holds the new content of C:\\AUTOEXEC.BAT of another drive mapping;",
          "the summary names that file."}},
        {"no record", "", {"It may hold the only copy of a file an earlier run was changing."}},
        {"a damaged record",
         "C:\\AUTOEXEC.BAT \x1b]0;owned\x07\r\n",
         {"A:\\TOVIKTMP.REC is damaged;",
          "It may hold the only copy of a file an earlier run was changing."}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        install_world w;
        put_file(w.disk + "/TOVIK.TMP", "SET RUVCAD=C:\\OLD\r\n" + old_autoexec);
        std::string rec = k.rec;
        size_t at = rec.find('@');
        if (at != std::string::npos)
            rec.replace(at, 1, w.c);
        // "%" a directory this run's drives do not reach.
        const std::string elsewhere = w.t / "elsewhere";
        at = rec.find('%');
        if (at != std::string::npos)
            rec.replace(at, 1, elsewhere);
        if (!rec.empty())
            put_file(w.disk + "/TOVIKTMP.REC", rec);
        tree before = world_tree(w);
        ASSERT_EQ(interactive(w, "\r\r\r\r\r\r\r\rx"), 0);
        int r = 1;
        while (r <= 25 &&
               hl_text(r).find("Error - A:\\TOVIK.TMP already exists, TOVSET cancelled.") ==
                   std::string::npos)
            r++;
        ASSERT_LE(r, 25) << "no refusal on the screen";
        for (const std::string &row : k.rows) {
            r++;
            EXPECT_EQ(hl_text(r, 4, (int)row.size()), row);
        }
        EXPECT_NE(hl_text(r + 1).find(txt_press_key), std::string::npos) << hl_text(r + 1);
        // The questions made the install directory; nothing else was made.
        tree after = world_tree(w);
        after.erase("C/RUVCAD");
        EXPECT_EQ(differ(after, before), "");
        EXPECT_EQ(hl_text(r - (int)k.rows.size() + 1).find("\x1b"), std::string::npos);
        if (std::string(k.what) == "another mapping's") {
            EXPECT_NE(
                hl_epilogue().find("which is " + elsewhere + "/AUTOEXEC.BAT on this machine."),
                std::string::npos)
                << hl_epilogue();
        }
    }
}

// A probe a stopped run left behind proves nothing of the place: it is
// taken away and named, and the place is probed all the same, so that a
// read-only disk is still found before anything is written.
TEST(unattended, a_stale_probe_is_taken_away_and_the_place_still_probed)
{
    const std::string said = "Removed A:\\TOVIKPRB.TMP, left by a run that had stopped.\n";
    {
        install_world w;
        put_file(w.disk + "/TOVIKPRB.TMP", "");
        outcome o = unattended(w, "");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_NE(o.out.find(said), std::string::npos) << o.out;
        EXPECT_FALSE(path_exists(w.disk + "/TOVIKPRB.TMP"));
        EXPECT_EQ(get_file(w.bat(w.c)), "SET RUVCAD=C:\\RUVCAD\r\n" + old_autoexec);
    }
    install_world w;
    put_file(w.disk + "/TOVIKPRB.TMP", "");
    int r = on_readonly(w.disk, [&] {
        for (int dry : {1, 0}) {
            SCOPED_TRACE(dry ? "dry run" : "run");
            tree before = world_tree(w);
            outcome o = unattended(w, "", dry);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "tovset: cannot install: the installation disk A:\\ takes no new "
                             "file A:\\TOVIKPRB.TMP; --work-dir DIR puts the work file elsewhere "
                             "(Read-only file system)\n");
            EXPECT_EQ(differ(world_tree(w), before), "");
        }
    });
    if (r < 0)
        GTEST_SKIP() << "no read-only medium to be had";
    EXPECT_EQ(r, 1);
}

// Every line an unattended run writes on standard error says whose it is,
// and where a call failed, why, as the system put it at the failure: the
// cleanup after it does not change the reason.
TEST(unattended, error_lines_say_whose_they_are_and_why)
{
    const std::string enospc = std::string(" (") + strerror(ENOSPC) + ")";
    const struct {
        const char *what;
        const char *write_fault, *read_fault;
        std::string err;
    } cases[] = {
        {"a copy onto a full disk", "TOVIK.DOC", nullptr,
         "tovset: Error - cannot write C:\\RUVCAD\\TOVIK.DOC, TOVSET cancelled." + enospc + "\n"},
        {"the loader onto a full disk", "TOVIK.LSP", nullptr,
         "tovset: Error - cannot write C:\\RUVCAD\\TOVIK.LSP, TOVSET cancelled." + enospc + "\n"},
        {"a product file that cannot be read", nullptr, "TOVIK.HLP",
         "tovset: Error - cannot read TOVIK.HLP, TOVSET cancelled. (" + std::string(strerror(EIO)) +
             ")\n"},
        {"the work file on a full disk", "TOVIKNEW.TMP", nullptr,
         "tovset: Error - cannot write A:\\TOVIKNEW.TMP, TOVSET cancelled." + enospc + "\n"},
        {"the rewrite of AUTOEXEC.BAT", "AUTOEXEC.BAT", nullptr,
         "tovset: Error - cannot write C:\\AUTOEXEC.BAT, TOVSET cancelled." + enospc +
             "\ntovset: The new content is in A:\\TOVIK.TMP.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        install_world w;
        if (c.write_fault)
            dfault_write(c.write_fault, 10);
        if (c.read_fault)
            dfault_read(c.read_fault, 10);
        outcome o = unattended(w, "");
        dfault_write(nullptr, 0);
        dfault_read(nullptr, 0);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
    }
}

// A removal that cannot remove, the install directory being read-only,
// says which file and why.
TEST(unattended, a_removal_that_cannot_remove_gives_the_reason)
{
    install_world w;
    ASSERT_EQ(unattended(w, "").status, 0);
    int r = on_readonly(w.c + "/RUVCAD", [&] {
        outcome o = unattended(w, "", 0, 1);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err,
                  "tovset: Error - cannot remove C:\\RUVCAD\\TOVIK.LSP, TOVSET cancelled. (" +
                      std::string(strerror(EROFS)) + ")\n");
    });
    if (r < 0)
        GTEST_SKIP() << "no read-only medium to be had";
    EXPECT_EQ(r, 1);
}

TEST(unattended, a_dry_run_lists_what_it_would_do_and_changes_nothing)
{
    install_world w;
    // A SET line the edit would drop as it puts its own first.
    put_file(w.bat(w.c), old_autoexec + "SET RUVCAD=C:\\A\\B\r\n");
    tree before = world_tree(w);
    const std::string answers = "directory = \\A\\\\B\\\nacadlsp = no\n";
    outcome o = unattended(w, answers, 1);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(differ(world_tree(w), before), "");

    // The loader's size is the one a real run then writes.
    install_world real;
    put_file(real.bat(real.c), get_file(w.bat(w.c)));
    ASSERT_EQ(unattended(real, answers).status, 0);
    const std::string lsp_size = std::to_string(get_file(real.c + "/A/B/TOVIK.LSP").size());
    std::string want = "Make directory C:\\A (" + host(w.c, "/A") +
                       ")\n"
                       "Make directory C:\\A\\B (" +
                       host(w.c, "/A/B") +
                       ")\n"
                       "Write C:\\A\\B\\TOVIK.LSP (" +
                       host(w.c, "/A/B/TOVIK.LSP") + ", " + lsp_size + " bytes)\n";
    for (const std::string &f : product_files)
        want += std::string("Copy ") + f + " to C:\\A\\B\\" + f + " (" + host(w.c, "/A/B/" + f) +
                ", " + std::to_string(product_bytes(f).size()) + " bytes)\n";
    want += "Insert into C:\\AUTOEXEC.BAT (" + host(w.c, "/AUTOEXEC.BAT") +
            ") as line 1: SET RUVCAD=C:\\A\\B\n"
            "Drop from C:\\AUTOEXEC.BAT line 3: SET RUVCAD=C:\\A\\B\n";
    EXPECT_EQ(o.out, want);

    // On a machine installed with these answers, there is nothing left to
    // change.
    install_world done;
    const std::string plain = "directory = \\A\\B\nacadlsp = no\n";
    ASSERT_EQ(unattended(done, plain).status, 0);
    o = unattended(done, plain, 1);
    EXPECT_EQ(o.status, 0) << o.err;
    want = "Write C:\\A\\B\\TOVIK.LSP (" + host(done.c, "/A/B/TOVIK.LSP") + ", " + lsp_size +
           " bytes): unchanged\n";
    for (const std::string &f : product_files)
        want += std::string("Copy ") + f + " to C:\\A\\B\\" + f + " (" + host(done.c, "/A/B/" + f) +
                ", " + std::to_string(product_bytes(f).size()) + " bytes): unchanged\n";
    want += "Insert into C:\\AUTOEXEC.BAT (" + host(done.c, "/AUTOEXEC.BAT") +
            ") as line 1: SET RUVCAD=C:\\A\\B: unchanged\n";
    EXPECT_EQ(o.out, want);
}

// A dry run reads AUTOEXEC.BAT as the edit does and finds what the edit
// finds: the same warning of a later SET line, numbered as the real run
// leaves the file, and "unchanged" only for a file the edit keeps as it is.
TEST(unattended, a_dry_run_finds_what_the_edit_finds)
{
    const std::string s = "SET RUVCAD=C:\\RUVCAD";
    struct {
        const char *what;
        std::string bat;
        std::string rows;  // after the Insert row's line
    } cases[] = {
        {"in place, a later SET", s + "\r\n@ECHO OFF\r\n  set  ruvcad=C:\\OLD\r\n",
         ": unchanged\n"},
        {"a dropped line before the later SET", "A\r\n" + s + "\r\nSET RUVCAD=C:\\OLD\r\n",
         "\nDrop from C:\\AUTOEXEC.BAT line 2: " + s + "\n"},
        {"dropped twice", s + "\r\nA\r\n" + s + "\r\n",
         "\nDrop from C:\\AUTOEXEC.BAT line 1: " + s + "\nDrop from C:\\AUTOEXEC.BAT line 3: " + s +
             "\n"},
        {"a line feed alone", s + "\nB\r\n", "\nDrop from C:\\AUTOEXEC.BAT line 1: " + s + "\n"},
        {"a Ctrl-Z tail, kept", s + "\r\n\x1aXY", ": unchanged\n"},
        {"a last Ctrl-Z, dropped", s + "\r\n\x1a",
         "\nDrop from C:\\AUTOEXEC.BAT line 1: " + s + "\n"},
        {"the same SET later only", "@ECHO OFF\r\nset ruvcad=c:\\ruvcad\r\n", "\n"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.what);
        install_world w;
        put_file(w.bat(w.c), k.bat);
        outcome dry = unattended(w, "acadlsp = no\n", 1);
        EXPECT_EQ(dry.status, 0) << dry.err;
        const std::string insert =
            "Insert into C:\\AUTOEXEC.BAT (" + host(w.c, "/AUTOEXEC.BAT") + ") as line 1: " + s;
        size_t at = dry.out.find(insert);
        ASSERT_NE(at, std::string::npos) << dry.out;
        EXPECT_EQ(dry.out.substr(at + insert.size()), k.rows);
        outcome real = unattended(w, "acadlsp = no\n");
        EXPECT_EQ(real.status, 0) << real.err;
        EXPECT_EQ(dry.err, real.err);
        EXPECT_EQ(get_file(w.bat(w.c)) == k.bat, k.rows == ": unchanged\n");
    }
}

// ACAD.LSP's line goes last: "unchanged" needs the one line equal to it to
// be the last of the file, which the dry run tells among lines it only
// counts, as the edit would find it.
TEST(unattended, a_dry_run_finds_the_last_line_as_the_edit_does)
{
    auto row = [](const install_world &w) {
        return "Insert into C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP (" +
               host(w.c, "/ACADR13/COMMON/SUPPORT/ACAD.LSP") + ") as the last line: ";
    };
    install_world first;
    outcome o = unattended(first, "autoexec = no\n", 1);
    size_t at = o.out.find(row(first));
    ASSERT_NE(at, std::string::npos) << o.out;
    at += row(first).size();
    const std::string l = o.out.substr(at, o.out.find('\n', at) - at);
    const std::string drop = "\nDrop from C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP line ";
    struct {
        const char *what;
        std::string lsp;
        std::string rows;
    } cases[] = {
        {"last", "(a)\r\n(b)\r\n" + l + "\r\n", ": unchanged\n"},
        {"first of three", l + "\r\n(a)\r\n(b)\r\n", drop + "1: " + l + "\n"},
        {"an empty line after it", "(a)\r\n" + l + "\r\n\r\n", drop + "2: " + l + "\n"},
        {"no line end after it", "(a)\r\n" + l, drop + "2: " + l + "\n"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.what);
        install_world w;
        put_file(w.lsp(w.c), k.lsp);
        outcome dry = unattended(w, "autoexec = no\n", 1);
        EXPECT_EQ(dry.status, 0) << dry.err;
        at = dry.out.find(row(w));
        ASSERT_NE(at, std::string::npos) << dry.out;
        EXPECT_EQ(dry.out.substr(at + row(w).size() + l.size()), k.rows);
        EXPECT_EQ(unattended(w, "autoexec = no\n").status, 0);
        EXPECT_EQ(get_file(w.lsp(w.c)) == k.lsp, k.rows == ": unchanged\n");
    }
}

// A long name is cut to 8.3, and a user's own file under the cut name is
// what the copy would overwrite: the dry run says both.
TEST(unattended, a_dry_run_names_what_a_cut_name_reaches)
{
    install_world w;
    mkdir((w.c + "/TOVIKPRO").c_str(), 0755);
    put_file(w.c + "/TOVIKPRO/CT.INI", "my own settings\r\n");
    const std::string answers = "directory = \\TOVIKPROGRAM\\SUB\nacadlsp = no\nautoexec = no\n";
    outcome o = unattended(w, answers, 1);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Make directory C:\\TOVIKPROGRAM\\SUB (made as C:\\TOVIKPRO\\SUB, " +
                         host(w.c, "/TOVIKPRO/SUB") + ")\n"),
              std::string::npos)
        << o.out;

    put_file(w.c + "/TOVIKPRO/SUB/CT.INI", "mine too\r\n");
    o = unattended(w, "directory = \\TOVIKPROGRAM\nacadlsp = no\nautoexec = no\n", 1);
    EXPECT_NE(o.out.find("Copy CT.INI to C:\\TOVIKPROGRAM\\CT.INI (" +
                         host(w.c, "/TOVIKPRO/CT.INI") + ", " +
                         std::to_string(product_bytes("CT.INI").size()) +
                         " bytes; replaces an existing file of 17 bytes)\n"),
              std::string::npos)
        << o.out;
    install_world fresh;
    o = unattended(fresh, "directory = \\TOVIKPROGRAM\nacadlsp = no\nautoexec = no\n", 1);
    EXPECT_NE(o.out.find("Make directory C:\\TOVIKPROGRAM (made as C:\\TOVIKPRO, " +
                         host(fresh.c, "/TOVIKPRO") + ")\n"),
              std::string::npos)
        << o.out;
}

// On the screen a work directory spares a read-only disk its write-protect
// question: the work file goes there, and is gone at the end.
TEST(unattended, a_work_dir_takes_the_work_file_off_a_read_only_disk)
{
    install_world w;
    mkdir((w.c + "/TEMP").c_str(), 0755);
    int r = on_readonly(w.disk, [&] {
        start_world(w, "\r\r\r\r\r\r\r\r\r");
        ASSERT_EQ(work_dir_set("C:\\TEMP"), 0);
        opt = {};
        tovset_options(&opt);
        EXPECT_EQ(hl_run(tovset_main), 0);
        tovset_options(nullptr);
        work_dir[0] = 0;
        EXPECT_EQ(screen_has("Installation complete"), "Installation complete");
        EXPECT_EQ(get_file(w.bat(w.c)), "SET RUVCAD=C:\\RUVCAD\r\n" + old_autoexec);
        EXPECT_FALSE(path_exists(w.c + "/TEMP/TOVIK.TMP"));
    });
    if (r < 0)
        GTEST_SKIP() << "no private mounts to be had";
    EXPECT_EQ(r, 1);
}

// A removal makes the same checks: an AUTOEXEC.BAT that holds the line
// but cannot be written stops it before anything goes.
TEST(unattended, a_removal_that_cannot_finish_removes_nothing)
{
    install_world w;
    ASSERT_EQ(unattended(w, "").status, 0);
    tree installed = world_tree(w);
    int r = on_readonly(w.bat(w.c), [&] {
        for (int dry : {1, 0}) {
            outcome o = unattended(w, "", dry, 1);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "tovset: cannot remove: C:\\AUTOEXEC.BAT cannot be opened for "
                             "writing (Read-only file system)\n");
        }
        EXPECT_EQ(differ(world_tree(w), installed), "");
    });
    if (r < 0)
        GTEST_SKIP() << "no private mounts to be had";
    EXPECT_EQ(r, 1);
}

// A work directory that is no directory is refused in the file's terms.
TEST(unattended, a_work_dir_that_is_not_there_is_refused)
{
    install_world w;
    outcome o = unattended(w, "work_dir = C:\\NOWHERE\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("answers.txt:1: work_dir: \"C:\\NOWHERE\" is not an existing DOS "
                         "directory\n"),
              std::string::npos)
        << o.err;
    o = unattended(w, "dosbox_autoexec = maybe\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("answers.txt:1: dosbox_autoexec: \"maybe\" is not yes or no\n"),
              std::string::npos)
        << o.err;
}

// An accented DOS name from the file is the same name on the host and in
// every line: the dry run's, the installation's and the removal's.
TEST(unattended, an_accented_directory_is_utf8_on_the_host_and_in_the_lines)
{
    install_world w;
    const std::string answers = "directory = \\NEW\xc3\xa9\n";
    outcome o = unattended(w, answers, 1);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1),
              "Make directory C:\\NEW\xc3\xa9 (" + host(w.c, "/NEW\xc3\x89") + ")\n");

    o = unattended(w, answers);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(path_exists(w.c + "/NEW\xc3\x89/CATALOG.TXT"));
    EXPECT_NE(o.out.find("Building C:\\NEW\xc3\xa9\\TOVIK.LSP...Completed.\n"), std::string::npos)
        << o.out;
    // The file DOS reads keeps the name in code page 437.
    const std::string set = "SET RUVCAD=C:\\NEW\x82\r\n";
    EXPECT_EQ(get_file(w.bat(w.c)).substr(0, set.size()), set);

    o = unattended(w, answers, 0, 1);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Removing C:\\NEW\xc3\xa9\\CT.INI...Completed.\n"), std::string::npos)
        << o.out;
    EXPECT_FALSE(path_exists(w.c + "/NEW\xc3\x89"));
}

// What an installation made goes, and the drives are as they were.
TEST(unattended, a_removal_takes_back_the_installation_with_the_same_answers)
{
    const std::string answers[] = {"", "drive = D\ndirectory = \\TOVIK\\X\nct_name = C1\n"};
    for (const std::string &a : answers) {
        SCOPED_TRACE(a);
        install_world w;
        tree before = world_tree(w);
        ASSERT_EQ(unattended(w, a).status, 0);

        tree installed = world_tree(w);
        outcome o = unattended(w, a, 1, 1);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(differ(world_tree(w), installed), "");
        EXPECT_NE(o.out.find("Drop from "), std::string::npos) << o.out;

        o = unattended(w, a, 0, 1);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(last_line(o.out), "TOVIK was removed.");
        tree after = world_tree(w);
        // The rewrite ends the last line of ACAD.LSP, as the insertion did.
        std::string root = a.empty() ? "C" : "D";
        EXPECT_EQ(after[root + "/ACADR13/COMMON/SUPPORT/ACAD.LSP"], old_acadlsp + "\r\n");
        after[root + "/ACADR13/COMMON/SUPPORT/ACAD.LSP"] = old_acadlsp;
        // Only the parent the installation made is left, empty.
        if (!a.empty()) {
            EXPECT_EQ(after["D/TOVIK"], "<dir>");
            after.erase("D/TOVIK");
        }
        EXPECT_EQ(differ(after, before), "") << o.out;
    }
}

TEST(unattended, a_removal_keeps_what_is_not_exactly_the_installers_and_says_so)
{
    install_world w;
    ASSERT_EQ(unattended(w, "").status, 0);
    std::string dir = w.c + "/RUVCAD";
    put_file(dir + "/TK.INI", "changed by the user\r\n");
    put_file(dir + "/NOTES.TXT", "mine\r\n");
    std::string bat = get_file(w.bat(w.c));
    put_file(w.bat(w.c), bat + "set ruvcad=C:\\ELSE\r\n");

    // Other command names give another loader.
    outcome o = unattended(w, "ct_name = XY\n", 0, 1);
    EXPECT_EQ(o.status, 3) << o.err;
    for (const char *line :
         {"Kept C:\\RUVCAD\\TOVIK.LSP: it is not the loader file these command names give\n",
          "Kept C:\\RUVCAD\\TK.INI: it differs from the installation disk's file\n",
          "Kept in C:\\AUTOEXEC.BAT line 4: set ruvcad=C:\\ELSE\n",
          "Kept C:\\RUVCAD: other files are in it\n", "Removing C:\\RUVCAD\\CT.INI...Completed.\n"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;
    EXPECT_EQ(get_file(w.bat(w.c)), old_autoexec + "set ruvcad=C:\\ELSE\r\n");
    EXPECT_EQ(get_file(w.lsp(w.c)).find("tovik.lsp"), std::string::npos);
    tree left = tree_of(dir);
    EXPECT_EQ(left.size(), 3u);
    EXPECT_TRUE(left.count("/TOVIK.LSP") && left.count("/TK.INI") && left.count("/NOTES.TXT"));
}

TEST(unattended, a_removal_without_the_disk_keeps_the_copies)
{
    install_world w;
    ASSERT_EQ(unattended(w, "").status, 0);
    for (const std::string &f : product_files)
        unlink((w.disk + "/" + f).c_str());
    outcome o = unattended(w, "", 0, 1);
    EXPECT_EQ(o.status, 3) << o.err;
    for (const std::string &f : product_files)
        EXPECT_NE(o.out.find(std::string("Kept C:\\RUVCAD\\") + f +
                             ": there is no installation disk file to compare it with\n"),
                  std::string::npos)
            << f;
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    EXPECT_EQ(tree_of(w.c + "/RUVCAD").size(), product_files.size());
    EXPECT_EQ(get_file(w.bat(w.c)), old_autoexec);
}

// A script tells a whole removal, a partial one and none apart by the
// status; the last line says the same, and the dry run ends as the real
// run then does. What is kept by rule (the load line another
// installation needs, the directory while it holds the user's files) does
// not make a removal partial.
TEST(unattended, a_removal_ends_with_what_it_came_to)
{
    const std::string part = "TOVIK was removed in part: ";
    const struct {
        const char *what;
        std::string answers;
        int status;
        std::string last;  // of a real run; "" for a dry run's own
        std::function<void(install_world &, std::string *start)> setup;
        std::string dry_last;
    } cases[] = {
        {"all of it", "", 0, "TOVIK was removed.", [](install_world &, std::string *) {}, ""},
        {"the user's own file in the directory", "", 0, "TOVIK was removed.",
         [](install_world &w, std::string *) { put_file(w.c + "/RUVCAD/MINE.TXT", "x"); }, ""},
        {"away from the disk", "", 3,
         part + "11 of 12 files and 0 of the 2 lines it put in were kept.",
         [](install_world &w, std::string *) {
             for (const std::string &f : product_files)
                 unlink((w.disk + "/" + f).c_str());
         },
         "TOVIK would be removed in part: 11 of 12 files and 0 of the 2 lines it put in would be kept."},
        {"a changed copy", "", 3, part + "1 of 12 files and 0 of the 2 lines it put in were kept.",
         [](install_world &w, std::string *) { put_file(w.c + "/RUVCAD/TK.INI", "mine\r\n"); },
         "TOVIK would be removed in part: 1 of 12 files and 0 of the 2 lines it put in would be kept."},
        {"nothing installed", "directory = \\ELSE\n", 4, "No installation of TOVIK was found here.",
         [](install_world &, std::string *) {}, "No installation of TOVIK was found here."},
        {"from the install directory", "", 0, "TOVIK was removed.",
         [](install_world &w, std::string *start) { *start = w.c + "/RUVCAD"; }, ""},
        {"the load line another installation needs", "directory = \\SECOND\n", 0,
         "TOVIK was removed.",
         [](install_world &w, std::string *) {
             ASSERT_EQ(unattended(w, "directory = \\SECOND\n").status, 0);
         },
         ""},
        {"the load line, with no AUTOEXEC.BAT to tell", "autoexec = no\n", 3,
         part + "0 of 12 files and 1 of the 1 lines it put in were kept.",
         [](install_world &, std::string *) {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        install_world w;
        ASSERT_EQ(unattended(w, "").status, 0);
        std::string start;
        c.setup(w, &start);
        tree before = world_tree(w);

        outcome o = unattended(w, c.answers, 1, 1, start);
        EXPECT_EQ(o.status, c.status) << o.out << o.err;
        EXPECT_EQ(differ(world_tree(w), before), "");
        if (!c.dry_last.empty()) {
            EXPECT_EQ(last_line(o.out), c.dry_last);
        }

        o = unattended(w, c.answers, 0, 1, start);
        EXPECT_EQ(o.status, c.status) << o.out << o.err;
        EXPECT_EQ(last_line(o.out), c.last) << o.out;
        EXPECT_EQ(o.err, "");
        if (c.status == 0) {
            EXPECT_FALSE(
                path_exists(w.c + (c.answers.empty() ? "/RUVCAD" : "/SECOND") + "/CT.INI"));
        }
        // Copies kept away from the disk are said how to be removed.
        EXPECT_EQ(o.out.find("run the removal from the installation disk") != std::string::npos,
                  std::string(c.what) == "away from the disk")
            << o.out;
    }
}

// The installed TOVSET.EXE is the installer: started in the install
// directory, it removes the copies there, itself last, and the directory.
TEST(unattended, a_removal_from_the_install_directory_removes_itself_last)
{
    install_world w;
    ASSERT_EQ(unattended(w, "").status, 0);
    outcome o = unattended(w, "", 0, 1, w.c + "/RUVCAD");
    EXPECT_EQ(o.status, 0) << o.out;
    size_t exe = o.out.find("Removing C:\\RUVCAD\\TOVSET.EXE...Completed.\n");
    ASSERT_NE(exe, std::string::npos) << o.out;
    for (const std::string &f : product_files) {
        if (f != "TOVSET.EXE") {
            EXPECT_LT(o.out.find("Removing C:\\RUVCAD\\" + f + "...Completed.\n"), exe) << f;
        }
    }
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD"));
    EXPECT_EQ(get_file(w.bat(w.c)), old_autoexec);
}

// A list longer than the window waits on its last row before its first
// rows would scroll out unseen: every row of it is on the screen at some
// key, any key goes on (a key of two codes taken whole), and Ctrl-C there
// still breaks, with nothing removed.
TEST(unattended, a_long_removal_list_waits_before_rows_scroll_out_unseen)
{
    install_world w;
    ASSERT_EQ(unattended(w, "").status, 0);
    // Lines that look like the installer's own are listed as kept, a row
    // each.
    std::string bat = get_file(w.bat(w.c));
    const int many = 40;
    for (int i = 0; i < many; i++)
        bat += "SET RUVCAD=C:\\OLD" + std::to_string(i) + "\r\n";
    put_file(w.bat(w.c), bat);
    tree installed = world_tree(w);
    const std::string more = "Press a key to see more...";

    // The questions' defaults, Up at each pause (and at the question, which
    // passes it over), then No.
    std::vector<std::string> shots;  // the window before each key, its rows joined
    std::vector<bool> paused;
    auto watch = [&](int) {
        std::string rows;
        for (int r = 1; r <= WIN_ROWS; r++)
            rows += win_line(r) + "\n";
        shots.push_back(rows);
        paused.push_back(win_line(WIN_ROWS) == more);
    };
    auto removal = [&](const std::vector<int> &after) {
        start_world(w, "\r\r\r\r\r\r\r\r");
        hl_onkey(watch);
        for (int k : after)
            hl_key(k);
        opt = {};
        opt.uninstall = 1;
        tovset_options(&opt);
        int st = hl_run(tovset_main);
        tovset_options(nullptr);
        return st;
    };
    std::vector<int> keys;
    for (int i = 0; i < 6; i++)
        keys.insert(keys.end(), {0, 72});
    keys.insert(keys.end(), {'n', ' '});
    ASSERT_EQ(removal(keys), 0);
    hl_onkey(nullptr);
    EXPECT_EQ(differ(world_tree(w), installed), "");
    int pauses = 0;
    for (size_t k = 0; k < paused.size(); k++)
        if (paused[k] && (k == 0 || !paused[k - 1] || shots[k] != shots[k - 1]))
            pauses++;
    EXPECT_GE(pauses, 2);
    // Both codes of the key are read at the same pause.
    for (size_t k = 8; k + 1 < paused.size(); k += 2)
        if (paused[k]) {
            EXPECT_EQ(shots[k + 1], shots[k]) << "key " << k + 1;
        }
    // Every row of the list was seen before the question.
    std::string seen;
    for (const std::string &s : shots)
        seen += s;
    for (int i = 0; i < many; i++) {
        const std::string row = "Kept in C:\\AUTOEXEC.BAT line " + std::to_string(i + 4) +
                                ": SET RUVCAD=C:\\OLD" + std::to_string(i) + "\n";
        EXPECT_NE(seen.find(row), std::string::npos) << row;
    }
    EXPECT_NE(seen.find("Remove directory C:\\RUVCAD\n"), std::string::npos);
    EXPECT_EQ(screen_has("Shall I remove TOVIK as listed above"),
              "Shall I remove TOVIK as listed above");

    // Ctrl-C at the pause ends the run at once.
    EXPECT_EQ(removal({CON_BREAK}), 130);
    EXPECT_EQ(win_line(WIN_ROWS), more);
    EXPECT_EQ(differ(world_tree(w), installed), "");
}

// A run ended at a key lets go of every file and lock it holds, as the
// end of its process would: a removal whose list pauses is still reading
// AUTOEXEC.BAT under its lock, and a handle left open there keeps the
// file's name on Windows and its lock from the next run.
TEST(unattended, a_removal_broken_at_a_key_leaves_nothing_open)
{
    struct {
        const char *where;
        int kept_lines;  // SET lines of other installations, a row each
        const char *keys;
    } cases[] = {
        {"at a pause of a long list", 40, "\r\r\r\r\r\r\r\r"},
        {"at the question", 0, "\r\r\r\r\r\r\r\r "},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.where);
        install_world w;
        ASSERT_EQ(unattended(w, "").status, 0);
        std::string bat = get_file(w.bat(w.c));
        for (int i = 0; i < k.kept_lines; i++)
            bat += "SET RUVCAD=C:\\OLD" + std::to_string(i) + "\r\n";
        put_file(w.bat(w.c), bat);
        tree installed = world_tree(w);
        start_world(w, k.keys);
        hl_key(CON_BREAK);
        opt = {};
        opt.uninstall = 1;
        tovset_options(&opt);
        EXPECT_EQ(hl_run(tovset_main), 130);
        tovset_options(nullptr);
        EXPECT_EQ(hl_keys_left(), 0);
        char open_path[HOST_PATH];
        EXPECT_EQ(hook_open_files(open_path, sizeof open_path), 0) << open_path;
        EXPECT_EQ(differ(world_tree(w), installed), "");
    }
}

// A host that will not remove the running installer (Windows does not;
// here its copy is a mount point, which no unlink takes): both roads say
// that the removal was partial and why, the directory's reason naming
// the installer, not "other files".
TEST(unattended, a_running_installer_that_stays_makes_the_removal_partial)
{
    const std::string exe_kept =
        "Kept C:\\RUVCAD\\TOVSET.EXE: it is the running installer, which cannot be removed while "
        "it runs (" +
        std::string(strerror(EBUSY)) + "): delete it once TOVSET has ended\n";
    const std::string dir_kept = "Kept C:\\RUVCAD: the running installer TOVSET.EXE is still in "
                                 "it; remove it once TOVSET has ended\n";
    const std::string part =
        "TOVIK was removed in part: 1 of 12 files and 0 of the 2 lines it put in were kept.";
    for (int screen : {0, 1}) {
        SCOPED_TRACE(screen ? "on the screen" : "unattended");
        install_world w;
        ASSERT_EQ(unattended(w, "").status, 0);
        const std::string exe = w.c + "/RUVCAD/TOVSET.EXE";
        int r = on_readonly(exe, [&] {
            if (!screen) {
                outcome o = unattended(w, "", 0, 1, w.c + "/RUVCAD");
                EXPECT_EQ(o.status, 3) << o.out;
                EXPECT_NE(o.out.find(exe_kept), std::string::npos) << o.out;
                EXPECT_NE(o.out.find(dir_kept), std::string::npos) << o.out;
                EXPECT_EQ(last_line(o.out), part);
                return;
            }
            start_world(w, "\r\r\r\r\r\r\r\r y\r");
            drv_start((w.c + "/RUVCAD").c_str());
            opt = {};
            opt.uninstall = 1;
            tovset_options(&opt);
            EXPECT_EQ(hl_run(tovset_main), 0);
            tovset_options(nullptr);
            EXPECT_EQ(screen_has("TOVIK was removed in part, press any key to return to system."),
                      "TOVIK was removed in part, press any key to return to system.");
            EXPECT_EQ(screen_has("Uninstallation complete"),
                      "not on the screen: Uninstallation complete");
            const std::string said = hl_epilogue();
            EXPECT_EQ(said.compare(0, part.size() + 1, part + "\n"), 0) << said;
            EXPECT_NE(said.find(exe_kept), std::string::npos) << said;
            EXPECT_NE(said.find(dir_kept), std::string::npos) << said;
        });
        if (r < 0)
            GTEST_SKIP() << "no private mounts to be had";
        EXPECT_EQ(r, 1);
        EXPECT_EQ(tree_of(w.c + "/RUVCAD").size(), 1u);
    }
}

// Two installations on one drive share the load line of ACAD.LSP: the
// removal of one leaves it for the other, and says why; once the other
// is gone too, the line goes with the last.
TEST(unattended, the_load_line_stays_while_another_installation_needs_it)
{
    install_world w;
    ASSERT_EQ(unattended(w, "").status, 0);
    ASSERT_EQ(unattended(w, "directory = \\SECOND\n").status, 0);
    const std::string load = "(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK";
    const std::string lsp_both = get_file(w.lsp(w.c));

    outcome o = unattended(w, "directory = \\SECOND\n", 0, 1);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(
        o.out.find("Kept in C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP line 3: " + load +
                   ": the installation in C:\\RUVCAD (line 2 of C:\\AUTOEXEC.BAT) needs it\n"),
        std::string::npos)
        << o.out;
    EXPECT_EQ(get_file(w.lsp(w.c)), lsp_both);
    EXPECT_EQ(get_file(w.bat(w.c)), "SET RUVCAD=C:\\RUVCAD\r\n" + old_autoexec);
    EXPECT_TRUE(path_exists(w.c + "/RUVCAD/TOVIK.LSP"));
    EXPECT_FALSE(path_exists(w.c + "/SECOND"));

    // An installation whose loader is gone needs nothing: the last removal
    // takes the line.
    o = unattended(w, "", 0, 1);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(get_file(w.lsp(w.c)), old_acadlsp + "\r\n");

    // A SET line on a drive this run does not see may be another
    // installation's: the line stays, and the removal is partial.
    install_world u;
    ASSERT_EQ(unattended(u, "").status, 0);
    put_file(u.bat(u.c), get_file(u.bat(u.c)) + "SET RUVCAD=Q:\\TOVIK\r\n");
    o = unattended(u, "", 0, 1);
    EXPECT_EQ(o.status, 3) << o.out;
    EXPECT_NE(o.out.find("line 4 of C:\\AUTOEXEC.BAT names drive Q:, which is not mapped here"),
              std::string::npos)
        << o.out;
    EXPECT_NE(get_file(u.lsp(u.c)).find(load), std::string::npos);
}

// However the answer spells the drive's root, the removal never takes
// the mapped directory itself away.
TEST(unattended, a_removal_never_removes_a_drives_own_directory)
{
    for (const char *dir : {"\\.", "\\X\\..", "\\"}) {
        SCOPED_TRACE(dir);
        install_world w;
        // D: holds nothing but the installation.
        std::filesystem::remove_all(w.d + "/ACADR13");
        std::filesystem::remove(w.d + "/AUTOEXEC.BAT");
        const std::string answers = "drive = D\nautoexec = no\nacadlsp = no\ndirectory = ";
        ASSERT_EQ(unattended(w, answers + "\\\n").status, 0);
        outcome o = unattended(w, answers + dir + "\n", 0, 1);
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_TRUE(path_exists(w.d)) << o.out;
        EXPECT_EQ(tree_of(w.d).size(), 0u);
    }
}

#ifndef _WIN32
// An install directory that is the user's link to a directory elsewhere:
// the installation's files in it go, the link and the directory it leads
// to stay, and the removal says so, the dry run the same.
TEST(unattended, a_removal_keeps_an_install_directory_that_is_a_link)
{
    install_world w;
    const std::string real = w.t / "elsewhere";
    mkdir(real.c_str(), 0755);
    ASSERT_EQ(symlink(real.c_str(), (w.c + "/RUVCAD").c_str()), 0);
    ASSERT_EQ(unattended(w, "").status, 0);
    ASSERT_TRUE(path_exists(real + "/CT.INI"));
    const std::string kept = "Kept C:\\RUVCAD: it is a link of the user's\n";
    const std::string last = "removed in part: 0 of 12 files and 0 of the 2 lines it put in ";

    tree before = world_tree(w);
    outcome o = unattended(w, "", 1, 1);
    EXPECT_EQ(o.status, 3) << o.out << o.err;
    EXPECT_NE(o.out.find(kept), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Remove directory"), std::string::npos) << o.out;
    EXPECT_EQ(last_line(o.out),
              "TOVIK would be " + last + "would be kept; so would the link C:\\RUVCAD.");
    EXPECT_EQ(differ(world_tree(w), before), "");

    o = unattended(w, "", 0, 1);
    EXPECT_EQ(o.status, 3) << o.out << o.err;
    EXPECT_NE(o.out.find(kept), std::string::npos) << o.out;
    EXPECT_EQ(last_line(o.out), "TOVIK was " + last + "were kept; so was the link C:\\RUVCAD.");
    EXPECT_EQ(o.err, "");
    struct stat st;
    EXPECT_EQ(lstat((w.c + "/RUVCAD").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(path_exists(real));
    EXPECT_EQ(tree_of(real).size(), 0u);
    EXPECT_EQ(get_file(w.bat(w.c)), old_autoexec);
}
#endif

// Asked on the screens of an installation, nothing made while asking, one
// question before anything goes.
TEST(unattended, an_interactive_removal_asks_once_before_it_removes)
{
    install_world w;
    tree before = world_tree(w);
    ASSERT_EQ(unattended(w, "").status, 0);
    tree installed = world_tree(w);

    // The list of a whole installation and the question's room are more than
    // the window holds: a space lets it go on from its pause.
    ASSERT_EQ(interactive(w, "\r\r\r\r\r\r\r\r n\r", nullptr, 1), 0);
    EXPECT_EQ(screen_has("Shall I remove TOVIK as listed above"),
              "Shall I remove TOVIK as listed above");
    EXPECT_EQ(screen_has("Nothing was removed, press any key to return to system."),
              "Nothing was removed, press any key to return to system.");
    EXPECT_EQ(differ(world_tree(w), installed), "");

    EXPECT_EQ(hl_epilogue(), "Nothing was removed.\n");
    EXPECT_FALSE(hl_epilogue_err());

    ASSERT_EQ(interactive(w, "\r\r\r\r\r\r\r\r y\r", nullptr, 1), 0);
    EXPECT_EQ(screen_has("Uninstallation complete, press any key to return to system."),
              "Uninstallation complete, press any key to return to system.");
    // What went is told once the terminal is given back, as an
    // installation's summary tells what it made.
    EXPECT_EQ(hl_epilogue(),
              "TOVIK was removed.\n"
              "Removed 12 files from C:\\RUVCAD (" +
                  native(w.c + "/RUVCAD") +
                  ").\n"
                  "Changed C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP (" +
                  native(w.lsp(w.c)) +
                  "), taking out the line:\n"
                  "    (load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK\n"
                  "Changed C:\\AUTOEXEC.BAT (" +
                  native(w.bat(w.c)) +
                  "), taking out the line:\n"
                  "    SET RUVCAD=C:\\RUVCAD\n"
                  "Removed the directory C:\\RUVCAD (" +
                  native(w.c + "/RUVCAD") + ").\n");
    EXPECT_FALSE(hl_epilogue_err());
    // The rewrite ends the last line of ACAD.LSP, as the insertion did.
    EXPECT_EQ(get_file(w.lsp(w.c)), old_acadlsp + "\r\n");
    put_file(w.lsp(w.c), old_acadlsp);
    EXPECT_EQ(differ(world_tree(w), before), "");

    // Nothing installed where the answers point: no directory is made.
    install_world fresh;
    tree empty = world_tree(fresh);
    ASSERT_EQ(interactive(fresh, "\rNEW\r\r\r\r\r\r\ry\r", nullptr, 1), 0);
    EXPECT_EQ(differ(world_tree(fresh), empty), "");
    EXPECT_EQ(hl_epilogue(), "No installation of TOVIK was found here.\n");

    // A partial removal lists what it kept, and why.
    ASSERT_EQ(unattended(fresh, "").status, 0);
    put_file(fresh.c + "/RUVCAD/TK.INI", "mine\r\n");
    ASSERT_EQ(interactive(fresh, "\r\r\r\r\r\r\r\r y\r", nullptr, 1), 0);
    std::string sum = hl_epilogue();
    EXPECT_EQ(sum.substr(0, sum.find('\n')),
              "TOVIK was removed in part: 1 of 12 files and 0 of the 2 lines it put in were kept.");
    EXPECT_NE(sum.find("Removed 11 files from C:\\RUVCAD"), std::string::npos) << sum;
    EXPECT_NE(sum.find("Kept C:\\RUVCAD\\TK.INI: it differs from the installation disk's file\n"),
              std::string::npos)
        << sum;
}

// The answers that cannot be saved are reported once the screen is given
// back; the installation goes on.
TEST(unattended, answers_that_cannot_be_saved_do_not_stop_the_installation)
{
    install_world w;
    std::string saved = w.t / "no/such/dir.txt";
    std::string err;
    ASSERT_EQ(interactive(w, "\r\r\r\r\r\r\r\r\r", saved.c_str(), 0, &err), 0);
    EXPECT_EQ(err,
              "tovset: " + saved + ": the answers could not be saved: No such file or directory\n");
    EXPECT_TRUE(path_exists(w.c + "/RUVCAD/CATALOG.TXT"));
    EXPECT_NE(get_file(w.bat(w.c)), old_autoexec);
}

// Ended by a signal or an error, a run without a screen says on standard
// error what it had done, as the screen's summary would: the lines on
// standard output may have gone to a reader that is gone.
TEST(unattended, a_bad_end_says_on_standard_error_what_was_done)
{
    const std::string c = "tovset: ";
    const struct {
        const char *name;
        int uninstall;      // 2: a dry run of the installation
        int brk;            // a SIGTERM at this look, or 0
        const char *fault;  // a write that fails, or nullptr
        int status;
        std::string err;  // with {C} for drive C:'s host directory
    } cases[] = {
        {"a signal during the copies", 0, 3, nullptr, 143,
         c + "TOVSET was stopped before the installation was complete.\n" + c +
             "Done before it:\n" + c + "Made the directory C:\\RUVCAD ({C}/RUVCAD).\n" + c +
             "Wrote 1 file into C:\\RUVCAD ({C}/RUVCAD).\n"},
        {"a failed write", 0, 0, "RUVCAD\\TOVIK.HLX", 1,
         c + "Done before it:\n" + c + "Made the directory C:\\RUVCAD ({C}/RUVCAD).\n" + c +
             "Wrote 6 files into C:\\RUVCAD ({C}/RUVCAD).\n" + c +
             "warning: C:\\RUVCAD\\TOVIK.HLX was taken away: its copy failed.\n"},
        // At the look after the first file's removal.
        {"a signal in the removal", 1, 11, nullptr, 143,
         c + "TOVSET was stopped before the removal was complete.\n" + c + "Done before it:\n" + c +
             "Removed 1 file from C:\\RUVCAD ({C}/RUVCAD).\n" + c +
             "Changed C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP ({C}/ACADR13/COMMON/SUPPORT/"
             "ACAD.LSP), taking out the line:\n" +
             c + "    (load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK\n" + c +
             "Changed C:\\AUTOEXEC.BAT ({C}/AUTOEXEC.BAT), taking out the line:\n" + c +
             "    SET RUVCAD=C:\\RUVCAD\n"},
        {"a signal in a dry run", 2, 3, nullptr, 143,
         c + "TOVSET was stopped before the installation was complete.\n" + c +
             "Nothing was changed.\n"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        install_world w;
        if (k.uninstall == 1) {
            ASSERT_EQ(unattended(w, "").status, 0);
        }
        answers_file = ua_answers(w, "");
        start_world(w, "");
        opt = {};
        opt.answers = answers_file.c_str();
        opt.uninstall = k.uninstall == 1;
        opt.dry_run = k.uninstall == 2;
        if (k.brk)
            hl_break_at(k.brk, 143);
        if (k.fault)
            dfault_write(k.fault, 10);
        int st = ua_run(opt).status;
        dfault_write(nullptr, 0);
        EXPECT_EQ(st, k.status);
        EXPECT_EQ(hl_epilogue(), at_c(k.err, w));
        EXPECT_TRUE(hl_epilogue_err());
    }
}

#ifndef _WIN32
// The answers go to a new file, or in place of a file that is there: it
// keeps its permissions (and, for root, its owner and group); a link keeps
// being a link and its target gets them. The summary names the file.
TEST(unattended, saved_answers_take_the_place_of_the_file_and_the_summary_names_it)
{
    enum { NEW, EXISTING, LINK };
    for (int kind : {NEW, EXISTING, LINK}) {
        SCOPED_TRACE(kind);
        install_world w;
        const std::string saved = w.t / "site.ans", target = w.t / "target.ans";
        const bool root = geteuid() == 0;
        if (kind != NEW) {
            const std::string f = kind == LINK ? target : saved;
            put_file(f, "old answers\n");
            ASSERT_EQ(chmod(f.c_str(), 0640), 0);
            if (root) {
                ASSERT_EQ(chown(f.c_str(), 1234, 5678), 0);
            }
            if (kind == LINK) {
                ASSERT_EQ(symlink(target.c_str(), saved.c_str()), 0);
            }
        }
        ASSERT_EQ(interactive(w, "\r\r\r\r\r\r\r\r\r", saved.c_str()), 0);
        const std::string got = get_file(saved);
        EXPECT_EQ(got.rfind("# Answers for tovset", 0), 0u) << got;
        EXPECT_NE(hl_epilogue().find("Saved the answers to " + saved + ".\n"), std::string::npos)
            << hl_epilogue();
        struct stat st;
        ASSERT_EQ(lstat(saved.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), kind == LINK);
        ASSERT_EQ(stat(saved.c_str(), &st), 0);
        if (kind == NEW) {
            mode_t mask = umask(0);
            umask(mask);
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
        } else {
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            if (root) {
                EXPECT_EQ(st.st_uid, 1234u);
                EXPECT_EQ(st.st_gid, 5678u);
            }
        }
        if (kind == LINK) {
            EXPECT_EQ(get_file(target), got);
        }
    }
}
#endif

// Each allocation of an unattended installation and of its removal made
// to fail in turn: the run ends with the memory message on standard error
// and status 1, whatever it had reached.
TEST(unattended, a_failed_allocation_ends_the_run_with_status_1)
{
    for (int uninstall : {0, 1}) {
        int ended = 0;
        for (long n = 1; n < 500; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (uninstall ? " of the removal" : ""));
            install_world w;
            if (uninstall) {
                ASSERT_EQ(unattended(w, "").status, 0);
            }
            answers_file = ua_answers(w, "");
            start_world(w, "");
            opt = {};
            opt.answers = answers_file.c_str();
            opt.uninstall = uninstall;
            heap_fail_at(n);
            outcome o = ua_run(opt);
            heap_fail_at(0);
            if (o.returned && o.status == 0) {
                ended = 1;
                break;
            }
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "tovset: Memory allocation error.\n");
        }
        EXPECT_TRUE(ended) << "the run never got through";
    }
}

// Of the summary an unattended run writes only its warnings, on standard
// error: a reinstall into another directory is told of the older SET line
// that DOS takes instead; the lines on standard output stay the progress.
TEST(unattended, a_reinstall_elsewhere_warns_on_standard_error_only)
{
    install_world w;
    outcome o = unattended(w, "");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    o = unattended(w, "directory = OTHER\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(
        o.err,
        "tovset: warning: line 2 of C:\\AUTOEXEC.BAT sets RUVCAD again, to another directory; DOS "
        "takes that later line, not the new first one.\n");
    EXPECT_EQ(o.out.find("Warning"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("is installed"), std::string::npos) << o.out;
}

namespace {

int held_by_other = -1;

void other_run_done(int tries)
{
    if (tries == 2 && held_by_other >= 0) {
        host_close(held_by_other);
        held_by_other = -1;
    }
}

}  // namespace

// A file another run holds: the run says once, on a line of its own, what
// it waits for, and its row then finishes as usual.
TEST(unattended, a_file_another_run_holds_is_waited_for_and_said_once)
{
    install_world w;
    held_by_other = host_open_lock(w.bat(w.c).c_str(), 1);
    ASSERT_GE(held_by_other, 0);
    ASSERT_EQ(host_trylock(held_by_other), 0);
    hook_naps(other_run_done);
    outcome o = unattended(w, "");
    hook_naps(nullptr);
    if (held_by_other >= 0)
        host_close(held_by_other);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string wait =
        "Modifying C:\\AUTOEXEC.BAT...\n"
        "Waiting for another program or TOVSET run to finish with C:\\AUTOEXEC.BAT.\n"
        "Modifying C:\\AUTOEXEC.BAT...Completed.\n";
    size_t at = o.out.find(wait);
    EXPECT_NE(at, std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Waiting", at + wait.size()), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
}
