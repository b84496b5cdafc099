// Breaks during the file work, on the headless console: wherever a signal
// lands, it ends the run at a point that leaves no file half made, and the
// progress after a long copy's row comes and goes without a trace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/hooks/hooks.h"
#include "tests/support/install_world.h"
#include "tests/support/rows.h"
#include "tovset/tovset_main.h"

namespace {

const char defaults[] = "\r\r\r\r\r\r\r\r\r";
const long long BIG = 17LL << 20;  // a copy of three steps

long long size_of(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// A world whose first product file is BIG bytes of holes.
void make_big(const install_world &w)
{
    ASSERT_EQ(truncate((w.disk + "/TOVSET.EXE").c_str(), BIG), 0);
}

int deferring_looks, looks_seen;
void note_look(int)
{
    looks_seen++;
    deferring_looks += hl_deferring();
}

}  // namespace

// A SIGTERM at each look in turn: the run ends with 143 there, and every
// file it leaves is either whole or as it was.
TEST(breaks, a_signal_at_any_point_leaves_no_file_half_made)
{
    std::string new_bat, new_lsp;
    {
        install_world w;
        make_big(w);
        start_world(w, defaults);
        ASSERT_EQ(hl_run(tovset_main), 0);
        new_bat = get_file(w.bat(w.c));
        new_lsp = get_file(w.lsp(w.c));
    }
    ASSERT_NE(new_bat, old_autoexec);

    int inside_copy = 0;
    for (int n = 1;; n++) {
        SCOPED_TRACE("break at look " + std::to_string(n));
        install_world w;
        make_big(w);
        start_world(w, defaults);
        hl_break_at(n, 143);
        deferring_looks = looks_seen = 0;
        hl_onlook(note_look);
        const int status = hl_run(tovset_main);
        if (hl_looks() < n) {
            EXPECT_EQ(status, 0);
            ASSERT_GT(n, 20) << "too few points looked at";
            break;
        }
        EXPECT_EQ(status, 143);
        EXPECT_EQ(deferring_looks, looks_seen) << "a look while signals end the run at once";

        const std::string dir = w.c + "/RUVCAD";
        const long long big = size_of(dir + "/TOVSET.EXE");
        EXPECT_TRUE(big == -1 || big == BIG) << big;
        if (big == -1 && size_of(dir + "/TOVIK.LSP") > 0)
            inside_copy++;
        for (size_t i = 1; i < product_files.size(); i++) {
            const std::string got = get_file(dir + "/" + product_files[i]);
            EXPECT_TRUE(got.empty() || got == product_bytes(product_files[i])) << product_files[i];
        }
        const std::string bat = get_file(w.bat(w.c)), lsp = get_file(w.lsp(w.c));
        EXPECT_TRUE(bat == old_autoexec || bat == new_bat) << bat;
        EXPECT_TRUE(lsp == old_acadlsp || lsp == new_lsp) << lsp;
        for (const char *f : {"/TOVIK.TMP", "/TOVIKNEW.TMP", "/TOVIKTMP.REC"})
            EXPECT_EQ(size_of(w.disk + f), -1) << f << " left";
    }
    // Between the loader and the big copy, and twice inside it.
    EXPECT_GE(inside_copy, 3);
}

namespace {

int copy_row;  // the big copy's screen row, once seen
int with_pct, others_with_pct;

// The text after a row's dots, or "" when it has none.
std::string after_dots(int row)
{
    std::string t = hl_text(row);
    size_t i = t.rfind("...");
    if (i == std::string::npos)
        return "";
    t = t.substr(i + 3);
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

void watch(int)
{
    for (int row = 3; row <= 23; row++) {
        const std::string t = after_dots(row);
        const bool pct = t.size() > 1 && t.back() == '%';
        if (hl_text(row).find("Copying TOVSET.EXE") != std::string::npos) {
            copy_row = row;
            with_pct += pct;
        } else {
            others_with_pct += pct;
        }
    }
}

}  // namespace

// With a clock that moves 300 ms at each reading, the big copy runs long
// enough to show its progress; the quick steps never do, and the final
// screen holds "Completed." alone after the dots.
TEST(breaks, progress_after_a_long_copy_only)
{
    install_world w;
    ASSERT_EQ(truncate((w.disk + "/TOVSET.EXE").c_str(), 41LL << 20), 0);
    start_world(w, defaults);
    hl_clock_step(300);
    copy_row = with_pct = others_with_pct = 0;
    hl_onlook(watch);
    ASSERT_EQ(hl_run(tovset_main), 0);
    EXPECT_GT(with_pct, 0) << "no progress on the long copy";
    EXPECT_EQ(others_with_pct, 0);
    ASSERT_GT(copy_row, 0);
    // The screen scrolled since; the row now stands higher or has gone.
    for (int row = 3; row <= 23; row++)
        EXPECT_EQ(after_dots(row).find('%'), std::string::npos) << hl_text(row);
}

// A run that ends inside a rewrite, while breaks wait for the file to be
// whole, leaves nothing held for the next run in the process: that one
// takes its break at its first point, before any copy.
TEST(breaks, a_run_after_one_ended_in_its_rewrite_takes_its_break_at_once)
{
    install_world w;
    start_world(w, defaults);
    dfault_write("AUTOEXEC.BAT", 10);
    ASSERT_EQ(hl_run(tovset_main), 0);
    ASSERT_GT(win_find("Error - cannot write C:\\AUTOEXEC.BAT, TOVSET cancelled."), 0);
    dfault_write(nullptr, 0);
    // what the user does then: the file back from the work file
    put_file(w.bat(w.c), get_file(w.disk + "/TOVIK.TMP"));
    unlink((w.disk + "/TOVIK.TMP").c_str());
    unlink((w.disk + "/TOVIKTMP.REC").c_str());
    unlink((w.c + "/RUVCAD/CATALOG.TXT").c_str());

    // The next run, on a new console only: what it starts from is its own.
    hl_reset();
    hl_keys(defaults);
    hl_break_at(1, 143);
    EXPECT_EQ(hl_run(tovset_main), 143);
    EXPECT_FALSE(path_exists(w.c + "/RUVCAD/CATALOG.TXT")) << "the copies went on after the break";
}
