// The installer's process entry: the command line and the drives first,
// each checked before the terminal is touched, then the run.
#include <stdio.h>

#include "platform/console.h"
#include "platform/hostfs.h"
#include "platform/process/say.h"
#include "tovset/answers.h"
#include "tovset/drivemap.h"
#include "tovset/options.h"
#include "frame/runlog.h"
#include "platform/process/hostproc.h"
#include "tovset/tovset_main.h"
#include "tovset/unattended.h"
#include "filework/marker.h"

namespace {

// The user's state directory, where a rewrite notes where its work file
// is when the rewritten file's own directory takes no new file: on a host
// with drive letters %LOCALAPPDATA%\TOVSET, elsewhere $XDG_STATE_HOME/tovset
// (an absolute one), else ~/.local/state/tovset. "" when none is to be had.
void put_dir(char *out, size_t n, const char *base, const char *tail)
{
    if (snprintf(out, n, "%s%s", base, tail) >= (int)n)
        out[0] = 0;
}

void state_dir(char *out, size_t n)
{
    char base[HOST_PATH], root[HOST_PATH];
    out[0] = 0;
    if (host_letters()) {
        if (host_env("LOCALAPPDATA", base, sizeof base) == 1 &&
            host_root(base, root, sizeof root) > 0)
            put_dir(out, n, base, "\\TOVSET");
        return;
    }
    if (host_env("XDG_STATE_HOME", base, sizeof base) == 1 &&
        host_root(base, root, sizeof root) > 0) {
        put_dir(out, n, base, "/tovset");
        return;
    }
    if (host_home(base, sizeof base) == 1 && host_root(base, root, sizeof root) > 0)
        put_dir(out, n, base, "/.local/state/tovset");
}

}  // namespace

namespace {

int run(int argc, char **argv)
{
    static options o;
    drive_args d;
    host_args(&argc, &argv);
    int r = parse_options(argc, argv, &o, &d);
    if (r >= 0)
        return r;
    if (o.log && log_open(o.log) < 0)
        return 2;
    log_start(argc, argv);
    if (o.save_answers && log_is(o.save_answers)) {
        sayf(stderr, "tovset: --log %s: it is the file --save-answers writes\n", o.log);
        log_end(2);
        return 2;
    }
    r = map_drives(&d);
    if (r == 0)
        r = open_images(o.uninstall);
    if (r) {
        log_end(r);
        return r;
    }
    if ((o.work_dir && work_dir_arg(o.work_dir) < 0) ||
        (!o.work_dir && d.disk && disk_work_dir() < 0)) {
        log_end(2);
        return 2;
    }
    // Where the answers go is known before the first question: a path
    // that cannot take them is refused before anything is asked or made.
    if (o.save_answers && answers_save_ok(o.save_answers) < 0) {
        log_end(2);
        return 2;
    }
    log_drives();
    char state[HOST_PATH];
    state_dir(state, sizeof state);
    marker_state_dir(state);
    if (o.answers || o.sets) {
        r = run_unattended(&o);
        log_end(r);
        return r;
    }
    // A removal without an answers file asks the installation's questions
    // on the screen, as does a run that saves its answers.
    con_open();
    tovset_options(&o);
    tovset_main();
}

}  // namespace

int main(int argc, char **argv)
{
    // Every end, a refused option's among them, may wait for the key that
    // closes a console window of the program's own.
    con_hold_window();
    int r = run(argc, argv);
    con_closing(r);
    return r;
}
