// The headless console, which the unit tests link instead of the terminal:
// keys come from a script, the screen is read back cell by cell, and the
// end of the program unwinds to the test with its status.
#ifndef PLATFORM_HEADLESS_HEADLESS_H
#define PLATFORM_HEADLESS_HEADLESS_H

#include <functional>
#include <string>

#include "platform/screen/textscr.h"

struct hl_end {
    int status;
};

// A fresh screen, an empty key script, the heap's counts and the open
// streams given back, input not yet ended.
void hl_reset();

void hl_keys(const char *s);  // append each byte as a key code ("\r" Enter)
void hl_key(int code);        // append one code (0..255, CON_EOF, CON_BREAK)
int hl_keys_left();
// The reads of a key or a line's key so far, the end of input included.
int hl_reads();

// Called with the number of the key (from 1) just before it is delivered,
// so a test can change the world between two keys; an empty one calls
// nothing.
void hl_onkey(std::function<void(int n)> fn);

// Run fn until the program ends; the status it ended with, or HL_RETURNED
// when fn came back on its own.
enum { HL_RETURNED = -1000 };
int hl_run(const std::function<void()> &fn);

// Breaks during the file work: from the n-th look for one on (from 1),
// each look finds a break that ends with `status` (130 Ctrl-C, 128 + n for
// signal n). 0 turns it off. hl_looks counts the looks; hl_onlook is
// called with the number of each look, before it is answered.
void hl_break_at(int n, int status);
int hl_looks();
void hl_onlook(void (*fn)(int n));
int hl_deferring();  // the ending signals would wait now

// The clock: each reading of it moves it on by `step` milliseconds (0 by
// default, so it stands still).
void hl_clock_step(long long step);

int hl_bells();             // times the bell rang
std::string hl_epilogue();  // what the end wrote after the console
int hl_epilogue_err();      // ... on standard error

int hl_restores();  // times the console was given back

// Reading the screen: rows and columns of the whole screen, from 1.
std::string hl_text(int row, int col = 1, int n = scr::SCREEN_COLS);
int hl_fg(int row, int col);
int hl_bg(int row, int col);
int hl_row();  // cursor
int hl_col();

#endif
