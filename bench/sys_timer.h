// Time spent in fsync and close by the program's file layer, so a run can
// say how much of its time went to putting data on the disk rather than to
// the work itself. The driver is linked with --wrap for the two calls: the
// layer's calls come to the timed wrappers, which call the C library's own;
// no other caller in the process is changed.
#ifndef BENCH_SYS_TIMER_H
#define BENCH_SYS_TIMER_H

double now_seconds();  // a monotonic clock
void sys_timer_reset();
double sys_fsync_seconds();  // since the last reset
double sys_close_seconds();

#endif
