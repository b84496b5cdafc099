// Word wrap of a line of text into a window of any width, one word at a
// time, so that each backend draws the words its own way: the request for
// a larger window while the window is too small.
#ifndef PLATFORM_SCREEN_WRAP_H
#define PLATFORM_SCREEN_WRAP_H

// What each backend shows, wrapped, while the window is smaller than the
// screen.
inline constexpr char too_small_text[] =
    "TOVSET needs a screen of 80 columns and 25 rows; please enlarge this window.";

struct wrap {
    const char *p;  // the rest of the text
    int row, col;   // where the text so far ends
};

// The next word of w->p in a window width columns wide: its start into
// *word, its place into *row and *col, and how much of it fits on the row
// returned; w moved past it and the spaces after. -1 when no word is left.
int wrap_next(wrap *w, int width, const char **word, int *row, int *col);

#endif
