// How far a long file step has come, shown after the dots of its progress
// row (" 37%") once the step has run for a second, and taken away again
// before the row gets its last word. Quick steps show nothing. The text is
// put into the cells after the cursor without moving it, only where it
// fits before the window's right edge, so it never wraps or scrolls.
//
// Host-independent: the time comes from the console backend.
#ifndef PLATFORM_SCREEN_PROGRESS_H
#define PLATFORM_SCREEN_PROGRESS_H

// A step of `total` bytes of work begins, its row written up to the cursor.
// A total of 0 or less (not known) shows nothing.
void prog_begin(long long total);

// n more bytes of the step are done.
void prog_add(long long n);

// The step is over, or ends the run: the cells get back what they held.
// Nothing happens when no step is under way.
void prog_end();

// A few words after the row's dots instead of the figure, by the same
// rules (" waiting for another run"): put into the cells after the cursor
// only when the whole text fits before the window's edge, and taken away
// by prog_note(nullptr), or by prog_begin and prog_end.
void prog_note(const char *text);

// A run's start: no step under way and no note, whatever an earlier run in
// the process left; nothing on the screen is touched (it is a new one).
void prog_reset();

#endif
