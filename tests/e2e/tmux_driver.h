// End-to-end tests in a real terminal: a detached tmux session of a given
// size on a server of its own, running one command under a small shell
// that notes the terminal's modes before and after, the command's pid and
// its exit status, and that stops and goes on with it as a shell with job
// control does. The pane is read back as a grid of cells with their
// characters and their colours in the PC palette.
#ifndef TESTS_E2E_TMUX_DRIVER_H
#define TESTS_E2E_TMUX_DRIVER_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tmpdir.h"

// PC colours, as the program names them; DEFAULT is the terminal's own.
enum {
    PC_BLACK = 0,
    PC_BLUE = 1,
    PC_RED = 4,
    PC_GREY = 7,
    PC_YELLOW = 14,
    PC_DEFAULT = -1,
    PC_OTHER = -2,
};

struct pane_cell {
    std::string ch;  // the character, in UTF-8
    int fg, bg;      // PC colours (bright text 8-15), PC_DEFAULT, PC_OTHER
};

struct pane {
    int rows = 0, cols = 0;
    std::vector<pane_cell> cells;  // row major
};

// Rows and columns count from 1, as on the program's screen.
const pane_cell &pane_at(const pane &p, int row, int col);
std::string pane_text(const pane &p, int row, int col = 1, int n = -1);
bool pane_has(const pane &p, const std::string &text);  // on any one row
std::string pane_dump(const pane &p);                   // for failure messages

// What `tmux capture-pane -p -e -N` gave, as cells.
pane parse_capture(const std::string &out, int rows, int cols);

struct e2e_run {
    std::string prog;  // the command to run
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string cwd;    // empty: a fresh directory of the session
    std::string input;  // empty: the terminal; else a file for stdin
    int cols = 80, rows = 25;
};

struct e2e_session {
    tmpdir dir;  // socket, configuration, notes of the shell
    std::string sock;
    std::string sockdir;  // set when the socket could not go into dir
    std::string work;     // the command's working directory
    int rows = 0, cols = 0;
    bool up = false;
    e2e_session() = default;
    e2e_session(const e2e_session &) = delete;
    e2e_session &operator=(const e2e_session &) = delete;
    ~e2e_session();  // ends the server and everything in it
};

extern const int e2e_wait_ms;  // the bound of every wait

// Start the command in a new pane; false (with the reason on stderr) when
// tmux would not.
bool e2e_start(e2e_session *s, const e2e_run &r);

void e2e_keys(e2e_session *s, const std::vector<std::string> &keys);  // tmux key names
void e2e_type(e2e_session *s, const std::string &text);               // literally
// A paste, as a terminal delivers one: the bytes as they are, in one go,
// with each line feed sent as a carriage return.
void e2e_paste(e2e_session *s, const std::string &bytes);
void e2e_resize(e2e_session *s, int cols, int rows);
void e2e_resume(e2e_session *s);  // let a stopped command go on (fg)

pane e2e_capture(e2e_session *s);
std::string e2e_capture_raw(e2e_session *s);  // as tmux gives it, the SGR sequences kept
std::string e2e_format(e2e_session *s, const std::string &fmt);  // display -p
int e2e_pid(e2e_session *s);                                     // the command's pid, 0 until known

// The bytes the command has read so far (all its reads, from the kernel's
// count), -1 when unknown. Keys that change nothing on the screen are seen
// taken in this way: wait until the count has grown by their length.
long long e2e_bytes_read(e2e_session *s);
bool e2e_wait_read(e2e_session *s, long long at_least);

// Bounded waits; each gives the last capture. tmux takes in what the
// command writes a read at a time, so a capture may show a screen half
// drawn: a check of the screen waits for the whole state it asserts, and
// asserts on the capture that showed it, never on one taken after
// waiting for something else.
bool e2e_wait(e2e_session *s, const std::function<bool(const pane &)> &ok, pane *last);
bool e2e_wait_text(e2e_session *s, const std::string &text, pane *last);

// Wait until ok holds on a capture of the whole pane; false at the bound,
// with what never showed and the last screen in the test's log.
bool e2e_wait_screen(e2e_session *s, const std::function<bool(const pane &)> &ok,
                     const std::string &what, pane *last = nullptr);

// Wait until every check holds on one capture of the whole pane: checks
// is a block of gtest expectations on the capture (and on whatever else
// it reads, as the cursor through e2e_format), run quietly at each try.
// At the bound it runs once more on the last capture, so that whatever
// never came is reported as any failed expectation is, the screen with
// it. True when all held; the capture they held on goes into *last.
//     e2e_expect_screen(&s, [&](const pane &p) {
//         EXPECT_EQ(pane_text(p, 25, 1, 5), "Press");
//         EXPECT_EQ(pane_at(p, 25, 1).bg, PC_BLUE);
//     });
// The checks run many times: they must not change anything.
bool e2e_expect_screen(e2e_session *s, const std::function<void(const pane &)> &checks,
                       pane *last = nullptr);

// The command has ended and tmux has taken in all it wrote: the screen
// is the one it left.
bool e2e_ended(e2e_session *s);
bool e2e_wait_exit(e2e_session *s, int *status);  // shell status: 128+n for signal n
// Stopped, with all it wrote before taken in by tmux.
bool e2e_wait_stopped(e2e_session *s);

// `stty -g` in the pane before the command, after it, and while stopped.
std::string e2e_stty(e2e_session *s, const char *when);

// The first line the shell writes before the command starts: the shell's
// screen, to be seen again once the command gives the terminal back.
extern const char e2e_shell_line[];

// Run a command outside any terminal, with stdin on /dev/null: its
// exit status (as the shell gives it), with its standard output and error.
int run_plain(const std::vector<std::string> &argv, std::string *out, std::string *err);

#endif
