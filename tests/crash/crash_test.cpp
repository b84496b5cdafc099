// Every way of changing files on files in memory, cut by a power failure
// before each operation that changes the disk: in every state the cut can
// leave, the user's text files are whole (old or new, or the new content
// whole in the work file), a TOVIK.TMP is never partial and its record
// names the file whose new content it holds (or, the record gone with the
// work file's delete still to come, the file holds what it holds), and
// every file whose progress row said "Completed." is there in full, or,
// made new, absent until its directory's sync and whole after it; at the
// end every file is whole.
#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/memfs/memfs.h"
#include "frame/frame.h"
#include "tovset/options.h"
#include "tovset/tovset_main.h"
#include "tovset/unattended.h"
#include "tests/crash/cuts.h"
#include "tests/support/fresh.h"
#include "tests/support/install_world.h"

namespace {

typedef std::map<std::string, std::string> image;

const std::string setline = "SET RUVCAD=C:\\RUVCAD";
const std::string loadline = "(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK";
const char bat[] = "/c/autoexec.bat";
const char lsp[] = "/c/acadr13/common/support/acad.lsp";
const char work[] = "/disk/tovik.tmp";
const char record[] = "/disk/toviktmp.rec";
const char bat_dos[] = "C:\\AUTOEXEC.BAT";
const char lsp_dos[] = "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP";
const char bat_host[] = "/C/AUTOEXEC.BAT";
const char lsp_host[] = "/C/ACADR13/COMMON/SUPPORT/ACAD.LSP";

const std::string old_bat = long_text("@ECHO OFF\r\n", 6000);
const std::string old_lsp = long_text("(setvar \"CMDECHO\" 0)\r\n", 4000) + "(princ)";
const std::string new_bat = setline + "\r\n" + old_bat;
const std::string new_lsp = old_lsp + "\r\n" + loadline + "\r\n";

// The installation disk, drives C: and D:, the disk current; the text
// files as given (nullptr: none).
void set_up(const std::string *b, const std::string *l)
{
    mem_reset();
    for (const std::string &f : product_files)
        ASSERT_EQ(mem_put((std::string("/disk/") + f).c_str(), product_bytes(f)), 0);
    ASSERT_EQ(mem_mkdirs("/C/ACADR13/COMMON/SUPPORT"), 0);
    if (b) {
        ASSERT_EQ(mem_put(bat_host, *b), 0);
    }
    if (l) {
        ASSERT_EQ(mem_put(lsp_host, *l), 0);
    }
    ASSERT_EQ(mem_mkdirs("/D"), 0);
    mem_cwd("/disk");
    drv_clear();
    drv_map('C', "/C");
    drv_map('D', "/D");
    drv_start("/disk");
}

// An interactive run with these keys (and options), from its entry.
int interactive(const char *keys, const options *o = nullptr)
{
    fresh_run();
    drv_start("/disk");
    hl_keys(keys);
    tovset_options(o);
    int st = hl_run(tovset_main);
    tovset_options(nullptr);
    return st;
}

options uopt;
int ustatus;
std::string uerr;  // what the last one wrote on standard error

// A run from the answers file /disk/run.ans holding `answers`.
int unattended(const std::string &answers, int uninstall)
{
    EXPECT_EQ(mem_put("/disk/run.ans", answers), 0);
    fresh_run();
    drv_start("/disk");
    uopt = {};
    uopt.answers = "/disk/run.ans";
    uopt.uninstall = uninstall;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int st = hl_run([] { ustatus = run_unattended(&uopt); });
    testing::internal::GetCapturedStdout();
    uerr = testing::internal::GetCapturedStderr();
    return st == HL_RETURNED ? ustatus : st;
}

// In a list of what a file may be: no file at all.
const std::string absent = std::string("\x01") + "absent";

// A file whose new content a TOVIK.TMP may hold.
struct whose {
    const char *dos, *host;
    std::vector<std::string> news;
};

// A TOVIK.TMP in the state is one of the new contents, never a part, and
// its record (there whenever it is) names the file it belongs to.
std::string work_whole(const image &img, const std::vector<whose> &files)
{
    auto w = img.find(work);
    if (w == img.end())
        return "";
    auto r = img.find(record);
    if (r == img.end()) {
        // The two deletes after a rewrite share one sync of the directory:
        // a cut may take the record and leave the work file, which then
        // holds what the file it was for holds.
        for (const whose &f : files) {
            auto u = img.find(cut_lower(f.host));
            if (u != img.end() && u->second == w->second)
                return "";
        }
        return "TOVIK.TMP without its record";
    }
    for (const whose &f : files) {
        if (r->second != std::string(f.dos) + " " + f.host + "\r\n")
            continue;
        for (const std::string &n : f.news)
            if (w->second == n)
                return "";
        return "TOVIK.TMP (" + std::to_string(w->second.size()) +
               " bytes) is not the new content of " + f.dos;
    }
    return "the record names no file changed: " + r->second;
}

// The text file at p is one of `ok`, or a TOVIK.TMP holds one of `news`
// (work_whole says whose).
std::string text_whole(const image &img, const char *p, const std::vector<std::string> &ok,
                       const std::vector<std::string> &news)
{
    auto it = img.find(p);
    for (const std::string &o : ok)
        if ((o == absent && it == img.end()) || (it != img.end() && it->second == o))
            return "";
    auto w = img.find(work);
    for (const std::string &n : news)
        if (w != img.end() && w->second == n)
            return "";
    return std::string(p) + " lost (" +
           (it == img.end() ? std::string("absent")
                            : std::to_string(it->second.size()) + " bytes") +
           ")";
}

// The marker beside the text file at p (as in a crash image).
std::string marker_of(const std::string &p)
{
    return p.substr(0, p.rfind('/') + 1) + "toviktmp.whr";
}

// Wherever a cut leaves the text file at p neither old nor new (one of
// `whole`), the marker beside it stands, whole, and names the file (its
// host path `host`) and the work files' record: by it a run from another
// disk finds the new content.
std::string marker_leads(const image &img, const char *p, const char *host,
                         const std::vector<std::string> &whole)
{
    auto it = img.find(p);
    for (const std::string &o : whole)
        if (it != img.end() && it->second == o)
            return "";
    auto m = img.find(marker_of(p));
    if (m == img.end())
        return std::string(p) + " cut, and no marker beside it";
    if (cut_lower(m->second) != cut_lower(std::string(host) + "\n" + record + "\n"))
        return marker_of(p) + " holds \"" + m->second + "\"";
    return "";
}

// The state without its markers.
image but_markers(image img)
{
    for (auto it = img.begin(); it != img.end();)
        it = it->first.size() >= 13 &&
                     it->first.compare(it->first.size() - 13, 13, "/toviktmp.whr") == 0
                 ? img.erase(it)
                 : std::next(it);
    return img;
}

// The files of a crash image put back as the program made them (the
// image names them in lower case): drive C: and D: in capitals, every name
// below a drive's root in capitals, as the program and set_up make them.
void load_image(const image &img)
{
    mem_reset();
    ASSERT_EQ(mem_mkdirs("/D"), 0);
    for (const auto &[p, bytes] : img) {
        std::string q = p;
        size_t top = q.find('/', 1);
        for (size_t i = top; i < q.size(); i++)
            if (q[i] >= 'a' && q[i] <= 'z')
                q[i] = (char)(q[i] - 'a' + 'A');
        if (q.compare(0, 3, "/c/") == 0 || q.compare(0, 3, "/d/") == 0)
            q[1] = (char)(q[1] - 'a' + 'A');
        ASSERT_EQ(mem_put(q.c_str(), bytes), 0) << q;
    }
    mem_cwd("/disk");
    drv_clear();
    drv_map('C', "/C");
    drv_map('D', "/D");
    drv_start("/disk");
}

// Each state a cut before each operation of the log can leave, given to
// `check`, which says what is wrong ("" nothing). The number of states.
long every_state(const std::function<std::string(size_t k, const image &)> &check)
{
    long kept = 0;
    cut_figures fig;
    std::string bad = each_cut(
        [&](size_t k, const image &img) {
            kept += img.count(work);
            return check(k, img);
        },
        &fig, (size_t)-1);
    if (!bad.empty())
        ADD_FAILURE() << bad;
    printf("crash: %s: %ld points, %ld states, %ld of them with a TOVIK.TMP\n",
           ::testing::UnitTest::GetInstance()->current_test_info()->name(), fig.points, fig.states,
           kept);
    ::testing::Test::RecordProperty("points", (int)fig.points);
    ::testing::Test::RecordProperty("states", (int)fig.states);
    return fig.states;
}

struct expected {
    std::string row;   // the progress row, as it stands when done
    std::string path;  // the file in a crash image
    std::string bytes;
    size_t named = 0;  // the operation after which its name is on the disk
};

// When the name of the file at p (as in a crash image) is on the disk: 0
// for a file that stood before the run; for one the run made, the
// operation after the first sync of its directory that follows its making.
size_t named_after(const std::string &p)
{
    const std::vector<mem_op> &log = mem_log();
    std::string base = p.substr(p.rfind('/') + 1);
    for (size_t i = 0; i < log.size(); i++) {
        if (log[i].kind != MEM_CREATE || cut_lower(log[i].name) != base)
            continue;
        for (size_t j = i + 1; j < log.size(); j++)
            if (log[j].kind == MEM_SYNCDIR && log[j].node == log[i].dir)
                return j + 1;
        return log.size() + 1;  // never
    }
    return 0;
}

struct crash : ::testing::Test {
    void TearDown() override
    {
        mem_onop(nullptr);
        drv_clear();
        fresh_run();
    }
};

}  // namespace

TEST_F(crash, every_power_cut_of_the_default_installation_loses_nothing)
{
    // With the answers saved, which replaces an older file of them.
    const std::string old_ans = "# the answers of an earlier site\n";
    set_up(&old_bat, &old_lsp);
    ASSERT_EQ(mem_put("/D/site.ans", old_ans), 0);
    mem_mark();
    options o = {};
    o.save_answers = "/D/site.ans";
    rows_clear();
    mem_onop(rows_watch);
    ASSERT_EQ(interactive("\r\r\r\r\r\r\r\r\r", &o), 0);
    mem_onop(nullptr);
    rows_watch(mem_log().size());

    std::string got, loader, ans;
    ASSERT_TRUE(mem_get(bat_host, &got));
    ASSERT_EQ(got, new_bat);
    ASSERT_TRUE(mem_get(lsp_host, &got));
    ASSERT_EQ(got, new_lsp);
    ASSERT_TRUE(mem_get("/C/RUVCAD/TOVIK.LSP", &loader));
    ASSERT_TRUE(mem_get("/D/site.ans", &ans));
    ASSERT_NE(ans, old_ans);

    std::vector<expected> files = {
        {"Building C:\\RUVCAD\\TOVIK.LSP...Completed.", "/c/ruvcad/tovik.lsp", loader},
        {"Modifying C:\\AUTOEXEC.BAT...Completed.", bat, new_bat},
        {"Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.", lsp, new_lsp},
    };
    for (const std::string &f : product_files)
        files.push_back({std::string("Copying ") + f + " to C:\\RUVCAD\\" + f + "...Completed.",
                         "/c/ruvcad/" + std::string(f), product_bytes(f)});
    for (expected &e : files) {
        e.path = cut_lower(e.path);
        e.named = named_after(e.path);
        ASSERT_LE(e.named, mem_log().size()) << e.path << ": its directory is never synced";
    }
    ASSERT_EQ(done_rows.back().size(), files.size()) << "every progress row completed";

    const std::vector<whose> changed = {{bat_dos, bat_host, {new_bat}},
                                        {lsp_dos, lsp_host, {new_lsp}}};
    every_state([&](size_t k, const image &img) {
        std::string bad = text_whole(img, bat, {old_bat, new_bat}, {new_bat});
        if (bad.empty())
            bad = text_whole(img, lsp, {old_lsp, new_lsp}, {new_lsp});
        if (bad.empty())
            bad = work_whole(img, changed);
        if (bad.empty())
            bad = marker_leads(img, bat, bat_host, {old_bat, new_bat});
        if (bad.empty())
            bad = marker_leads(img, lsp, lsp_host, {old_lsp, new_lsp});
        if (bad.empty())
            bad = text_whole(img, "/d/site.ans", {old_ans, ans}, {});
        // Reported done: whole, or, made new, absent until its name is on
        // the disk. At the end, and wherever a text file already names
        // the installation, every one is whole.
        auto b = img.find(bat), l = img.find(lsp);
        const bool named =
            (b != img.end() && b->second == new_bat) || (l != img.end() && l->second == new_lsp);
        for (const expected &e : files) {
            const bool made = e.named > 0;
            if (!bad.empty() ||
                (!done_rows[k].count(e.row) && k < mem_log().size() && !(named && made)))
                continue;
            auto it = img.find(e.path);
            if (it == img.end() && k < e.named && !named)
                continue;
            if (it == img.end() || it->second != e.bytes)
                bad = e.path + " reported done but " +
                      (it == img.end() ? std::string("absent")
                                       : std::to_string(it->second.size()) + " bytes");
        }
        return bad;
    });
}

// A marker's removal has no sync of its own: a cut after the edits may
// bring one back, naming work files that are gone. The next run that
// changes the file, from this disk or with its work files elsewhere,
// takes it away and does its edit.
TEST_F(crash, a_marker_a_cut_brings_back_after_its_edit_is_taken_away)
{
    set_up(&old_bat, &old_lsp);
    mem_mark();
    ASSERT_EQ(unattended("", 0), 0);
    const size_t end = mem_log().size();
    std::vector<image> back;  // the states of a cut at the end with a marker
    const std::vector<int> ranges = mem_crash_ranges(end);
    std::vector<int> choice(ranges.size(), 0);
    for (;;) {
        image img = mem_crash_image(end, choice);
        if (img.count(marker_of(bat)) || img.count(marker_of(lsp)))
            back.push_back(img);
        size_t i = 0;
        for (; i < choice.size(); i++) {
            if (++choice[i] < ranges[i])
                break;
            choice[i] = 0;
        }
        if (i == choice.size())
            break;
    }
    ASSERT_FALSE(back.empty()) << "no cut at the end brings a marker back";
    for (const char *answers : {"", "work_dir = D:\\\n"}) {
        SCOPED_TRACE(answers[0] ? "work files on D:" : "work files on the disk");
        for (const image &img : back) {
            ASSERT_EQ(img.at(bat), new_bat);
            ASSERT_EQ(img.at(lsp), new_lsp);
            EXPECT_FALSE(img.count(work) || img.count(record));
            load_image(img);
            EXPECT_EQ(unattended(answers, 0), 0) << uerr;
            EXPECT_EQ(uerr, "");
            std::string got;
            EXPECT_TRUE(mem_get(bat_host, &got) && got == new_bat);
            EXPECT_TRUE(mem_get(lsp_host, &got) && got == new_lsp);
            for (const char *m : {"/C/TOVIKTMP.WHR", "/C/ACADR13/COMMON/SUPPORT/TOVIKTMP.WHR"})
                EXPECT_FALSE(mem_get(m, &got)) << m << " stays";
        }
    }
}

TEST_F(crash, an_unattended_installation_that_creates_both_text_files)
{
    set_up(nullptr, nullptr);
    mem_mark();
    ASSERT_EQ(unattended("create = yes\n", 0), 0);
    EXPECT_EQ(uerr, "");
    const std::string made_bat = setline + "\r\n", made_lsp = loadline + "\r\n";
    std::string got;
    ASSERT_TRUE(mem_get(bat_host, &got));
    ASSERT_EQ(got, made_bat);
    ASSERT_TRUE(mem_get(lsp_host, &got));
    ASSERT_EQ(got, made_lsp);

    const std::vector<whose> changed = {{bat_dos, bat_host, {made_bat}},
                                        {lsp_dos, lsp_host, {made_lsp}}};
    every_state([&](size_t, const image &img) {
        std::string bad = text_whole(img, bat, {absent, "", made_bat}, {made_bat});
        if (bad.empty())
            bad = text_whole(img, lsp, {absent, "", made_lsp}, {made_lsp});
        if (bad.empty())
            bad = work_whole(img, changed);
        return bad;
    });
}

TEST_F(crash, a_removal_takes_its_lines_and_files_away_whole)
{
    // Shorter texts, still more than one write each: the removal's many
    // names make many states, each a whole image.
    const std::string before_bat = long_text("@ECHO OFF\r\n", 3000);
    const std::string before_lsp = long_text("(setvar \"CMDECHO\" 0)\r\n", 3000) + "(princ)";
    const std::string inst_bat = setline + "\r\n" + before_bat;
    const std::string inst_lsp = before_lsp + "\r\n" + loadline + "\r\n";
    set_up(&before_bat, &before_lsp);
    ASSERT_EQ(interactive("\r\r\r\r\r\r\r\r\r"), 0);
    std::map<std::string, std::string> installed;
    for (const std::string &f : product_files) {
        std::string b;
        ASSERT_TRUE(mem_get(("/C/RUVCAD/" + f).c_str(), &b));
        installed["/c/ruvcad/" + f] = b;
    }
    mem_mark();
    ASSERT_EQ(unattended("", 1), 0);
    EXPECT_EQ(uerr, "");
    std::string got;
    ASSERT_TRUE(mem_get(bat_host, &got));
    ASSERT_EQ(got, before_bat);
    ASSERT_TRUE(mem_get(lsp_host, &got));
    ASSERT_EQ(got, before_lsp + "\r\n");
    ASSERT_FALSE(mem_get("/C/RUVCAD/TK.INI", &got));

    for (auto &[p, b] : installed)
        for (char &ch : const_cast<std::string &>(p))
            if (ch >= 'A' && ch <= 'Z')
                ch = (char)(ch - 'A' + 'a');
    const std::string lsp_after = before_lsp + "\r\n";
    const std::vector<whose> changed = {{bat_dos, bat_host, {before_bat}},
                                        {lsp_dos, lsp_host, {lsp_after}}};
    every_state([&](size_t, const image &img) {
        std::string bad = text_whole(img, bat, {inst_bat, before_bat}, {before_bat});
        if (bad.empty())
            bad = text_whole(img, lsp, {inst_lsp, lsp_after}, {lsp_after});
        if (bad.empty())
            bad = work_whole(img, changed);
        // An installed file is there as it was, or gone: never cut.
        for (const auto &[p, b] : installed) {
            auto it = img.find(p);
            if (bad.empty() && it != img.end() && it->second != b)
                bad = p + " cut to " + std::to_string(it->second.size()) + " bytes";
        }
        return bad;
    });
}

TEST_F(crash, two_runs_in_turn_change_one_file)
{
    // A second installation into another directory, after the first.
    set_up(&old_bat, &old_lsp);
    mem_mark();
    ASSERT_EQ(interactive("\r\r\r\r\r\r\r\r\r"), 0);
    std::string first, second, lsp_now;
    ASSERT_TRUE(mem_get(bat_host, &first));
    ASSERT_EQ(interactive("\r\\OTHER\r\r\r\r\r\r\r\r\r"), 0);
    ASSERT_TRUE(mem_get(bat_host, &second));
    ASSERT_EQ(second, "SET RUVCAD=C:\\OTHER\r\n" + first);
    ASSERT_TRUE(mem_get(lsp_host, &lsp_now));
    ASSERT_EQ(lsp_now, new_lsp);

    const std::vector<whose> changed = {{bat_dos, bat_host, {first, second}},
                                        {lsp_dos, lsp_host, {new_lsp}}};
    every_state([&](size_t, const image &img) {
        std::string bad = text_whole(img, bat, {old_bat, first, second}, {first, second});
        if (bad.empty())
            bad = text_whole(img, lsp, {old_lsp, new_lsp}, {new_lsp});
        if (bad.empty())
            bad = work_whole(img, changed);
        return bad;
    });
}

// A work file that cannot be deleted after a whole rewrite is a warning,
// after which the summary keeps the next one too.
TEST_F(crash, a_work_file_that_cannot_be_deleted_is_a_warning)
{
    set_up(&old_bat, &old_lsp);
    ASSERT_EQ(unattended("acadlsp = no\n", 0), 0);
    mem_keep("/disk/TOVIK.TMP");
    EXPECT_EQ(unattended("directory = OTHER\nacadlsp = no\n", 0), 0);
    EXPECT_EQ(
        uerr,
        "tovset: warning: A:\\TOVIK.TMP could not be deleted after C:\\AUTOEXEC.BAT was "
        "changed; it holds the same text and may be deleted.\n"
        "tovset: warning: line 2 of C:\\AUTOEXEC.BAT sets RUVCAD again, to another directory; DOS "
        "takes that later line, not the new first one.\n");
    std::string got, kept;
    ASSERT_TRUE(mem_get(bat_host, &got));
    ASSERT_TRUE(mem_get("/disk/TOVIK.TMP", &kept));
    EXPECT_EQ(kept, got);

    // The next run finds it equal to the file and takes it away.
    mem_keep(nullptr);
    ASSERT_EQ(unattended("directory = OTHER\nacadlsp = no\n", 0), 0);
    EXPECT_FALSE(mem_get("/disk/TOVIK.TMP", &kept));
    EXPECT_FALSE(mem_get("/disk/TOVIKTMP.REC", &kept));
}

// On a file system that gives no locks the edits take turns through the
// lock file beside the work files: holding it, a run knows a first pass's
// file found there is a dead run's, and takes it away, naming it.
TEST_F(crash, without_locks_the_lock_file_gives_the_turn_and_a_leftover_goes)
{
    set_up(&old_bat, &old_lsp);
    mem_nolocks(true);
    ASSERT_EQ(interactive("\r\r\r\r\r\r\r\r\r"), 0);
    std::string got;
    ASSERT_TRUE(mem_get(bat_host, &got));
    EXPECT_EQ(got, new_bat);
    ASSERT_TRUE(mem_get(lsp_host, &got));
    EXPECT_EQ(got, new_lsp);

    ASSERT_EQ(mem_put("/disk/TOVIKNEW.TMP", "a dead run's first pa"), 0);
    ASSERT_EQ(interactive("\r\\OTHER\r\r\r\r\r\r\r\r\rx"), 0);
    EXPECT_NE(hl_epilogue().find("Removed A:\\TOVIKNEW.TMP, left by a run that had stopped."),
              std::string::npos)
        << hl_epilogue();
    EXPECT_NE(hl_epilogue().find("Warning: The disk of A:\\TOVIK.TMP gives no locks"),
              std::string::npos)
        << hl_epilogue();
    EXPECT_FALSE(mem_get("/disk/TOVIKNEW.TMP", &got));
    EXPECT_FALSE(mem_get("/disk/TOVIKTMP.LCK", &got));
}

// The removal of the default installation, cut the same way: every file
// whose row said it was removed stays removed in every state a cut then
// leaves, and once the removal has ended a cut changes nothing.
TEST_F(crash, a_removal_reported_done_stays_done)
{
    const std::string bat_before = long_text("@ECHO OFF\r\n", 20);
    const std::string lsp_before = long_text("(setvar \"CMDECHO\" 0)\r\n", 20) + "(princ)";
    mem_reset();
    for (const std::string &f : product_files)
        ASSERT_EQ(mem_put((std::string("/disk/") + f).c_str(), product_bytes(f)), 0);
    ASSERT_EQ(mem_put("/C/AUTOEXEC.BAT", bat_before), 0);
    ASSERT_EQ(mem_put("/C/ACADR13/COMMON/SUPPORT/ACAD.LSP", lsp_before), 0);
    mem_cwd("/disk");
    fresh_run();
    drv_clear();
    drv_map('C', "/C");
    drv_start("/disk");
    hl_keys("\r\r\r\r\r\r\r\r\r");
    ASSERT_EQ(hl_run(tovset_main), 0);
    std::string bat_installed, lsp_installed;
    ASSERT_TRUE(mem_get("/C/AUTOEXEC.BAT", &bat_installed));
    ASSERT_TRUE(mem_get("/C/ACADR13/COMMON/SUPPORT/ACAD.LSP", &lsp_installed));
    mem_mark();

    options opt = {};
    opt.uninstall = 1;
    tovset_options(&opt);
    fresh_run();
    drv_start("/disk");
    // The space lets the list go on from its pause on the last row.
    hl_keys("\r\r\r\r\r\r\r\r y\r");
    rows_clear();
    mem_onop(rows_watch);
    ASSERT_EQ(hl_run(tovset_main), 0);
    mem_onop(nullptr);
    tovset_options(nullptr);
    const std::vector<mem_op> &log = mem_log();
    rows_watch(log.size());
    std::string gone;
    ASSERT_FALSE(mem_get("/C/RUVCAD/CT.INI", &gone));

    std::vector<std::pair<std::string, std::string>> removed;  // row, path
    for (const std::string &f :
         std::vector<std::string>(product_files.begin(), product_files.end()))
        removed.push_back({"Removing C:\\RUVCAD\\" + f + "...Completed.", "/c/ruvcad/" + f});
    removed.push_back({"Removing C:\\RUVCAD\\TOVIK.LSP...Completed.", "/c/ruvcad/tovik.lsp"});
    for (auto &r : removed)
        r.second = cut_lower(r.second);
    ASSERT_TRUE(done_rows.back().count("Removing directory C:\\RUVCAD...Completed."));
    // After the end a cut changes nothing but may bring back a marker,
    // whose removal has no sync of its own.
    const image last = but_markers(
        mem_crash_image(log.size(), std::vector<int>(mem_crash_ranges(log.size()).size(), 0)));

    cut_figures fig;
    std::string bad = each_cut(
        [&](size_t k, const image &img) {
            if (k == log.size() && but_markers(img) != last)
                return std::string("a cut after the end could still change the disk");
            auto b = img.find(bat), l = img.find(lsp), w = img.find(work);
            if (!((b != img.end() && (b->second == bat_before || b->second == bat_installed)) ||
                  (w != img.end() && w->second == bat_before)))
                return std::string("AUTOEXEC.BAT lost");
            if (!((l != img.end() &&
                   (l->second == lsp_before + "\r\n" || l->second == lsp_installed)) ||
                  (w != img.end() && w->second == lsp_before + "\r\n")))
                return std::string("ACAD.LSP lost");
            for (const auto &r : removed)
                if (done_rows[k].count(r.first) && img.count(r.second))
                    return r.second + " reported removed";
            return std::string();
        },
        &fig, (size_t)-1);
    EXPECT_EQ(bad, "");
    printf("crash (removal): %ld points, %ld states\n", fig.points, fig.states);
    drv_clear();
    fresh_run();
}
