// The Windows console backend's own state and the calls between its
// files: console.cpp takes the console and gives it back (and handles
// Ctrl-C, Ctrl-Break and the closing of the window), screen.cpp
// presents the cells, keys.cpp turns console input into PC key codes.
// window.cpp waits for a key before a window of the program's own closes.
// Nothing outside these files sees this header.
#ifndef PLATFORM_WIN32_STATE_H
#define PLATFORM_WIN32_STATE_H

#include <windows.h>

struct con_state {
    int opened;                // con_open has run
    int taken;                 // our screen buffer is the active one
    HANDLE in;                 // the console's input, or a file or pipe of bytes
    int in_console;            // in is a console input buffer
    DWORD in_mode;             // its mode at start
    HANDLE plain_in;           // a run of lines on a console: the console's input
    DWORD plain_mode;          // and its mode at start, given back by con_restore
    HANDLE user;               // the screen buffer the user had
    HANDLE own;                // the one we draw in
    int small;                 // the window is under 80x25
    int stale;                 // the buffer holds something else: draw it all
    CRITICAL_SECTION lock;     // drawing and giving back never cut into each other
    volatile LONG defer;       // a break from the console is noted, not acted on
    volatile LONG ending;      // one was noted meanwhile
    const char *epilogue;      // written after the console is given back
    int epilogue_err;          // on standard error
    volatile LONG said;        // it was
    HANDLE wake;               // set by a break from the console's handler
    void (*last)(int status);  // called last at every end
    int hold;                  // con_hold_window: a window of our own waits at the end
    volatile LONG holding;     // it is waiting for its key
    int hold_status;           // and the process then ends with this
};

extern con_state con;

// screen.cpp, with con.lock held
void screen_size();  // take the window's size, and repaint on a change
void screen_draw();  // the cells and the cursor, or the request
void screen_beep();  // a refused key

// keys.cpp
void keys_open();
int keys_modifier(WORD vk);  // Shift, Ctrl, Alt and the locks: no key of their own
int keys_pending_break();

// window.cpp: after everything else at an end, the key that closes a
// window of the program's own, when con_hold_window asked for it
void window_wait(int status);  // take what was typed meanwhile; 1 for a Ctrl-C among it

#endif
