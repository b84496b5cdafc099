// The console backend: what presents the text screen and delivers keys.
// Two backends implement it, chosen at link time: the terminal (ncursesw,
// linked into the installer) and the headless one (linked into the unit
// tests). Nothing else in the program knows which one it runs on.
#ifndef PLATFORM_CONSOLE_H
#define PLATFORM_CONSOLE_H

enum {
    CON_EOF = -1,      // standard input has ended
    CON_BREAK = -2,    // Ctrl-C, or an ending signal noted meanwhile
    CON_REFUSED = -3,  // a character the screen has no code for
};

// Take the console. The terminal backend checks for a terminal here and
// ends the process with a message on standard error when there is none.
void con_open();

// Run without the console: the run's texts go to standard output as
// lines. Standard streams that are closed are filled first, so that no
// file the run opens takes their place and gets those lines; a reader of
// the lines that goes away early does not end the run halfway, the
// failed writes are seen at its end instead. Where the lines go to a
// console window, the Windows backend keeps a click in it from holding
// them up, until con_restore.
void con_plain();

// Bring the presentation up to date with the cells and the cursor.
void con_update();

// Next key code, 0 to 255, waiting for it. A cursor or function key gives
// 0 and then its scan code on the next call. CON_EOF and CON_BREAK as above.
int con_getkey();

// Without waiting: 0, or the status the program is to end with because
// of a break that came while it was busy: 130 for a Ctrl-C among the keys
// typed meanwhile (the other keys stay for later reads), 128 + n for an
// ending signal n noted since con_defer. A Ctrl-Z typed meanwhile stops
// the program here, as at a key read.
int con_break();

// While on, the signals that end the program (interrupt, terminate, hang-up,
// quit) are noted for con_break and for the key reads instead of ending it
// at once. Crash signals always end it at once.
void con_defer(int on);

// A monotonic clock in milliseconds.
long long con_ms();

// The terminal's bell.
void con_bell();

// Text written after the console is given back at every end that goes
// through con_end: on standard output, or on standard error when to_err.
// The text is not copied: it must stay until the end. nullptr for none.
void con_epilogue(const char *text, int to_err);

// What the program does last at every end through con_end, once the
// console is given back and the epilogue written: fn(status), where fn
// may be nullptr for nothing.
void con_last(void (*fn)(int status));

// Started in a console window of its own (from Explorer, say), the
// program takes the window with it at its end, and what it wrote last
// with the window. From this call on, every end through con_end or
// con_closing (and a break the console handles itself) asks for a key
// once all is written and the console given back, when standard output
// is such a window and no other process has it. Only the Windows console
// backend does so.
void con_hold_window();

// The process ends now with this status, returning from main rather than
// through con_end: the console given back (a run without it may have
// changed its modes too), then the last key of con_hold_window, when it
// is due.
void con_closing(int status);

// Give the console back as it was before con_open. Safe to call twice.
void con_restore();

// End the program with this status, giving the console back first. The
// terminal backend leaves the process; the headless one unwinds to the test.
[[noreturn]] void con_end(int status);

#endif
