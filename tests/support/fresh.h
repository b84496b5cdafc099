// One reset for the unit tests: everything a run of the installer could
// leave behind in the process, for the next test to start from as a run
// starts in a new process (an earlier test's run may have ended by
// unwinding from anywhere inside its work).
#ifndef TESTS_SUPPORT_FRESH_H
#define TESTS_SUPPORT_FRESH_H

// The headless console as new (screen, keys, heap, open files) and the run
// state of the platform layer, the prompts and the driver as at a
// process's start: where a run begins within a test, the test hooks stay
// as the test set them. The drive table is the fixtures' own.
void fresh_run();

// The same with every test hook off and nothing set as by the command line
// (the options, the work directory, the DOSBox configuration, the log):
// where a test, or a fixture that stands for one, begins or ends (each
// test begins so, tests/support/fresh_start.cpp).
void fresh_test();

#endif
