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

void hl_keys(const char *s);   // append each byte as a key code ("\r" Enter)
void hl_key(int code);         // append one code (0..255, CON_EOF, CON_BREAK)
int hl_keys_left();

// Called with the number of the key (from 1) just before it is delivered,
// so a test can change the world between two keys; an empty one calls
// nothing.
void hl_onkey(std::function<void(int n)> fn);

// Run fn until the program ends; the status it ended with, or HL_RETURNED
// when fn came back on its own.
enum { HL_RETURNED = -1000 };
int hl_run(const std::function<void()> &fn);

int hl_restores();             // times the console was given back

// Reading the screen: rows and columns of the whole screen, from 1.
std::string hl_text(int row, int col = 1, int n = scr::COLS);
int hl_fg(int row, int col);
int hl_bg(int row, int col);
int hl_row();                  // cursor
int hl_col();

#endif
