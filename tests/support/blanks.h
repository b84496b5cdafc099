// The blank lines the prompts wipe rows with, as the installer fills them
// at its start, for code run without the installer's start.
#ifndef TESTS_BLANKS_H
#define TESTS_BLANKS_H

#include <string.h>

#include "frame/frame.h"

inline void set_blanks()
{
    static char blanks[BL_LEN + 1], blank_row[BL1_LEN + 1];
    memset(blanks, ' ', BL_LEN);
    memset(blank_row, ' ', BL1_LEN);
    bl = blanks;
    bl1 = blank_row;
}

#endif
