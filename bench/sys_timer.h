// Time spent in fsync and close, counted by the driver's own definitions of
// the two calls, which the program's file layer reaches in place of the C
// library's: so a run can say how much of its time went to putting data on
// the disk rather than to the work itself.
#ifndef BENCH_SYS_TIMER_H
#define BENCH_SYS_TIMER_H

double now_seconds();          // a monotonic clock
void sys_timer_reset();
double sys_fsync_seconds();    // since the last reset
double sys_close_seconds();

#endif
