// Real faults of real media under the default installation, each set up
// in a mount namespace of the run's own, so that nothing of it is seen
// outside or outlives the run: a write-protected installation disk, a
// read-only install directory and AUTOEXEC.BAT, a tiny drive C: that
// fills up during a copy and during the AUTOEXEC.BAT rewrite, and a
// product file that even root cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
                      "size=64k", "none", dir}, why) &&
           fault_can({"nsenter", "--version"}, why);
}

#define NEED_NAMESPACES(b)                                                  \
    do {                                                                    \
        std::string why_;                                                   \
        if (!namespaces_work((b).s.dir.dir, &why_))                         \
            GTEST_SKIP() << "no private mount namespace here: " << why_;    \
    } while (0)

// The run in a mount namespace of its own, once the shell commands of
// `setup` have run there ($1 is the sandbox's root). The installer starts
// in the disk, entered after the mounts so that it is on them.
void in_namespace(fault_sandbox *b, const std::string &setup)
{
    b->r.args = {"-m", "--propagation", "private", "sh", "-c",
                 "set -e; " + setup + "; cd \"$1/disk\"; exec \"$2\"", "sh", b->root, b->r.prog};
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
    EXPECT_EQ(win_text(p, m + 1), "Please remove write protect tab from installation disk.");
    EXPECT_EQ(win_text(p, m + 2), fault_retry);

    e2e_keys(&b.s, {"Enter"});
    ASSERT_TRUE(e2e_expect_screen(&b.s, [](const pane &q) {
        EXPECT_EQ(rows_with(q, fault_retry), 2);
        EXPECT_EQ(rows_with(q, "Please remove write protect tab from installation disk."), 2);
    }));
    EXPECT_FALSE(host_exists(b.at(fault_work)));

    ASSERT_EQ(in_run(&b, {"mount", "-o", "remount,bind,rw", b.at("disk")}), 0);
    e2e_keys(&b.s, {"Enter"});
    ASSERT_TRUE(e2e_wait_text(&b.s, fault_complete, &p)) << pane_dump(p);
    EXPECT_EQ(rows_with(p, fault_retry), 2) << "asked no more once writable";
    EXPECT_EQ(fault_finish(&b), 0);
    expect_nothing_lost(b, f, loader, p, false);
}

// Nothing can be made in the install directory: the loader file's message,
// and the loader file of an earlier installation left as it was.
TEST(e2e_faults_mounts, read_only_install_directory)
{
    fault_sandbox b;
    NEED_NAMESPACES(b);
    const fault_files &f = fault_demo();
    fault_sandbox_init(&b, f);
    const std::string old = ";;an earlier TOVIK.LSP\r\n(princ)";
    fs::create_directory(b.at(fault_install_dir));
    put_file(b.at(fault_install_dir) + "/TOVIK.LSP", old);
    in_namespace(&b, read_only(fault_install_dir));
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_FATAL) << pane_dump(p);
    expect_fatal_under(p, "Building C:\\RUVCAD\\TOVIK.LSP...",
                       "Error - cannot open C:\\RUVCAD\\TOVIK.LSP for writing, TOVSET cancelled.");
    EXPECT_EQ(fault_finish(&b), 0);
    EXPECT_EQ(get_file(b.at(fault_install_dir) + "/TOVIK.LSP"), old);
    expect_nothing_lost(b, f, fault_loader(), p, false);
}

// AUTOEXEC.BAT cannot be written: its message, the file as it was, and
// the new content left in the work file.
TEST(e2e_faults_mounts, read_only_autoexec)
{
    fault_sandbox b;
    NEED_NAMESPACES(b);
    const fault_files &f = fault_demo();
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());
    fault_sandbox_init(&b, f);
    const std::string old = get_file(b.at(fault_autoexec));
    in_namespace(&b, read_only(fault_autoexec));
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_FATAL) << pane_dump(p);
    expect_fatal_under(p, "Modifying C:\\AUTOEXEC.BAT...",
                       "Error - cannot open C:\\AUTOEXEC.BAT for writing, TOVSET cancelled.");
    EXPECT_EQ(fault_finish(&b), 0);
    EXPECT_EQ(get_file(b.at(fault_autoexec)), old);
    EXPECT_EQ(get_file(b.at(fault_work)), new_autoexec(old));
    expect_nothing_lost(b, f, loader, p, false);
}

// Drive C: a tmpfs with room for the loader file, the first eight copies
// and half of RUV_LOGO.SLD: the copy that fills it is reported, the ones
// before it are whole, the text files untouched.
TEST(e2e_faults_mounts, drive_full_during_a_copy)
{
    fault_sandbox b;
    NEED_NAMESPACES(b);
    const fault_files &f = fault_demo();
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());
    fault_sandbox_init(&b, f);
    long room = pages(loader.size()) + pages(f.source("RUV_LOGO.SLD").size()) / 2;
    for (const auto &kv : f.c)
        room += pages(kv.second.size());
    for (size_t i = 0; product_files[i] != "RUV_LOGO.SLD"; i++)
        room += pages(f.source(product_files[i]).size());
    stage_drive(&b);
    in_namespace(&b, "mount -t tmpfs -o size=" + std::to_string(room * page) +
                         " none \"$1/C\"; cp -a \"$1/C.files/.\" \"$1/C\"");
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_FATAL) << pane_dump(p);
    expect_fatal_under(p, "Copying RUV_LOGO.SLD to C:\\RUVCAD\\RUV_LOGO.SLD...",
                       "Error - cannot write C:\\RUVCAD\\RUV_LOGO.SLD, TOVSET cancelled.");
    keep_drive(&b);
    EXPECT_EQ(fault_finish(&b), 0);
    take_kept_drive(&b);
    size_t got = get_file(b.at(fault_install_dir) + "/RUV_LOGO.SLD").size();
    EXPECT_GT(got, 0u) << "filled in the middle of the copy";
    EXPECT_LT(got, f.source("RUV_LOGO.SLD").size());
    expect_nothing_lost(b, f, loader, p, false);
    for (const auto &kv : f.c)
        EXPECT_TRUE(get_file(b.at("C/" + kv.first)) == kv.second) << kv.first;
}

// Drive C: a tmpfs filled up to the last page, the install directory on a
// disk of its own: AUTOEXEC.BAT, a whole number of pages long, is emptied
// and has no room for its one line more. The message sends the user to
// the work file, which holds the new content whole.
TEST(e2e_faults_mounts, drive_full_during_the_autoexec_rewrite)
{
    fault_sandbox b;
    NEED_NAMESPACES(b);
    fault_files f = fault_demo();
    const std::string &loader = fault_loader();
    ASSERT_FALSE(loader.empty());
    std::string old;
    for (auto &kv : f.c)
        if (kv.first == "AUTOEXEC.BAT") {
            const size_t whole = (size_t)(4 * page);
            for (int i = 1; kv.second.size() + 64 < whole; i++)
                kv.second += "REM set-up of drawing station " + std::to_string(i) + "\r\n";
            kv.second += "REM " + std::string(whole - kv.second.size() - 6, '-') + "\r\n";
            old = kv.second;
        }
    ASSERT_EQ((long)old.size(), 4 * page);
    long room = 16;
    for (const auto &kv : f.c)
        room += pages(kv.second.size());
    fault_sandbox_init(&b, f);
    stage_drive(&b);
    fs::create_directory(b.at("install"));
    in_namespace(&b, "mount -t tmpfs -o size=" + std::to_string(room * page) +
                         " none \"$1/C\"; cp -a \"$1/C.files/.\" \"$1/C\"; "
                         "mkdir \"$1/C/RUVCAD\"; mount --bind \"$1/install\" \"$1/C/RUVCAD\"; "
                         "cat /dev/zero > \"$1/C/FILLER\" 2>/dev/null || true");
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_FATAL) << pane_dump(p);
    expect_fatal_under(p, "Modifying C:\\AUTOEXEC.BAT...",
                       "Error - cannot write C:\\AUTOEXEC.BAT, TOVSET cancelled.");
    EXPECT_EQ(win_text(p, win_find(p, "Error - cannot write") + 1), fault_in_tmp);
    keep_drive(&b);
    EXPECT_EQ(fault_finish(&b), 0);
    take_kept_drive(&b);
    const std::string now = get_file(b.at(fault_autoexec));
    EXPECT_TRUE(now != old && now != new_autoexec(old)) << "filled in the middle of the rewrite";
    EXPECT_EQ(get_file(b.at(fault_work)), new_autoexec(old));
    expect_nothing_lost(b, f, loader, p, false);
}

// A product file of mode 000, with the capabilities that let root read
// anything dropped: its message under its copy row, the empty copy left.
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
        run = {"capsh", "--drop=cap_dac_override,cap_dac_read_search", "--", "-c",
               "exec \"$0\" \"$@\"", b.r.prog};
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
    EXPECT_TRUE(host_exists(b.at(fault_install_dir) + "/TK.INI"));
    EXPECT_EQ(get_file(b.at(fault_install_dir) + "/TK.INI"), "");
    expect_nothing_lost(b, f, loader, p, false);
}
