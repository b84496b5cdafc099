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
#include "filework/marker.h"
#include "platform/files/dospath.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "platform/stops/lockwait.h"
#include "frame/summary.h"
#include "tests/filework/world.h"
#include "tests/support/texts.h"
#include "tests/support/tree.h"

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
    const char *const damaged = "It may hold the only copy of a file an earlier run was changing.";
    enum { GONE, KEPT, STOPS };
    struct {
        const char *what;
        const char *rec;   // the record's text ("" none)
        const char *work;  // TOVIK.TMP's (nullptr none)
        bool temp_dir, temp_file;
        int outcome;
        const char *row5;  // the refusal's second row; for a leftover taken away, what the
                           // summary says of it
        const char *row6 = "copy it there, then delete it.";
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
        {"another file's kept copy", "C:\\ACAD\\ACAD.LSP @ACAD\\ACAD.LSP\r\n", "(princ)\r\n", false,
         false, KEPT, "It holds the whole new content of C:\\ACAD\\ACAD.LSP;"},
        // The record's host path is not what this run's C: makes of it.
        {"a file of another drive mapping", "C:\\AUTOEXEC.BAT %\r\n", "SET X=1\r\n", false, false,
         KEPT, "It holds the new content of C:\\AUTOEXEC.BAT of another drive mapping;",
         "the summary names that file."},
        // Records that cannot be believed: never shown, and the work file
        // is of unknown use.
        {"a record naming a directory", "C:\\ACAD @ACAD\r\n", "SET X=1\r\n", false, false, KEPT,
         "A:\\TOVIKTMP.REC is damaged;", damaged},
        {"a record of random bytes", "\x9b\x01\xff\xfe\x80 zz\x1b[2J\r\n", "SET X=1\r\n", false,
         false, KEPT, "A:\\TOVIKTMP.REC is damaged;", damaged},
        {"a record with escape codes", "C:\\AUTOEXEC.BAT @\x1b[31m\r\n", "SET X=1\r\n", false,
         false, KEPT, "A:\\TOVIKTMP.REC is damaged;", damaged},
        {"a record that climbs", "C:\\..\\OUT\\VICTIM @..\\OUT\\VICTIM\r\n", "SET X=1\r\n", false,
         false, KEPT, "A:\\TOVIKTMP.REC is damaged;", damaged},
        {"a record of two lines", "C:\\AUTOEXEC.BAT @\r\nC:\\AUTOEXEC.BAT @\r\n", "SET X=1\r\n",
         false, false, KEPT, "A:\\TOVIKTMP.REC is damaged;", damaged},
        {"a record of names that disagree", "C:\\AUTOEXEC.BAT @ACAD\\ACAD.LSP\r\n", "SET X=1\r\n",
         false, false, KEPT, "A:\\TOVIKTMP.REC is damaged;", damaged},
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
        // "@" the file's host path, "@NAME" the host path of C:\NAME.
        if (at != std::string::npos && (at + 1 >= rec.size() || rec[at + 1] == '\r'))
            rec.replace(at, 1, bat);
        else if (at != std::string::npos)
            rec.replace(at, 1, w.c + "/");
        for (size_t i = rec.find(w.c); i != std::string::npos && i < rec.size(); i++)
            if (rec[i] == '\\')
                rec[i] = '/';
        // "%" a host path this run's drives do not reach.
        const std::string elsewhere = std::string(w.t / "y") + "/AUTOEXEC.BAT";
        size_t pc = rec.find('%');
        if (pc != std::string::npos)
            rec.replace(pc, 1, elsewhere);
        mkdir((w.c + "/ACAD").c_str(), 0755);
        put_file(w.c + "/ACAD/ACAD.LSP", "(setq tk 1)\r\n");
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
            EXPECT_EQ(win_line(6), k.row6);
            EXPECT_EQ(win_line(7), txt_press_key) << "no system reason after them";
            if (std::string(k.row6) == "the summary names that file.") {
                EXPECT_NE(std::string(summary_text())
                              .find("Warning: A:\\TOVIK.TMP holds the new content of "
                                    "C:\\AUTOEXEC.BAT of another drive mapping, which is " +
                                    elsewhere + " on this machine.\n"),
                          std::string::npos)
                    << summary_text();
            }
            EXPECT_EQ(get_file(w.disk + "/TOVIK.TMP"), k.work);
            EXPECT_EQ(get_file(w.disk + "/TOVIKTMP.REC"), rec) << "the record stays with it";
        } else {
            EXPECT_EQ(win_line(4), "Error - A:\\TOVIKNEW.TMP already exists, TOVSET cancelled.");
            EXPECT_EQ(win_line(5), txt_press_key);
            EXPECT_FALSE(path_exists(w.disk + "/TOVIKTMP.REC"));
        }
    }
}

namespace {

int record_removes;
void count_removes(const char *call, const char *path)
{
    std::string p = path;
    if (std::string(call) == "host_remove" && p.size() >= 12 &&
        p.compare(p.size() - 12, 12, "TOVIKTMP.REC") == 0)
        record_removes++;
}

}  // namespace

// A record alone on a disk that takes nothing away: a write-protected disk
// is asked for as when the record cannot be made, a few times and then
// the input ends; without a user, or for another failure, the edit stops
// at once, naming the record. Never a loop that asks nobody.
TEST_F(turns, a_record_that_cannot_be_removed_stops_the_edit)
{
    const struct {
        const char *what;
        int unattended, err;
        const char *keys;
        int removes;
    } cases[] = {
        // twice, then once more: the end of input is one empty line
        {"a write-protected disk, asked for twice", 0, EROFS, "\r\r", 4},
        {"a write-protected disk without a user", 1, EROFS, "", 1},
        {"a failing disk", 0, EIO, "\r\r", 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        world w;
        bat_path = w.c + "/AUTOEXEC.BAT";
        put_file(bat_path, old);
        const std::string rec = "C:\\AUTOEXEC.BAT " + bat_path + "\n";
        put_file(w.disk + "/TOVIKTMP.REC", rec);
        no_user = k.unattended;
        hl_keys(k.keys);
        record_removes = 0;
        hook_calls(count_removes);
        dfault_call("host_remove", "TOVIKTMP.REC", 1, 1, k.err);
        testing::internal::CaptureStderr();
        int st = add("C:\\AUTOEXEC.BAT");
        std::string err = testing::internal::GetCapturedStderr();
        hooks_reset();
        EXPECT_NE(st, HL_RETURNED);
        EXPECT_EQ(record_removes, k.removes);
        if (k.err == EROFS && !k.unattended) {
            EXPECT_EQ(win_line(3), txt_protected);
            EXPECT_EQ(hl_keys_left(), 0);
        } else {
            const std::string msg = "Error - cannot remove A:\\TOVIKTMP.REC, TOVSET cancelled.";
            EXPECT_NE((hl_epilogue() + err + win_lines(2, 8)).find(msg), std::string::npos)
                << hl_epilogue() << err << win_lines(2, 8);
        }
        EXPECT_EQ(get_file(bat_path), old);
        EXPECT_EQ(get_file(w.disk + "/TOVIKTMP.REC"), rec);
        char open_path[HOST_PATH];
        EXPECT_EQ(hook_open_files(open_path, sizeof open_path), 0) << open_path;
        no_user = 0;
    }
}

// On Windows a removed name stays until its last handle is closed, so no
// other file can take the record's name while this run holds it.
#ifndef _WIN32
namespace {

// The other run ends while this one waits, and a third one, from the same
// disk, makes its work files anew and holds them at once: the record this
// run waited on is no longer the one under the name.
std::string third_disk;
int third = -1;
bool third_seen_whole = true;
const std::string third_rec = "C:\\ACAD.LSP /elsewhere/ACAD.LSP\r\n";

void third_run(int n)
{
    const std::string rec = third_disk + "/TOVIKTMP.REC", work = third_disk + "/TOVIK.TMP";
    if (n == 1) {
        remove(rec.c_str());
        put_file(rec, third_rec);
        put_file(work, "the third run's new content\r\n");
        third = host_open_lock(rec.c_str(), 1);
        ASSERT_GE(third, 0);
        ASSERT_EQ(host_trylock(third), 0);
        host_close(other);
        other = -1;
    } else if (n == 4) {
        third_seen_whole = get_file(rec) == third_rec && path_exists(work);
        remove(work.c_str());
        remove(rec.c_str());
        host_close(third);
        third = -1;
    }
}

}  // namespace

TEST_F(turns, a_record_taken_over_while_waiting_is_waited_for_afresh)
{
    world w;
    bat_path = w.c + "/AUTOEXEC.BAT";
    put_file(bat_path, old);
    third_disk = w.disk;
    put_file(w.disk + "/TOVIKTMP.REC", "C:\\AUTOEXEC.BAT /elsewhere/AUTOEXEC.BAT\r\n");
    other = host_open_lock((w.disk + "/TOVIKTMP.REC").c_str(), 1);
    ASSERT_GE(other, 0);
    ASSERT_EQ(host_trylock(other), 0);
    third_seen_whole = false;
    hook_naps(third_run);

    EXPECT_EQ(add("C:\\AUTOEXEC.BAT"), HL_RETURNED) << win_lines(2, 8);
    EXPECT_TRUE(third_seen_whole) << "the third run's work files were touched while it held them";
    EXPECT_EQ(win_line(2), "Modifying C:\\AUTOEXEC.BAT...Completed.");
    EXPECT_EQ(get_file(bat_path), set_line + "\r\n" + old);
    for (const char *f : {"/TOVIK.TMP", "/TOVIKNEW.TMP", "/TOVIKTMP.REC"})
        EXPECT_FALSE(path_exists(w.disk + f)) << f;
    if (third >= 0)
        host_close(third);
    third = -1;
}
#endif

// A run that died in its rewrite with its work file in a work directory:
// a later run without that directory (or with another one) finds the work
// file by the marker beside the file, and stops at it with the rows that
// say whose content it is. Where the file's directory takes no marker,
// the user's state directory has it.
TEST_F(turns, a_work_file_in_a_work_directory_is_found_by_a_later_run)
{
    for (bool in_state : {false, true}) {
        SCOPED_TRACE(in_state ? "the marker in the state directory" : "the marker beside");
        world w;
        const std::string bat = w.c + "/AUTOEXEC.BAT", state = w.t / "state";
        put_file(bat, old);
        mkdir((w.c + "/TEMP").c_str(), 0755);
        if (in_state) {
            // Nothing can be made under the marker's name beside the file.
            ASSERT_EQ(mkdir((w.c + "/TOVIKTMP.WHR").c_str(), 0755), 0);
        }
        marker_state_dir(state.c_str());
        ASSERT_EQ(work_dir_set("C:\\TEMP"), 0);
        // The rewrite fails once the file is emptied: its whole new
        // content stays in the work directory.
        dfault_write("AUTOEXEC.BAT", 5);
        hl_keys("x");
        EXPECT_EQ(add("C:\\AUTOEXEC.BAT"), 0);
        dfault_write(nullptr, 0);
        ASSERT_EQ(get_file(w.c + "/TEMP/TOVIK.TMP"), set_line + "\r\n" + old);
        EXPECT_EQ(path_exists(state), in_state);

        fresh_console();
        work_dir[0] = 0;
        hl_keys("x");
        EXPECT_EQ(add("C:\\AUTOEXEC.BAT"), 0);
        EXPECT_EQ(win_line(4), "Error - C:\\TEMP\\TOVIK.TMP already exists, TOVSET cancelled.");
        EXPECT_EQ(win_line(5), "It holds the whole new content of C:\\AUTOEXEC.BAT;");
        EXPECT_EQ(win_line(6), "copy it there, then delete it.");
        EXPECT_EQ(get_file(w.c + "/TEMP/TOVIK.TMP"), set_line + "\r\n" + old);
        EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));

        // Put back by hand, as the rows say: the next run takes the work
        // files and the marker away, naming them, and does its edit.
        put_file(bat, set_line + "\r\n" + old);
        fresh_console();
        EXPECT_EQ(add("C:\\AUTOEXEC.BAT"), HL_RETURNED);
        EXPECT_EQ(get_file(bat), set_line + "\r\n" + old);
        EXPECT_FALSE(path_exists(w.c + "/TEMP/TOVIK.TMP"));
        EXPECT_FALSE(path_exists(w.c + "/TEMP/TOVIKTMP.REC"));
        std::string said = summary_text();
        for (const char *n : {"C:\\TEMP\\TOVIK.TMP", "C:\\TEMP\\TOVIKTMP.REC"})
            EXPECT_NE(said.find(std::string("Removed ") + n + ", left by a run that had stopped."),
                      std::string::npos)
                << said;
        if (!in_state) {
            EXPECT_FALSE(path_exists(w.c + "/TOVIKTMP.WHR"));
        }
        EXPECT_EQ(tree_of(state).size(), 0u) << "a marker stayed in the state directory";
        marker_state_dir("");
    }
}

#ifndef _WIN32
// A marker a power cut brought back after its run's end names a record
// that another run, from that disk, may be using now, before its TOVIK.TMP
// is there: the marker goes, the record that run holds stays.
TEST_F(turns, a_stale_marker_leaves_a_live_run_its_record)
{
    world w;
    const std::string bat = w.c + "/AUTOEXEC.BAT", far = w.t / "far";
    put_file(bat, old);
    mkdir(far.c_str(), 0755);
    char real[4096];
    ASSERT_NE(realpath(bat.c_str(), real), nullptr);
    const std::string rec = far + "/TOVIKTMP.REC", rec_text = "C:\\ACAD.LSP /far/ACAD.LSP\r\n";
    put_file(rec, rec_text);
    put_file(w.c + "/TOVIKTMP.WHR", std::string(real) + "\n" + rec + "\n");
    other = host_open_lock(rec.c_str(), 1);
    ASSERT_GE(other, 0);
    ASSERT_EQ(host_trylock(other), 0);

    EXPECT_EQ(add("C:\\AUTOEXEC.BAT"), HL_RETURNED) << win_lines(2, 8);
    EXPECT_EQ(get_file(bat), set_line + "\r\n" + old);
    EXPECT_FALSE(path_exists(w.c + "/TOVIKTMP.WHR"));
    EXPECT_EQ(get_file(rec), rec_text) << "the live run's record was taken";
}
#endif
