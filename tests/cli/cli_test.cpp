// The command line of the built installer, outside any terminal: each
// option, each mistake, the stream each message goes to and the status.
// Nothing here has a terminal, so a run that gets past the command line
// and its drives and would ask the questions ends with "needs a
// terminal" and status 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/tmpdir.h"

namespace {

struct result {
    int status;
    std::string out, err;
};

// The installer in dir with these arguments and, of the drive variables,
// only these; its standard input on /dev/null, its output in files.
result run(const tmpdir &t, const std::string &dir, const std::vector<std::string> &args,
           const std::vector<std::pair<std::string, std::string>> &env = {},
           const std::string &input = "/dev/null")
{
    std::string out = t / "stdout", err = t / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        for (char c = 'A'; c <= 'Z'; c++)
            unsetenv((std::string("TOVSET_DRIVE_") + c).c_str());
        unsetenv("NO_COLOR");
        for (auto &e : env)
            setenv(e.first.c_str(), e.second.c_str(), 1);
        int in = open(input.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(126);
        std::vector<char *> v{const_cast<char *>(TOVSET_BIN)};
        for (const std::string &a : args)
            v.push_back(const_cast<char *>(a.c_str()));
        v.push_back(nullptr);
        execv(TOVSET_BIN, v.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), get_file(out), get_file(err)};
}

const std::string try_help = "\nTry 'tovset --help'.\n";
const std::string no_terminal = "tovset: this program needs a terminal\n";

}  // namespace

TEST(cli, help_and_version_go_to_standard_output)
{
    tmpdir t;
    for (const char *o : {"--version", "-V"}) {
        result v = run(t, t.dir, {o});
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, "tovset 2.0\n");
        EXPECT_EQ(v.err, "");
    }

    result h = run(t, t.dir, {"--help"});
    EXPECT_EQ(run(t, t.dir, {"-h"}).out, h.out);
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(h.out.compare(0, 14, "Usage: tovset "), 0) << h.out;
    // Help needs no drive (none is mapped here). A line for each option
    // and each exit status, the manual page last, all of it in 24 rows of 80 columns: with the shell's prompt after
    // it, it still fits a window of 25.
    for (const char *s : {"\n  --drive X=DIR ",
                          "\n  --dosbox FILE ",
                          "\n  --disk FILE ",
                          "\n  --answers FILE ",
                          "\n  --dry-run ",
                          "\n  --uninstall ",
                          "\n  --save-answers FILE ",
                          "\n  --set KEY=VALUE ",
                          "\n  --work-dir DIR ",
                          "\n  --log FILE ",
                          "\n  -h, --help ",
                          "\n  -V, --version ",
                          "\nExit status   0 ",
                          "\n              1 ",
                          "\n              2 ",
                          "\n              3 ",
                          "\n              4 ",
                          "\n            130 ",
                          "131 SIGQUIT",
                          "man tovset\n"})
        EXPECT_NE(h.out.find(s), std::string::npos) << s;
    size_t rows = 0;
    for (size_t i = 0, n = 0; i < h.out.size(); i = n + 1, rows++) {
        n = h.out.find('\n', i);
        EXPECT_LT(n - i, 80u) << h.out.substr(i, n - i);
    }
    EXPECT_LE(rows, 24u) << h.out;
}

TEST(cli, usage_mistakes_end_with_status_2_before_anything_else)
{
    tmpdir t;
    const struct {
        std::vector<std::string> args;
        std::string err;  // after "tovset: ", before the pointer to --help
    } cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"-x"}, "unrecognized option '-x'"},
        {{"--d"}, "option '--d' is ambiguous"},
        {{"--drive"}, "option '--drive' requires an argument"},
        {{"--help=yes"}, "option '--help' does not take an argument"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--drive", "C=.", "--", "--help"}, "unexpected argument '--help'"},
        {{"--drive", "1=."}, "--drive wants X=DIR with a drive letter A to Z: '1=.'"},
        {{"--drive", "C:."}, "--drive wants X=DIR with a drive letter A to Z: 'C:.'"},
        {{"--drive", "C="}, "--drive wants X=DIR with a drive letter A to Z: 'C='"},
        {{"--drive", "C=.", "--drive", "c=."}, "drive C: is given twice with --drive"},
        {{"--dosbox", "a", "--dosbox", "b"}, "option '--dosbox' is given twice"},
        {{"--disk", "a", "--disk", "b"}, "option '--disk' is given twice"},
        {{"--disk", "a.img", "--drive", "a=."}, "--disk is drive A:, which --drive A= names too"},
        {{"--answers", ""}, "option '--answers' needs a file name"},
        {{"--dry-run"}, "--dry-run needs --answers FILE, --set KEY=VALUE or --uninstall"},
        {{"--save-answers", "s", "--answers", "a"},
         "--save-answers is for runs that ask the questions, not with --answers"},
        {{"--save-answers", "s", "--uninstall"},
         "--save-answers saves the answers of an installation, not of --uninstall"},
        {{"--save-answers", "s", "--set", "drive=d"},
         "--save-answers is for runs that ask the questions, not with --set"},
        {{"--log", "a", "--log", "b"}, "option '--log' is given twice"},
        {{"--log", ""}, "option '--log' needs a file name"},
        {{"--set"}, "option '--set' requires an argument"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.err);
        result r = run(t, t.dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tovset: " + c.err + try_help);
    }
}

// Each way a drive is mapped, which of them wins, and each mapping that
// cannot be used: named with its option, variable or line, status 2, and
// nothing written to the terminal or the drives.
TEST(cli, drives_are_mapped_and_checked_before_the_terminal)
{
    tmpdir t;
    mkdir((t / "c").c_str(), 0755);
    mkdir((t / "disk").c_str(), 0755);
    put_file(t / "file", "");
    std::string c = t / "c", disk = t / "disk";
    put_file(t / "dosbox.conf", "[autoexec]\nmount c c\nmount d \"" + t.dir + "/missing\"\n");
    put_file(t / "good.conf", "[autoexec]\nmount c c\nimgmount d d.iso -t iso\n");
    put_file(t / "img.conf", "[autoexec]\nimgmount c c -t hdd\nimgmount d gone.img\n");
    put_file(t / "dir.conf", "[autoexec]\nimgmount c c -t hdd\n");
    mkfifo((t / "fifo").c_str(), 0644);
    const std::string conf = t / "dosbox.conf", good = t / "good.conf", img = t / "img.conf",
                      dir = t / "dir.conf";

    const struct {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int status;
        std::string err;
    } cases[] = {
        {"nothing mapped",
         {},
         {},
         2,
         "tovset: no DOS drive is mapped: map drive C: with --drive C=DIR, "
         "TOVSET_DRIVE_C=DIR or --dosbox FILE\n"},
        {"an empty variable maps nothing",
         {},
         {{"TOVSET_DRIVE_C", ""}},
         2,
         "tovset: no DOS drive is mapped: map drive C: with --drive C=DIR, "
         "TOVSET_DRIVE_C=DIR or --dosbox FILE\n"},
        {"--drive relative to the start", {"--drive", "c=../c"}, {}, 1, no_terminal},
        {"--drive missing",
         {"--drive", "C=../nowhere"},
         {},
         2,
         "tovset: --drive C=../nowhere: No such file or directory\n"},
        {"--drive neither a directory nor a file",
         {"--drive", "C=../fifo"},
         {},
         2,
         "tovset: --drive C=../fifo: not a directory or a regular file\n"},
        {"--drive a partition of a missing image",
         {"--drive", "C=../gone.img@1"},
         {},
         2,
         "tovset: --drive C=../gone.img@1: No such file or directory\n"},
        {"--disk a directory", {"--disk", "."}, {}, 2, "tovset: --disk .: Is a directory\n"},
        {"variable", {}, {{"TOVSET_DRIVE_C", c}}, 1, no_terminal},
        {"variable not absolute",
         {},
         {{"TOVSET_DRIVE_C", "../c"}},
         2,
         "tovset: TOVSET_DRIVE_C=../c: not an absolute path\n"},
        {"variable missing",
         {},
         {{"TOVSET_DRIVE_E", t / "nowhere"}},
         2,
         "tovset: TOVSET_DRIVE_E=" + t.dir + "/nowhere: No such file or directory\n"},
        {"--drive wins over the variable",
         {"--drive", "C=" + c},
         {{"TOVSET_DRIVE_C", "relative"}},
         1,
         no_terminal},
        {"the configuration, its CD image warned of",
         {"--dosbox", good},
         {},
         1,
         "tovset: warning: " + good +
             ":3: imgmount passed over: a CD image cannot be a drive here\n" + no_terminal},
        {"an image that is missing",
         {"--dosbox", img},
         {{"TOVSET_DRIVE_C", c}},
         2,
         "tovset: " + img + ":3: imgmount D " + t.dir + "/gone.img: No such file or directory\n"},
        {"a directory is no image",
         {"--dosbox", dir},
         {},
         2,
         "tovset: " + dir + ":2: imgmount C " + c + ": Is a directory\n"},
        {"a mount that cannot be used",
         {"--dosbox", conf},
         {},
         2,
         "tovset: " + conf + ":3: mount D " + t.dir + "/missing: No such file or directory\n"},
        {"the variable wins over the configuration",
         {"--dosbox", conf},
         {{"TOVSET_DRIVE_D", c}},
         1,
         no_terminal},
        {"--drive wins over the configuration",
         {"--dosbox", conf, "--drive", "d=" + c},
         {},
         1,
         no_terminal},
        {"no configuration",
         {"--dosbox", "nowhere.conf"},
         {},
         2,
         "tovset: --dosbox nowhere.conf: No such file or directory\n"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        result r = run(t, disk, k.args, k.env);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, k.err);
    }
    // Nothing was made on any drive or on the disk.
    EXPECT_EQ(system(("test -z \"$(find " + c + " " + disk + " -mindepth 1)\"").c_str()), 0);
}

// The options of the runs without questions reach them: what each ends
// with on a drive and a disk that hold nothing (the runs themselves are
// tested with the installation disk elsewhere). A removal and the saving
// of answers without an answers file ask the questions, so they need the
// terminal.
TEST(cli, the_unattended_options_reach_their_runs)
{
    tmpdir t;
    mkdir((t / "c").c_str(), 0755);
    mkdir((t / "disk").c_str(), 0755);
    put_file(t / "empty.txt", "");
    put_file(t / "bad.txt", "\ncolour = red\n");
    const std::string disk = t / "disk", drive = "C=" + (t / "c");

    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--answers", "../empty.txt"},
         1,
         "",
         "tovset: Error - cannot open TOVSET.EXE for reading, TOVSET cancelled. (No such file or "
         "directory)\n"
         "tovset: Nothing was changed.\n"},
        {{"--answers", "../empty.txt", "--dry-run"},
         1,
         "",
         "tovset: Error - cannot open TOVSET.EXE for reading, TOVSET cancelled. (No such file or "
         "directory)\n"
         "tovset: Nothing was changed.\n"},
        {{"--uninstall"}, 1, "", no_terminal},
        {{"--save-answers", "../saved.txt"}, 1, "", no_terminal},
        // A removal needs no installation disk.
        {{"--uninstall", "--answers", "../missing.txt"},
         2,
         "",
         "tovset: ../missing.txt: No such file or directory\n"},
        {{"--uninstall", "--answers", "../bad.txt"},
         2,
         "",
         "tovset: ../bad.txt:2: unknown key \"colour\"\n"},
        // Nothing of an installation there: a status of its own.
        {{"--uninstall", "--answers", "../empty.txt", "--dry-run"},
         4,
         "No installation of TOVIK was found here.\n",
         ""},
        {{"--uninstall", "--answers", "../empty.txt"},
         4,
         "Removing TOVIK...\nNo installation of TOVIK was found here.\n",
         ""},
    };
    for (auto &k : cases) {
        std::vector<std::string> args = {"--drive", drive};
        args.insert(args.end(), k.args.begin(), k.args.end());
        SCOPED_TRACE(k.args[0] + " " + k.args.back());
        result r = run(t, disk, args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, k.err);
    }
    EXPECT_FALSE(path_exists(t / "saved.txt"));
    EXPECT_EQ(system(("test -z \"$(find " + (t / "c") + " " + disk + " -mindepth 1)\"").c_str()),
              0);
}

// A log that cannot be kept ends the run at its start, before the drives
// are looked at: nothing that could block or is no plain file, a place
// that cannot be written, the answers file the run is to save.
TEST(cli, a_log_that_cannot_be_kept_is_refused_at_the_start)
{
    tmpdir t;
    mkdir((t / "c").c_str(), 0755);
    mkdir((t / "dir").c_str(), 0755);
    mkfifo((t / "fifo").c_str(), 0644);
    put_file(t / "saved.txt", "keep\n");
    const std::string drive = "C=" + (t / "c");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--log", t / "fifo"}, "tovset: --log " + (t / "fifo") + ": not a regular file\n"},
        {{"--log", "/dev/null"}, "tovset: --log /dev/null: not a regular file\n"},
        {{"--log", t / "dir"}, "tovset: --log " + (t / "dir") + ": not a regular file\n"},
        {{"--log", t / "none/log"},
         "tovset: --log " + (t / "none/log") + ": No such file or directory\n"},
        {{"--log", t / "saved.txt", "--save-answers", t / "saved.txt"},
         "tovset: --log " + (t / "saved.txt") + ": it is the file --save-answers writes\n"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.args[1]);
        std::vector<std::string> args = {"--drive", drive};
        args.insert(args.end(), k.args.begin(), k.args.end());
        result r = run(t, t.dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, k.err);
    }
    EXPECT_EQ(system(("test -z \"$(find " + (t / "c") + " -mindepth 1)\"").c_str()), 0);
    // The log refused for the answers to save got its start and its end:
    // it was the log until then.
    std::string saved = get_file(t / "saved.txt");
    EXPECT_EQ(saved.compare(0, 5, "keep\n"), 0);
    EXPECT_NE(saved.find(" end status 2\n"), std::string::npos) << saved;
}

// --answers - takes the answers from standard input; its messages name it.
TEST(cli, answers_from_standard_input)
{
    tmpdir t;
    mkdir((t / "c").c_str(), 0755);
    put_file(t / "in.txt", "drive = c\ncolour = red\n");
    put_file(t / "big.txt", std::string(70000, '#'));
    result r = run(t, t.dir, {"--drive", "C=" + (t / "c"), "--answers", "-", "--uninstall"}, {},
                   t / "in.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tovset: standard input:2: unknown key \"colour\"\n");
    r = run(t, t.dir, {"--drive", "C=" + (t / "c"), "--answers", "-", "--uninstall", "--dry-run"},
            {}, t / "big.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tovset: standard input: longer than 65536 bytes, not an answers file\n");
}

// The log's first lines and its last come from the process's entry: the
// version and the options, the drives, and the status it ends with, here
// after a fatal error and after a drive that cannot be mapped, each with
// its message and the system's reason.
TEST(cli, the_log_starts_with_the_options_and_ends_with_the_status)
{
    tmpdir t;
    mkdir((t / "c").c_str(), 0755);
    put_file(t / "empty.txt", "");
    const std::string log = t / "run.log";
    // The time is local, with its offset from UTC: half an hour east of
    // it, then three hours west.
    result r = run(t, t.dir, {"--drive", "c=" + (t / "c"), "--answers", "empty.txt", "--log", log},
                   {{"TZ", "XYZ-5:30"}});
    EXPECT_EQ(r.status, 1);
    r = run(t, t.dir, {"--drive", "c=" + (t / "none"), "--log", log, "--set", "ct_name=A B"},
            {{"TZ", "ABC+3"}});
    EXPECT_EQ(r.status, 2);
    std::string text = get_file(log), want, offsets;
    for (size_t i = 0, e; (e = text.find('\n', i)) != std::string::npos; i = e + 1) {
        offsets += text.substr(i + 19, 7);
        want += text.substr(i + 26, e - i - 26) + "\n";  // the time stamp taken off
    }
    EXPECT_EQ(offsets, "+05:30 +05:30 +05:30 +05:30 +05:30 -03:00 -03:00 -03:00 ");
    EXPECT_EQ(want, "start tovset 2.0, options: --drive c=" + (t / "c") +
                        " --answers empty.txt --log " + log +
                        "\n"
                        "drive A: " +
                        t.dir +
                        " (current, at \\)\n"
                        "drive C: " +
                        (t / "c") +
                        "\n"
                        "error Error - cannot open TOVSET.EXE for reading, TOVSET cancelled. (" +
                        strerror(ENOENT) +
                        ")\n"
                        "end status 1\n"
                        "start tovset 2.0, options: --drive c=" +
                        (t / "none") + " --log " + log +
                        " --set 'ct_name=A B'\n"
                        "error --drive C=" +
                        (t / "none") + ": " + strerror(ENOENT) +
                        "\n"
                        "end status 2\n");
}
