// The installer's process entry: the command line and the drives first,
// each checked before the terminal is touched, then the run.
#include "platform/screen/console.h"
#include "tovset/drivemap.h"
#include "tovset/options.h"
#include "tovset/tovset_main.h"
#include "tovset/unattended.h"

int main(int argc, char **argv)
{
    static options o;
    drive_args d;
    int r = parse_options(argc, argv, &o, &d);
    if (r >= 0)
        return r;
    r = map_drives(&d);
    if (r)
        return r;
    if (o.work_dir && work_dir_arg(o.work_dir) < 0)
        return 2;
    if (o.answers)
        return run_unattended(&o);
    // A removal without an answers file asks the installation's questions
    // on the screen, as does a run that saves its answers.
    con_open();
    tovset_options(&o);
    tovset_main();
}
