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

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fat/fat.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"
#include "tests/crash/cut_volume.h"
#include "tests/crash/cuts.h"
#include "tests/support/tmpdir.h"

namespace {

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

// What is wrong with the image of one state ("" nothing).
std::string judge(size_t k, const std::vector<int> &choice)
{
    return judge_cut(k, choice, "/hdd.img", [](fatvol *v) {
        for (const auto &a : allowed) {
            std::string got = vol_get(v, a.first.c_str());
            if (!a.second.count(got))
                return a.first + " is neither old nor new (" + std::to_string(got.size()) +
                       " bytes)";
        }
        return std::string();
    });
}

struct kind {
    const char *name;
    const char *mkfs;
};

}  // namespace

TEST(fat_crash, writes_and_removals_inside_an_image_leave_each_file_old_or_new)
{
    if (!have_fat_tools())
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
        ASSERT_EQ(vol_put(v, "\\RUVCAD\\TOVIK.LSP", tovik), 0);
        ASSERT_EQ(vol_put(v, "\\ACAD.LSP", new_lsp), 0);
        ASSERT_EQ(vol_put(v, "\\AUTOEXEC.BAT", new_bat), 0);
        ASSERT_EQ(fat_remove(v, "\\ALONGN~1.TXT"), 0);
        ASSERT_EQ(vol_put(v, "\\SUB\\NEW.TXT", "new"), 0);
        ASSERT_EQ(fat_sync(v), 0);
        EXPECT_EQ(fat_check(v, 0), 0) << fat_why(v);
        fat_unmount(v);
        host_close(h);
        std::string after;
        ASSERT_TRUE(mem_get("/hdd.img", &after));

        cut_figures fig;
        std::string bad = each_choice(judge, &fig);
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

// A FAT12 directory grown from a cluster whose entry stands in two FAT
// sectors (341 holds the last half byte of the first sector, 682 the last
// byte of the second): in every state of the cut the directory's chain
// still ends, or ends in the new cluster, and the new file is absent or
// whole.
TEST(fat_crash, a_fat12_directory_grows_from_an_entry_across_two_sectors)
{
    if (!have_fat_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "a.img";
    ASSERT_EQ(sh("mkfs.fat -C -F 12 " + img + " 1440"), 0);
    for (uint32_t at : {341u, 682u}) {
        SCOPED_TRACE(at);
        mem_reset();
        ASSERT_EQ(mem_put("/hdd.img", get_file(img)), 0);
        mem_sectors("/hdd.img");
        int h = host_open_image("/hdd.img", 1);
        fatvol *v = nullptr;
        char why[200];
        ASSERT_EQ(fat_mount(h, FAT_PART_FIRST, FAT_WRITE, &v, why, sizeof why), 0) << why;
        // Clusters 2 to at - 1 taken, the directory in cluster `at`, its
        // one cluster full ("." and ".." and 14 files).
        ASSERT_EQ(vol_put(v, "\\DRAWINGS.DAT", std::string((at - 2) * 512, 'D')), 0);
        ASSERT_EQ(fat_mkdir(v, "\\SUB"), 0);
        fatstat st;
        ASSERT_EQ(fat_stat(v, "\\SUB", &st), 0);
        ASSERT_EQ(st.first, at);
        for (int i = 0; i < 14; i++)
            ASSERT_EQ(vol_put(v, ("\\SUB\\F" + std::to_string(i)).c_str(), "x"), 0);
        ASSERT_EQ(fat_sync(v), 0);
        mem_mark();
        ASSERT_EQ(vol_put(v, "\\SUB\\NEW.TXT", "new"), 0);
        ASSERT_EQ(fat_sync(v), 0);
        EXPECT_EQ(fat_check(v, 0), 0) << fat_why(v);
        fat_unmount(v);
        host_close(h);

        cut_figures fig;
        std::string bad = each_choice(
            [](size_t k, const std::vector<int> &c) {
                return judge_cut(k, c, "/hdd.img", [](fatvol *s) {
                    const std::string got = vol_get(s, "\\SUB\\NEW.TXT");
                    return got == "" || got == "new" ? std::string() : "NEW.TXT: " + got;
                });
            },
            &fig);
        EXPECT_EQ(bad, "");
    }
}

// The syncs a run pays for: a new file's bytes and chain are on the disk
// when its commit returns and only its name waits, for the next change's
// sync or fat_sync; a replaced file's new content is on the disk, only
// the free of its old chain waits; a sync with nothing written since the
// last one costs nothing.
TEST(fat_crash, a_new_name_and_a_freed_chain_wait_for_the_next_sync_and_nothing_else_does)
{
    if (!have_fat_tools())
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
    ASSERT_EQ(vol_put(v, "\\RUVCAD\\TOVIK.LSP", tovik), 0);
    EXPECT_EQ(syncs(), 2);
    ASSERT_EQ(pending(), 1u);
    // A cut now: the new file whole, or not there at all.
    for (int keep = 0; keep < 2; keep++) {
        std::string bytes = mem_crash_image(mem_log().size(), {keep})["/hdd.img"];
        mem_put("/state.img", bytes);
        int s = host_open_image("/state.img", 0);
        fatvol *c = nullptr;
        ASSERT_EQ(fat_mount(s, FAT_PART_FIRST, FAT_READ, &c, why, sizeof why), 0) << why;
        EXPECT_EQ(vol_get(c, "\\RUVCAD\\TOVIK.LSP"), keep ? tovik : "");
        fat_unmount(c);
        host_close(s);
    }
    ASSERT_EQ(fat_sync(v), 0);
    EXPECT_EQ(pending(), 0u);
    ASSERT_EQ(fat_sync(v), 0);
    EXPECT_EQ(syncs(), 3);

    ASSERT_EQ(vol_put(v, "\\ACAD.LSP", new_lsp), 0);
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
        EXPECT_EQ(vol_get(c, "\\ACAD.LSP"), new_lsp) << m;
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
