// The command line: what the run is asked to do, and where its drives
// come from. Read and checked before the terminal is opened.
#ifndef TOVSET_OPTIONS_H
#define TOVSET_OPTIONS_H

enum { SETS_MAX = 32 };

struct options {
    const char *answers;        // --answers FILE ("-": standard input), or nullptr
    const char *save_answers;   // --save-answers FILE, or nullptr
    const char *work_dir;       // --work-dir DIR (a DOS directory), or nullptr
    const char *log;            // --log FILE, or nullptr
    const char *set[SETS_MAX];  // --set KEY=VALUE, in their order
    int sets;
    int dry_run;    // --dry-run
    int uninstall;  // --uninstall
};

// Where the drives come from, in the order they win: --drive, then the
// TOVSET_DRIVE_X variables, then the DOSBox configuration.
struct drive_args {
    const char *dir[26];  // --drive X=DIR: DIR (or an image) as given, or nullptr
    const char *dosbox;   // --dosbox FILE, or nullptr
    const char *disk;     // --disk FILE: the installation disk's image, or nullptr
};

// Reads argv into o and d. -1 when the run is to go on; otherwise the
// status to end with: 0 after --help or --version (written to standard
// output), 2 after a usage error (written to standard error with a
// pointer to --help).
int parse_options(int argc, char **argv, options *o, drive_args *d);

#endif
