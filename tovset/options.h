// What the command line asks of a run, as main hands it to the driver.
#ifndef TOVSET_OPTIONS_H
#define TOVSET_OPTIONS_H

struct options {
    const char *answers;       // --answers FILE, or nullptr
    const char *save_answers;  // --save-answers FILE, or nullptr
    int dry_run;               // --dry-run
    int uninstall;             // --uninstall
};

#endif
