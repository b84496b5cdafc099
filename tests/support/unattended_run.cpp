/*
 * Runs run_unattended under the headless console with its output captured; options and result pass
 * through file-level variables because the function given to hl_run takes no arguments.
 */
#include "tests/support/unattended_run.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "frame/runlog.h"
#include "tovset/options.h"
#include "tovset/unattended.h"

namespace {

options ran;
int returned;

void body()
{
    returned = run_unattended(&ran);
}

}  // namespace

outcome ua_run(const options &opt)
{
    // Copies the struct but not the strings it points to, such as answers, which must outlive the
    // run.
    ran = opt;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int st = hl_run(body);
    outcome o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    o.returned = st == HL_RETURNED;
    // A run that ended early never assigned returned, which may still hold an earlier run's value.
    o.status = o.returned ? returned : st;
    if (o.returned)
        log_end(returned);
    return o;
}

std::string ua_answers(const install_world &w, const std::string &text)
{
    const std::string file = w.t / "answers.txt";
    // A second call for the same world overwrites the earlier answers.
    put_file(file, text);
    return file;
}
