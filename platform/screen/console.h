// The console backend: what presents the text screen and delivers keys.
// Two backends implement it, chosen at link time: the terminal (ncursesw,
// linked into the installer) and the headless one (linked into the unit
// tests). Nothing else in the program knows which one it runs on.
#ifndef PLATFORM_SCREEN_CONSOLE_H
#define PLATFORM_SCREEN_CONSOLE_H

enum {
    CON_EOF = -1,    // standard input has ended
    CON_BREAK = -2,  // Ctrl-C
};

// Take the console. The terminal backend checks for a terminal here and
// ends the process with a message on standard error when there is none.
void con_open();

// Run without the console: the run's texts go to standard output as
// lines. Standard streams that are closed are filled first, so that no
// file the run opens takes their place and gets those lines; a reader of
// the lines that goes away early does not end the run halfway, the
// failed writes are seen at its end instead.
void con_plain();

// Bring the presentation up to date with the cells and the cursor.
void con_update();

// Next key code, 0 to 255, waiting for it. A cursor or function key gives
// 0 and then its scan code on the next call. CON_EOF and CON_BREAK as above.
int con_getkey();

// Give the console back as it was before con_open. Safe to call twice.
void con_restore();

// End the program with this status, giving the console back first. The
// terminal backend leaves the process; the headless one unwinds to the test.
[[noreturn]] void con_end(int status);

#endif
