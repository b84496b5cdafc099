// The benchmark driver: the file work, or a whole installation, run on the
// headless screen against host files, as the tests run it, and timed.
//
//   tovset_bench [-n RUNS] copy SRC DIR           copyfile of SRC into DIR
//   tovset_bench [-n RUNS] addline 0|1 FILE LINE  LINE last (0) or first (1)
//   tovset_bench [-n RUNS] makelisp DIR           TOVIK.LSP into DIR
//   tovset_bench [-n RUNS] install DISK CDIR      every default taken
//
// copy: SRC's directory is the installation disk and the current directory,
// DIR is drive C:; the copy goes to C:\ under SRC's name, and each run
// removes it first, so that every copy makes a new file.
// addline: FILE's directory is drive C:; the work file goes into the
// process's current directory. The line in a second run is dropped and put
// in again, so every run does the same work.
// install: DISK holds the eleven product files and is the current
// directory; CDIR is drive C:, with AUTOEXEC.BAT and
// ACADR13\COMMON\SUPPORT\ACAD.LSP. The answers are nine Enters.
//
// Prints one line: the runs, the median seconds of a run and of its fsync
// and close calls, and the peak resident memory of the process.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "filework/filework.h"
#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "tovset/tovset_main.h"
#include "bench/sys_timer.h"

namespace {

enum { MAX_RUNS = 1000, HOST = 4096 };

char path_buf[ANS_BUF], ct_buf[ANS_BUF] = "CT", tk_buf[ANS_BUF] = "TK";
char bl_buf[BL_LEN + 1], bl1_buf[BL1_LEN + 1];

void usage()
{
    fprintf(stderr, "usage: tovset_bench [-n RUNS] copy SRC DIR\n"
                    "       tovset_bench [-n RUNS] addline 0|1 FILE LINE\n"
                    "       tovset_bench [-n RUNS] makelisp DIR\n"
                    "       tovset_bench [-n RUNS] install DISK CDIR\n");
    exit(2);
}

// An absolute, plain form of a host directory, or the end of the run.
void host_dir(const char *p, char *out)
{
    char *r = realpath(p, nullptr);
    if (!r || strlen(r) >= HOST) {
        fprintf(stderr, "tovset_bench: %s: no such directory\n", p);
        exit(2);
    }
    snprintf(out, HOST, "%s", r);
    free(r);
}

// Split a host file name into its directory (made absolute) and its name.
const char *split(const char *file, char *dir)
{
    const char *slash = strrchr(file, '/');
    char d[HOST];
    if (!slash)
        snprintf(d, sizeof d, ".");
    else if (slash == file)
        snprintf(d, sizeof d, "/");
    else
        snprintf(d, sizeof d, "%.*s", (int)(slash - file), file);
    host_dir(d, dir);
    return slash ? slash + 1 : file;
}

// The world the file work runs in, as the question sequence leaves it.
void set_world(const char *cdir, const char *startdir)
{
    hl_reset();
    drv_clear();
    if (drv_map('C', cdir) != 0 || drv_start(startdir) != 0) {
        fprintf(stderr, "tovset_bench: cannot map the drives\n");
        exit(2);
    }
    snprintf(path_buf, sizeof path_buf, "C:\\");
    path = path_buf;
    ctname = ct_buf;
    tkname = tk_buf;
    memset(bl_buf, ' ', BL_LEN);
    memset(bl1_buf, ' ', BL1_LEN);
    bl = bl_buf;
    bl1 = bl1_buf;
    scr::_settextwindow(3, 4, 23, 79);
    set_colors(PROMPT_FG, PROMPT_BG);
}

// The screen after a run that did not end as it should.
void show_screen()
{
    for (int r = 1; r <= 25; r++) {
        std::string s = hl_text(r);
        s.erase(s.find_last_not_of(' ') + 1);
        fprintf(stderr, "%s\n", s.c_str());
    }
}

// A row of the screen that holds `text`.
int screen_has(const char *text)
{
    for (int r = 1; r <= 25; r++)
        if (hl_text(r).find(text) != std::string::npos)
            return 1;
    return 0;
}

int cmp_double(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

double median(double *v, int n)
{
    qsort(v, (size_t)n, sizeof *v, cmp_double);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = 1;
    int a = 1;
    if (a + 1 < argc && !strcmp(argv[a], "-n")) {
        runs = atoi(argv[a + 1]);
        a += 2;
    }
    if (runs < 1 || runs > MAX_RUNS || a >= argc)
        usage();
    const char *op = argv[a++];
    int nargs = argc - a;

    // What one run works on, from the command line.
    char cdir[HOST], start[HOST];
    const char *fnme = nullptr;  // copy: the file's name on the disk
    char dest[2 * HOST] = "";    // copy: its host path in the destination, removed before each run
    char fname[HOST];            // addline: C:\ and the file's name
    const bool install = !strcmp(op, "install");
    std::function<void()> fn;
    if (!strcmp(op, "copy") && nargs == 2) {
        fnme = split(argv[a], start);
        host_dir(argv[a + 1], cdir);
        snprintf(dest, sizeof dest, "%s/%s", cdir, fnme);
        fn = [&] { copyfile(path, fnme); };
    } else if (!strcmp(op, "addline") && nargs == 3 &&
               (!strcmp(argv[a], "0") || !strcmp(argv[a], "1"))) {
        short locat = (short)atoi(argv[a]);
        snprintf(fname, sizeof fname, "C:\\%s", split(argv[a + 1], cdir));
        const char *line = argv[a + 2];
        host_dir(".", start);
        fn = [&fname, locat, line] { addline(locat, fname, line); };
    } else if (!strcmp(op, "makelisp") && nargs == 1) {
        host_dir(argv[a], cdir);
        host_dir(".", start);
        fn = makelisp;
    } else if (install && nargs == 2) {
        host_dir(argv[a], start);
        host_dir(argv[a + 1], cdir);
        fn = tovset_main;
    } else {
        usage();
    }

    static double total[MAX_RUNS], syncs[MAX_RUNS], closes[MAX_RUNS];
    for (int i = 0; i < runs; i++) {
        set_world(cdir, start);
        if (dest[0])
            unlink(dest);
        if (install)
            hl_keys("\r\r\r\r\r\r\r\r\r");

        sys_timer_reset();
        double t = now_seconds();
        int st = hl_run(fn);
        total[i] = now_seconds() - t;
        syncs[i] = sys_fsync_seconds();
        closes[i] = sys_close_seconds();

        int ok = install ? st == 0 && screen_has("Installation complete")
                         : st == HL_RETURNED && screen_has("Completed.");
        if (!ok) {
            fprintf(stderr, "tovset_bench: %s did not complete:\n", op);
            show_screen();
            return 1;
        }
    }

    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("%s runs=%d seconds=%.4f fsync=%.4f close=%.4f maxrss_kib=%ld\n", op, runs,
           median(total, runs), median(syncs, runs), median(closes, runs), ru.ru_maxrss);
    return 0;
}
