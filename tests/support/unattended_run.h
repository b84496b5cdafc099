// An unattended run on the headless console, as main makes one, for the
// tests that hold what such runs print and leave.
#ifndef TESTS_SUPPORT_UNATTENDED_RUN_H
#define TESTS_SUPPORT_UNATTENDED_RUN_H

#include <string>

#include "tests/support/install_world.h"

struct options;

struct outcome {
    int status;
    std::string out, err;
    bool returned;  // run_unattended returned, rather than ended the run
};

// run_unattended with these options, with what it writes on standard
// output and error. status is what it returned, or the status the run
// ended with; the log, when one is open, gets its end line as main gives
// it.
outcome ua_run(const options &opt);

// The answers file `text` beside the drives of w, not on them: its host
// name.
std::string ua_answers(const install_world &w, const std::string &text);

#endif
