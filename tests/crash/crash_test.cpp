// The whole default installation on files in memory, cut by a power
// failure before each operation that changes the disk: in every state the
// cut can leave, the user's text files are whole (old or new, or the new
// content whole in the work file), and every file whose progress row said
// "Completed." is there in full.
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/memfs/memfs.h"
#include "tovset/frame.h"
#include "tovset/options.h"
#include "tovset/tovset_main.h"
#include "tovset/unattended.h"
#include "tests/support/install_world.h"

namespace {

const std::string setline = "SET RUVCAD=C:\\RUVCAD";
const std::string loadline = "(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK";
const char bat[] = "/c/autoexec.bat";
const char lsp[] = "/c/acadr13/common/support/acad.lsp";
const char work[] = "/disk/tovik.tmp";

// The progress rows that said "Completed." when each operation came:
// done[k] before operation k of the log.
std::vector<std::set<std::string>> done;
std::set<std::string> seen;

void watch(size_t op)
{
    for (int r = 1; r <= 25; r++) {
        std::string row = hl_text(r);
        row.erase(row.find_last_not_of(' ') + 1);
        if (row.find("...Completed.") != std::string::npos)
            seen.insert(row.substr(row.find_first_not_of(' ')));
    }
    done.resize(op + 1);
    done[op] = seen;
}

// Text files long enough that each rewrite takes several writes, so that
// a cut can leave any number of them.
std::string long_text(const char *first, int lines)
{
    std::string s = first;
    for (int i = 0; i < lines; i++) {
        char line[80];
        snprintf(line, sizeof line, "REM drawing station %06d, plotter on LPT1\r\n", i);
        s += line;
    }
    return s;
}

struct expected {
    std::string row;     // the progress row, as it stands when done
    std::string path;    // the file in a crash image
    std::string bytes;
};

std::string print_state(const std::map<std::string, std::string> &img)
{
    std::string s;
    for (const auto &f : img)
        s += "  " + f.first + ": " + std::to_string(f.second.size()) + " bytes\n";
    return s;
}

}  // namespace

TEST(crash, every_power_cut_of_the_default_installation_loses_nothing)
{
    const std::string old_bat = long_text("@ECHO OFF\r\n", 6000);
    const std::string old_lsp = long_text("(setvar \"CMDECHO\" 0)\r\n", 4000) + "(princ)";
    const std::string new_bat = setline + "\r\n" + old_bat;
    const std::string new_lsp = old_lsp + "\r\n" + loadline + "\r\n";

    mem_reset();
    for (const std::string &f : product_files)
        ASSERT_EQ(mem_put((std::string("/disk/") + f).c_str(), product_bytes(f)), 0);
    ASSERT_EQ(mem_put("/C/AUTOEXEC.BAT", old_bat), 0);
    ASSERT_EQ(mem_put("/C/ACADR13/COMMON/SUPPORT/ACAD.LSP", old_lsp), 0);
    ASSERT_EQ(mem_mkdirs("/D"), 0);
    mem_cwd("/disk");
    mem_mark();

    hl_reset();
    drv_clear();
    drv_map('C', "/C");
    drv_map('D', "/D");
    drv_start("/disk");
    hl_keys("\r\r\r\r\r\r\r\r\r");
    done.clear();
    seen.clear();
    mem_onop(watch);
    ASSERT_EQ(hl_run(tovset_main), 0);
    mem_onop(nullptr);

    const std::vector<mem_op> &log = mem_log();
    watch(log.size());
    std::string got;
    ASSERT_TRUE(mem_get("/C/AUTOEXEC.BAT", &got));
    ASSERT_EQ(got, new_bat);
    ASSERT_TRUE(mem_get("/C/ACADR13/COMMON/SUPPORT/ACAD.LSP", &got));
    ASSERT_EQ(got, new_lsp);
    std::string loader;
    ASSERT_TRUE(mem_get("/C/RUVCAD/TOVIK.LSP", &loader));

    std::vector<expected> files = {
        {"Building C:\\RUVCAD\\TOVIK.LSP...Completed.", "/c/ruvcad/tovik.lsp", loader},
        {"Modifying C:\\AUTOEXEC.BAT...Completed.", bat, new_bat},
        {"Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.", lsp, new_lsp},
    };
    for (const std::string &f : product_files)
        files.push_back({std::string("Copying ") + f + " to C:\\RUVCAD\\" + f + "...Completed.",
                         "/c/ruvcad/" + std::string(f), product_bytes(f)});
    for (expected &e : files)
        for (char &ch : e.path)
            if (ch >= 'A' && ch <= 'Z')
                ch = (char)(ch - 'A' + 'a');
    ASSERT_EQ(done.back().size(), files.size()) << "every progress row completed";

    long states = 0;
    for (size_t k = 0; k <= log.size(); k++) {
        const std::vector<int> ranges = mem_crash_ranges(k);
        std::vector<int> choice(ranges.size(), 0);
        for (;;) {
            const std::map<std::string, std::string> img = mem_crash_image(k, choice);
            states++;
            auto at = [&](const char *p, std::string *b) {
                auto it = img.find(p);
                if (it == img.end())
                    return false;
                *b = it->second;
                return true;
            };
            std::string b, l, w;
            bool has_b = at(bat, &b), has_l = at(lsp, &l), has_w = at(work, &w);
            const std::string where = "cut before operation " + std::to_string(k) + " of " +
                                      std::to_string(log.size()) + ", files:\n" + print_state(img);
            ASSERT_TRUE((has_b && (b == old_bat || b == new_bat)) || (has_w && w == new_bat))
                << "AUTOEXEC.BAT lost; " << where;
            ASSERT_TRUE((has_l && (l == old_lsp || l == new_lsp)) || (has_w && w == new_lsp))
                << "ACAD.LSP lost; " << where;
            for (const expected &e : files) {
                if (!done[k].count(e.row))
                    continue;
                auto it = img.find(e.path);
                ASSERT_TRUE(it != img.end() && it->second == e.bytes)
                    << e.path << " reported done but "
                    << (it == img.end() ? std::string("absent")
                                        : std::to_string(it->second.size()) + " bytes")
                    << "; " << where;
            }
            // the next choice, as an odometer
            size_t i = 0;
            for (; i < choice.size(); i++) {
                if (++choice[i] < ranges[i])
                    break;
                choice[i] = 0;
            }
            if (i == choice.size())
                break;
        }
    }
    printf("crash: %zu points, %ld states\n", log.size() + 1, states);
    RecordProperty("points", (int)log.size() + 1);
    RecordProperty("states", (int)states);
    drv_clear();
    hl_reset();
}

// The removal of the default installation, cut the same way: every file
// whose row said it was removed stays removed in every state a cut then
// leaves, and once the removal has ended a cut changes nothing.
TEST(crash, a_removal_reported_done_stays_done)
{
    const std::string old_bat = long_text("@ECHO OFF\r\n", 20);
    const std::string old_lsp = long_text("(setvar \"CMDECHO\" 0)\r\n", 20) + "(princ)";
    mem_reset();
    for (const std::string &f : product_files)
        ASSERT_EQ(mem_put((std::string("/disk/") + f).c_str(), product_bytes(f)), 0);
    ASSERT_EQ(mem_put("/C/AUTOEXEC.BAT", old_bat), 0);
    ASSERT_EQ(mem_put("/C/ACADR13/COMMON/SUPPORT/ACAD.LSP", old_lsp), 0);
    mem_cwd("/disk");
    hl_reset();
    drv_clear();
    drv_map('C', "/C");
    drv_start("/disk");
    hl_keys("\r\r\r\r\r\r\r\r\r");
    ASSERT_EQ(hl_run(tovset_main), 0);
    std::string new_bat, new_lsp;
    ASSERT_TRUE(mem_get("/C/AUTOEXEC.BAT", &new_bat));
    ASSERT_TRUE(mem_get("/C/ACADR13/COMMON/SUPPORT/ACAD.LSP", &new_lsp));
    mem_mark();

    options opt = {};
    opt.uninstall = 1;
    tovset_options(&opt);
    hl_reset();
    drv_start("/disk");
    hl_keys("\r\r\r\r\r\r\r\ry\r");
    done.clear();
    seen.clear();
    mem_onop(watch);
    ASSERT_EQ(hl_run(tovset_main), 0);
    mem_onop(nullptr);
    tovset_options(nullptr);
    const std::vector<mem_op> &log = mem_log();
    watch(log.size());
    std::string gone;
    ASSERT_FALSE(mem_get("/C/RUVCAD/CT.INI", &gone));

    std::vector<std::pair<std::string, std::string>> removed;   // row, path
    for (const std::string &f : std::vector<std::string>(product_files.begin(), product_files.end()))
        removed.push_back({"Removing C:\\RUVCAD\\" + f + "...Completed.", "/c/ruvcad/" + f});
    removed.push_back({"Removing C:\\RUVCAD\\TOVIK.LSP...Completed.", "/c/ruvcad/tovik.lsp"});
    for (auto &r : removed)
        for (char &ch : r.second)
            if (ch >= 'A' && ch <= 'Z')
                ch = (char)(ch - 'A' + 'a');
    ASSERT_TRUE(done.back().count("Removing directory C:\\RUVCAD...Completed."));

    long states = 0;
    for (size_t k = 0; k <= log.size(); k++) {
        const std::vector<int> ranges = mem_crash_ranges(k);
        if (k == log.size()) {
            for (int r : ranges)
                ASSERT_EQ(r, 1) << "a cut after the end could still change the disk";
        }
        std::vector<int> choice(ranges.size(), 0);
        for (;;) {
            const std::map<std::string, std::string> img = mem_crash_image(k, choice);
            states++;
            const std::string where = "cut before operation " + std::to_string(k) + " of " +
                                      std::to_string(log.size()) + ", files:\n" + print_state(img);
            auto b = img.find(bat), l = img.find(lsp), w = img.find(work);
            ASSERT_TRUE((b != img.end() && (b->second == old_bat || b->second == new_bat)) ||
                        (w != img.end() && w->second == old_bat))
                << "AUTOEXEC.BAT lost; " << where;
            ASSERT_TRUE((l != img.end() && (l->second == old_lsp + "\r\n" || l->second == new_lsp)) ||
                        (w != img.end() && w->second == old_lsp + "\r\n"))
                << "ACAD.LSP lost; " << where;
            for (const auto &r : removed)
                if (done[k].count(r.first)) {
                    ASSERT_FALSE(img.count(r.second)) << r.second << " reported removed; " << where;
                }
            size_t i = 0;
            for (; i < choice.size(); i++) {
                if (++choice[i] < ranges[i])
                    break;
                choice[i] = 0;
            }
            if (i == choice.size())
                break;
        }
    }
    printf("crash (removal): %zu points, %ld states\n", log.size() + 1, states);
    drv_clear();
    hl_reset();
}
