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
#include <sys/stat.h>
#include <unistd.h>

#include "platform/screen/console.h"
#include "platform/posix/term_state.h"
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
}

void con_open()
{
    if (trm.opened)
        return;
    setlocale(LC_ALL, "");
    keep_std_fds(0);
    if (!isatty(1)) {
        fputs("tovset: this program needs a terminal\n", stderr);
        exit(1);
    }

    struct stat in, out;
    int in_term = isatty(0);
    trm.in_tty = in_term && fstat(0, &in) == 0 && fstat(1, &out) == 0 &&
                in.st_rdev != out.st_rdev;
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

    // Output only: ncurses never reads a key here, so it must not look
    // at the input for type-ahead either (it would cut drawing short).
    if (!newterm(nullptr, stdout, stdin)) {
        const char *t = getenv("TERM");
        if (t && *t)
            fprintf(stderr, "tovset: cannot use the terminal type \"%s\"\n", t);
        else
            fputs("tovset: the terminal type is not set (TERM)\n", stderr);
        exit(1);
    }
    typeahead(-1);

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
    exit(status);
}
