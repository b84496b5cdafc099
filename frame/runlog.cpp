// The run's record for --log: the lines, their time stamps, and the one
// write each.
#include "frame/runlog.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "platform/console.h"
#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/process/say.h"
#include "platform/text/cp437.h"
#include "frame/shared.h"
#include "frame/install.h"

namespace {

// A line holds a command line or a host path with room to spare; a
// longer one is cut, and says so.
enum { LINE = 8192 };

int fd = -1;
char name[HOST_PATH];
int made;  // the log's open made the file
// Until the run knows which files it changes, and so that the log is
// none of them, its lines are held here; a line that does not fit is
// left out.
char held[65536];
size_t nheld;
int ready;
char step_what[40];
char step_name[HOST_PATH];
int step_on_host;  // step_name is a host name, not a DOS one
int pending;

struct line {
    char text[LINE];
    size_t len;
};

__attribute__((format(printf, 2, 3))) void add(line *l, const char *fmt, ...)
{
    if (l->len >= sizeof l->text)
        return;
    va_list ap;
    va_start(ap, fmt);
    int k = vsnprintf(l->text + l->len, sizeof l->text - l->len, fmt, ap);
    va_end(ap);
    if (k < 0)
        return;
    l->len += (size_t)k;
    if (l->len >= sizeof l->text)
        l->len = sizeof l->text;
}

// DOS text, in UTF-8 as the rest of the line; a fatal message's second
// row joined to its first.
void add_dos(line *l, const char *s)
{
    for (; *s; s++) {
        char u[4];
        if (*s == '\n')
            snprintf(u, sizeof u, " ");
        else
            cp437_utf8((unsigned char)*s, u);
        add(l, "%s", u);
    }
}

// The local time, as 2026-03-01T14:05:09+01:00.
void begin(line *l, const char *event)
{
    time_t t = time(nullptr);
    struct tm here = {}, utc = {};
    // Taken at once: the next call may use the same storage.
    if (const struct tm *p = localtime(&t))
        here = *p;
    if (const struct tm *p = gmtime(&t))
        utc = *p;
    long off = (here.tm_hour - utc.tm_hour) * 3600L + (here.tm_min - utc.tm_min) * 60L;
    if (here.tm_year != utc.tm_year)
        off += here.tm_year > utc.tm_year ? 86400L : -86400L;
    else
        off += (here.tm_yday - utc.tm_yday) * 86400L;
    char sign = off < 0 ? '-' : '+';
    if (off < 0)
        off = -off;
    l->len = 0;
    add(l, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld %s", here.tm_year + 1900, here.tm_mon + 1,
        here.tm_mday, here.tm_hour, here.tm_min, here.tm_sec, sign, off / 3600, off / 60 % 60,
        event);
}

// Each line in one write. A log that cannot be written to is let go:
// the run itself goes on as it would without one.
void out(const char *s, size_t n)
{
    if (fd >= 0 && host_write(fd, s, (int64_t)n) != (int64_t)n) {
        host_close(fd);
        fd = -1;
    }
}

void flush_held()
{
    ready = 1;
    for (size_t i = 0, e; i < nheld; i = e + 1) {
        e = i;
        while (e < nheld && held[e] != '\n')
            e++;
        out(held + i, e - i + 1);
    }
    nheld = 0;
}

// The line, ended, out or held.
void put(line *l)
{
    const char cut[] = "...\n";
    if (l->len + 2 > sizeof l->text) {
        l->len = sizeof l->text - sizeof cut;
        memcpy(l->text + l->len, cut, sizeof cut);
    } else {
        memcpy(l->text + l->len, "\n", 2);
    }
    size_t n = strlen(l->text);
    if (ready) {
        out(l->text, n);
    } else if (nheld + n <= sizeof held) {
        memcpy(held + nheld, l->text, n);
        nheld += n;
    }
}

void add_host(line *l, const char *dosname)
{
    static char host[HOST_PATH];
    if (dos_where(dosname, host, sizeof host) == 0)
        add(l, " (%s)", host);
}

// The pending step's line, ending with `result` (its text so far, in
// UTF-8).
void put_step_text(const line *result)
{
    line l;
    begin(&l, "step ");
    add_dos(&l, step_what);
    add(&l, " ");
    if (step_on_host) {
        add(&l, "%s", step_name);
    } else {
        add_dos(&l, step_name);
        add_host(&l, step_name);
    }
    add(&l, ": %.*s", (int)result->len, result->text);
    put(&l);
    pending = 0;
}

void put_step(const char *result)
{
    line l;
    l.len = 0;
    add_dos(&l, result);
    put_step_text(&l);
}

// What the run wrote on standard error, or a note of the platform's.
void copied(int kind, const char *text)
{
    if (kind == SAY_NOTE) {
        log_utf8("note", text);
        return;
    }
    const char *p = strncmp(text, "tovset: ", 8) == 0 ? text + 8 : text;
    if (strncmp(p, "warning: ", 9) == 0)
        log_utf8("warning", p + 9);
    else
        log_utf8("error", p);
}

// The directory of a file's full path, as the location question takes
// it: "C:\" for the root, no backslash at the end otherwise.
void dir_of(const char *full, const char *fname, char *out)
{
    size_t n = strlen(full), f = strlen(fname);
    n = n > f ? n - f : 0;
    if (n > 3 && full[n - 1] == '\\')
        n--;
    memcpy(out, full, n);
    out[n] = 0;
}

}  // namespace

int log_open(const char *file)
{
    if (snprintf(name, sizeof name, "%s", file) >= (int)sizeof name) {
        sayf(stderr, "tovset: --log %s: %s\n", file, strerror(ENAMETOOLONG));
        return -1;
    }
    made = host_kind(file) == HOST_NONE;
    fd = host_open_append(file);
    if (fd < 0) {
        const char *why = errno == EINVAL ? "not a regular file" : strerror(errno);
        sayf(stderr, "tovset: --log %s: %s\n", file, why);
        return -1;
    }
    pending = 0;
    nheld = 0;
    ready = 0;
    con_last(log_end);
    say_copy(copied);
    return 0;
}

void log_start(int argc, char **argv)
{
    if (fd < 0)
        return;
    line l;
    begin(&l, "start tovset " TOVSET_VERSION ", options:");
    for (int i = 1; i < argc; i++)
        add(&l, strpbrk(argv[i], " \t'") || !argv[i][0] ? " '%s'" : " %s", argv[i]);
    if (argc < 2)
        add(&l, " none");
    put(&l);
}

void log_drives()
{
    if (fd < 0)
        return;
    for (char c = 'A'; c <= 'Z'; c++) {
        if (!drv_mapped(c))
            continue;
        line l;
        begin(&l, "drive ");
        add(&l, "%c: %s", c, drv_root(c));
        if (drv_kind(c) == DRV_IMAGE && drv_part(c) > 0)
            add(&l, " (a disk image, partition %d)", drv_part(c));
        else if (drv_kind(c) == DRV_IMAGE)
            add(&l, " (a disk image)");
        if (c == drv_current()) {
            add(&l, " (current, at ");
            add_dos(&l, drv_dir(c));
            add(&l, ")");
        }
        put(&l);
    }
}

void log_answers(const answers *a, const int *given)
{
    if (fd < 0)
        return;
    char adir[ANS_BUF], ldir[ANS_BUF], droot[8], ddir[ANS_BUF], dlsp[ANS_BUF];
    dir_of(a->apath, "AUTOEXEC.BAT", adir);
    dir_of(a->lpath, "ACAD.LSP", ldir);
    snprintf(droot, sizeof droot, "%s:\\", drive);
    snprintf(ddir, sizeof ddir, "%s:\\RUVCAD", drive);
    snprintf(dlsp, sizeof dlsp, "%s:\\ACADR13\\COMMON\\SUPPORT", drive);
    // The keys of the answers file, for the line to read as its own.
    const struct {
        const char *key;
        const char *value, *def;
        int asked;
    } v[] = {
        {"drive", drive, "C", 1},
        {"directory", path, ddir, 1},
        {"ct_name", ctname, "CT", 1},
        {"tk_name", tkname, "TK", 1},
        {"autoexec", a->modauto == 'Y' ? "yes" : "no", "yes", 1},
        {"autoexec_dir", adir, droot, a->modauto == 'Y'},
        {"acadlsp", a->autolsp == 'Y' ? "yes" : "no", "yes", 1},
        {"acadlsp_dir", ldir, dlsp, a->autolsp == 'Y'},
        {"create", a->create == 'Y' ? "yes" : "no", "no", 1},
    };
    for (const auto &x : v) {
        if (!x.asked)
            continue;
        int by_default = given ? !given[&x - v] : dos_same(x.value, x.def);
        line l;
        begin(&l, "answer ");
        add(&l, "%s = ", x.key);
        add_dos(&l, x.value);
        add(&l, by_default ? " (the default)" : " (given)");
        put(&l);
    }
}

void log_step(const char *what, const char *dosname)
{
    if (fd < 0)
        return;
    snprintf(step_what, sizeof step_what, "%s", what);
    snprintf(step_name, sizeof step_name, "%s", dosname);
    step_on_host = 0;
    pending = 1;
}

void log_host_step(const char *what, const char *hostname)
{
    log_step(what, hostname);
    step_on_host = 1;
}

void log_done()
{
    if (fd >= 0 && pending)
        put_step("Completed.");
}

void log_made(const char *what, const char *dosname)
{
    log_step(what, dosname);
    log_done();
}

void log_kept(const char *dosname, const char *why)
{
    log_step("Keep", dosname);
    if (fd >= 0)
        put_step(why);
}

void log_warning(const char *text)
{
    if (fd < 0)
        return;
    line l;
    begin(&l, "warning ");
    add_dos(&l, text);
    put(&l);
}

void log_error(const char *text, int err)
{
    if (fd < 0)
        return;
    // The reason after the first row, as the lines on standard error give
    // it; the file work's opens refuse what is not a regular file with
    // EINVAL, whose own text would say nothing.
    char why[200] = "";
    if (err)
        snprintf(why, sizeof why, " (%s)", err == EINVAL ? "not a regular file" : strerror(err));
    const char *nl = strchr(text, '\n');
    char first[sizeof er_msg];
    snprintf(first, sizeof first, "%.*s", nl ? (int)(nl - text) : (int)strlen(text), text);
    line l;
    if (pending) {
        // The step's line ends with what stopped it.
        l.len = 0;
        add_dos(&l, first);
        add(&l, "%s", why);
        if (nl)
            add_dos(&l, nl);
        put_step_text(&l);
        return;
    }
    begin(&l, "error ");
    add_dos(&l, first);
    add(&l, "%s", why);
    if (nl)
        add_dos(&l, nl);
    put(&l);
}

void log_utf8(const char *event, const char *text)
{
    if (fd < 0)
        return;
    line l;
    if (pending && strcmp(event, "error") == 0) {
        l.len = 0;
        add(&l, "%s", text);
        put_step_text(&l);
        return;
    }
    begin(&l, event);
    add(&l, " %s", text);
    put(&l);
}

void log_note(const char *text, const char *dosname, const char *host, const char *rest)
{
    if (fd < 0)
        return;
    line l;
    begin(&l, "note ");
    add_dos(&l, text);
    if (dosname)
        add_host(&l, dosname);
    else if (host)
        add(&l, " (%s)", host);
    add_dos(&l, rest);
    put(&l);
}

int log_is(const char *file)
{
    return fd >= 0 && host_same(name, file);
}

void log_ready()
{
    if (fd >= 0)
        flush_held();
}

void log_drop()
{
    if (fd < 0)
        return;
    host_close(fd);
    fd = -1;
    nheld = 0;
    if (made)
        host_remove(name);
    con_last(nullptr);
    say_copy(nullptr);
}

int log_is_dos(const char *dosname)
{
    char host[HOST_PATH];
    return fd >= 0 && dos_host(dosname, host, sizeof host) == 0 && log_is(host);
}

void log_end(int status)
{
    if (fd < 0)
        return;
    if (pending)
        put_step("not finished, the run was stopped.");
    flush_held();
    line l;
    begin(&l, "end ");
    add(&l, "status %d", status);
    put(&l);
    if (fd >= 0)
        host_close(fd);
    fd = -1;
    con_last(nullptr);
    say_copy(nullptr);
}
