// The prompts' stage: the title screen and the text window as the program
// sets them, the blank lines filled, drives on temporary directories, and
// shots of the window taken as each key is read.
#ifndef TESTS_QUESTIONS_FIXTURE_H
#define TESTS_QUESTIONS_FIXTURE_H

#include <string>
#include <vector>

#include "tests/support/rows.h"
#include "tests/support/tmpdir.h"

// A fresh screen with the window set, prompt colours in force and the text
// position at window row `row`, column 1. Shots are recorded from here on.
void stage(int row);

// Drive C: (and D:) on temporary directories; C: is the current drive,
// started in its root.
struct drives {
    tmpdir t;
    std::string c, d;
    explicit drives(bool with_d = false);
};

// The window, in its own rows (1-21) and columns (1-76).
std::string wtext(int row, int col = 1, int n = 76);
// One letter a cell: p prompt colours, f field colours, w warning colours.
std::string wcolours(int row, int col, int n);
int cur_row();  // the cursor, in window rows and columns
int cur_col();
long scrolls();  // window scrolls since stage()

// The window as it stood when key n (from 1) was read.
struct shot {
    std::vector<std::string> lines, colours;  // index 1..21
    int row, col;
};
const shot &before_key(int n);
int shots_taken();

// Keys of a typed line with its Enter.
void type_line(const std::string &s);

#endif
