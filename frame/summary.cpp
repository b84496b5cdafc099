#include "frame/summary.h"

#include <stdio.h>
#include <string.h>

#include "platform/console.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/process/say.h"
#include "platform/screen/textscr.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"
#include "frame/shared.h"
#include "frame/runlog.h"

namespace {

// DOS names and the inserted lines are answers, at most ANS_MAX long.
enum {
    NAME = ANS_BUF,
    LINE = ANS_BUF,
    MAX_DIRS = 40,
    MAX_EMPTY = 4,
    MAX_CHANGED = 4,
    MAX_KEPT = 16,
    WHY = 300,
    MAX_WARN = 8,
    MAX_LEFT = 8,
    WARN = 512,
    TEXT = 16384
};

struct change {
    char name[NAME];
    char line[LINE];
};

struct keep {
    char name[NAME];
    char line[LINE];  // "" for a file
    char why[WHY];
};

int quiet;      // warnings only, on standard error
int removal;    // the run removes an installation
int plain_run;  // quiet, and no screen: a bad end says what was done
int no_screen;  // the run has no screen: its lines go to standard output
int how = END_BREAK;
char fatal_msg[sizeof er_msg];
char dirs[MAX_DIRS][NAME];
// Where each is on this machine, looked up once when it is made: the
// summary is built again at every step, every directory with it.
char dir_hosts[MAX_DIRS][HOST_PATH];
int ndirs;
char empties[MAX_EMPTY][NAME];
int nempty;
char into[NAME];  // the directory the files were written into
int nwritten;
change changed[MAX_CHANGED];
int nchanged;
int dropped;              // changed[] took lines out, not in
char removed_from[NAME];  // the directory files were removed from
int nremoved;
char rmdir_name[NAME];  // the install directory, removed
keep kept[MAX_KEPT];
int nkept;
char warnings[MAX_WARN][WARN];
int nwarn;
// The DOSBox configuration's, host names and all, in UTF-8 already.
char dbx_warning[HOST_PATH * 2 + 400];
char dbx_file[HOST_PATH];
char dbx_line[LINE];
int dbx_dropped;        // the line was taken out, not put in
char saved[HOST_PATH];  // the file the answers went to, or empty
// What dead runs had left and this one removed: the lines as they are
// given, in UTF-8.
char left[MAX_LEFT][HOST_PATH + 80];
int nleft;
// Before each line of what was done: nothing on the screen's summary;
// on standard error, the program's name, as every line there has it.
const char *line_lead = "";
char text[TEXT];
int len;

// Append s as it is, as far as it fits.
void add_raw(const char *s)
{
    for (; *s && len < TEXT - 1; s++)
        text[len++] = *s;
    text[len] = 0;
}

// Append the texts, as far as they fit. They are the installer's own, in
// code page 437, and the summary is read outside the screen, so they go
// out in UTF-8, as the host names beside them are.
void add(const char *a, const char *b = "", const char *c = "", const char *d = "")
{
    const char *part[] = {a, b, c, d};
    for (const char *s : part)
        for (; *s; s++) {
            // ASCII is the same in both: the summary is built again at
            // every step, and nearly all of it is ASCII.
            if ((unsigned char)*s < 0x80) {
                if (len < TEXT - 1)
                    text[len++] = *s;
                continue;
            }
            char u[4];
            cp437_utf8((unsigned char)*s, u);
            add_raw(u);
        }
    text[len] = 0;
}

// The host name behind a DOS name in brackets, for the user to find it on
// this machine (inside a disk image: the image and its partition); the
// host's own spelling, added as it is.
void add_host_of(const char *host, const char *after)
{
    add(" (");
    add_raw(host);
    add(after);
}

void where_of(const char *dos, char *host, size_t n)
{
    if (dos_where(dos, host, n) != 0)
        snprintf(host, n, "?");
}

void add_host(const char *dos, const char *after)
{
    static char host[HOST_PATH];
    where_of(dos, host, sizeof host);
    add_host_of(host, after);
}

void what_was_done()
{
    const char *l = line_lead;
    int any = 0;
    for (int i = 0; i < nleft; i++, any = 1) {
        add(l);
        add_raw(left[i]);
        add("\n");
    }
    if (saved[0]) {
        add(l, "Saved the answers to ");
        add_raw(saved);
        add(".\n");
        any = 1;
    }
    for (int i = 0; i < ndirs; i++, any = 1) {
        add(l, "Made the directory ", dirs[i]);
        add_host_of(dir_hosts[i], ").\n");
    }
    for (int i = 0; i < nempty; i++, any = 1) {
        add(l, "Made the empty file ", empties[i]);
        add_host(empties[i], ").\n");
    }
    if (nwritten) {
        char n[16];
        snprintf(n, sizeof n, "%d", nwritten);
        add(l, "Wrote ", n, nwritten == 1 ? " file into " : " files into ");
        add(into);
        add_host(into, ").\n");
        any = 1;
    }
    if (nremoved) {
        char n[16];
        snprintf(n, sizeof n, "%d", nremoved);
        add(l, "Removed ", n, nremoved == 1 ? " file from " : " files from ");
        add(removed_from);
        add_host(removed_from, ").\n");
        any = 1;
    }
    for (int i = 0; i < nchanged; i++, any = 1) {
        add(l, "Changed ", changed[i].name);
        add_host(changed[i].name,
                 dropped ? "), taking out the line:\n" : "), putting in the line:\n");
        add(l, "    ", changed[i].line, "\n");
    }
    if (dbx_file[0]) {
        add(l, "Changed the DOSBox configuration ");
        add_raw(dbx_file);
        add(dbx_dropped ? ", taking out the line:\n" : ", putting in the line:\n");
        add(l, "    ", dbx_line, "\n");
        add(l, "It takes effect the next time DOSBox starts.\n");
        any = 1;
    }
    if (rmdir_name[0]) {
        add(l, "Removed the directory ", rmdir_name);
        add_host(rmdir_name, ").\n");
        any = 1;
    }
    for (int i = 0; i < nkept; i++, any = 1) {
        if (kept[i].line[0]) {
            add(l, "Kept in ", kept[i].name, " the line:\n");
            add(l, "    ", kept[i].line);
        } else {
            add(l, "Kept ", kept[i].name);
        }
        add(": ", kept[i].why, "\n");
    }
    // A removal's headline says it when it found or did nothing.
    if (!any && !(removal && how == END_DONE))
        add(l, "Nothing was changed.\n");
}

// Something was done that the list names.
int done_any()
{
    return nleft || saved[0] || ndirs || nempty || nwritten || nremoved || nchanged ||
           rmdir_name[0] || dbx_file[0] || nkept;
}

// The message as one line: a fatal message may run over two rows.
void add_message(const char *lead, const char *msg)
{
    char one[sizeof fatal_msg];
    snprintf(one, sizeof one, "%s", msg);
    for (char *p = one; *p; p++)
        if (*p == '\n')
            *p = ' ';
    add(lead, one, "\n");
}

void rebuild()
{
    len = 0;
    text[0] = 0;
    if (!quiet) {
        switch (how) {
        case END_DONE:
            // A removal's own last line says what it came to.
            if (removal)
                add(fatal_msg, "\n");
            else
                add("TOVIK " TOVSET_VERSION " is installed.\n");
            break;
        case END_FATAL:
            add_message("TOVSET stopped on an error: ", fatal_msg);
            add("Done before it:\n");
            break;
        case END_CANCEL: add("TOVIK Installation cancelled.\n"); break;
        default:
            add(removal ? "TOVSET was stopped before the removal was complete.\n"
                        : "TOVSET was stopped before the installation was complete.\n");
            break;
        }
        what_was_done();
    } else if (plain_run && (how == END_BREAK || how == END_FATAL)) {
        // Without a screen the lines on standard output may be gone or
        // cut; a run that did not end well says on standard error what
        // it had done, after the error's own message.
        line_lead = "tovset: ";
        if (how == END_BREAK)
            add(line_lead, removal ? "TOVSET was stopped before the removal was complete.\n"
                                   : "TOVSET was stopped before the installation was complete.\n");
        if (done_any())
            add(line_lead, "Done before it:\n");
        what_was_done();
        line_lead = "";
    }
    // On standard error, among the other programs' lines, each says whose
    // it is.
    for (int i = 0; i < nwarn; i++)
        add(quiet ? "tovset: warning: " : "Warning: ", warnings[i], "\n");
    if (dbx_warning[0]) {
        add(quiet ? "tovset: warning: " : "Warning: ");
        add_raw(dbx_warning);
        add("\n");
    }
    con_epilogue(text, quiet);
}

void copy_name(char *to, const char *from)
{
    snprintf(to, NAME, "%s", from);
}

// The value a batch line gives RUVCAD ("SET RUVCAD=value", any case,
// after blanks and an @), or nullptr when it sets nothing of that name.
const char *sets_ruvcad(const char *line)
{
    while (*line == ' ' || *line == '\t' || *line == '@')
        line++;
    if (!ascii_begins(line, "SET"))
        return nullptr;
    line += 3;
    if (*line != ' ' && *line != '\t')
        return nullptr;
    while (*line == ' ' || *line == '\t')
        line++;
    if (!ascii_begins(line, "RUVCAD="))
        return nullptr;
    return line + 7;
}

}  // namespace

void summary_quiet(int on, int unattended)
{
    quiet = on;
    no_screen = unattended;
    plain_run = on && unattended;
    rebuild();
}

void summary_removal(int on)
{
    removal = on;
    rebuild();
}

void summary_start()
{
    how = END_BREAK;
    fatal_msg[0] = 0;
    ndirs = nempty = nwritten = nchanged = nremoved = nkept = dropped = 0;
    into[0] = removed_from[0] = rmdir_name[0] = 0;
    nwarn = 0;
    dbx_warning[0] = dbx_file[0] = 0;
    saved[0] = 0;
    nleft = 0;
    rebuild();
}

void summary_end(int h, const char *msg)
{
    if (how == END_CANCEL && h == END_FATAL)
        return;
    how = h;
    snprintf(fatal_msg, sizeof fatal_msg, "%s", msg ? msg : "");
    rebuild();
}

const char *summary_text()
{
    return text;
}

void note_dir(const char *dospath)
{
    log_made("Make directory", dospath);
    if (ndirs < MAX_DIRS) {
        where_of(dospath, dir_hosts[ndirs], sizeof dir_hosts[ndirs]);
        copy_name(dirs[ndirs++], dospath);
    }
    rebuild();
}

void note_empty(const char *dospath)
{
    log_made("Create", dospath);
    if (nempty < MAX_EMPTY)
        copy_name(empties[nempty++], dospath);
    rebuild();
}

void note_written(const char *dir)
{
    copy_name(into, dir);
    nwritten++;
    rebuild();
}

void note_changed(const char *dospath, const char *line)
{
    if (nchanged < MAX_CHANGED) {
        copy_name(changed[nchanged].name, dospath);
        snprintf(changed[nchanged].line, LINE, "%s", line);
        nchanged++;
    }
    rebuild();
}

void note_dosbox(const char *file, const char *line, int taken_out)
{
    dbx_dropped = taken_out;
    snprintf(dbx_file, sizeof dbx_file, "%s", file);
    snprintf(dbx_line, sizeof dbx_line, "%s", line);
    rebuild();
}

void summary_dosbox(const char *msg)
{
    log_utf8("warning", msg);
    snprintf(dbx_warning, sizeof dbx_warning, "%s", msg);
    rebuild();
}

void note_warning(const char *what)
{
    // Said once, however many steps meet it.
    for (int i = 0; i < nwarn; i++)
        if (strcmp(warnings[i], what) == 0)
            return;
    log_warning(what);
    if (nwarn < MAX_WARN)
        snprintf(warnings[nwarn++], WARN, "%s", what);
    rebuild();
}

void note_removed(const char *dir)
{
    copy_name(removed_from, dir);
    nremoved++;
    rebuild();
}

void note_dropped(const char *dospath, const char *line)
{
    dropped = 1;
    note_changed(dospath, line);
}

void note_rmdir(const char *dospath)
{
    copy_name(rmdir_name, dospath);
    rebuild();
}

void note_kept_line(const char *dospath, const char *line, const char *why)
{
    if (nkept < MAX_KEPT) {
        copy_name(kept[nkept].name, dospath);
        snprintf(kept[nkept].line, LINE, "%s", line ? line : "");
        snprintf(kept[nkept].why, WHY, "%s", why);
        nkept++;
    }
    rebuild();
}

void note_saved(const char *hostpath)
{
    snprintf(saved, sizeof saved, "%s", hostpath);
    rebuild();
}

void note_kept(const char *dospath, const char *why)
{
    note_kept_line(dospath, nullptr, why);
}

void note_leftover(const char *name, int host)
{
    const char *why = ", left by a run that had stopped.";
    char full[NAME], dos[HOST_PATH + 80], utf[HOST_PATH + 80];
    if (host) {
        log_note("Removed ", nullptr, name, why);
        // The host's own spelling, and for the plain line the characters
        // of it that DOS text has.
        snprintf(utf, sizeof utf, "Removed %s%s", name, why);
        char shown[HOST_PATH];
        size_t k = 0, n = strlen(name);
        for (size_t i = 0; i < n && k + 1 < sizeof shown;) {
            unsigned long u = 0;
            int m = utf8_get((const unsigned char *)name + i, n - i, &u);
            int c = m > 0 ? cp437_from_uni(u) : -1;
            shown[k++] = c >= 32 ? (char)c : '?';
            i += m > 0 ? (size_t)m : m < 0 ? (size_t)-m : n - i;
        }
        shown[k] = 0;
        snprintf(dos, sizeof dos, "Removed %s%s", shown, why);
    } else {
        if (dos_full(name, full, sizeof full) != 0) {
            snprintf(full, sizeof full, "%s", name);
            ascii_caps(full);
        }
        snprintf(dos, sizeof dos, "Removed %s", full);
        log_note(dos, full, nullptr, why);
        snprintf(dos, sizeof dos, "Removed %s%s", full, why);
        if (dos_utf8(dos, utf, sizeof utf) != 0)
            snprintf(utf, sizeof utf, "%s", dos);
    }
    if (nleft < MAX_LEFT)
        snprintf(left[nleft++], sizeof left[0], "%s", utf);
    if (no_screen && !scr::scr_aside(dos)) {
        dos_fputs(dos, stdout);
        say(stdout, "\n");
    }
    rebuild();
}

namespace {

// The look for a later SET line: the value the new first line gives, the
// lines the edit drops before the one looked at, and the last line found
// setting RUVCAD, with whether it sets it to something else.
char set_value[LINE];
int64_t set_drops, set_last;
int set_other;

}  // namespace

const char set_first[] = " \t@Ss";

void set_look_start(const char *value)
{
    snprintf(set_value, sizeof set_value, "%s", value);
    set_drops = set_last = 0;
    set_other = 0;
}

void set_look(const dline *l)
{
    if (l->dropped) {
        set_drops++;
        return;
    }
    // Most lines start with neither a blank, an @ nor an S: passed over
    // without a copy.
    char c = l->n > 0 ? l->text[0] : 0;
    if (!c || !strchr(set_first, c))
        return;
    char buf[DL_HEAD + 1];
    memcpy(buf, l->text, (size_t)l->n);
    buf[l->n] = 0;
    const char *v = sets_ruvcad(buf);
    if (v) {
        // Its number in the file as the edit leaves it, the new line first.
        set_last = l->no - set_drops + 1;
        set_other = !ascii_same(v, set_value);
    }
}

void set_look_end(const char *apath)
{
    if (set_last && set_other) {
        char num[24], w[WARN];
        snprintf(num, sizeof num, "%lld", (long long)set_last);
        snprintf(
            w, sizeof w,
            "line %s of %s sets RUVCAD again, to another directory; DOS takes that later line, not the new first one.",
            num, apath);
        note_warning(w);
    }
    set_last = 0;
}
