// The command line, read the GNU way: long options, --help and --version
// on standard output, every mistake on standard error with status 2.
#include "tovset/options.h"

#include <getopt.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/process/hostproc.h"
#include "platform/process/say.h"

namespace {

enum {
    OPT_DRIVE = 1,
    OPT_DOSBOX,
    OPT_ANSWERS,
    OPT_DRY_RUN,
    OPT_UNINSTALL,
    OPT_SAVE,
    OPT_WORK_DIR,
    OPT_HELP,
    OPT_VERSION,
    OPT_SET,
    OPT_LOG,
    OPT_DISK
};

const struct option longs[] = {
    {"drive", required_argument, nullptr, OPT_DRIVE},
    {"dosbox", required_argument, nullptr, OPT_DOSBOX},
    {"disk", required_argument, nullptr, OPT_DISK},
    {"answers", required_argument, nullptr, OPT_ANSWERS},
    {"dry-run", no_argument, nullptr, OPT_DRY_RUN},
    {"uninstall", no_argument, nullptr, OPT_UNINSTALL},
    {"save-answers", required_argument, nullptr, OPT_SAVE},
    {"work-dir", required_argument, nullptr, OPT_WORK_DIR},
    {"set", required_argument, nullptr, OPT_SET},
    {"log", required_argument, nullptr, OPT_LOG},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// Every option and every exit status within 24 rows, so that in a
// console of 25 the shell's prompt after them leaves the first in sight;
// the examples and details are the manual's.
const char usage_text[] =
    "Usage: tovset [OPTION]...\n"
    "Install TOVIK from the installation disk in the current directory.\n"
    "\n"
    "  --drive X=DIR        drive X: is DIR, a directory or a FAT image (repeatable)\n"
    "  --dosbox FILE        take the drives from a DOSBox configuration file\n"
    "  --disk FILE          the installation disk is this floppy image\n"
    "  --answers FILE       install with the answers in FILE, no questions (- stdin)\n"
    "  --set KEY=VALUE      an answer over the file's or the defaults (repeatable)\n"
    "  --dry-run            --answers, --set or --uninstall: only check and list\n"
    "  --uninstall          remove what an installation with the same answers made\n"
    "  --save-answers FILE  write the answers given on the screen to FILE\n"
    "  --work-dir DIR       make the work file in the DOS directory DIR\n"
    "  --log FILE           add a record of the run to the end of FILE\n";

// What differs between a host with drive letters of its own (Windows) and
// one without: how help is asked for, where the drives come from, how a
// run is broken off, where the rest is told.
const char usage_tree[] =
    "  -h, --help           show this help and end\n"
    "  -V, --version        show the version and end\n"
    "A drive given with --drive wins over TOVSET_DRIVE_X=DIR, which wins over\n"
    "--dosbox; with no drive mapped tovset does not start.\n"
    "Exit status   0  installed, or an end the screen reported itself\n"
    "              1  an unattended run failed, or no usable terminal\n"
    "              2  a usage, drive or answers file error\n"
    "              3  a removal kept some of the installation (listed)\n"
    "              4  a removal found nothing of the installation\n"
    "            130  broken off: Ctrl-C (143 SIGTERM, 129 SIGHUP, 131 SIGQUIT)\n"
    "Examples and details in the manual page: man tovset\n";

const char usage_letters[] =
    "  /?, -h, --help       show this help and end\n"
    "  -V, --version        show the version and end\n"
    "A drive given with --drive wins over TOVSET_DRIVE_X=DIR, which wins over\n"
    "--dosbox; letters mapped none of these ways are the Windows drives.\n"
    "Exit status   0  installed, or an end the screen reported itself\n"
    "              1  an unattended run failed, or no usable console\n"
    "              2  a usage, drive or answers file error\n"
    "              3  a removal kept some of the installation (listed)\n"
    "              4  a removal found nothing of the installation\n"
    "            130  broken off: Ctrl-C, Ctrl-Break, or the window closed\n"
    "Examples and details in tovset.txt, the manual beside tovset.exe.\n";

int help()
{
    say(stdout, usage_text);
    say(stdout, host_letters() ? usage_letters : usage_tree);
    return 0;
}

// Takes the message without program name or newline, as both are added here. The result is always
// 2, which lets a caller report and leave in one return statement.
__attribute__((format(printf, 1, 2))) int usage_error(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    say(stderr, "tovset: ");
    vsayf(stderr, fmt, ap);
    say(stderr, "\nTry 'tovset --help'.\n");
    va_end(ap);
    return 2;
}

// What was wrong with the option getopt_long gave up on: an unknown or
// ambiguous name, a value missing or one given to an option that takes
// none.
int bad_option(const char *arg, int missing)
{
    // The caller passes an argument that starts with two dashes. Only the name up to '=' is
    // compared, so --dry-run=yes is looked up with k = 7.
    const char *name = arg + 2;
    size_t k = strcspn(name, "=");
    int hits = 0;
    const struct option *hit = nullptr;
    for (const struct option *o = longs; o->name; o++)
        if (strncmp(o->name, name, k) == 0) {
            if (strlen(o->name) == k) {  // an exact name is never ambiguous
                hits = 1;
                hit = o;
                break;
            }
            hits++;
            hit = o;
        }
    // getopt_long accepts a shortened name, so the matches are counted again here: --dr fits drive
    // and dry-run and gives 2, while --dri fits drive alone.
    if (hits > 1)
        return usage_error("option '%s' is ambiguous", arg);
    if (hits == 0)
        return usage_error("unrecognized option '%s'", arg);
    static char shown[64];
    snprintf(shown, sizeof shown, "--%s", hit->name);
    if (missing)
        return usage_error("option '%s' requires an argument", shown);
    // One match and no missing value leaves only a value given to a no_argument option, as in
    // --dry-run=yes.
    return usage_error("option '%s' does not take an argument", shown);
}

// A value an option may be given once; a second one is a mistake rather
// than a silent override.
int once(const char **slot, const char *value, const char *name)
{
    if (*slot)
        return usage_error("option '%s' is given twice", name);
    if (!*value)
        return usage_error("option '%s' needs a file name", name);
    *slot = value;
    return -1;
}

int take_drive(drive_args *d, const char *value)
{
    int i = drv_slot(value[0]);
    if (i < 0 || value[1] != '=' || !value[2])
        return usage_error("--drive wants X=DIR with a drive letter A to Z: '%s'", value);
    if (d->dir[i]) {
        char x[] = "X:";
        x[0] = (char)('A' + i);
        return usage_error("drive %s is given twice with --drive", x);
    }
    d->dir[i] = value + 2;
    return -1;
}

}  // namespace

int parse_options(int argc, char **argv, options *o, drive_args *d)
{
    memset(o, 0, sizeof *o);
    memset(d, 0, sizeof *d);
    // Messages are our own, so that they name the program and not the
    // path it was started by.
    opterr = 0;
    optind = 1;
    for (;;) {
        int c = getopt_long(argc, argv, ":hV", longs, nullptr);
        if (c == -1)
            break;
        int r = -1;
        switch (c) {
        case OPT_DRIVE: r = take_drive(d, optarg); break;
        case OPT_DOSBOX: r = once(&d->dosbox, optarg, "--dosbox"); break;
        case OPT_DISK: r = once(&d->disk, optarg, "--disk"); break;
        case OPT_ANSWERS: r = once(&o->answers, optarg, "--answers"); break;
        case OPT_SAVE: r = once(&o->save_answers, optarg, "--save-answers"); break;
        case OPT_WORK_DIR: r = once(&o->work_dir, optarg, "--work-dir"); break;
        case OPT_DRY_RUN: o->dry_run = 1; break;
        case OPT_UNINSTALL: o->uninstall = 1; break;
        case OPT_SET:
            if (o->sets == SETS_MAX)
                r = usage_error("option '--set' is given more than %d times", SETS_MAX);
            else
                o->set[o->sets++] = optarg;
            break;
        case OPT_LOG: r = once(&o->log, optarg, "--log"); break;
        case 'h':
        case OPT_HELP: return help();
        case 'V':
        case OPT_VERSION: say(stdout, "tovset " TOVSET_VERSION "\n"); return 0;
        case ':': return bad_option(argv[optind - 1], 1);
        default:
            if (optopt == '?' && host_letters())
                return help();  // -?, as Windows programs take it
            if (strncmp(argv[optind - 1], "--", 2) != 0) {
                char shown[] = "-?";
                shown[1] = (char)optopt;
                return usage_error("unrecognized option '%s'", shown);
            }
            return bad_option(argv[optind - 1], 0);
        }
        if (r >= 0)
            return r;
    }
    for (int i = optind; i < argc && host_letters(); i++)
        if (strcmp(argv[i], "/?") == 0)
            return help();
    if (optind < argc)
        return usage_error("unexpected argument '%s'", argv[optind]);
    if (d->disk && d->dir[0])
        return usage_error("--disk is drive A:, which --drive A= names too");
    if (o->dry_run && !o->answers && !o->sets && !o->uninstall)
        return usage_error("%s needs --answers FILE, --set KEY=VALUE or --uninstall", "--dry-run");
    if (o->save_answers && (o->answers || o->sets))
        return usage_error("%s is for runs that ask the questions, not with %s", "--save-answers",
                           o->answers ? "--answers" : "--set");
    if (o->save_answers && o->uninstall)
        return usage_error("%s saves the answers of an installation, not of --uninstall",
                           "--save-answers");
    return -1;
}
