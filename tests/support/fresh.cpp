#include "tests/support/fresh.h"

#include "platform/headless/headless.h"
#include "platform/hooks/hooks.h"
#include "questions/questions.h"
#include "tovset/drivemap.h"
#include "frame/frame.h"
#include "frame/runlog.h"
#include "frame/summary.h"
#include "tovset/tovset_main.h"

void fresh_test()
{
    hooks_reset();
    // what the command line sets before a run
    work_dir[0] = 0;
    tovset_options(nullptr);
    drivemap_reset();
    log_drop();
    fresh_run();
}

void fresh_run()
{
    hl_reset();
    // what the driver's runs set at their start
    frame_start(0);
    ask_only = 0;
    fpath_made = 0;
    summary_quiet(0);
    summary_removal(0);
    summary_start();
}
