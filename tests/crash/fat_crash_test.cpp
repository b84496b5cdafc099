// Changes inside a FAT image cut by a power failure before each write or
// sync: the image file is kept by sectors, and a cut may leave any subset
// of the sectors written since its last sync (a write of more than one
// sector, the data of clusters no entry names yet, counts as one). In
// every state the volume passes the whole check with the rules a cut may
// leave relaxed, and every file reads as it was or as it was written.
// The images are made by dosfstools and mtools, so only where they run.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/fat/fat.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"
#include "tests/support/tmpdir.h"

namespace {

bool have_tools()
{
    return system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") == 0;
}

int sh(const std::string &cmd)
{
    std::string c = "MTOOLS_SKIP_CHECK=1 " + cmd + " >/dev/null 2>&1";
    int r = system(c.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

std::string text(const char *first, int lines)
{
    std::string s = first;
    for (int i = 0; i < lines; i++) {
        char line[80];
        snprintf(line, sizeof line, "(setq station%05d \"LPT1\")\r\n", i);
        s += line;
    }
    return s;
}

const std::string old_lsp = text("(setvar \"CMDECHO\" 0)\r\n", 40);
const std::string new_lsp = old_lsp + "(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\"))\r\n";
const std::string old_bat = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string new_bat = "SET RUVCAD=C:\\RUVCAD\r\n" + old_bat;
const std::string tovik = text(";; TOVIK\r\n", 60);
const std::string note = "a file with a long name\r\n";

// What each file may read as after a cut: "" for none at all.
const std::map<std::string, std::set<std::string>> allowed = {
    {"\\ACAD.LSP", {old_lsp, new_lsp}},   {"\\AUTOEXEC.BAT", {old_bat, new_bat}},
    {"\\RUVCAD\\TOVIK.LSP", {"", tovik}}, {"\\ALONGN~1.TXT", {"", note}},
    {"\\SUB\\NEW.TXT", {"", "new"}},
};

int put(fatvol *v, const char *path, const std::string &bytes)
{
    fatfile *f = fat_open_write(v, path, FAT_W_ANY);
    if (!f)
        return fat_error(v);
    if (fat_write(f, bytes.data(), (int64_t)bytes.size()) != (int64_t)bytes.size()) {
        fat_abandon(f);
        return -1;
    }
    return fat_commit(f);
}

// The file's bytes, "" when there is none, "<damaged>" when it cannot be
// read.
std::string get(fatvol *v, const char *path)
{
    fatstat st;
    if (fat_stat(v, path, &st) != 0)
        return st.kind == HOST_NONE ? "" : "<damaged>";
    if (st.kind == HOST_NONE)
        return "";
    fatfile *f = fat_open_read(v, path);
    if (!f)
        return "<damaged>";
    std::string s;
    char buf[4096];
    int64_t n;
    while ((n = fat_read(f, buf, sizeof buf)) > 0)
        s.append(buf, (size_t)n);
    fat_close(f);
    return n < 0 ? "<damaged>" : s;
}

// What is wrong with the image of one state ("" nothing).
std::string judge(const std::string &bytes)
{
    mem_put("/state.img", bytes);
    int h = host_open_image("/state.img", 0);
    if (h < 0)
        return "the state cannot be opened";
    fatvol *v = nullptr;
    char why[200];
    int r = fat_mount(h, FAT_PART_FIRST, FAT_READ | FAT_AFTER_CUT, &v, why, sizeof why);
    std::string bad;
    if (r != 0)
        bad = std::string("no mount: ") + why;
    else if (fat_check(v, 1) != 0)
        bad = std::string("the check: ") + fat_why(v);
    for (const auto &a : allowed) {
        if (!bad.empty())
            break;
        std::string got = get(v, a.first.c_str());
        if (!a.second.count(got))
            bad = a.first + " is neither old nor new (" + std::to_string(got.size()) + " bytes)";
    }
    if (v)
        fat_unmount(v);
    host_close(h);
    return bad;
}

struct figures {
    long points = 0, states = 0, sampled = 0;
    size_t most = 0;  // the most free sectors of one cut
};

// Every cut point; at each, every subset of the free units when there are
// at most 12 of them, else every subset of up to two lost or two kept and
// a sample of 256 more.
std::string every_state(figures *fig)
{
    const std::vector<mem_op> &log = mem_log();
    std::mt19937 rnd(26);
    for (size_t k = 0; k <= log.size(); k++) {
        std::vector<int> ranges = mem_crash_ranges(k);
        size_t n = ranges.size();
        fig->points++;
        if (n > fig->most)
            fig->most = n;
        std::vector<std::vector<int>> choices;
        if (n <= 12) {
            for (unsigned long m = 0; m < 1ul << n; m++) {
                std::vector<int> c(n);
                for (size_t i = 0; i < n; i++)
                    c[i] = (int)(m >> i & 1);
                choices.push_back(c);
            }
        } else {
            fig->sampled++;
            for (int keep = 0; keep < 2; keep++)
                for (size_t i = 0; i <= n; i++)
                    for (size_t j = i; j <= n; j++) {
                        std::vector<int> c(n, 1 - keep);
                        if (i < n)
                            c[i] = keep;
                        if (j < n)
                            c[j] = keep;
                        choices.push_back(c);
                    }
            for (int s = 0; s < 256; s++) {
                std::vector<int> c(n);
                for (size_t i = 0; i < n; i++)
                    c[i] = (int)(rnd() & 1);
                choices.push_back(c);
            }
        }
        for (const std::vector<int> &c : choices) {
            std::map<std::string, std::string> img = mem_crash_image(k, c);
            fig->states++;
            std::string bad = judge(img["/hdd.img"]);
            if (!bad.empty())
                return bad + "; cut before operation " + std::to_string(k) + " of " +
                       std::to_string(log.size());
        }
    }
    return "";
}

struct kind {
    const char *name;
    const char *mkfs;
};

}  // namespace

TEST(fat_crash, writes_and_removals_inside_an_image_leave_each_file_old_or_new)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    const kind kinds[] = {
        {"fat12", "mkfs.fat -C -F 12 -s 1 IMG 1440"},
        {"fat16", "mkfs.fat -C -F 16 -s 1 IMG 2200"},
        {"fat32", "mkfs.fat -C -F 32 -s 1 IMG 34000"},
    };
    for (const kind &k : kinds) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        std::string img = t / "hdd.img", cmd = k.mkfs;
        cmd.replace(cmd.find("IMG"), 3, img);
        ASSERT_EQ(sh(cmd), 0);
        put_file(t / "lsp", old_lsp);
        put_file(t / "bat", old_bat);
        put_file(t / "note", note);
        std::string mt = "mcopy -i " + img + " ";
        ASSERT_EQ(sh(mt + (t / "lsp") + " ::/ACAD.LSP"), 0);
        ASSERT_EQ(sh(mt + (t / "bat") + " ::/AUTOEXEC.BAT"), 0);
        ASSERT_EQ(sh(mt + (t / "note") + " '::/A long name.txt'"), 0);
        ASSERT_EQ(sh("mmd -i " + img + " ::/SUB"), 0);
        // SUB's one cluster full ("." and ".." and 14 files): the next entry
        // grows it.
        for (int i = 0; i < 14; i++)
            ASSERT_EQ(sh(mt + (t / "bat") + " ::/SUB/F" + std::to_string(i)), 0);

        mem_reset();
        ASSERT_EQ(mem_put("/hdd.img", get_file(img)), 0);
        mem_sectors("/hdd.img");
        mem_mark();
        int h = host_open_image("/hdd.img", 1);
        ASSERT_GE(h, 0);
        fatvol *v = nullptr;
        char why[200];
        ASSERT_EQ(fat_mount(h, FAT_PART_FIRST, FAT_WRITE, &v, why, sizeof why), 0) << why;
        ASSERT_EQ(fat_mkdir(v, "\\RUVCAD"), 0);
        ASSERT_EQ(put(v, "\\RUVCAD\\TOVIK.LSP", tovik), 0);
        ASSERT_EQ(put(v, "\\ACAD.LSP", new_lsp), 0);
        ASSERT_EQ(put(v, "\\AUTOEXEC.BAT", new_bat), 0);
        ASSERT_EQ(fat_remove(v, "\\ALONGN~1.TXT"), 0);
        ASSERT_EQ(put(v, "\\SUB\\NEW.TXT", "new"), 0);
        ASSERT_EQ(fat_sync(v), 0);
        EXPECT_EQ(fat_check(v, 0), 0) << fat_why(v);
        fat_unmount(v);
        host_close(h);
        std::string after;
        ASSERT_TRUE(mem_get("/hdd.img", &after));

        figures fig;
        std::string bad = every_state(&fig);
        EXPECT_EQ(bad, "");
        printf("crash: %s: %ld points, %ld states, at most %zu free units at one cut, %ld "
               "points sampled\n",
               k.name, fig.points, fig.states, fig.most, fig.sampled);
        ::testing::Test::RecordProperty(std::string(k.name) + "_states", (int)fig.states);

        // The whole run, as the outside tools see it.
        put_file(img, after);
        EXPECT_EQ(sh("fsck.fat -n " + img), 0);
    }
}

// The syncs a run pays for: a new file's bytes and chain are on the disk
// when its commit returns and only its name waits, for the next change's
// sync or fat_sync; a replaced file's new content is on the disk, only
// the free of its old chain waits; a sync with nothing written since the
// last one costs nothing.
TEST(fat_crash, a_new_name_and_a_freed_chain_wait_for_the_next_sync_and_nothing_else_does)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "hdd.img";
    ASSERT_EQ(sh("mkfs.fat -C -F 16 -s 1 " + img + " 2200"), 0);
    put_file(t / "lsp", old_lsp);
    ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "lsp") + " ::/ACAD.LSP"), 0);
    mem_reset();
    ASSERT_EQ(mem_put("/hdd.img", get_file(img)), 0);
    mem_sectors("/hdd.img");
    mem_mark();
    int h = host_open_image("/hdd.img", 1);
    ASSERT_GE(h, 0);
    fatvol *v = nullptr;
    char why[200];
    ASSERT_EQ(fat_mount(h, FAT_PART_FIRST, FAT_WRITE, &v, why, sizeof why), 0) << why;
    auto syncs = [] {
        long n = 0;
        for (const mem_op &op : mem_log())
            n += op.kind == MEM_SYNC;
        return n;
    };
    auto pending = [] { return mem_crash_ranges(mem_log().size()).size(); };

    ASSERT_EQ(fat_mkdir(v, "\\RUVCAD"), 0);
    EXPECT_EQ(syncs(), 1);
    EXPECT_EQ(pending(), 1u);  // its name
    ASSERT_EQ(put(v, "\\RUVCAD\\TOVIK.LSP", tovik), 0);
    EXPECT_EQ(syncs(), 2);
    ASSERT_EQ(pending(), 1u);
    // A cut now: the new file whole, or not there at all.
    for (int keep = 0; keep < 2; keep++) {
        std::string bytes = mem_crash_image(mem_log().size(), {keep})["/hdd.img"];
        mem_put("/state.img", bytes);
        int s = host_open_image("/state.img", 0);
        fatvol *c = nullptr;
        ASSERT_EQ(fat_mount(s, FAT_PART_FIRST, FAT_READ, &c, why, sizeof why), 0) << why;
        EXPECT_EQ(get(c, "\\RUVCAD\\TOVIK.LSP"), keep ? tovik : "");
        fat_unmount(c);
        host_close(s);
    }
    ASSERT_EQ(fat_sync(v), 0);
    EXPECT_EQ(pending(), 0u);
    ASSERT_EQ(fat_sync(v), 0);
    EXPECT_EQ(syncs(), 3);

    ASSERT_EQ(put(v, "\\ACAD.LSP", new_lsp), 0);
    EXPECT_EQ(syncs(), 5);
    // A cut now: whichever of the free's sectors got there, the file is
    // the new one.
    size_t n = pending();
    ASSERT_GT(n, 0u);
    ASSERT_LE(n, 8u);
    for (unsigned long m = 0; m < 1ul << n; m++) {
        std::vector<int> keep(n);
        for (size_t i = 0; i < n; i++)
            keep[i] = (int)(m >> i & 1);
        mem_put("/state.img", mem_crash_image(mem_log().size(), keep)["/hdd.img"]);
        int s = host_open_image("/state.img", 0);
        fatvol *c = nullptr;
        ASSERT_EQ(fat_mount(s, FAT_PART_FIRST, FAT_READ | FAT_AFTER_CUT, &c, why, sizeof why), 0);
        EXPECT_EQ(fat_check(c, 1), 0) << fat_why(c) << " " << m;
        EXPECT_EQ(get(c, "\\ACAD.LSP"), new_lsp) << m;
        fat_unmount(c);
        host_close(s);
    }
    ASSERT_EQ(fat_sync(v), 0);
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(syncs(), 6);
    EXPECT_EQ(fat_check(v, 0), 0) << fat_why(v);
    fat_unmount(v);
    host_close(h);
}
#endif
