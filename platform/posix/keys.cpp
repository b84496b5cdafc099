// Keys from standard input: bytes read with poll and read, decoded into PC
// key codes. Standard input may be a terminal, a pipe or a file; its end
// is reported once the bytes before it are used up.
#include <curses.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

#include "platform/console.h"
#include "platform/keys/keydec.h"
#include "platform/posix/state.h"

namespace {

// Long enough for a sequence sent in one go to arrive whole, short enough
// that a lone Escape still answers at once.
const int esc_delay_ms = 40;

keydec kd;
int in_ended;  // read gave the end of input (or an error that stays)

const struct {
    const char *cap;
    int scan;
} known[] = {
    {"kcuu1", SC_UP},   {"kcud1", SC_DOWN}, {"kcub1", SC_LEFT},   {"kcuf1", SC_RIGHT},
    {"khome", SC_HOME}, {"kend", SC_END},   {"kpp", SC_PGUP},     {"knp", SC_PGDN},
    {"kich1", SC_INS},  {"kdch1", SC_DEL},  {"kcbt", SC_BACKTAB}, {"kf1", SC_F1},
    {"kf2", SC_F1 + 1}, {"kf3", SC_F1 + 2}, {"kf4", SC_F1 + 3},   {"kf5", SC_F1 + 4},
    {"kf6", SC_F1 + 5}, {"kf7", SC_F1 + 6}, {"kf8", SC_F1 + 7},   {"kf9", SC_F1 + 8},
    {"kf10", SC_F10},   {"kf11", SC_F11},   {"kf12", SC_F12},
};

void drain_wake()
{
    char b[64];
    while (trm.wake[0] >= 0 && read(trm.wake[0], b, sizeof b) > 0) {
    }
}

// Ctrl-Z at a read: stop the whole job, as the terminal's own Ctrl-Z
// would have; our handler gives the terminal back on the way.
void suspend()
{
    kill(0, SIGTSTP);
}

// Bytes just read. While the screen is too small to be shown nothing typed
// can be meant as an answer: only Ctrl-C and Ctrl-Z count, the rest is
// dropped. Otherwise they go to the decoder; what does not fit there is
// lost, but a Ctrl-C or Ctrl-Z among it still counts. 1 when a Ctrl-C
// was among the bytes that did not go to the decoder.
int take_in(const unsigned char *b, int n)
{
    int fed = trm.small ? 0 : keydec_feed(&kd, b, n);
    int brk = 0, stop = 0;
    for (int i = fed; i < n; i++) {
        if (b[i] == PC_CTRL_C)
            brk = 1;
        else if (b[i] == PC_CTRL_Z)
            stop = 1;
    }
    if (stop && !brk)
        suspend();
    return brk;
}

// One read of what is there (poll said so). 1 when bytes came, 0 when the
// input ended, -1 when nothing could be had now.
int read_in(int *brk)
{
    unsigned char b[KEYDEC_BUF];
    int room = keydec_room(&kd);
    ssize_t got = read(0, b, !trm.small && room > 0 ? (size_t)room : sizeof b);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return -1;
    if (got <= 0) {
        in_ended = 1;
        // Keys from a terminal never end in our modes (Ctrl-D is a byte
        // like any other): an end or a failure there is the terminal going
        // away, whose SIGHUP may come only after this read. It ends the run
        // as that signal does, never as an empty answer.
        if (trm.keys_tty && !trm.ending)
            trm.ending = trm.noted = SIGHUP;
        return 0;
    }
    if (take_in(b, (int)got))
        *brk = 1;
    return 1;
}

// Wait for bytes, a signal or the timeout (-1: none). 1 when bytes were
// taken in, 0 when the time ran out, -1 when woken for something else.
int wait_bytes(int timeout, int *brk)
{
    pollfd p[2];
    int n = 0;
    if (trm.wake[0] >= 0)
        p[n++] = pollfd{trm.wake[0], POLLIN, 0};
    int in = -1;
    if (!in_ended) {
        in = n;
        p[n++] = pollfd{0, POLLIN, 0};
    }
    int r = poll(p, (nfds_t)n, timeout);
    if (r == 0)
        return 0;
    if (r < 0)
        return -1;
    if (trm.wake[0] >= 0 && p[0].revents)
        drain_wake();
    if (in < 0 || !p[in].revents)
        return -1;
    return read_in(brk) < 0 ? -1 : 1;
}

// In a locale of one byte a character, the bytes above 127 are that
// locale's characters, not ISO 8859-1; in one of several bytes (or the C
// locale) a byte alone is no character, and it is refused.
void learn_high()
{
    unsigned short high[128];
    for (int i = 0; i < 128; i++) {
        char b = (char)(128 + i);
        wchar_t w = 0;
        mbstate_t st = {};
        size_t r = mbrtowc(&w, &b, 1, &st);
        high[i] = r == 1 && w > 127 && w <= 0xffff ? (unsigned short)w : 0;
    }
    keydec_high(&kd, high);
}

}  // namespace

void keys_open()
{
    keydec_init(&kd, trm.utf8);
    if (!trm.utf8)
        learn_high();
    for (const auto &k : known) {
        const char *s = tigetstr(k.cap);
        if (s && s != (const char *)-1)
            keydec_add(&kd, s, k.scan);
    }
}

int con_getkey()
{
    if (!trm.taken)
        return CON_EOF;
    for (;;) {
        screen_sync();
        if (trm.ending)
            return CON_BREAK;
        int brk = 0;
        if (!trm.small) {
            int c = keydec_next(&kd, 0);
            if (c == KEYDEC_MORE && wait_bytes(esc_delay_ms, &brk) == 0)
                c = keydec_next(&kd, 1);
            if (c == KEYDEC_BREAK || brk)
                return CON_BREAK;
            if (c == KEYDEC_REFUSED)
                return CON_REFUSED;
            if (c == KEYDEC_SUSPEND) {
                suspend();
                continue;
            }
            if (c >= 0)
                return c;
            if (c == KEYDEC_MORE)
                continue;
        }
        // Nothing more will come: report the end, unless keys are still
        // waiting for the screen to be large enough.
        if (in_ended && (!trm.small || kd.len == 0))
            return CON_EOF;
        wait_bytes(-1, &brk);
        if (brk)
            return CON_BREAK;
    }
}

int con_break()
{
    if (trm.ending)
        return 128 + trm.ending;
    if (!trm.taken)
        return 0;
    // Whatever was typed meanwhile, without waiting for more. Once the
    // decoder is full the rest waits in the terminal: type-ahead is never
    // thrown away here, and a Ctrl-C behind it counts at the next read.
    int brk = 0;
    for (int i = 0; i < 16 && !in_ended && (trm.small || keydec_room(&kd) > 0); i++) {
        pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !p.revents || read_in(&brk) <= 0)
            break;
    }
    screen_sync();  // a resize or a resume meanwhile
    if (brk || keydec_holds(&kd, PC_CTRL_C, 0))
        return 130;
    if (trm.ending)
        return 128 + trm.ending;
    if (keydec_holds(&kd, PC_CTRL_Z, 1))
        suspend();
    return 0;
}
