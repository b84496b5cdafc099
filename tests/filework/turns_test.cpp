// Runs that meet over one file or one installation disk: a file another
// run holds is waited for and read afresh, a work file another live run
// holds is waited for, and what a dead run left is taken away or named.
// The other run is this test, holding the locks itself.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>

#include "filework/filework.h"
#include "platform/files/dospath.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "platform/stops/lockwait.h"
#include "frame/summary.h"
#include "tests/filework/world.h"
#include "tests/support/texts.h"

namespace {

const std::string set_line = txt_set_line;
const std::string old = "@ECHO OFF\r\nPATH C:\\DOS\r\n";

int add(const char *fname)
{
    return hl_run([&] { addline(1, fname, set_line.c_str()); });
}

// The other run: its lock, and what it does when it is done, once this
// run has tried `after` times.
int other = -1;
int after = 0;
std::string row_seen;
void (*finish)() = nullptr;

void on_wait(int tries)
{
    if (tries == 1)
        row_seen = win_line(2);
    if (tries == after && other >= 0) {
        if (finish)
            finish();
        host_close(other);
        other = -1;
    }
}

// Hold the lock of host file p, as another run does.
void hold(const std::string &p, int n, void (*done)())
{
    other = host_open_lock(p.c_str(), 1);
    ASSERT_GE(other, 0);
    ASSERT_EQ(host_trylock(other), 0);
    after = n;
    finish = done;
    row_seen.clear();
    hook_naps(on_wait);
}

struct turns : ::testing::Test {
    void TearDown() override
    {
        hook_naps(nullptr);
        if (other >= 0)
            host_close(other);
        other = -1;
    }
};

std::string bat_path;
const std::string other_line = "SET RUVCAD=D:\\RUVCAD";

}  // namespace

TEST_F(turns, a_file_another_run_holds_is_waited_for_and_read_afresh)
{
    struct {
        const char *what;
        bool link, deep;
    } ways[] = {
        {"the same path", false, false},
        // the note only where it fits before the window's edge
        {"a row with no room for the note", false, true},
#ifndef _WIN32
        {"through a link to its directory", true, false},
#endif
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        world w;
        std::string dir = w.c, dos = "C:";
        if (way.deep)
            for (int i = 0; i < 4; i++) {
                dir += "/LEVELDIR";
                dos += "\\LEVELDIR";
                mkdir(dir.c_str(), 0755);
            }
        dos += "\\AUTOEXEC.BAT";
        bat_path = dir + "/AUTOEXEC.BAT";
        put_file(bat_path, old);
        std::string held = bat_path;
#ifndef _WIN32
        if (way.link) {
            ASSERT_EQ(symlink(w.c.c_str(), (w.t / "other-c").c_str()), 0);
            held = w.t / "other-c/AUTOEXEC.BAT";
        }
#endif
        // The other run puts its own line in while this one waits.
        hold(held, 3, [] { put_file(bat_path, other_line + "\r\n" + old); });

        EXPECT_EQ(add(dos.c_str()), HL_RETURNED);
        const std::string row = "Modifying " + dos + "...";
        EXPECT_EQ(row_seen, way.deep ? row : row + " waiting for another program");
        EXPECT_EQ(win_line(2), row + "Completed.");
        EXPECT_TRUE(prompt_coloured(2));
        EXPECT_EQ(get_file(bat_path), set_line + "\r\n" + other_line + "\r\n" + old)
            << "both runs' lines";
        EXPECT_EQ(heap_live(), 0);
    }
}

TEST_F(turns, a_break_ends_the_wait_at_once_with_nothing_changed)
{
    world w;
    bat_path = w.c + "/AUTOEXEC.BAT";
    put_file(bat_path, old);
    hold(bat_path, 1000000, nullptr);
    hl_break_at(hl_looks() + 3, 130);

    EXPECT_EQ(add("C:\\AUTOEXEC.BAT"), 130);
    EXPECT_EQ(get_file(bat_path), old);
    for (const char *f : {"/TOVIK.TMP", "/TOVIKNEW.TMP", "/TOVIKTMP.REC"})
        EXPECT_FALSE(path_exists(w.disk + f)) << f;
    hl_break_at(0, 0);
    // Let go before the directory goes: Windows keeps an open file's name.
    host_close(other);
    other = -1;
}

TEST_F(turns, work_files_another_live_run_holds_are_waited_for)
{
    // Another run from the same disk is rewriting its own drive's file.
    world w;
    bat_path = w.c + "/AUTOEXEC.BAT";
    put_file(bat_path, old);
    static std::string disk;
    disk = w.disk;
    put_file(disk + "/TOVIKTMP.REC", "C:\\AUTOEXEC.BAT /elsewhere/AUTOEXEC.BAT\r\n");
    put_file(disk + "/TOVIK.TMP", "its new content\r\n");
    hold(disk + "/TOVIKTMP.REC", 2, [] {
        remove((disk + "/TOVIK.TMP").c_str());
        remove((disk + "/TOVIKTMP.REC").c_str());
    });

    EXPECT_EQ(add("C:\\AUTOEXEC.BAT"), HL_RETURNED);
    EXPECT_EQ(row_seen, "Modifying C:\\AUTOEXEC.BAT... waiting for another run");
    EXPECT_EQ(win_line(2), "Modifying C:\\AUTOEXEC.BAT...Completed.");
    EXPECT_EQ(get_file(bat_path), set_line + "\r\n" + old);
    for (const char *f : {"/TOVIK.TMP", "/TOVIKNEW.TMP", "/TOVIKTMP.REC"})
        EXPECT_FALSE(path_exists(w.disk + f)) << f;
}

TEST_F(turns, what_a_dead_run_left_is_taken_away_or_named)
{
    {
        // The first pass's own name stays apart from TOVIK.TMP after DOS's
        // cut to 8.3.
        world w;
        char a[80], b[80];
        ASSERT_EQ(dos_full("TOVIKNEW.TMP", a, sizeof a), 0);
        ASSERT_EQ(dos_full("TOVIK.TMP", b, sizeof b), 0);
        EXPECT_STRNE(a, b);
        EXPECT_STREQ(a, "A:\\TOVIKNEW.TMP");
    }

    const std::string mine = set_line + "\r\n" + old;
    enum { GONE, KEPT, STOPS };
    struct {
        const char *what;
        const char *rec;   // the record's text ("" none)
        const char *work;  // TOVIK.TMP's (nullptr none)
        bool temp_dir, temp_file;
        int outcome;
        const char *row5;  // the refusal's second row; for a leftover taken away, what the
                           // summary says of it
    } cases[] = {
        {"a record alone", "C:\\AUTOEXEC.BAT /x/AUTOEXEC.BAT\r\n", nullptr, false, false, GONE,
         "Removed A:\\TOVIKTMP.REC, left by a run that had stopped.\n"},
        {"an empty record alone", "", nullptr, false, false, GONE,
         "Removed A:\\TOVIKTMP.REC, left by a run that had stopped.\n"},
        {"a first pass's file", nullptr, nullptr, false, true, GONE,
         "Removed A:\\TOVIKNEW.TMP, left by a run that had stopped.\n"},
        {"a kept copy the file already holds", "C:\\AUTOEXEC.BAT @\r\n", "=", false, false, GONE,
         "Removed A:\\TOVIK.TMP, left by a run that had stopped.\n"
         "Removed A:\\TOVIKTMP.REC, left by a run that had stopped.\n"},
        {"a kept copy without a record, held by the file", nullptr, "=", false, false, GONE,
         "Removed A:\\TOVIK.TMP, left by a run that had stopped.\n"},
        {"another file's kept copy", "C:\\ACAD\\ACAD.LSP /y/ACAD.LSP\r\n", "(princ)\r\n", false,
         false, KEPT, "It holds the whole new content of C:\\ACAD\\ACAD.LSP;"},
        {"a kept copy that differs", "C:\\AUTOEXEC.BAT @\r\n", "SET X=1\r\n", false, false, KEPT,
         "It holds the whole new content of C:\\AUTOEXEC.BAT;"},
        {"a directory under the first pass's name", nullptr, nullptr, true, false, STOPS, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        world w;
        std::string bat = w.c + "/AUTOEXEC.BAT";
        put_file(bat, k.work && std::string(k.work) == "=" ? mine : old);
        std::string rec = k.rec ? k.rec : "";
        size_t at = rec.find('@');
        if (at != std::string::npos)
            rec.replace(at, 1, bat);
        if (k.rec)
            put_file(w.disk + "/TOVIKTMP.REC", rec);
        if (k.work)
            put_file(w.disk + "/TOVIK.TMP", std::string(k.work) == "=" ? mine : k.work);
        if (k.temp_file)
            put_file(w.disk + "/TOVIKNEW.TMP", "half a first pa");
        if (k.temp_dir) {
            ASSERT_EQ(mkdir((w.disk + "/TOVIKNEW.TMP").c_str(), 0755), 0);
        }
        std::string before = get_file(bat);
        hl_keys("x");

        int r = add("C:\\AUTOEXEC.BAT");
        if (k.outcome == GONE) {
            EXPECT_EQ(r, HL_RETURNED);
            EXPECT_EQ(win_line(2), "Modifying C:\\AUTOEXEC.BAT...Completed.");
            EXPECT_EQ(get_file(bat), mine);
            for (const char *f : {"/TOVIK.TMP", "/TOVIKNEW.TMP", "/TOVIKTMP.REC"})
                EXPECT_FALSE(path_exists(w.disk + f)) << f;
            // Said after the run, never on the screen, which keeps its rows.
            std::string said = summary_text();
            EXPECT_EQ(said.substr(0, said.find("Changed ")),
                      "TOVSET was stopped before the installation was complete.\n" +
                          std::string(k.row5));
            continue;
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(get_file(bat), before);
        if (k.outcome == KEPT) {
            EXPECT_EQ(win_line(4), "Error - A:\\TOVIK.TMP already exists, TOVSET cancelled.");
            EXPECT_EQ(win_line(5), k.row5);
            EXPECT_EQ(win_line(6), "copy it there, then delete it.");
            EXPECT_EQ(get_file(w.disk + "/TOVIK.TMP"), k.work);
            EXPECT_EQ(get_file(w.disk + "/TOVIKTMP.REC"), rec) << "the record stays with it";
        } else {
            EXPECT_EQ(win_line(4), "Error - A:\\TOVIKNEW.TMP already exists, TOVSET cancelled.");
            EXPECT_EQ(win_line(5), txt_press_key);
            EXPECT_FALSE(path_exists(w.disk + "/TOVIKTMP.REC"));
        }
    }
}
