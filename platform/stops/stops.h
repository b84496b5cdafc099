// The run's stop points: breaks during the file work. A Ctrl-C typed
// while files are written, or a signal that ends the program, is acted on
// at the next point where stopping leaves nothing half made: between two
// steps, or inside a copy, whose half-made file is then taken away. While
// a user's file is being rewritten the break waits until the file is
// whole again.
//
// Host-independent: the console backend looks at the keys and the signals.
#ifndef PLATFORM_STOPS_STOPS_H
#define PLATFORM_STOPS_STOPS_H

// The file work begins (on) or is over (off). In between, the ending
// signals wait for the next look instead of ending the program at once.
void stop_work(int on);
// A run's start: no file work, no hold, no break waiting, nothing half
// made, whatever an earlier run in the process left (as stop_work(0), with
// no look for a break).
void stop_reset();

// A point where the program may stop: ends it when a break came (status
// 130 for Ctrl-C, 128 + n for signal n), first taking away the files that
// stop_halfmade names. Otherwise it comes back at once.
void stop_point();

// The same while waiting for another run, which may come outside the file
// work too (a look at a file after it): there a break ends the run at
// once, nothing being half made.
void stop_wait_point();

// The same for a loop inside a step, which has done n more bytes of its
// work since the last call: the progress after the row moves on too.
void stop_tick(long long n);

// The file that is half made until further notice: taken away when a break
// ends the program, and after it `with`, a file that only says what the
// first one is (a work file's record). nullptr: none.
void stop_halfmade(const char *dospath, const char *with = nullptr);

// From the emptying of a user's file until it is whole again no break ends
// the program; one that came meanwhile acts at the next point after.
void stop_hold();
void stop_release();

#endif
