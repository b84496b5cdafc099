// The installation from an answers file: every answer judged by its
// question's rule before anything is written, then the same installation
// the questions lead to, its progress rows as lines on standard output.
#include "tovset/unattended.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "filework/fail.h"
#include "filework/filework.h"
#include "platform/console.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosname.h"
#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/process/say.h"
#include "platform/screen/textscr.h"
#include "platform/stops/stops.h"
#include "questions/rules.h"
#include "tovset/actions.h"
#include "tovset/answers.h"
#include "tovset/checks.h"
#include "tovset/dosbox_ask.h"
#include "frame/frame.h"
#include "frame/install.h"
#include "frame/runlog.h"
#include "frame/summary.h"
#include "tovset/tovset_main.h"
#include "tovset/uninstall.h"

using namespace scr;

namespace {

// A command name as long as the name question takes one.
enum { CMD_NAME_MAX = ANS_MAX };

const char def_dir[] = "\\RUVCAD";

struct checks {
    const char *file;  // as the messages name it; nullptr: no file
    const answer_file *af;
};

// An answer its question refuses: the line that gave it, or, for a
// default, the key and the value it stood for. The file's name is the
// host's; the value and the reason are DOS text.
int refuse(const checks *c, int key, const char *shown, const char *reason)
{
    char why[600];
    if (c->af->line[key] == SET_LINE) {
        sayf(stderr, "tovset: --set %s: ", answer_key[key]);
        snprintf(why, sizeof why, "%s", reason);
    } else if (c->af->line[key]) {
        sayf(stderr, "tovset: %s:%d: ", c->file, c->af->line[key]);
        snprintf(why, sizeof why, "%s", reason);
    } else {
        say(stderr, "tovset: ");
        if (c->file)
            sayf(stderr, "%s: ", c->file);
        snprintf(why, sizeof why, "%s = %s (the default): %s", answer_key[key], shown, reason);
    }
    dos_fputs(why, stderr);
    say(stderr, "\n");
    return -1;
}

const char *value(const checks *c, int key, const char *def)
{
    const char *v = c->af->value[key];
    return v[0] ? v : def;
}

// Every product file readable on the disk before anything is made: a
// missing one ends the run with its copy's own message.
void check_products()
{
    for (const char *f : product_file) {
        dfile *fp = dopen(f, "rb");
        if (!fp)
            file_fail(CANNOT_OPEN_READ, f, nullptr);
        dclose(fp);
    }
}

// The host name of a DOS name, as the screen can show it.
void show_host(const char *dos)
{
    static char host[HOST_PATH], shown[HOST_PATH];
    if (dos_where(dos, host, sizeof host) != 0)
        snprintf(host, sizeof host, "?");
    dos_shown(host, shown, sizeof shown);
    _outtext(shown);
}

// A directory the run would make: the name DOS gives it when that is
// another than the one asked for (a long name cut to 8.3), and the host's.
void list_dir(const char *dos)
{
    char full[ANS_BUF], asked[ANS_BUF];
    _outtext("\nMake directory ");
    _outtext(dos);
    _outtext(" (");
    snprintf(asked, sizeof asked, "%s", dos);
    for (char *c = asked; *c; c++)
        *c = (char)dos_upper((unsigned char)*c);
    if (dos_full(dos, full, sizeof full) == 0 && strcmp(full, asked) != 0) {
        _outtext("made as ");
        _outtext(full);
        _outtext(", ");
    }
    show_host(dos);
    _outtext(")");
}

// A file the run would write whole: n bytes, what it replaces, or nothing
// to do when it holds those bytes already.
void list_file(const char *what, const char *dos, int64_t n, int same)
{
    char num[80];
    _outtext(what);
    _outtext(dos);
    _outtext(" (");
    show_host(dos);
    snprintf(num, sizeof num, ", %lld bytes", (long long)n);
    _outtext(num);
    if (!same && dexists(dos) && disfile(dos)) {
        snprintf(num, sizeof num, "; replaces an existing file of %lld bytes",
                 (long long)size_of(dos));
        _outtext(num);
    }
    _outtext(same ? "): unchanged" : ")");
}

enum { WALK_CHECK, WALK_LIST, WALK_MAKE };

int mkdir_err;  // why a level of the install directory was not made

// What stands at an existing `p` that should be a directory.
void not_dir(const char *p, char *why, size_t n)
{
    snprintf(why, n, disfile(p) ? "%s is a file, not a directory" : "%s is not a directory", p);
}

// Why a composed path (of at most `max` characters) is refused: too long,
// or a name DOS refuses.
void bad_path(const char *p, size_t max, int make, char *why, size_t n)
{
    if (!dos_why(p, make, why, n))
        snprintf(why, n, "%.200s is longer than %d characters", p, (int)max);
}

// The levels of a missing install directory, from the drive down, as the
// directory question makes them: checked (each existing one a directory,
// the first missing one makeable), listed, or made.
int walk_levels(const char *answer, int mode, char *why, size_t n)
{
    char cur[ANS_BUF];
    snprintf(cur, sizeof cur, "%c:", drive[0]);
    const char *names = answer;
    int missing = 0;
    while (dir_next_level(cur, &names)) {
        if (!missing && dexists(cur)) {
            if (!disdir(cur)) {
                not_dir(cur, why, n);
                return -1;
            }
            continue;
        }
        if (mode == WALK_CHECK && !missing && !dcanmake(cur)) {
            snprintf(why, n, "%s cannot be made", cur);
            return -1;
        }
        missing = 1;
        if (mode == WALK_LIST) {
            list_dir(cur);
        } else if (mode == WALK_MAKE) {
            log_step("Make directory", cur);
            if (dmkdir(cur) == 0)
                note_dir(cur);
            else if (!mkdir_err)
                mkdir_err = errno;
            if (disdir(cur))
                log_done();
        }
    }
    return 0;
}

// AUTOEXEC.BAT or ACAD.LSP where the answer puts it, as the location
// question forms it, into out.
int compose_file(const checks *c, int key, const char *def, const char *fname, char *out)
{
    const char *v = c->af->value[key];
    const char *shown = v[0] ? v : def;
    char why[300];
    if (strlen(v) > ANS_MAX) {
        snprintf(why, sizeof why, "the path is longer than %d characters", ANS_MAX);
        return refuse(c, key, shown, why);
    }
    memcpy(out, v, strlen(v) + 1);
    if (file_compose(out, def, fname) == 0)
        return 0;
    char tried[AF_VALUE_MAX + ANS_BUF];
    size_t len = strlen(shown);
    int sep = len == 0 || (shown[len - 1] != '\\' && shown[len - 1] != ':');
    snprintf(tried, sizeof tried, "%s%s%s", shown, sep ? "\\" : "", fname);
    bad_path(tried, ANS_MAX, 0, why, sizeof why);
    return refuse(c, key, shown, why);
}

// The file at `file`, as the location question judges it: one that is
// there, or one that create = yes makes.
int file_there(const checks *c, int key, const char *def, const char *file, int create)
{
    const char *v = c->af->value[key];
    const char *shown = v[0] ? v : def;
    char why[300];
    if (dexists(file)) {
        if (disfile(file))
            return 0;
        snprintf(why, sizeof why, "%s is not a file", file);
        return refuse(c, key, shown, why);
    }
    if (create != 'Y') {
        snprintf(why, sizeof why, "%s not found (create = yes makes it, empty)", file);
        return refuse(c, key, shown, why);
    }
    if (!dcanmake(file)) {
        snprintf(why, sizeof why, "%s cannot be made", file);
        return refuse(c, key, shown, why);
    }
    return 0;
}

// The file where the answer puts it, and for an installation there or
// makeable. A removal looks for it where the answer puts it.
int settle_file(const checks *c, int key, const char *def, const char *fname, char *out, int create,
                int uninstall)
{
    if (compose_file(c, key, def, fname, out) < 0)
        return -1;
    return uninstall ? 0 : file_there(c, key, def, out, create);
}

// The install drive, which must be mapped.
int settle_drive(const checks *c)
{
    char root[4], why[300];
    const char *dv = value(c, AK_DRIVE, "C");
    if (!drive_ok(dv[0], root)) {
        char up = (char)ascii_upper((unsigned char)dv[0]);
        snprintf(why, sizeof why, "drive %c: is not mapped", up);
        return refuse(c, AK_DRIVE, dv, why);
    }
    drive[0] = root[0];
    drive[1] = 0;
    return 0;
}

// The work file's directory; the command line's --work-dir wins over the
// file's.
int settle_work_dir(const checks *c)
{
    char why[300];
    const char *wd = c->af->value[AK_WORK_DIR];
    if (!work_dir[0] && wd[0] && work_dir_set(wd) < 0) {
        snprintf(why, sizeof why, "work_dir: \"%s\" is not an existing DOS directory", wd);
        return refuse(c, AK_WORK_DIR, wd, why);
    }
    return 0;
}

// The install directory as its missing levels make it, into path: the
// answer's names between their backslashes.
void path_as_made(const char *dir)
{
    char made[ANS_BUF];
    snprintf(made, sizeof made, "%c:", drive[0]);
    const char *names = dir;
    int levels = 0;
    while (dir_next_level(made, &names))
        levels++;
    if (levels)
        memcpy(path, made, strlen(made) + 1);
}

// The install directory, into path: for an installation an existing
// directory, or one whose levels can be made.
int settle_dir(const checks *c, int uninstall)
{
    char why[300];
    const char *dir = value(c, AK_DIRECTORY, def_dir);
    if (dir_compose(drive, dir, def_dir, path) < 0) {
        // The directory question's limit: the longest directory every line
        // built from it fits.
        char tried[ANS_BUF * 4];
        snprintf(tried, sizeof tried, "%c:%s%s", drive[0], dir[0] == '\\' ? "" : "\\", dir);
        bad_path(tried, DIR_MAX, 1, why, sizeof why);
        return refuse(c, AK_DIRECTORY, dir, why);
    }
    if (!uninstall && dexists(path) && !disdir(path)) {
        not_dir(path, why, sizeof why);
        return refuse(c, AK_DIRECTORY, dir, why);
    }
    if (!uninstall && !dexists(path) && walk_levels(dir, WALK_CHECK, why, sizeof why) < 0)
        return refuse(c, AK_DIRECTORY, dir, why);
    // A missing directory is made, and named, as its levels give it; so
    // is the one a removal looks for, which the installation made.
    if (uninstall || !dexists(path))
        path_as_made(dir);
    return 0;
}

// The two command names.
int settle_names(const checks *c)
{
    char why[300];
    const struct {
        int key;
        const char *def;
        char *out;
    } names[] = {{AK_CT_NAME, "CT", ctname}, {AK_TK_NAME, "TK", tkname}};
    for (const auto &n : names) {
        const char *v = value(c, n.key, n.def);
        if (strlen(v) > CMD_NAME_MAX) {
            snprintf(why, sizeof why, "a command name is at most %d characters long", CMD_NAME_MAX);
            return refuse(c, n.key, v, why);
        }
        if (!cmd_name_ok(v)) {
            snprintf(why, sizeof why, "\"%s\": a command name is letters and digits only", v);
            return refuse(c, n.key, v, why);
        }
        memcpy(n.out, v, strlen(v) + 1);
    }
    return 0;
}

// The two text files and what is done with them: whether they are
// changed, where they are, whether a missing one is made, and the
// DOSBox question.
int settle_files(const checks *c, answers *a, int uninstall)
{
    a->create = yes_no(value(c, AK_CREATE, "n"));
    a->modauto = yes_no(value(c, AK_AUTOEXEC, "y"));
    snprintf(a->buf, ANS_BUF, "%s:\\", drive);
    if (a->modauto == 'Y' &&
        settle_file(c, AK_AUTOEXEC_DIR, a->buf, "AUTOEXEC.BAT", a->apath, a->create, uninstall) < 0)
        return -1;
    // Read only where the question would be asked: an answers file of an
    // older version, without the key, changes no configuration.
    if (a->modauto == 'Y' && (uninstall || dosbox_judge(a->apath) == DBX_NOT_RUN))
        a->dosbox = yes_no(value(c, AK_DOSBOX, "n"));
    a->autolsp = yes_no(value(c, AK_ACADLSP, "y"));
    snprintf(a->buf, ANS_BUF, "%s:\\ACADR13\\COMMON\\SUPPORT", drive);
    if (a->autolsp == 'Y' &&
        settle_file(c, AK_ACADLSP_DIR, a->buf, "ACAD.LSP", a->lpath, a->create, uninstall) < 0)
        return -1;
    return 0;
}

// The run answers from the file, in the questions' order, each judged as
// its question judges it, the reason given in the file's terms. 0, or -1
// with the first refusal reported.
int settle(const checks *c, answers *a, int uninstall)
{
    if (settle_drive(c) < 0 || settle_work_dir(c) < 0 || settle_dir(c, uninstall) < 0 ||
        settle_names(c) < 0)
        return -1;
    return settle_files(c, a, uninstall);
}

// What a dry run's reading of a file to edit finds, line by line.
struct dry_edit {
    const char *fname, *line;
    int set;        // AUTOEXEC.BAT's lines go to the look for a later SET line too
    int64_t lines;  // of the text
    int64_t drops;  // lines equal to the new one
    int64_t first;  // the number of the first of them
    int crlf;       // every line ended by CR LF
};
dry_edit dry;

void drop_row(int64_t no)
{
    line_row("\nDrop from ", dry.fname, no, dry.line, 0);
}

// A line as the edit would read it. The first line the edit would drop
// waits to be listed: alone and where the line goes, it leaves the file
// as it is.
void dry_look(const dline *l)
{
    if (dry.set)
        set_look(l);
    if (l->end != DL_END_CRLF)
        dry.crlf = 0;
    if (!l->dropped)
        return;
    if (++dry.drops == 1) {
        dry.first = l->no;
        return;
    }
    if (dry.drops == 2)
        drop_row(dry.first);
    drop_row(l->no);
}

// What an edit would do: the line put in and where, and each line of the
// file the same as it, which the edit drops; or that the file would stay
// as it is: the line stands where it goes and nowhere else, every line
// ends in CR LF, and the edit drops nothing after the text. One reading of
// the file, the edit's own without its writes.
void list_edit(const char *fname, const char *line, int locat, int set)
{
    _outtext("\nInsert into ");
    _outtext(fname);
    _outtext(" (");
    show_host(fname);
    _outtext(locat == LINE_FIRST ? ") as line 1: " : ") as the last line: ");
    _outtext(line);
    dry = {fname, line, set, 0, 0, 0, 1};
    // Shown only the lines that can matter: those that may set RUVCAD, the
    // dropped ones and those not ended by CR LF; the rest are counted.
    int tail = addline_scan(fname, line, dry_look, set ? set_first : "", &dry.lines);
    if (tail == 0 && dry.crlf && dry.drops == 1 &&
        dry.first == (locat == LINE_FIRST ? 1 : dry.lines))
        _outtext(": unchanged");
    else if (dry.drops == 1)
        drop_row(dry.first);
}

// What the installation would write, without writing it.
void list_install(answers *a, const char *dir)
{
    char why[300];
    if (!dexists(path))
        walk_levels(dir, WALK_LIST, why, sizeof why);
    const char *const made[2] = {a->modauto == 'Y' ? a->apath : nullptr,
                                 a->autolsp == 'Y' ? a->lpath : nullptr};
    for (const char *f : made)
        if (f && !dexists(f)) {
            _outtext("\nCreate ");
            _outtext(f);
            _outtext(" (");
            show_host(f);
            _outtext(", empty)");
        }

    // The loader's text has a newline where the file has CR LF.
    size_t n = lisp_text(ctname, tkname, nullptr, 0);
    char *text = (char *)take(n + 1);
    if (!text)
        mem_err();
    lisp_text(ctname, tkname, text, n + 1);
    int64_t bytes = (int64_t)n;
    for (const char *p = text; *p; p++)
        bytes += *p == '\n';
    char *full = full_name(path, "TOVIK.LSP");
    list_file("\nWrite ", full, bytes, dexists(full) && same_text(full, text));
    give(full);
    give(text);

    for (const char *f : product_file) {
        full = full_name(path, f);
        char what[40];
        snprintf(what, sizeof what, "\nCopy %s to ", f);
        list_file(what, full, size_of(f), dexists(full) && dsame_bytes(f, full));
        give(full);
    }
    if (a->modauto == 'Y') {
        set_line(path, a->buf);
        set_look_start(path);
        list_edit(a->apath, a->buf, LINE_FIRST, 1);
        if (a->dosbox == 'Y')
            dosbox_list(a->buf, 1);
        set_look_end(a->apath);
        dosbox_warn(a);
    }
    if (a->autolsp == 'Y') {
        load_line(a->buf);
        list_edit(a->lpath, a->buf, LINE_LAST, 0);
    }
}

// The directories and the empty files the questions would have made, in
// their order.
void make_answered(answers *a, const char *dir)
{
    char why[300];
    if (!dexists(path)) {
        mkdir_err = 0;
        walk_levels(dir, WALK_MAKE, why, sizeof why);
        if (!disdir(path)) {
            snprintf(er_msg, sizeof er_msg, "Error - cannot make %s, TOVSET cancelled.", path);
            er_exit(er_msg, mkdir_err);
        }
    }
    const char *const made[2] = {a->modauto == 'Y' ? a->apath : nullptr,
                                 a->autolsp == 'Y' ? a->lpath : nullptr};
    for (const char *f : made)
        if (f && !dexists(f)) {
            log_step("Create", f);
            if (dmkfile(f) < 0)
                file_fail(CANNOT_OPEN_WRITE, f, nullptr);
            log_done();
            note_empty(f);
        }
}

// A run's start without a screen: the summary keeps to its warnings, on
// standard error, what was done being in the lines on standard output
// (and on standard error too when the run ends badly).
void start_run(const options *o, answers *a)
{
    con_plain();
    frame_start(1);
    summary_quiet(1, 1);
    summary_removal(o->uninstall);
    summary_start();
    take_run_buffers(a);
    // The removal needs no disk: without it the copies are kept.
    if (!o->uninstall)
        check_products();
}

// The answers of the file and of --set into af, settled: 0, or 2 with the
// first mistake reported (1 when a damaged image made it one). Without a file, the answers of --set alone, the
// others their defaults, as from an empty file.
int take_answers(const options *o, answer_file *af, const checks *c, answers *a)
{
    int bad = o->answers ? answers_read(o->answers, af) : 0;
    if (!o->answers)
        memset(af, 0, sizeof *af);
    for (int i = 0; i < o->sets; i++)
        bad += answers_set(o->set[i], af);
    if (bad == 0 && settle(c, a, o->uninstall) == 0)
        return 0;
    // What an answer was refused for may be a damaged image's doing.
    return damaged_images(o->uninstall) ? 1 : 2;
}

// The answers into the log, and the log held against the files the run
// reads and changes: 0, or 2 when it is one of them.
int log_settled(const options *o, const checks *c, const answers *a)
{
    int given[ANSWER_KEYS];
    for (int k = 0; k < ANSWER_KEYS; k++)
        given[k] = c->af->line[k] != 0 && c->af->value[k][0];
    log_answers(a, given);
    int reads = 0;
    const char *clash = log_clash(a, o->uninstall, o->answers, &reads);
    if (!clash)
        return 0;
    sayf(stderr, "tovset: --log %s: it is ", o->log);
    dos_fputs(clash, stderr);
    say(stderr, reads ? ", which this run reads\n" : ", which this run changes\n");
    return 2;
}

// The removal, the dry run's list or the installation, as on the screen:
// a signal waits for a point where nothing is left half made, and one
// that came during a rewrite waits until the file is whole; the run then
// dies of it, having said what it did. The removal's status, or 0.
int do_work(const options *o, answers *a, const char *dir)
{
    int status = 0;
    stop_work(1);
    if (o->uninstall) {
        // A script tells a whole removal from a partial one and from none
        // by the status; the last line says the same to a reader.
        status = remove_installed(a, o->dry_run);
        char line[200];
        removal_line(status, o->dry_run, line, sizeof line);
        if (line[0]) {
            _outtext("\n");
            _outtext(line);
        }
    } else if (o->dry_run) {
        list_install(a, dir);
    } else {
        make_answered(a, dir);
        install_files(a);
        _outtext("\nInstallation complete.");
    }
    stop_work(0);
    return status;
}

// Every end of a run: the answers let go, and the frame's ends as for a
// run with a user again; status.
int ended(answer_file *af, int status)
{
    give(af);
    no_user = 0;
    return status;
}

// What a dry run lists is its whole result, and a script reads the lines
// of a real one: 1 when they were all written, 0 (said on standard error)
// when not, which fails the run. A reader that went away early (a pipe
// into head) wanted no more of them: the run, done by now, ends as it
// would have, quietly.
int lines_written()
{
    int out = say_out_failed();
    if (out == EPIPE)
        log_note("Standard output was closed by its reader before the run ended.", nullptr, nullptr,
                 "");
    else if (out) {
        sayf(stderr, "tovset: write error on standard output (%s)\n", strerror(out));
        return 0;
    }
    return 1;
}

}  // namespace

int run_unattended(const options *o)
{
    answers a;
    start_run(o, &a);
    answer_file *af = (answer_file *)take(sizeof *af);
    if (!af)
        mem_err();
    checks c = {o->answers ? answers_name(o->answers) : nullptr, af};
    int taken = take_answers(o, af, &c, &a);
    if (taken != 0 || log_settled(o, &c, &a) != 0)
        return ended(af, taken ? taken : 2);
    // What the steps will need, before anything is written; a dry run
    // makes the same checks and lists what it would do all the same.
    int failed = run_checks(&a, o->uninstall, CHECK_LINES);
    if (failed && !o->dry_run)
        return ended(af, 1);
    scr_plain(1);
    int status = do_work(o, &a, value(&c, AK_DIRECTORY, def_dir));
    summary_end(END_DONE, nullptr);
    scr_plain(0);
    say_uncopied(stderr, summary_text());
    ended(af, 0);
    return !lines_written() ? 1 : failed ? 1 : status;
}
