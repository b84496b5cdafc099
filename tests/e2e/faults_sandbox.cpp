/*
 * Builds throwaway copies of a demo disk and C drive, runs the installer in them through a
 * terminal session, and judges what a disturbed run left behind. A test fills a sandbox with
 * fault_sandbox_init, starts it, waits for an ending and, where a key is awaited, finishes it.
 * expect_nothing_lost then compares the final screen with the files on disk: whatever the screen
 * reported done must be there byte for byte. The expected contents come from the same in-memory
 * file set that filled the sandbox, and the expected loader from one undisturbed run whose result
 * is kept.
 */
#include "tests/e2e/faults.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

// These paths are relative to the sandbox root. The "C/" prefix matters: expect_nothing_lost cuts
// two characters off the text files' paths to get their keys in fault_files::c.
const char fault_install_dir[] = "C/RUVCAD";
const char fault_autoexec[] = "C/AUTOEXEC.BAT";
const char fault_acadlsp[] = "C/ACADR13/COMMON/SUPPORT/ACAD.LSP";
const char fault_work[] = "disk/TOVIK.TMP";

namespace {

const long block = 120 * 1024;  // the file layer's read and write blocks

// Every regular file under dir, as its path relative to dir and its bytes.
std::vector<std::pair<std::string, std::string>> files_under(const std::string &dir)
{
    std::vector<std::pair<std::string, std::string>> v;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            v.push_back({fs::relative(e.path(), dir).string(), get_file(e.path().string())});
    return v;
}

// Adds an empty entry when rel is absent. The reference points into the vector, so a later call
// that adds an entry to the same vector can leave it dangling.
std::string &bytes_of(std::vector<std::pair<std::string, std::string>> *v, const std::string &rel)
{
    for (auto &kv : *v)
        if (kv.first == rel)
            return kv.second;
    v->push_back({rel, ""});
    return v->back().second;
}

fault_files make_demo()
{
    fault_files f;
    f.disk = files_under(std::string(demo_dir) + "/disk");
    f.c = files_under(std::string(demo_dir) + "/C");
    bytes_of(&f.disk, "TOVSET.EXE") = get_file(installer_bin);

    // The slide over three blocks and a part of a fourth.
    std::string &sld = bytes_of(&f.disk, "RUV_LOGO.SLD");
    // A copy, because sld grows in the loop. The demo's slide must not be empty, or the loop would
    // never reach its bound of 3 * 122880 + 30720 = 399360 bytes.
    const std::string one = sld;
    while ((long)sld.size() < 3 * block + block / 4)
        sld += one;

    // A support file of a drawing office: many commands of its own before
    // the last "(princ)", which has no line end.
    std::string &lsp = bytes_of(&f.c, "ACADR13/COMMON/SUPPORT/ACAD.LSP");
    // The new commands go in just after the last line end, so the unterminated tail stays last: in
    // "a\r\n(princ)" last is 1 and the insertion is at 3. With no line end at all they go to the
    // front.
    size_t last = lsp.rfind("\r\n");
    std::string more;
    for (int i = 1; i <= 6000; i++)
        more += "(defun C:V" + std::to_string(i) + " () (command \"VIEW\" \"R\" \"V" +
                std::to_string(i) + "\") (princ))\r\n";
    lsp.insert(last == std::string::npos ? 0 : last + 2, more);
    return f;
}

bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool starts_with(const std::string &s, const std::string &start)
{
    return s.compare(0, start.size(), start) == 0;
}

// Indexes into default_steps(). The product copies lie between the loader and AUTOEXEC.BAT,
// product i at step 1 + i.
enum { STEP_LOADER = 0, STEP_AUTOEXEC = 12, STEP_ACADLSP = 13 };

// Which steps the screen reported done, and the step it showed last. A
// step's row begins only once the step before it has said "Completed.", so
// every step before the last row seen was reported, even when its own row
// has scrolled away.
std::vector<bool> reported(const pane &p, int *at)
{
    const std::vector<std::string> rows = default_steps();
    int last = -1;
    bool last_done = false;
    for (int r = 1; r <= 21; r++) {
        std::string t = win_text(p, r);
        // With i >= last a later screen row for the same step replaces the earlier verdict, while
        // a row for an earlier step is passed over.
        for (int i = 0; i < (int)rows.size(); i++)
            if (starts_with(t, rows[i]) && i >= last) {
                last = i;
                last_done = t == rows[i] + "Completed.";
            }
    }
    std::vector<bool> done(rows.size());
    // If the last row seen is step 5 without "Completed.", steps 0 to 4 count as done and 5 does
    // not. If no step row is seen, last stays -1 and nothing is done.
    for (int i = 0; i < (int)rows.size(); i++)
        done[(size_t)i] = i < last || (i == last && last_done);
    *at = last;
    return done;
}

// Equality of file contents without printing them whole when they differ.
::testing::AssertionResult same_bytes(const std::string &what, const std::string &got,
                                      const std::string &want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    // When one content is a prefix of the other, i stops at the shorter length: "abc" against
    // "abcd" gives 3.
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    return ::testing::AssertionFailure() << what << ": " << got.size() << " bytes where "
                                         << want.size() << " were due, first difference at " << i;
}

}  // namespace

// An unknown product gives an empty string, the same as an empty file would.
std::string fault_files::source(const std::string &product) const
{
    for (const auto &kv : disk)
        if (kv.first == product)
            return kv.second;
    return "";
}

const fault_files &fault_demo()
{
    static const fault_files f = make_demo();
    return f;
}

// The text is cached only when the run completes and exits with 0. After a failure lsp stays
// empty, so the caller gets an empty string and the next call tries a whole run again.
const std::string &fault_loader()
{
    static std::string lsp;
    if (lsp.empty()) {
        fault_sandbox b;
        fault_sandbox_init(&b, fault_demo());
        pane p;
        if (fault_start(&b) && fault_wait_end(&b, &p) == END_COMPLETE && fault_finish(&b) == 0)
            lsp = get_file(b.at("C/RUVCAD/TOVIK.LSP"));
    }
    return lsp;
}

std::string new_autoexec(const std::string &old)
{
    return std::string(txt_set_line) + "\r\n" + old;
}

// An old last line without a line end gets one first, or the load line would be joined to it:
// "(princ)" becomes "(princ)\r\n", then the load line and its own "\r\n". An empty file gets no
// blank line.
std::string new_acadlsp(const std::string &old)
{
    return old + (ends_with(old, "\r\n") || old.empty() ? "" : "\r\n") + txt_load_line + "\r\n";
}

void fault_sandbox_init(fault_sandbox *b, const fault_files &f)
{
    b->r = installer_run(&b->s);
    char real[PATH_MAX];
    b->root = realpath(b->s.dir.dir.c_str(), real) ? real : b->s.dir.dir;
    b->r.cwd = b->at("disk");
    // Only an existing entry is redirected; none is added here.
    for (auto &kv : b->r.env)
        if (kv.first == "TOVSET_DRIVE_C")
            kv.second = b->at("C");
    const struct {
        const char *top;
        const std::vector<std::pair<std::string, std::string>> *files;
    } tops[] = {{"disk", &f.disk}, {"C", &f.c}};
    for (const auto &t : tops)
        for (const auto &kv : *t.files) {
            fs::path p = fs::path(b->at(t.top)) / kv.first;
            // The file set lists regular files only, so parent directories must be made first, and
            // empty directories of the demo do not appear.
            fs::create_directories(p.parent_path());
            put_file(p.string(), kv.second);
        }
}

// True means the drive question came up and the eight default answers were sent, not that the
// installation has got anywhere.
bool fault_start(fault_sandbox *b)
{
    pane p;
    if (!start_at_drive_question(&b->s, b->r, &p))
        return false;
    e2e_keys(&b->s, std::vector<std::string>(8, "Enter"));
    return true;
}

fault_end fault_wait_end(fault_sandbox *b, pane *p)
{
    bool gone = false;
    bool seen = e2e_wait(
        &b->s,
        [&](const pane &q) {
            // The program's end is kept in gone because it outranks any text still on the screen.
            gone = e2e_ended(&b->s);
            return gone || pane_has(q, txt_press_key) || pane_has(q, txt_complete) ||
                   pane_has(q, txt_when_ready);
        },
        p);
    if (!seen)
        return END_NONE;
    if (gone) {
        // Taken once tmux has all the program wrote: the screen it left.
        *p = e2e_capture(&b->s);
        return END_GONE;
    }
    // Tested first, so a screen showing the retry text counts as END_RETRY whatever else it shows.
    // A key prompt with neither this nor the completion text is END_FATAL.
    if (pane_has(*p, txt_when_ready))
        return END_RETRY;
    return pane_has(*p, txt_complete) ? END_COMPLETE : END_FATAL;
}

int fault_finish(fault_sandbox *b)
{
    e2e_keys(&b->s, {"Space"});
    return wait_status(&b->s);
}

// Pass killed for a run that had no chance to print its error: the demands for a message are
// dropped, but those on file contents stay.
void expect_nothing_lost(const fault_sandbox &b, const fault_files &f, const std::string &loader,
                         const pane &p, bool killed)
{
    int at = -1;
    const std::vector<bool> done = reported(p, &at);
    const std::string dir = b.at(fault_install_dir);
    SCOPED_TRACE("the screen:\n" + pane_dump(p));

    const std::string lsp = get_file(dir + "/TOVIK.LSP");
    if (done[STEP_LOADER]) {
        EXPECT_TRUE(same_bytes("TOVIK.LSP, reported built", lsp, loader));
    } else if (!killed && win_find(p, "Installing files...") > 0) {
        // (A run its checks stopped before its first write built nothing.)
        EXPECT_TRUE(
            win_find(p, "Error - cannot write C:\\RUVCAD\\TOVIK.LSP, TOVSET cancelled.") ||
            win_find(p, "Error - cannot open C:\\RUVCAD\\TOVIK.LSP for writing, TOVSET cancelled."))
            << "the loader file not built, and no message";
    }

    for (size_t i = 0; i < product_files.size(); i++) {
        const std::string &name = product_files[i];
        if (done[1 + i]) {
            EXPECT_TRUE(
                same_bytes(name + ", reported copied", get_file(dir + "/" + name), f.source(name)));
        }
    }

    // Each text file whole, old or new; or, half rewritten, its new
    // content whole in the work file and the screen saying so.
    const std::string tmp = get_file(b.at(fault_work));
    const bool tmp_there = path_exists(b.at(fault_work));
    const bool said = win_find(p, txt_in_tmp) > 0;
    // Starts true only if the screen does not mention the work file. Otherwise it takes a match in
    // the loop: the last step shown must be one of the two text edits, and the work file must hold
    // that file's new content.
    bool said_right = !said;
    const struct {
        const char *rel, *dos;
        int step;
        std::string (*make)(const std::string &);
    } texts[] = {
        {fault_autoexec, "C:\\AUTOEXEC.BAT", STEP_AUTOEXEC, new_autoexec},
        {fault_acadlsp, "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP", STEP_ACADLSP, new_acadlsp},
    };
    const std::map<std::string, std::string> c(f.c.begin(), f.c.end());
    for (const auto &t : texts) {
        // "C/AUTOEXEC.BAT" becomes "AUTOEXEC.BAT", the key relative to the C directory. at()
        // throws if the file set lacks it.
        const std::string old = c.at(std::string(t.rel).substr(2));
        const std::string neu = t.make(old);
        const std::string cur = get_file(b.at(t.rel));
        const std::string named =
            "Error - cannot write " + std::string(t.dos) + ", TOVSET cancelled.";
        if (said && at == t.step)
            said_right = tmp_there && tmp == neu;
        if (done[(size_t)t.step]) {
            EXPECT_TRUE(same_bytes(std::string(t.dos) + ", reported changed", cur, neu));
        }
        // Past this point the file is neither old nor new, so the work file must hold the only
        // whole new content.
        if (cur == old || cur == neu)
            continue;
        EXPECT_TRUE(tmp_there &&
                    same_bytes(std::string(t.dos) + " half rewritten: TOVIK.TMP", tmp, neu));
        if (!killed) {
            EXPECT_TRUE(said) << t.dos
                              << " half rewritten, and no word on the screen of where it went";
            EXPECT_GT(win_find(p, named), 0);
        }
    }
    EXPECT_TRUE(said_right)
        << "the screen sends the user to TOVIK.TMP, which does not hold the new content";

    if (win_find(p, txt_complete) > 0) {
        EXPECT_TRUE(done[STEP_ACADLSP]) << "complete before the last edit";
        EXPECT_FALSE(tmp_there) << "the work file left behind";
    }
}

// Tells whether a command works here, by running it. On failure *why gets the command line, its
// status and any error output; on success it is left untouched.
bool fault_can(const std::vector<std::string> &argv, std::string *why)
{
    std::string out, err;
    int st = run_plain(argv, &out, &err);
    if (st == 0)
        return true;
    std::string cmd;
    for (const std::string &a : argv)
        cmd += (cmd.empty() ? "" : " ") + a;
    *why = cmd + ": status " + std::to_string(st) + (err.empty() ? "" : ": " + err);
    return false;
}
