// The terminal backend's own state and the calls between its files:
// console.cpp takes the terminal and gives it back, screen.cpp presents
// the cells through ncursesw, keys.cpp reads and decodes the keys,
// signals.cpp handles the signals. Nothing outside these files sees
// this header.
#ifndef PLATFORM_POSIX_STATE_H
#define PLATFORM_POSIX_STATE_H

#include <signal.h>
#include <termios.h>

enum { TERM_SEQ = 256 };

// One record for the terminal. The signal handlers read it, so what they
// need is ready-made: the modes and the bytes that give the screen back.
struct term_state {
    volatile sig_atomic_t taken;         // our modes and our screen are on the terminal
    int opened;                          // con_open has run
    int in_tty;                          // standard input is another terminal than the output
    int keys_tty;                        // standard input was a terminal at start
    struct termios out_start, in_start;  // the modes found at start
    struct termios out_raw, in_raw;      // ours
    char leave[TERM_SEQ];                // bytes that give the screen back
    int nleave;
    char enter[TERM_SEQ];  // bytes that take it again
    int nenter;
    int utf8;                       // the locale's characters are UTF-8
    int small;                      // the terminal is under 80x25
    int wake[2];                    // a pipe the handlers write to, to end a wait
    volatile sig_atomic_t resized;  // SIGWINCH came
    volatile sig_atomic_t resumed;  // the program went on after a stop
    volatile sig_atomic_t defer;    // ending signals are noted, not acted on
    volatile sig_atomic_t ending;   // the ending signal noted, or 0
    volatile sig_atomic_t noted;    // the same, never cleared: the one to die of
    const char *epilogue;           // written after the terminal is given back
    int epilogue_err;               // on standard error
    void (*last)(int status);       // called last at every end
};

extern term_state trm;

// console.cpp. Both are safe in a signal handler and when already done.
void term_give();         // the minimal restore: leave bytes and the start modes
void term_take();         // our modes and the enter bytes again
void term_leave_bytes();  // build trm.leave for the present size (signals blocked)

// screen.cpp
void screen_open();   // colours and the first picture, after newterm
void screen_sync();   // follow a resize or a resume, then draw what changed
void screen_close();  // the full shutdown of ncurses

// keys.cpp
void keys_open();  // the key sequences of this terminal, after newterm

// signals.cpp
void sig_install();
void sig_hold(sigset_t *old);  // hold the signals that act on the terminal
void sig_release(const sigset_t *old);

#endif
