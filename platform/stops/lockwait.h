// Waiting for another run: a file another run holds is waited for,
// for as long as that run takes, with a look for a break between the tries
// so that Ctrl-C and the ending signals end a waiting run at once.
//
// Host-independent: the locks are the file layer's, the look for a break
// is the stop points' (stops.h).
#ifndef PLATFORM_STOPS_LOCKWAIT_H
#define PLATFORM_STOPS_LOCKWAIT_H

// Take the lock of the handle h (dlock_open), waiting while another run
// holds it: tried about every 100 ms. While it waits the row being written
// says so after its dots, and a run without a terminal writes once, on a
// line of its own, that it waits for `shown` (a DOS name). Only TOVSET
// takes the lock of the work files' record (ours 1); a user's file may be
// held by any program besides (an editor, a virus scanner), and the texts
// say so: " waiting for another program", "Waiting for another program or
// TOVSET run to finish with C:\AUTOEXEC.BAT.". 0 held; -1 the file system
// gives no lock, and the caller works on without one.
int lock_wait(int h, const char *shown, int ours);

// The lock of the user's file at DOS path `path`, waited for as above, for the
// time its caller reads or changes it: the handle to give to lock_drop
// then, or -1 when there is none to be had (no regular file there, a file
// system without locks) and the work goes on without.
int lock_file(const char *path);
void lock_drop(int h);

#endif
