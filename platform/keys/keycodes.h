// The codes a PC keyboard delivered, as every part of the program that
// reads keys compares them: the control keys as their one code, and the
// scan codes that follow a 0 for a cursor or function key.
#ifndef PLATFORM_KEYS_KEYCODES_H
#define PLATFORM_KEYS_KEYCODES_H

// Keys of one code below the printable characters.
enum {
    PC_CTRL_C = 3,
    PC_BACKSPACE = 8,
    PC_TAB = 9,
    PC_ENTER = 13,
    PC_CTRL_Z = 26,
    PC_ESCAPE = 27,
};

// Scan codes of the two-code keys.
enum {
    SC_F1 = 59,
    SC_F10 = 68,
    SC_F11 = 133,
    SC_F12 = 134,
    SC_HOME = 71,
    SC_UP = 72,
    SC_PGUP = 73,
    SC_LEFT = 75,
    SC_RIGHT = 77,
    SC_END = 79,
    SC_DOWN = 80,
    SC_PGDN = 81,
    SC_INS = 82,
    SC_DEL = 83,
    SC_BACKTAB = 15,
    SC_CTRL_AT = 3,
};

#endif
