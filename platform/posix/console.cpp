// Taking the terminal and giving it back: the modes found at start, our
// raw modes, and the ready-made bytes the signal handlers write.
#include <curses.h>

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <langinfo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <term.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/posix/state.h"
#include "platform/process/say.h"
#include "platform/screen/textscr.h"

term_state trm;

namespace {

// write(2) until done. A full non-blocking terminal gets a bounded number
// of retries: a restore must never hang the program.
void write_all(int fd, const char *p, int n)
{
    int tries = 0;
    while (n > 0) {
        ssize_t r = write(fd, p, (size_t)n);
        if (r > 0) {
            p += r;
            n -= (int)r;
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && errno == EAGAIN && ++tries < 1000) {
            continue;
        } else {
            return;
        }
    }
}

// Append a string without its terminfo padding ("$<5>"), which only real
// terminals at low speeds ever needed.
void add_bytes(char *buf, int *n, const char *s)
{
    if (!s)
        return;
    for (const char *p = s; *p; p++) {
        if (p[0] == '$' && p[1] == '<') {
            const char *e = strchr(p, '>');
            if (e) {
                p = e;
                continue;
            }
        }
        if (*n < TERM_SEQ - 1)
            buf[(*n)++] = *p;
    }
    buf[*n] = 0;
}

// A terminfo string capability, or nullptr when the terminal has none.
const char *cap(const char *name)
{
    const char *s = tigetstr(name);
    return s == (const char *)-1 ? nullptr : s;
}

void add_cap(char *buf, int *n, const char *name)
{
    add_bytes(buf, n, cap(name));
}

// Our modes: every key comes as it is typed, with nothing echoed and no
// signal made from it (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as bytes; Ctrl-S
// and Ctrl-Q do not stop the output). Output processing stays as it was:
// ncurses counts on newline going to the start of the next row. A terminal
// we only write to keeps its signal keys: the keys come from elsewhere,
// and Ctrl-C typed there must still end the program.
termios raw_modes(const termios &start, int keys_here)
{
    termios t = start;
    t.c_iflag &= ~(tcflag_t)(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | PARMRK);
    t.c_lflag &= ~(tcflag_t)(ECHO | ECHONL | ICANON | IEXTEN);
    if (keys_here)
        t.c_lflag &= ~(tcflag_t)ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// A closed standard input or error stream would be handed to the next file
// the program opens, and keys would be read from it: fill them with
// /dev/null first. Standard output too when `out` is set; on the terminal
// the check for a terminal refuses a closed one.
void keep_std_fds(int out)
{
    for (int fd = 0; fd <= 2; fd += out ? 1 : 2) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int n = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (n >= 0 && n != fd) {
            dup2(n, fd);
            close(n);
        }
    }
}

void make_wake_pipe()
{
    if (pipe(trm.wake) != 0) {
        trm.wake[0] = trm.wake[1] = -1;
        return;
    }
    for (int fd : trm.wake) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void restore_at_exit()
{
    con_restore();
}

// The terminal types we tell apart by their name only.
void refuse_type(const char *t)
{
    if (t && *t)
        sayf(stderr, "tovset: cannot use the terminal type \"%s\"\n", t);
    else
        say(stderr, "tovset: the terminal type is not set (TERM)\n");
    // Through the ends' own way out, so that a log records the end.
    con_end(1);
}

// A terminal that cannot put the cursor on a given row and column (dumb,
// a printing terminal) cannot show the screen at all: it would get one
// garbled line, while the keys still answered questions unseen. Refused
// before anything is written to it.
void need_addressing(const char *t)
{
    int err = 0;
    if (setupterm(nullptr, 1, &err) != OK)
        return;  // an unknown type: newterm says so
    int ok = cap("cup") != nullptr;
    del_curterm(cur_term);
    cur_term = nullptr;
    if (!ok)
        refuse_type(t);
}

// Many terminal windows open at 80x24. Those that know xterm's window
// requests are asked, once, to grow to what the screen needs, never
// smaller in either direction than they are; the resize that follows is
// taken as any other. Others are left to the user.
void ask_to_grow(const char *t)
{
    struct winsize ws;
    if (!t || strncmp(t, "xterm", 5) != 0 || ioctl(1, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 ||
        ws.ws_col == 0)
        return;
    if (ws.ws_row >= scr::SCREEN_ROWS && ws.ws_col >= scr::SCREEN_COLS)
        return;
    int rows = ws.ws_row > scr::SCREEN_ROWS ? (int)ws.ws_row : (int)scr::SCREEN_ROWS;
    int cols = ws.ws_col > scr::SCREEN_COLS ? (int)ws.ws_col : (int)scr::SCREEN_COLS;
    char req[32];
    int n = snprintf(req, sizeof req, "\033[8;%d;%dt", rows, cols);
    write_all(1, req, n);
}

}  // namespace

void term_give()
{
    if (!trm.taken)
        return;
    trm.taken = 0;
    write_all(1, trm.leave, trm.nleave);
    tcsetattr(1, TCSANOW, &trm.out_start);
    if (trm.in_tty)
        tcsetattr(0, TCSANOW, &trm.in_start);
}

void term_take()
{
    if (trm.taken || !trm.opened)
        return;
    tcsetattr(1, TCSANOW, &trm.out_raw);
    if (trm.in_tty)
        tcsetattr(0, TCSANOW, &trm.in_raw);
    write_all(1, trm.enter, trm.nenter);
    trm.taken = 1;
}

// Without an alternate screen the shell's prompt should come back below
// our screen, not in the middle of it.
void term_leave_bytes()
{
    int n = 0;
    trm.leave[0] = 0;
    add_cap(trm.leave, &n, "sgr0");
    add_cap(trm.leave, &n, "op");
    add_cap(trm.leave, &n, "cnorm");
    if (cap("rmcup")) {
        add_cap(trm.leave, &n, "rmcup");
    } else {
        if (cap("cup"))
            add_bytes(trm.leave, &n, tiparm(cap("cup"), LINES - 1, 0));
        add_bytes(trm.leave, &n, "\r\n");
    }
    trm.nleave = n;
}

void con_plain()
{
    keep_std_fds(1);
    signal(SIGPIPE, SIG_IGN);
    // The same handlers as on the terminal, which here has nothing to
    // give back: an ending signal waits for a point where no file is left
    // half made, and a file-size limit fails a write instead of killing
    // the run in the middle of one.
    make_wake_pipe();
    sig_install();
}

void con_open()
{
    if (trm.opened)
        return;
    setlocale(LC_ALL, "");
    keep_std_fds(0);
    if (!isatty(1)) {
        say(stderr, "tovset: this program needs a terminal\n");
        con_end(1);
    }

    struct stat in, out;
    int in_term = isatty(0);
    trm.keys_tty = in_term;
    trm.in_tty = in_term && fstat(0, &in) == 0 && fstat(1, &out) == 0 && in.st_rdev != out.st_rdev;
    tcgetattr(1, &trm.out_start);
    trm.out_raw = raw_modes(trm.out_start, in_term && !trm.in_tty);
    if (trm.in_tty) {
        tcgetattr(0, &trm.in_start);
        trm.in_raw = raw_modes(trm.in_start, 1);
    }
    trm.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    make_wake_pipe();

    // Our handlers go in first: ncurses installs its own only where it
    // finds the default, and its own would not give the terminal back.
    sig_install();

    const char *t = getenv("TERM");
    need_addressing(t);
    // Output only: ncurses never reads a key here, so it must not look
    // at the input for type-ahead either (it would cut drawing short).
    if (!newterm(nullptr, stdout, stdin))
        refuse_type(t);
    typeahead(-1);
    ask_to_grow(t);

    int n = 0;
    add_cap(trm.enter, &n, "smcup");
    trm.nenter = n;
    term_leave_bytes();
    keys_open();

    // newterm has already put the screen into full-screen mode.
    tcsetattr(1, TCSADRAIN, &trm.out_raw);
    if (trm.in_tty)
        tcsetattr(0, TCSADRAIN, &trm.in_raw);
    trm.opened = 1;
    trm.taken = 1;
    atexit(restore_at_exit);

    scr::scr_reset();
    screen_open();
}

void con_restore()
{
    if (!trm.opened)
        return;
    sigset_t old;
    sig_hold(&old);
    if (trm.taken) {
        screen_close();
        // Without an alternate screen ours stays, with the cursor on its
        // last row: what the shell writes next goes on a fresh line.
        if (!cap("rmcup"))
            write_all(1, "\r\n", 2);
        tcsetattr(1, TCSADRAIN, &trm.out_start);
        if (trm.in_tty)
            tcsetattr(0, TCSADRAIN, &trm.in_start);
        trm.taken = 0;
    }
    sig_release(&old);
}

void con_end(int status)
{
    con_restore();
    if (trm.epilogue) {
        int fd = trm.epilogue_err ? 2 : 1;
        write_all(fd, trm.epilogue, (int)strlen(trm.epilogue));
    }
    if (trm.last)
        trm.last(status);
    // A signal that had to wait is acted on as it would have been at
    // once: the process dies of it, for the parent to see.
    int sig = trm.noted;
    if (sig && status == 128 + sig) {
        fflush(nullptr);
        signal(sig, SIG_DFL);
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, sig);
        sigprocmask(SIG_UNBLOCK, &s, nullptr);
        raise(sig);
    }
    exit(status);
}

void con_epilogue(const char *text, int to_err)
{
    trm.epilogue = text;
    trm.epilogue_err = to_err;
}

void con_last(void (*fn)(int status))
{
    trm.last = fn;
}

// A terminal outlives the program in it.
void con_hold_window() {}

void con_closing(int) {}

void con_defer(int on)
{
    trm.defer = on;
    int sig = trm.ending;
    trm.ending = 0;
    // One that came in the last moment of the deferring still ends it.
    if (!on && sig)
        con_end(128 + sig);
}

long long con_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void con_bell()
{
    if (trm.taken)
        write_all(1, "\a", 1);
}
