// The blank lines the prompts wipe rows with, as the installer fills them
// at its start, for code run without the installer's start.
#ifndef TESTS_BLANKS_H
#define TESTS_BLANKS_H

#include <string.h>

#include "tovset/frame.h"

inline void set_blanks()
{
    static char blanks240[241], blanks80[81];
    memset(blanks240, ' ', 240);
    memset(blanks80, ' ', 80);
    bl = blanks240;
    bl1 = blanks80;
}

#endif
