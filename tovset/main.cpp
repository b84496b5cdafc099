// The installer's process entry: the command line and the drives first,
// each checked before the terminal is touched, then the run.
#include "platform/screen/console.h"
#include "tovset/drivemap.h"
#include "tovset/frame.h"
#include "tovset/options.h"
#include "tovset/unattended.h"

int main(int argc, char **argv)
{
    options o;
    drive_args d;
    int r = parse_options(argc, argv, &o, &d);
    if (r >= 0)
        return r;
    r = map_drives(&d);
    if (r)
        return r;
    // An uninstall asks the same questions as an installation and shares
    // the unattended run's checks, so it goes there too.
    if (o.answers || o.uninstall)
        return run_unattended(&o);
    con_open();
    tovset_main();
}
