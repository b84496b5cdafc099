// The installer's process entry: the options, the drive table from the
// host, then the run: unattended with an answers file, else on the
// terminal.
#include <getopt.h>
#include <stdio.h>

#include "platform/screen/console.h"
#include "platform/files/drives.h"
#include "tovset/frame.h"
#include "tovset/options.h"
#include "tovset/unattended.h"

int main(int argc, char **argv)
{
    static options o;
    static const option longs[] = {
        {"answers", required_argument, nullptr, 'a'},
        {"save-answers", required_argument, nullptr, 's'},
        {"dry-run", no_argument, nullptr, 'n'},
        {"uninstall", no_argument, nullptr, 'u'},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "", longs, nullptr)) != -1) {
        switch (c) {
        case 'a': o.answers = optarg; break;
        case 's': o.save_answers = optarg; break;
        case 'n': o.dry_run = 1; break;
        case 'u': o.uninstall = 1; break;
        default:
            fputs("Try 'tovset --help'.\n", stderr);
            return 2;
        }
    }
    // A dry run of an interactive installation would install for real.
    if (optind < argc || (o.dry_run && !o.answers && !o.uninstall)) {
        fputs(optind < argc ? "tovset: too many arguments\n"
                            : "tovset: --dry-run needs --answers FILE or --uninstall\n",
              stderr);
        fputs("Try 'tovset --help'.\n", stderr);
        return 2;
    }
    drv_from_env();
    if (o.answers)
        return run_unattended(&o);
    con_open();
    tovset_options(&o);
    tovset_main();
}
