// Real faults of real media under the default installation, each set up
// in a mount namespace of the run's own, so that nothing of it is seen
// outside or outlives the run: a write-protected installation disk, a
// read-only install directory and AUTOEXEC.BAT, a tiny drive C: that
// fills up during a copy and during the AUTOEXEC.BAT rewrite, and a
// product file that even root cannot read. Then the limits of the process
// and of the tree: a file-size limit, and two runs on one tree at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <fstream>
#include <sstream>

#include "tests/e2e/faults.h"

namespace fs = std::filesystem;

namespace {

// What a tmpfs counts its room in.
const long page = sysconf(_SC_PAGESIZE);

long pages(size_t bytes)
{
    return ((long)bytes + page - 1) / page;
}

bool namespaces_work(const std::string &dir, std::string *why)
{
    if (geteuid() != 0) {
        *why = "mounting needs root";
        return false;
    }
    return fault_can({"unshare", "-m", "--propagation", "private", "mount", "-t", "tmpfs", "-o",
                      "size=64k", "none", dir},
                     why) &&
           fault_can({"nsenter", "--version"}, why);
}

#define NEED_NAMESPACES(b)                                                                         \
    do {                                                                                           \
        std::string why_;                                                                          \
        if (!namespaces_work((b).s.dir.dir, &why_))                                                \
            GTEST_SKIP() << "no private mount namespace here: " << why_;                           \
    } while (0)

// The run in a mount namespace of its own, once the shell commands of
// `setup` have run there ($1 is the sandbox's root). The installer starts
// in the disk, entered after the mounts so that it is on them.
void in_namespace(fault_sandbox *b, const std::string &setup)
{
    b->r.args = {"-m",      "--propagation",
                 "private", "sh",
                 "-c",      "set -e; " + setup + "; cd \"$1/disk\"; exec \"$2\"",
                 "sh",      b->root,
                 b->r.prog};
    b->r.prog = "unshare";
}

std::string read_only(const std::string &what)
{
    return "mount --bind \"$1/" + what + "\" \"$1/" + what + "\"; mount -o remount,bind,ro \"$1/" +
           what + "\"";
}

// A command in the run's namespace while it waits.
int in_run(fault_sandbox *b, std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {"nsenter", "-t", std::to_string(e2e_pid(&b->s)), "-m"});
    std::string out, err;
    int st = run_plain(argv, &out, &err);
    if (st != 0)
        ADD_FAILURE() << argv[4] << ": " << err;
    return st;
}

// A drive C: of the namespace alone: what it holds is copied out while the
// run waits at its last key, and put where the checks look once it ended.
void keep_drive(fault_sandbox *b)
{
    in_run(b, {"cp", "-a", b->at("C") + "/.", b->at("C.after")});
}

void take_kept_drive(fault_sandbox *b)
{
    fs::remove_all(b->at("C"));
    fs::rename(b->at("C.after"), b->at("C"));
}

// The drive's files moved aside, for the namespace to copy onto its tmpfs.
void stage_drive(fault_sandbox *b)
{
    fs::rename(b->at("C"), b->at("C.files"));
    fs::create_directory(b->at("C"));
    fs::create_directory(b->at("C.after"));
}

int rows_with(const pane &p, const std::string &text)
{
    int n = 0;
    for (int r = 1; r <= 21; r++)
        n += win_text(p, r).find(text) != std::string::npos;
    return n;
}

// The fatal message on its row, under the progress row it ends.
void expect_fatal_under(const pane &p, const std::string &row, const std::string &msg)
{
    int r = win_find(p, msg);
    ASSERT_GT(r, 0) << pane_dump(p);
    EXPECT_EQ(win_text(p, r - 2), row) << pane_dump(p);
    EXPECT_EQ(win_text(p, r - 1), "");
}

}  // namespace

// The work file cannot be made on the protected disk: the retry asks, and
// asks again on Enter while the disk stays protected; made writable, the
// next Enter lets the installation go on to its end.
TEST(e2e_faults_mounts, write_protected_disk_asks_until_it_is_writable)
{
    fault_sandbox b;
    NEED_NAMESPACES(b);
    const fault_files &f = fault_demo();
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());
    fault_sandbox_init(&b, f);
    in_namespace(&b, read_only("disk"));
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_RETRY) << pane_dump(p);
    int m = win_find(p, "Modifying C:\\AUTOEXEC.BAT...");
    ASSERT_GT(m, 0) << pane_dump(p);
    EXPECT_EQ(win_text(p, m + 1), txt_protected);
    EXPECT_EQ(win_text(p, m + 2), txt_when_ready);

    e2e_keys(&b.s, {"Enter"});
    ASSERT_TRUE(e2e_expect_screen(&b.s, [](const pane &q) {
        EXPECT_EQ(rows_with(q, txt_when_ready), 2);
        EXPECT_EQ(rows_with(q, txt_protected), 2);
    }));
    EXPECT_FALSE(path_exists(b.at(fault_work)));

    ASSERT_EQ(in_run(&b, {"mount", "-o", "remount,bind,rw", b.at("disk")}), 0);
    e2e_keys(&b.s, {"Enter"});
    ASSERT_TRUE(e2e_wait_text(&b.s, txt_complete, &p)) << pane_dump(p);
    EXPECT_EQ(rows_with(p, txt_when_ready), 2) << "asked no more once writable";
    EXPECT_EQ(fault_finish(&b), 0);
    expect_nothing_lost(b, f, loader, p, false);
}

namespace {

// Media that fail under the default run so that it ends with a fatal
// message under the progress row of the step that failed, and the checks
// of what each leaves besides the rule on every end.
enum medium { READ_ONLY_DIR, READ_ONLY_AUTOEXEC, FULL_IN_A_COPY, FULL_IN_THE_REWRITE };

struct mount_case {
    const char *name;
    medium m;
    const char *row;  // the progress row the fault ends; nullptr: the checks
                      // before the first write found it
    const char *msg;  // the message under it
    const char *why;  // with the checks: the system's reason on the next row
};

const mount_case mount_cases[] = {
    // Nothing can be made in the install directory: the loader file of an
    // earlier installation left as it was.
    {"read_only_install_directory", READ_ONLY_DIR, "Building C:\\RUVCAD\\TOVIK.LSP...",
     "Error - cannot open C:\\RUVCAD\\TOVIK.LSP for writing, TOVSET cancelled.", nullptr},
    // AUTOEXEC.BAT cannot be written: seen before the first write, the
    // file as it was, and no work file.
    {"read_only_autoexec", READ_ONLY_AUTOEXEC, nullptr,
     "Error - cannot open C:\\AUTOEXEC.BAT for writing, TOVSET cancelled.",
     "(Read-only file system)"},
    // Drive C: a tmpfs with room for the loader file, the first eight
    // copies and half of RUV_LOGO.SLD: the copies do not fit, which the
    // checks see before the first one.
    {"drive_full_during_a_copy", FULL_IN_A_COPY, nullptr,
     "Error - not enough room on the disk of C:\\RUVCAD, TOVSET cancelled.",
     "(No space left on device)"},
    // Drive C: a tmpfs filled up to the last page, the install directory on
    // a disk of its own: AUTOEXEC.BAT, a whole number of pages long, has no
    // room for its one line more, and the checks say so before the copies.
    {"drive_full_during_the_autoexec_rewrite", FULL_IN_THE_REWRITE, nullptr,
     "Error - not enough room on the disk of C:\\AUTOEXEC.BAT, TOVSET cancelled.",
     "(No space left on device)"},
};

void PrintTo(const mount_case &c, std::ostream *os)
{
    *os << c.name;
}

const char earlier_loader[] = ";;an earlier TOVIK.LSP\r\n(princ)";

// Drive C: on a tmpfs of the run's namespace alone.
bool own_drive(medium m)
{
    return m == FULL_IN_A_COPY || m == FULL_IN_THE_REWRITE;
}

const std::string &bytes_in(const std::vector<std::pair<std::string, std::string>> &v,
                            const std::string &rel)
{
    static const std::string none;
    for (const auto &kv : v)
        if (kv.first == rel)
            return kv.second;
    return none;
}

// The files changed and the sandbox made for the medium; the shell
// commands that set it up in the run's namespace.
std::string set_up(medium m, fault_sandbox *b, fault_files *f, const std::string &loader)
{
    long room = 0;
    switch (m) {
    case READ_ONLY_DIR:
        fault_sandbox_init(b, *f);
        fs::create_directory(b->at(fault_install_dir));
        put_file(b->at(fault_install_dir) + "/TOVIK.LSP", earlier_loader);
        return read_only(fault_install_dir);
    case READ_ONLY_AUTOEXEC: fault_sandbox_init(b, *f); return read_only(fault_autoexec);
    case FULL_IN_A_COPY:
        fault_sandbox_init(b, *f);
        room = pages(loader.size()) + pages(f->source("RUV_LOGO.SLD").size()) / 2;
        for (const auto &kv : f->c)
            room += pages(kv.second.size());
        for (size_t i = 0; product_files[i] != "RUV_LOGO.SLD"; i++)
            room += pages(f->source(product_files[i]).size());
        stage_drive(b);
        return "mount -t tmpfs -o size=" + std::to_string(room * page) +
               " none \"$1/C\"; cp -a \"$1/C.files/.\" \"$1/C\"";
    case FULL_IN_THE_REWRITE:
        for (auto &kv : f->c)
            if (kv.first == "AUTOEXEC.BAT") {
                const size_t whole = (size_t)(4 * page);
                for (int i = 1; kv.second.size() + 64 < whole; i++)
                    kv.second += "REM set-up of drawing station " + std::to_string(i) + "\r\n";
                kv.second += "REM " + std::string(whole - kv.second.size() - 6, '-') + "\r\n";
            }
        room = 16;
        for (const auto &kv : f->c)
            room += pages(kv.second.size());
        fault_sandbox_init(b, *f);
        stage_drive(b);
        fs::create_directory(b->at("install"));
        return "mount -t tmpfs -o size=" + std::to_string(room * page) +
               " none \"$1/C\"; cp -a \"$1/C.files/.\" \"$1/C\"; "
               "mkdir \"$1/C/RUVCAD\"; mount --bind \"$1/install\" \"$1/C/RUVCAD\"; "
               "cat /dev/zero > \"$1/C/FILLER\" 2>/dev/null || true";
    }
    return "";
}

// What the medium leaves once the run has ended; old is AUTOEXEC.BAT as
// the run found it.
void expect_left(medium m, const fault_sandbox &b, const fault_files &f, const pane &p,
                 const std::string &old)
{
    const std::string inst = b.at(fault_install_dir);
    switch (m) {
    case READ_ONLY_DIR: EXPECT_EQ(get_file(inst + "/TOVIK.LSP"), earlier_loader); break;
    case READ_ONLY_AUTOEXEC:
    case FULL_IN_A_COPY:
    case FULL_IN_THE_REWRITE:
        // Nothing written: the text files as they were, no copy, no work
        // file; the install directory the question made stays, empty.
        EXPECT_EQ(get_file(b.at(fault_autoexec)), old);
        EXPECT_FALSE(path_exists(b.at(fault_work)));
        EXPECT_FALSE(path_exists(inst + "/TOVIK.LSP"));
        for (const auto &kv : f.c)
            EXPECT_TRUE(get_file(b.at("C/" + kv.first)) == kv.second) << kv.first;
        (void)p;
        break;
    }
}

class e2e_faults_mounts_fatal : public testing::TestWithParam<mount_case> {};

}  // namespace

TEST_P(e2e_faults_mounts_fatal, its_message_under_its_row_and_nothing_lost)
{
    const mount_case &c = GetParam();
    fault_sandbox b;
    NEED_NAMESPACES(b);
    fault_files f = fault_demo();
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());
    in_namespace(&b, set_up(c.m, &b, &f, loader));
    const std::string old = bytes_in(f.c, "AUTOEXEC.BAT");
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_FATAL) << pane_dump(p);
    if (c.row) {
        expect_fatal_under(p, c.row, c.msg);
    } else {
        int r = win_find(p, c.msg);
        ASSERT_GT(r, 0) << pane_dump(p);
        EXPECT_EQ(win_text(p, r + 1), c.why);
        EXPECT_EQ(win_find(p, "Installing files..."), 0) << pane_dump(p);
    }
    if (own_drive(c.m))
        keep_drive(&b);
    EXPECT_EQ(fault_finish(&b), 0);
    if (own_drive(c.m))
        take_kept_drive(&b);
    expect_left(c.m, b, f, p, old);
    expect_nothing_lost(b, f, loader, p, false);
}

INSTANTIATE_TEST_SUITE_P(media, e2e_faults_mounts_fatal, testing::ValuesIn(mount_cases),
                         [](const testing::TestParamInfo<mount_case> &i) {
                             return std::string(i.param.name);
                         });

// A product file of mode 000, with the capabilities that let root read
// anything dropped: its message under its copy row, and no copy made.
TEST(e2e_faults_mounts, unreadable_product_file)
{
    fault_sandbox b;
    const fault_files &f = fault_demo();
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());
    fault_sandbox_init(&b, f);
    const std::string tk = b.at("disk/TK.INI");
    ASSERT_EQ(chmod(tk.c_str(), 0), 0);
    std::vector<std::string> run = {b.r.prog};
    std::string why, out, err;
    if (geteuid() == 0) {
        if (!fault_can({"capsh", "--print"}, &why))
            GTEST_SKIP() << "no way to drop root's right to read anything: " << why;
        run = {"capsh",
               "--drop=cap_dac_override,cap_dac_read_search",
               "--",
               "-c",
               "exec \"$0\" \"$@\"",
               b.r.prog};
    }
    std::vector<std::string> probe(run.begin(), run.end() - 1);
    probe.insert(probe.end(), {"head", "-c", "1", tk});
    if (run_plain(probe, &out, &err) == 0)
        GTEST_SKIP() << "a file of mode 000 can be read here";
    b.r.prog = run[0];
    b.r.args.assign(run.begin() + 1, run.end());
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_FATAL) << pane_dump(p);
    expect_fatal_under(p, "Copying TK.INI to C:\\RUVCAD\\TK.INI...",
                       "Error - cannot open TK.INI for reading, TOVSET cancelled.");
    EXPECT_EQ(fault_finish(&b), 0);
    EXPECT_FALSE(path_exists(b.at(fault_install_dir) + "/TK.INI"));
    expect_nothing_lost(b, f, loader, p, false);
}

// A file-size limit of half the first product file: its copy is reported
// as a write error, like a full disk, and the run ends through its message
// instead of being killed.
TEST(e2e_faults_mounts, file_size_limit)
{
    fault_sandbox b;
    const fault_files &f = fault_demo();
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());
    fault_sandbox_init(&b, f);
    const size_t half = f.source("TOVSET.EXE").size() / 2;
    ASSERT_GT(half, loader.size() + 4096);
    // bash counts the limit in KiB
    const std::string kib = std::to_string(half / 1024);
    b.r.args.insert(b.r.args.begin(),
                    {"-c", "ulimit -f " + kib + " && exec \"$0\" \"$@\"", b.r.prog});
    b.r.prog = "bash";
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_FATAL) << pane_dump(p);
    expect_fatal_under(p, "Copying TOVSET.EXE to C:\\RUVCAD\\TOVSET.EXE...",
                       "Error - cannot write C:\\RUVCAD\\TOVSET.EXE, TOVSET cancelled.");
    EXPECT_EQ(fault_finish(&b), 0);
    expect_nothing_lost(b, f, loader, p, false);
}

namespace {

// The child of process `pid` (the run under strace), or 0.
int child_of(int pid)
{
    std::ifstream kids("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    int kid = 0;
    return kids >> kid ? kid : 0;
}

}  // namespace

// Two runs on one tree at once. The first is stopped inside its rewrite
// of a large AUTOEXEC.BAT, the file half written and its whole new
// content in the work file; the second comes to the same edit and waits, saying so after
// its row, touching neither. Let go, the first finishes the rewrite whole,
// and the second then reads the file afresh and finishes too.
TEST(e2e_faults_mounts, two_runs_at_once)
{
    std::string why;
    if (!fault_can({"strace", "-f", "-o", "/dev/null", "-e", "inject=getpid:error=EPERM", "true"},
                   &why))
        GTEST_SKIP() << "strace cannot hold a run here: " << why;
    fault_files f = fault_demo();
    std::string old;
    for (auto &kv : f.c)
        if (kv.first == "AUTOEXEC.BAT") {
            for (int i = 1; kv.second.size() < (4u << 20); i++)
                kv.second += "REM set-up of drawing station " + std::to_string(i) + "\r\n";
            old = kv.second;
        }
    ASSERT_FALSE(old.empty());
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());

    fault_sandbox a;
    fault_sandbox_init(&a, f);
    // Stopped on the way out of its second write into AUTOEXEC.BAT, the
    // kernel's copy refused so that the rewrite goes by blocks.
    const std::string trace = a.s.dir / "trace";
    a.r.args = {"-f",
                "-o",
                trace,
                "-P",
                a.at(fault_autoexec),
                "-e",
                "trace=write,copy_file_range",
                "-e",
                "inject=copy_file_range:error=EXDEV",
                "-e",
                "inject=write:signal=SIGSTOP:when=2",
                a.r.prog};
    a.r.prog = "strace";
    ASSERT_TRUE(fault_start(&a));
    pane pa;
    ASSERT_TRUE(e2e_wait(
        &a.s,
        [&](const pane &) {
            return get_file(trace).find("--- stopped by SIGSTOP ---") != std::string::npos;
        },
        &pa))
        << pane_dump(pa) << get_file(trace);
    const int held = child_of(e2e_pid(&a.s));
    ASSERT_GT(held, 0);
    // Written over from its start: the new content's first bytes, then
    // what is left of the old file.
    const std::string cut = get_file(a.at(fault_autoexec)), neu = new_autoexec(old);
    size_t same = 0;
    while (same < cut.size() && same < neu.size() && cut[same] == neu[same])
        same++;
    ASSERT_GT(same, 0u);
    ASSERT_LT(same, neu.size());
    ASSERT_NE(cut, old);
    ASSERT_EQ(get_file(a.at(fault_work)), neu);

    fault_sandbox b;
    fault_sandbox_init(&b, f);
    b.r.cwd = a.at("disk");
    for (auto &kv : b.r.env)
        if (kv.first == "TOVSET_DRIVE_C")
            kv.second = a.at("C");
    ASSERT_TRUE(fault_start(&b));
    pane pb;
    ASSERT_TRUE(
        e2e_wait_text(&b.s, "Modifying C:\\AUTOEXEC.BAT... waiting for another program", &pb))
        << pane_dump(pb);
    EXPECT_EQ(win_find(pb, "already exists"), 0);
    EXPECT_EQ(get_file(a.at(fault_autoexec)), cut);
    EXPECT_EQ(get_file(a.at(fault_work)), new_autoexec(old));

    ASSERT_EQ(kill(held, SIGCONT), 0);
    ASSERT_EQ(fault_wait_end(&a, &pa), END_COMPLETE) << pane_dump(pa);
    EXPECT_EQ(fault_finish(&a), 0);
    ASSERT_EQ(fault_wait_end(&b, &pb), END_COMPLETE) << pane_dump(pb);
    EXPECT_GT(win_find(pb, "Modifying C:\\AUTOEXEC.BAT...Completed."), 0) << pane_dump(pb);
    EXPECT_EQ(fault_finish(&b), 0);
    // Both runs put in the same line: it is there once, the file whole.
    EXPECT_EQ(get_file(a.at(fault_autoexec)), new_autoexec(old));
    EXPECT_FALSE(path_exists(a.at(fault_work)));
    EXPECT_EQ(get_file(a.at(fault_acadlsp)), new_acadlsp(get_file(b.at(fault_acadlsp))));
}
