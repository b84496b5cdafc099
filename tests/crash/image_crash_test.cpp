// Whole runs of the installer into a drive that is a FAT disk image, cut
// by a power failure before each write or sync of the image: of the
// sectors written since its last sync a cut may leave any subset (the data
// of clusters no entry names yet counts as one). In every state the volume
// passes the whole check with the rules a cut may leave relaxed,
// AUTOEXEC.BAT and ACAD.LSP inside it are old or new, and every file whose
// progress row said "Completed." is whole (made new, it may be absent until
// the image's next sync) or, removed, gone; at the end every one is as the
// run left it. The images are made by dosfstools, so only where it runs.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "platform/fat/fat.h"
#include "platform/files/dosvol.h"
#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"
#include "tovset/drivemap.h"
#include "tovset/options.h"
#include "tovset/tovset_main.h"
#include "tests/crash/cut_volume.h"
#include "tests/crash/cuts.h"
#include "tests/support/fresh.h"
#include "tests/support/install_world.h"
#include "tests/support/tmpdir.h"

namespace {

const char image_path[] = "/img/hdd.img";
const char bat[] = "\\AUTOEXEC.BAT";
const char lsp[] = "\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP";

// Several clusters each, so that a rewrite's data is more than one sector.
const std::string old_bat = long_text("@ECHO OFF\r\n", 40);
const std::string old_lsp = long_text("(setvar \"CMDECHO\" 0)\r\n", 30) + "(princ)";
const std::string new_bat = "SET RUVCAD=C:\\RUVCAD\r\n" + old_bat;
const std::string new_lsp =
    old_lsp + "\r\n(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK\r\n";

struct kind {
    const char *name;
    const char *mkfs;
};

// FAT32 with far fewer clusters than its usual least (the same code, a
// small image to build each state from); clusters of one sector, so that
// the directories grow.
const kind kinds[] = {
    {"fat12", "mkfs.fat -C -F 12 IMG 1440"},
    {"fat16", "mkfs.fat -C -F 16 -s 1 IMG 2200"},
    {"fat32", "mkfs.fat -C -F 32 -s 1 IMG 4000"},
};

// The twin holding the installation disk and the image of C: with the
// two text files where the defaults look for them (and more beside), all
// on the disk; C: mapped to the image, the disk current.
void set_up(const kind &k)
{
    tmpdir t;
    std::string img = t / "hdd.img", cmd = k.mkfs;
    cmd.replace(cmd.find("IMG"), 3, img);
    ASSERT_EQ(sh(cmd), 0);
    mem_reset();
    for (const std::string &f : product_files)
        ASSERT_EQ(mem_put((std::string("/disk/") + f).c_str(), product_bytes(f)), 0);
    ASSERT_EQ(mem_put(image_path, get_file(img)), 0);
    mem_sectors(image_path);
    int h = host_open_image(image_path, 1);
    ASSERT_GE(h, 0);
    fatvol *v = nullptr;
    char why[200];
    ASSERT_EQ(fat_mount(h, FAT_PART_FIRST, FAT_WRITE, &v, why, sizeof why), 0) << why;
    EXPECT_EQ(fat_mkdir(v, "\\ACADR13"), 0);
    EXPECT_EQ(fat_mkdir(v, "\\ACADR13\\COMMON"), 0);
    EXPECT_EQ(fat_mkdir(v, "\\ACADR13\\COMMON\\SUPPORT"), 0);
    EXPECT_EQ(vol_put(v, bat, old_bat), 0);
    EXPECT_EQ(vol_put(v, lsp, old_lsp), 0);
    // Drawings in the first 300 clusters, so that the run's chains cross
    // FAT sectors (on FAT12 an entry there straddles two sectors).
    EXPECT_EQ(vol_put(v, "\\DRAWINGS.DAT", std::string(300 * 512, 'D')), 0);
    // The root's first cluster full, so that on FAT32 the installation
    // directory's entry grows it.
    for (int i = 0; i < 13; i++) {
        char name[20];
        snprintf(name, sizeof name, "\\PLOT%02d.CFG", i);
        EXPECT_EQ(vol_put(v, name, "LPT1\r\n"), 0);
    }
    EXPECT_EQ(fat_sync(v), 0);
    fat_unmount(v);
    host_close(h);
    mem_cwd("/disk");
    mem_mark();
}

// A run on the screen with these keys (a removal with `removal`), the
// image taken first as the program's start takes it, the rows watched.
void run(const char *keys, int removal)
{
    fresh_run();
    drv_clear();
    ASSERT_EQ(drv_map_image('C', image_path, PART_FIRST_FAT), 0);
    drv_start("/disk");
    ASSERT_EQ(open_images(removal), 0);
    options o = {};
    o.uninstall = removal;
    tovset_options(&o);
    hl_keys(keys);
    rows_clear();
    mem_onop(rows_watch);
    EXPECT_EQ(hl_run(tovset_main), 0);
    mem_onop(nullptr);
    rows_watch(mem_log().size());
    tovset_options(nullptr);
    dvol_closeall();
}

const char install_keys[] = "\r\r\r\r\r\r\r\r\r";
// The space lets the list go on from its pause on the last row.
const char removal_keys[] = "\r\r\r\r\r\r\r\r y\r";

// The image as the run left it, read back, and checked by dosfstools.
void whole_run_is_sound(std::string *bytes)
{
    ASSERT_TRUE(mem_get(image_path, bytes));
    EXPECT_EQ(judge_image(*bytes), "");
    tmpdir t;
    put_file(t / "hdd.img", *bytes);
    EXPECT_EQ(sh("fsck.fat -n " + (t / "hdd.img")), 0);
}

// A cut keeps or loses each write of the image whole, which holds for a
// disk's sectors only: every write before the data area (boot sector,
// FSInfo, FATs, a fixed root) is one sector. The image is the one file the
// run writes.
std::string metadata_by_sectors(const std::string &before)
{
    auto u16 = [&](size_t o) {
        return (unsigned)(unsigned char)before[o] | (unsigned)(unsigned char)before[o + 1] << 8;
    };
    const unsigned bps = u16(11), fatsz = u16(22) ? u16(22) : u16(36) | u16(38) << 16;
    const int64_t data = ((int64_t)u16(14) + (unsigned char)before[16] * (int64_t)fatsz) * bps +
                         ((int64_t)u16(17) * 32 + bps - 1) / bps * bps;
    int node = -1;
    for (const mem_op &op : mem_log()) {
        if (op.kind != MEM_WRITE)
            continue;
        if (node >= 0 && op.node != node)
            return "a write to another file than the image";
        node = op.node;
        if (op.off < data && (op.off % bps || op.bytes.size() != bps))
            return "a write of " + std::to_string(op.bytes.size()) + " bytes at " +
                   std::to_string(op.off) + ", before the data area";
    }
    return "";
}

// When the image's sync that follows operation `op` of the log comes:
// its index + 1 (a cut before it may still lose what came before).
size_t synced_after(size_t op)
{
    const std::vector<mem_op> &log = mem_log();
    for (size_t j = op; j < log.size(); j++)
        if (log[j].kind == MEM_SYNC)
            return j + 1;
    return log.size() + 1;
}

// The first cut point at which the row had said "Completed.", or the one
// after the end when it never did.
size_t first_done(const std::string &row)
{
    for (size_t k = 0; k < done_rows.size(); k++)
        if (done_rows[k].count(row))
            return k;
    return done_rows.size();
}

void report(const kind &k, const char *road, const cut_figures &fig)
{
    printf("crash: %s %s: %ld points, %ld states, at most %zu open units at one cut, %ld points "
           "sampled\n",
           k.name, road, fig.points, fig.states, fig.most, fig.sampled);
    ::testing::Test::RecordProperty(std::string(k.name) + "_" + road + "_states", (int)fig.states);
}

struct image_crash : ::testing::Test {
    void TearDown() override
    {
        mem_onop(nullptr);
        tovset_options(nullptr);
        dvol_closeall();
        drv_clear();
        fresh_run();
    }
};

// A file the run makes or changes, as its row says it is done.
struct made {
    std::string row, path, bytes;
    size_t named;  // the cut point from which it must be there whole
};

}  // namespace

TEST_F(image_crash, every_cut_of_an_installation_leaves_the_volume_sound_and_each_file_whole)
{
    if (!have_fat_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    for (const kind &k : kinds) {
        SCOPED_TRACE(k.name);
        set_up(k);
        std::string before;
        ASSERT_TRUE(mem_get(image_path, &before));
        run(install_keys, 0);
        std::string after;
        whole_run_is_sound(&after);
        EXPECT_EQ(metadata_by_sectors(before), "");

        std::vector<made> files = {
            {"Building C:\\RUVCAD\\TOVIK.LSP...Completed.", "\\RUVCAD\\TOVIK.LSP", ""},
            {"Modifying C:\\AUTOEXEC.BAT...Completed.", bat, new_bat},
            {"Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.", lsp, new_lsp},
        };
        for (const std::string &f : product_files)
            files.push_back({"Copying " + f + " to C:\\RUVCAD\\" + f + "...Completed.",
                             "\\RUVCAD\\" + f, product_bytes(f)});
        ASSERT_EQ(done_rows.back().size(), files.size()) << "every progress row completed";
        judge_image(after, [&](fatvol *v) {
            files[0].bytes = vol_get(v, files[0].path.c_str());
            return std::string();
        });
        ASSERT_NE(files[0].bytes, "");
        for (made &m : files) {
            // A file that stood before is whole once its row is done; a new
            // one's name waits for the next sync of the image.
            size_t d = first_done(m.row);
            m.named = m.path == bat || m.path == lsp ? d : synced_after(d ? d - 1 : 0);
            ASSERT_LE(m.named, mem_log().size()) << m.path << " is never on the disk";
        }

        cut_figures fig;
        std::string bad = each_choice(
            [&](size_t at, const std::vector<int> &c) {
                return judge_cut(at, c, image_path, [&](fatvol *v) {
                    const std::string b = vol_get(v, bat), l = vol_get(v, lsp);
                    if (b != old_bat && b != new_bat)
                        return "AUTOEXEC.BAT neither old nor new (" + std::to_string(b.size()) +
                               " bytes)";
                    if (l != old_lsp && l != new_lsp)
                        return "ACAD.LSP neither old nor new (" + std::to_string(l.size()) +
                               " bytes)";
                    // A made file is absent or whole: whole once its
                    // name is on the disk, and wherever a text file names
                    // the installation already. An edited one is new once
                    // its row is done.
                    const bool named = b == new_bat || l == new_lsp;
                    for (const made &m : files) {
                        const std::string got = vol_get(v, m.path.c_str());
                        const bool edit = m.path == bat || m.path == lsp;
                        if (got == m.bytes ||
                            (edit ? at < m.named : got.empty() && at < m.named && !named))
                            continue;
                        return m.path + " " +
                               (got.empty() ? std::string("absent")
                                            : std::to_string(got.size()) + " bytes") +
                               (named           ? " while a text file names the installation"
                                : at >= m.named ? " after its row said it was done"
                                                : "");
                    }
                    return std::string();
                });
            },
            &fig);
        EXPECT_EQ(bad, "");
        report(k, "install", fig);
    }
}

TEST_F(image_crash, every_cut_of_a_removal_leaves_the_volume_sound_and_takes_files_whole)
{
    if (!have_fat_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    const std::string lsp_after = old_lsp + "\r\n";
    for (const kind &k : kinds) {
        SCOPED_TRACE(k.name);
        set_up(k);
        run(install_keys, 0);
        std::string installed, after;
        ASSERT_TRUE(mem_get(image_path, &installed));
        std::vector<std::pair<std::string, std::string>> gone;  // row, path
        for (const std::string &f : product_files)
            gone.push_back({"Removing C:\\RUVCAD\\" + f + "...Completed.", "\\RUVCAD\\" + f});
        gone.push_back({"Removing C:\\RUVCAD\\TOVIK.LSP...Completed.", "\\RUVCAD\\TOVIK.LSP"});
        mem_mark();
        std::vector<std::string> was;  // each one's installed bytes
        judge_image(installed, [&](fatvol *v) {
            for (const auto &g : gone)
                was.push_back(vol_get(v, g.second.c_str()));
            return std::string();
        });

        run(removal_keys, 1);
        whole_run_is_sound(&after);
        EXPECT_EQ(metadata_by_sectors(installed), "");
        ASSERT_EQ(judge_image(after,
                              [&](fatvol *v) {
                                  fatstat st;
                                  if (vol_get(v, bat) != old_bat || vol_get(v, lsp) != lsp_after)
                                      return "a text file not as the removal leaves it";
                                  if (fat_stat(v, "\\RUVCAD", &st) != 0 || st.kind != HOST_NONE)
                                      return "RUVCAD still there";
                                  return "";
                              }),
                  "");
        const std::string dir_row = "Removing directory C:\\RUVCAD...Completed.",
                          bat_row = "Modifying C:\\AUTOEXEC.BAT...Completed.",
                          lsp_row = "Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.";
        for (const std::string &r : {dir_row, bat_row, lsp_row})
            ASSERT_TRUE(done_rows.back().count(r)) << r;

        cut_figures fig;
        std::string bad = each_choice(
            [&](size_t at, const std::vector<int> &c) {
                return judge_cut(at, c, image_path, [&](fatvol *v) {
                    // A text file is as installed or as the removal
                    // leaves it, the latter once its row is done.
                    const std::string b = vol_get(v, bat), l = vol_get(v, lsp);
                    if (b != old_bat && (b != new_bat || done_rows[at].count(bat_row)))
                        return "AUTOEXEC.BAT " + std::to_string(b.size()) + " bytes";
                    if (l != lsp_after && (l != new_lsp || done_rows[at].count(lsp_row)))
                        return "ACAD.LSP " + std::to_string(l.size()) + " bytes";
                    // An installed file is there as it was, or gone, and
                    // gone for good once its row said so.
                    for (size_t i = 0; i < gone.size(); i++) {
                        const std::string got = vol_get(v, gone[i].second.c_str());
                        if (!got.empty() && done_rows[at].count(gone[i].first))
                            return gone[i].second + " reported removed";
                        if (!got.empty() && got != was[i])
                            return gone[i].second + " cut to " + std::to_string(got.size()) +
                                   " bytes";
                    }
                    fatstat st;
                    if (done_rows[at].count(dir_row) &&
                        (fat_stat(v, "\\RUVCAD", &st) != 0 || st.kind != HOST_NONE))
                        return std::string("RUVCAD reported removed");
                    return std::string();
                });
            },
            &fig);
        EXPECT_EQ(bad, "");
        report(k, "removal", fig);
    }
}
#endif
