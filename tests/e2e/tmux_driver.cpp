/*
 * Runs one command under a private tmux server and reads its pane back as cells, with a new tmux
 * client process for each request. e2e_start writes a configuration and a shell script into the
 * session's directory and starts the server. From then on the script and the callers signal each
 * other through files there (pid, status, stopped.mark, go) and through the pane's title. A
 * capture passes from capture-pane through parse_capture, which carries the colour state from cell
 * to cell. The waits rest on poll_until, which repeats a capture or a file check up to
 * e2e_wait_ms. e2e_start has to succeed before the calls that talk to the pane.
 */
#include "tests/e2e/tmux_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#ifndef TMUX_BIN
#define TMUX_BIN "tmux"
#endif

const int e2e_wait_ms = 15000;
const char e2e_shell_line[] = "e2e: the shell before the run";

namespace {

const char session_name[] = "e2e";

// ---- running a command -------------------------------------------------

// Fork and exec argv with stdin on /dev/null, collecting its output and
// its error stream; the exit status as a shell gives it.
int spawn(const std::vector<std::string> &argv, bool for_tmux, std::string *out, std::string *err)
{
    int po[2], pe[2];
    if (pipe(po) != 0 || pipe(pe) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int nul = open("/dev/null", O_RDONLY);
        dup2(nul, 0);
        dup2(po[1], 1);
        dup2(pe[1], 2);
        // Descriptors above 2 would be inherited by the program. A write end held by a long-lived
        // descendant would keep the parent from seeing end of file.
        for (int fd : {nul, po[0], po[1], pe[0], pe[1]})
            if (fd > 2)
                close(fd);
        if (for_tmux) {
            // A server of our own, never the user's, and in UTF-8 whatever
            // the tests were started with.
            unsetenv("TMUX");
            unsetenv("TMUX_PANE");
            // The colour checks need the colours: a test that wants none
            // says so in its run's environment.
            unsetenv("NO_COLOR");
            setenv("LC_ALL", "C.UTF-8", 1);
        }
        // The pointers borrow argv's strings, which stay alive up to the exec; execvp needs the
        // null at the end.
        std::vector<char *> v;
        for (const std::string &a : argv)
            v.push_back(const_cast<char *>(a.c_str()));
        v.push_back(nullptr);
        execvp(v[0], v.data());
        // 127 is a shell's status for a command not found. _exit skips the exit handlers and stdio
        // buffers copied from the parent by the fork.
        _exit(127);
    }
    // A pipe ends only when every copy of its write end is closed, so the loop below would never
    // finish if the parent kept these.
    close(po[1]);
    close(pe[1]);
    std::string o, e;
    // Both pipes are drained together: a child blocked on a full error pipe would otherwise never
    // close its output.
    pollfd p[2] = {{po[0], POLLIN, 0}, {pe[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(p, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; i++) {
            // A closed entry has fd -1, which poll passes over. A hangup also leads to a read, so
            // bytes still in the pipe are taken before the end is seen.
            if (p[i].fd < 0 || !p[i].revents)
                continue;
            char b[4096];
            ssize_t n = read(p[i].fd, b, sizeof b);
            if (n > 0) {
                (i == 0 ? o : e).append(b, (size_t)n);
            } else {
                close(p[i].fd);
                p[i].fd = -1;
                open_fds--;
            }
        }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (out)
        *out = o;
    if (err)
        *err = e;
    // Exit 3 gives 3; death by SIGINT, signal 2, gives 130.
    if (WIFEXITED(st))
        return WEXITSTATUS(st);
    return WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
}

// Run one tmux client on the session's own socket and return its status. A failure is printed only
// while s->up is set, so the destructor clears it to end the server quietly.
int tmux(e2e_session *s, std::vector<std::string> args, std::string *out = nullptr)
{
    args.insert(args.begin(), {TMUX_BIN, "-S", s->sock});
    std::string err;
    int st = spawn(args, true, out, &err);
    if (st != 0 && s->up) {
        std::string what;
        // The first three arguments are the binary, -S and the socket, which the message leaves
        // out.
        for (size_t i = 3; i < args.size(); i++)
            what += " " + args[i];
        fprintf(stderr, "e2e: tmux%s: status %d: %s", what.c_str(), st, err.c_str());
    }
    return st;
}

// ---- files of the session ------------------------------------------------

std::string quoted(const std::string &s)
{
    // Within single quotes sh treats only the quote itself as special. Each one closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string read_trimmed(const std::string &path)
{
    // A file that cannot be opened reads as an empty string, which atoi turns into 0; e2e_pid
    // relies on this before the pid is written.
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

bool terminfo_has(const char *name)
{
    const char *dirs[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    // Entries are filed under their first letter, as in /usr/share/terminfo/t/tmux-256color.
    for (const char *d : dirs)
        if (exists(std::string(d) + "/" + name[0] + "/" + name))
            return true;
    return false;
}

// The shell names the pane by an OSC 2 title at each change of hands.
// tmux takes in the pane's output in order, so once it shows the title,
// it has taken in everything the command wrote before: a check that
// follows sees the screen the command left, never half of it.
const char title_running[] = "e2e-running";
const char title_stopped[] = "e2e-stopped";
const char title_ended[] = "e2e-ended";

std::string set_title(const char *t)
{
    // The title lands inside printf's single-quoted format, so it must hold no quote, percent sign
    // or backslash.
    return std::string("printf '\\033]2;") + t + "\\033\\\\'\n";
}

// The shell in the pane. Job control on, so that a stopped command comes
// back to it; every note goes into the session's directory.
std::string shell_script(const e2e_session *s, const e2e_run &r)
{
    const std::string d = quoted(s->dir.dir);
    // The inner sh notes its own pid and then execs the program, which keeps that pid. $0 is the
    // pid file, and "$@" is the program with its arguments, still separate words.
    std::string cmd = "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + d + "/pid " + quoted(r.prog);
    for (const std::string &a : r.args)
        cmd += " " + quoted(a);
    if (!r.input.empty())
        cmd += " < " + quoted(r.input);

    std::string sh = "#!/bin/sh\n";
    sh += "ulimit -c 0\n";
    sh += "set -m\n";
    // A command that dies of SIGINT would take a shell without a trap
    // with it, and the notes after it with them.
    sh += "trap : INT QUIT\n";
    sh += "stty -g > " + d + "/before\n";
    sh += set_title(title_running);
    sh += "printf '%s\\n' " + quoted(e2e_shell_line) + "\n";
    for (const auto &kv : r.env)
        sh += "export " + kv.first + "=" + quoted(kv.second) + "\n";
    // The command line comes after this, so a relative input file is looked up from the working
    // directory.
    sh += "cd " + quoted(s->work) + " || exit 99\n";
    sh += cmd + "\n";
    // Saved at once, since the next command would overwrite $?.
    sh += "st=$?\n";
    // 147 to 150: stopped by SIGSTOP, SIGTSTP, SIGTTIN or SIGTTOU.
    sh += "while [ $st -ge 147 ] && [ $st -le 150 ]; do\n";
    // The mark comes last, after the modes and the title, so that whoever sees it finds the
    // stopped file complete.
    sh += "  stty -g > " + d + "/stopped\n";
    sh += "  " + set_title(title_stopped);
    sh += "  : > " + d + "/stopped.mark\n";
    sh += "  while [ ! -e " + d + "/go ]; do sleep 0.02; done\n";
    // Both are removed before fg, so that a later stop waits for a go of its own and sets a new
    // mark.
    sh += "  rm -f " + d + "/go " + d + "/stopped.mark\n";
    sh += "  " + set_title(title_running);
    sh += "  fg\n";
    // fg returns the resumed command's status: 148 for another SIGTSTP goes round the loop again,
    // while 0 leaves it.
    sh += "  st=$?\n";
    sh += "done\n";
    sh += "stty -g > " + d + "/after\n";
    sh += set_title(title_ended);
    // Written aside and renamed, so that a poll never finds the status file present but still
    // empty.
    sh += "echo $st > " + d + "/status.new && mv " + d + "/status.new " + d + "/status\n";
    // The pane would close with its last process; sleeping in the shell's place keeps the final
    // screen readable until the server is killed.
    sh += "exec sleep 100000\n";
    return sh;
}

long now_ms()
{
    timespec t;
    // The monotonic clock is not moved by changes to the system time, so a wait keeps its length.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Poll a condition every few milliseconds up to the bound.
bool poll_until(const std::function<bool()> &ok)
{
    long end = now_ms() + e2e_wait_ms;
    for (;;) {
        // The condition is tried before the clock is looked at, so it gets one more try after the
        // sleep that crosses the bound.
        if (ok())
            return true;
        if (now_ms() > end)
            return false;
        usleep(20 * 1000);
    }
}

// Whether every check holds on the pane, with their failures kept out of
// the test's result.
bool quietly_holds(const std::function<void(const pane &)> &checks, const pane &p)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter quiet(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Failures raised here land in results, and the inner block ends the interception before
        // they are counted. Only this thread's failures are caught.
        checks(p);
    }
    for (int i = 0; i < results.size(); i++)
        if (results.GetTestPartResult(i).failed())
            return false;
    return true;
}

// ---- reading the pane ------------------------------------------------------

// The terminal's colour numbers (red is 1) as the PC's (red is 4).
const int ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Map a palette index to a PC colour: 9, bright red, gives ansi_to_pc[1] + 8 = 12. Indexes from 16
// up have no PC counterpart here and give PC_OTHER.
int indexed(int n)
{
    if (n >= 0 && n < 8)
        return ansi_to_pc[n];
    if (n >= 8 && n < 16)
        return ansi_to_pc[n - 8] + 8;
    return PC_OTHER;
}

// The colours and attributes in force at one point of a capture. The initial values are also the
// state after a reset.
struct sgr_state {
    int fg = PC_DEFAULT, bg = PC_DEFAULT;
    bool bold = false, reverse = false;
};

// Apply one sequence's parameters from left to right: "1;31" sets bold and then fg to 4. Codes
// without a branch leave the state as it is.
void apply_sgr(sgr_state *g, const std::string &params)
{
    std::vector<int> v;
    std::stringstream ss(params);
    std::string item;
    while (std::getline(ss, item, ';'))
        v.push_back(item.empty() ? 0 : atoi(item.c_str()));
    // A sequence with no parameters is a reset, the same as 0.
    if (v.empty())
        v.push_back(0);
    for (size_t i = 0; i < v.size(); i++) {
        int n = v[i];
        if (n == 0) {
            *g = sgr_state();
        } else if (n == 1) {
            g->bold = true;
        } else if (n == 22) {
            g->bold = false;
        } else if (n == 7) {
            g->reverse = true;
        } else if (n == 27) {
            g->reverse = false;
        } else if (n >= 30 && n <= 37) {
            g->fg = ansi_to_pc[n - 30];
        } else if (n >= 90 && n <= 97) {
            g->fg = ansi_to_pc[n - 90] + 8;
        } else if (n == 39) {
            g->fg = PC_DEFAULT;
        } else if (n >= 40 && n <= 47) {
            g->bg = ansi_to_pc[n - 40];
        } else if (n >= 100 && n <= 107) {
            g->bg = ansi_to_pc[n - 100] + 8;
        } else if (n == 49) {
            g->bg = PC_DEFAULT;
        } else if (n == 38 || n == 48) {
            // The colour's own parameters must be stepped over, or they would be taken for codes:
            // in 38;5;1 the 1 would set bold. 38;5;12 gives ansi_to_pc[4] + 8 = 9; a direct RGB
            // colour stays PC_OTHER.
            int c = PC_OTHER;
            if (i + 2 < v.size() && v[i + 1] == 5) {
                c = indexed(v[i + 2]);
                i += 2;
            } else if (i + 4 < v.size() && v[i + 1] == 2) {
                i += 4;
            }
            (n == 38 ? g->fg : g->bg) = c;
        }
    }
}

pane_cell cell_of(const sgr_state &g, const std::string &ch)
{
    int fg = g.fg, bg = g.bg;
    if (g.bold && fg >= 0 && fg < 8)
        fg += 8;  // bright text on a terminal of eight colours
    // Swapped after the brightening, so that bold red in reverse has 12 as its background, not 4.
    if (g.reverse)
        std::swap(fg, bg);
    return pane_cell{ch, fg, bg};
}

}  // namespace

// ---- the pane as cells -------------------------------------------------------

pane parse_capture(const std::string &out, int rows, int cols)
{
    pane p;
    p.rows = rows;
    p.cols = cols;
    // Cells the capture does not reach stay blank in the default colours.
    p.cells.assign((size_t)(rows * cols), pane_cell{" ", PC_DEFAULT, PC_DEFAULT});
    sgr_state g;  // tmux carries the colours from one line into the next
    int row = 0, col = 0;
    for (size_t i = 0; i < out.size() && row < rows;) {
        unsigned char b = (unsigned char)out[i];
        if (b == '\n') {
            row++;
            col = 0;
            i++;
        } else if (b == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
            // Parameter and intermediate bytes lie in 0x20 to 0x3f, and the byte after them ends
            // the sequence. Only a final m changes the state. If the sequence is cut short, i
            // moves past the end and the loop stops.
            size_t j = i + 2;
            while (j < out.size() && (unsigned char)out[j] >= 0x20 && (unsigned char)out[j] <= 0x3f)
                j++;
            if (j < out.size() && out[j] == 'm')
                apply_sgr(&g, out.substr(i + 2, j - (i + 2)));
            i = j + 1;
        } else if (b == 0x1b) {
            i += 2;  // a character set choice or the like: no cell
        } else if (b < 0x20) {
            i++;
        } else {
            // The lead byte tells the length in UTF-8: 0xe2 takes three bytes. Each character
            // counts as one column.
            size_t n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
            // Characters beyond the width are still consumed, so that the next line starts in the
            // right place.
            if (col < cols)
                p.cells[(size_t)(row * cols + col)] = cell_of(g, out.substr(i, n));
            col++;
            i += n;
        }
    }
    return p;
}

const pane_cell &pane_at(const pane &p, int row, int col)
{
    // Static, because a reference to it is returned. Its empty text adds nothing when pane_text
    // runs outside the pane.
    static const pane_cell outside{"", PC_OTHER, PC_OTHER};
    if (row < 1 || row > p.rows || col < 1 || col > p.cols)
        return outside;
    return p.cells[(size_t)((row - 1) * p.cols + (col - 1))];
}

std::string pane_text(const pane &p, int row, int col, int n)
{
    std::string s;
    // A negative n means up to the end of the row; column 5 with n = 3 covers columns 5 to 7.
    int last = n < 0 ? p.cols : col + n - 1;
    for (int c = col; c <= last && c <= p.cols; c++)
        s += pane_at(p, row, c).ch;
    return s;
}

bool pane_has(const pane &p, const std::string &text)
{
    for (int r = 1; r <= p.rows; r++)
        if (pane_text(p, r).find(text) != std::string::npos)
            return true;
    return false;
}

std::string pane_dump(const pane &p)
{
    std::string s;
    // The bar at the end of each row makes trailing blanks visible.
    for (int r = 1; r <= p.rows; r++)
        s += pane_text(p, r) + "|\n";
    return s;
}

// ---- the session -------------------------------------------------------------

e2e_session::~e2e_session()
{
    if (up) {
        up = false;
        tmux(this, {"kill-server"});
    }
    // Set only when the socket had to go into /tmp. rmdir needs an empty directory, so the socket
    // is unlinked first.
    if (!sockdir.empty()) {
        unlink(sock.c_str());
        rmdir(sockdir.c_str());
    }
}

bool e2e_start(e2e_session *s, const e2e_run &r)
{
    // The socket's path has to stay short; the session's own directory
    // is short unless TMPDIR is long, and then /tmp serves.
    s->sock = s->dir / "sock";
    // A Unix socket address on Linux has room for 108 bytes of path, and the limit here stays
    // below that.
    if (s->sock.size() > 100) {
        char t[] = "/tmp/tovset-e2e-XXXXXX";
        if (!mkdtemp(t))
            return false;
        s->sockdir = t;
        s->sock = s->sockdir + "/sock";
    }
    s->work = r.cwd;
    if (s->work.empty()) {
        s->work = s->dir / "work";
        mkdir(s->work.c_str(), 0755);
    }
    s->rows = r.rows;
    s->cols = r.cols;

    std::string conf;
    conf += std::string("set -g default-terminal ") +
            (terminfo_has("tmux-256color") ? "tmux-256color" : "screen") + "\n";
    conf += "set -g status off\n";  // every row is the pane's
    conf += "set -g history-limit 0\n";
    put_file(s->dir / "tmux.conf", conf);
    put_file(s->dir / "run.sh", shell_script(s, r));
    chmod((s->dir / "run.sh").c_str(), 0755);

    // Set before the call so that tmux() reports a failed start, and cleared again on failure so
    // that the destructor has no server to kill.
    s->up = true;
    // The configuration is read when the server starts, which this first command brings about.
    // With -d no client is attached to give a size, so -x and -y set it.
    int st = tmux(s, {"-f", s->dir / "tmux.conf", "new-session", "-d", "-s", session_name, "-x",
                      std::to_string(r.cols), "-y", std::to_string(r.rows), "-c", s->work,
                      s->dir / "run.sh"});
    if (st != 0) {
        s->up = false;
        return false;
    }
    return true;
}

void e2e_keys(e2e_session *s, const std::vector<std::string> &keys)
{
    std::vector<std::string> a = {"send-keys", "-t", session_name};
    a.insert(a.end(), keys.begin(), keys.end());
    tmux(s, a);
}

void e2e_type(e2e_session *s, const std::string &text)
{
    // With -l the text is not looked up as key names: "Enter" types five letters.
    tmux(s, {"send-keys", "-t", session_name, "-l", text});
}

void e2e_paste(e2e_session *s, const std::string &bytes)
{
    // Going through a file lets the paste hold bytes an argument cannot, such as NUL. The -d below
    // deletes the buffer once it is pasted.
    std::string f = s->dir / "paste";
    put_file(f, bytes);
    tmux(s, {"load-buffer", "-b", "e2e", f});
    tmux(s, {"paste-buffer", "-d", "-b", "e2e", "-t", session_name});
}

void e2e_resize(e2e_session *s, int cols, int rows)
{
    tmux(s, {"resize-window", "-t", session_name, "-x", std::to_string(cols), "-y",
             std::to_string(rows)});
    // e2e_capture lays out the cells by these numbers, so they have to follow the window's size.
    s->cols = cols;
    s->rows = rows;
}

void e2e_resume(e2e_session *s)
{
    // The script's waiting loop picks this file up. Call it after e2e_wait_stopped: a go left
    // early would release the next stop at once.
    put_file(s->dir / "go", "");
}

pane e2e_capture(e2e_session *s)
{
    return parse_capture(e2e_capture_raw(s), s->rows, s->cols);
}

std::string e2e_capture_raw(e2e_session *s)
{
    std::string out;
    // -e keeps the colour sequences and -N the trailing blanks, so that coloured space at the end
    // of a row is captured too.
    tmux(s, {"capture-pane", "-p", "-e", "-N", "-t", session_name}, &out);
    return out;
}

std::string e2e_format(e2e_session *s, const std::string &fmt)
{
    std::string out;
    tmux(s, {"display-message", "-p", "-t", session_name, fmt}, &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

int e2e_pid(e2e_session *s)
{
    return atoi(read_trimmed(s->dir / "pid").c_str());
}

long long e2e_bytes_read(e2e_session *s)
{
    int pid = e2e_pid(s);
    if (pid <= 0)
        return -1;
    std::ifstream f("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long n;
    // Each line is a name with its colon and a number, so they are read in pairs. A process that
    // is gone has no such file, and the result is -1.
    while (f >> key >> n)
        if (key == "rchar:")
            return n;
    return -1;
}

bool e2e_wait_read(e2e_session *s, long long at_least)
{
    // An unknown count of -1 is below any bound from 0 up, so the wait goes on until the pid and
    // its count can be read.
    return poll_until([&] { return e2e_bytes_read(s) >= at_least; });
}

bool e2e_wait(e2e_session *s, const std::function<bool(const pane &)> &ok, pane *last)
{
    pane p;
    bool got = poll_until([&] {
        // Captured into the outer p, so that *last is the very capture ok judged.
        p = e2e_capture(s);
        return ok(p);
    });
    if (last)
        *last = p;
    return got;
}

bool e2e_wait_text(e2e_session *s, const std::string &text, pane *last)
{
    return e2e_wait(
        s, [&](const pane &p) { return pane_has(p, text); }, last);
}

bool e2e_wait_screen(e2e_session *s, const std::function<bool(const pane &)> &ok,
                     const std::string &what, pane *last)
{
    pane p;
    bool got = e2e_wait(s, ok, &p);
    if (!got)
        ADD_FAILURE() << what << " never showed; the screen:\n" << pane_dump(p);
    if (last)
        *last = p;
    return got;
}

bool e2e_expect_screen(e2e_session *s, const std::function<void(const pane &)> &checks, pane *last)
{
    pane p;
    bool got = poll_until([&] {
        p = e2e_capture(s);
        return quietly_holds(checks, p);
    });
    if (!got) {
        SCOPED_TRACE("the screen:\n" + pane_dump(p));
        checks(p);
    }
    if (last)
        *last = p;
    return got;
}

bool e2e_ended(e2e_session *s)
{
    // The file shows that the status is ready, the title that tmux has caught up with the output.
    // The file is tested first, which saves starting a tmux client while the command still runs.
    return exists(s->dir / "status") && e2e_format(s, "#{pane_title}") == title_ended;
}

bool e2e_wait_exit(e2e_session *s, int *status)
{
    if (!poll_until([&] { return e2e_ended(s); }))
        return false;
    *status = atoi(read_trimmed(s->dir / "status").c_str());
    return true;
}

bool e2e_wait_stopped(e2e_session *s)
{
    std::string f = s->dir / "stopped.mark";
    return poll_until([&] { return exists(f) && e2e_format(s, "#{pane_title}") == title_stopped; });
}

std::string e2e_stty(e2e_session *s, const char *when)
{
    // when is the name of a note: before, after or stopped. The result is empty until the script
    // has written it, and stopped holds the modes of the latest stop.
    return read_trimmed(s->dir / when);
}

int run_plain(const std::vector<std::string> &argv, std::string *out, std::string *err)
{
    // Without for_tmux the command gets the environment of the tests unchanged.
    return spawn(argv, false, out, err);
}
