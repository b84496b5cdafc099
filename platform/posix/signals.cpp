// Signals: every way the process can be ended or stopped from outside
// gives the terminal back first. The handlers only write ready-made bytes,
// set modes and set flags; the drawing they ask for happens in the key wait.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/posix/state.h"

namespace {

// The signals that end the process. Ctrl-C and Ctrl-\ come as bytes in
// our modes, so SIGINT and SIGQUIT here come from outside. The first four
// are asked to end it: during the file work they wait for a point where
// stopping leaves no file half made. The crash signals cannot wait.
const int ending[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
const int crash[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// The signals whose handlers touch the terminal, held while we draw.
const int held[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

void wake()
{
    if (trm.wake[1] >= 0) {
        char b = 1;
        ssize_t r = write(trm.wake[1], &b, 1);
        (void)r;  // a full pipe already wakes the wait
    }
}

// Give the terminal back and die of the same signal: the handler was reset
// on entry, so raising it again, once it is let through, ends the process
// as the signal would have.
void on_fatal(int sig)
{
    term_give();
    raise(sig);
}

void on_ending(int sig)
{
    if (trm.defer) {
        int saved = errno;
        if (!trm.ending)
            trm.ending = trm.noted = sig;
        wake();
        errno = saved;
        return;
    }
    term_give();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_tstp(int sig);

void catch_tstp()
{
    struct sigaction sa = {};
    sa.sa_handler = on_tstp;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
}

// Stop as the shell expects, with the terminal given back; take it again
// when we are let go on, and have the key wait repaint everything.
void on_tstp(int sig)
{
    int saved = errno;
    int had = trm.taken;
    term_give();

    signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);  // stopped here until SIGCONT
    sigprocmask(SIG_BLOCK, &s, nullptr);
    catch_tstp();

    if (had)
        term_take();
    trm.resumed = 1;
    wake();
    errno = saved;
}

// Going on after a stop we did not see (SIGSTOP): the shell may have set
// its own modes meanwhile.
void on_cont(int)
{
    int saved = errno;
    if (trm.taken) {
        tcsetattr(1, TCSANOW, &trm.out_raw);
        if (trm.in_tty)
            tcsetattr(0, TCSANOW, &trm.in_raw);
    }
    trm.resumed = 1;
    wake();
    errno = saved;
}

void on_winch(int)
{
    int saved = errno;
    trm.resized = 1;
    wake();
    errno = saved;
}

// A signal the parent set to be ignored (nohup, a background start) stays
// ignored.
int ignored(int sig)
{
    struct sigaction old;
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void sig_install()
{
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_fatal;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : crash)
        if (!ignored(sig))
            sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_ending;
    sa.sa_flags = SA_RESTART;
    for (int sig : ending)
        if (!ignored(sig))
            sigaction(sig, &sa, nullptr);

    if (!ignored(SIGTSTP))
        catch_tstp();

    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_cont;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = on_winch;
    sigaction(SIGWINCH, &sa, nullptr);

    // A file-size limit (ulimit -f) would kill us in the middle of a copy,
    // the terminal left raw and no word said; ignored, the write fails with
    // EFBIG and is reported like any other.
    signal(SIGXFSZ, SIG_IGN);
}

void sig_hold(sigset_t *old)
{
    sigset_t s;
    sigemptyset(&s);
    for (int sig : held)
        sigaddset(&s, sig);
    sigprocmask(SIG_BLOCK, &s, old);
}

void sig_release(const sigset_t *old)
{
    sigprocmask(SIG_SETMASK, old, nullptr);
}
