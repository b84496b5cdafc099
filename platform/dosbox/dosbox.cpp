// Reading a DOSBox configuration file. Its paths are the host's, taken by
// the host's rules: its separators, what is absolute, the home directory.
#include "platform/dosbox/dosbox.h"
#include "platform/process/say.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/heap.h"
#include "platform/files/hostwalk.h"
#include "platform/process/hostproc.h"

namespace {

enum { WORDS = 16 };

// Split line in place into words: runs of characters between blanks, a
// quoted part ("a b") kept together without its quotes. The number of
// words, at most max.
int split(char *line, char **words, int max)
{
    int n = 0;
    char *p = line, *out = line;
    while (*p && n < max) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        words[n++] = out;
        int quoted = 0;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"')
                quoted = !quoted;
            else
                *out++ = *p;
            p++;
        }
        if (*p)
            p++;
        *out++ = 0;
    }
    return n;
}

// The options of mount and imgmount that take a value after them.
int takes_value(const char *opt)
{
    static const char *const with_value[] = {"-t",     "-label", "-size", "-freesize",
                                             "-usecd", "-z",     "-fs",   "-o",
                                             "-ide",   "-chs",   "-el",   "-reservecyl"};
    for (const char *w : with_value)
        if (ascii_same(opt, w))
            return 1;
    return 0;
}

int letter_of(const char *w)
{
    char c = w[0];
    if (!c || (w[1] && !(w[1] == ':' && !w[2])))
        return -1;
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    return -1;
}

// The host directory DOSBox would mount for dir, into out: "~" at its
// start is the home directory, and a relative one lies in `base`, the
// configuration's own directory ("" for the current one). 0, or -1
// (ENAMETOOLONG) when it does not fit: a path cut short would be another.
int host_dir_of(const char *dir, const char *base, char *out, size_t n)
{
    char home[HOST_PATH];
    size_t bl = strlen(base);
    int k;
    if (dir[0] == '~' && (dir[1] == 0 || host_is_sep(dir[1])) && host_home(home, sizeof home) > 0)
        k = snprintf(out, n, "%s%s", home, dir + 1);
    else if (host_absolute(dir) || !*base)
        k = snprintf(out, n, "%s", dir);
    else if (host_is_sep(base[bl - 1]))
        k = snprintf(out, n, "%s%s", base, dir);
    else
        k = snprintf(out, n, "%s%c%s", base, host_sep(), dir);
    if (k < 0 || (size_t)k >= n) {
        out[0] = 0;
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

// What an imgmount line mounts, by its -t and -fs: a FAT drive from a
// floppy or a hard disk image, or something no drive here can be.
enum { IMG_FLOPPY, IMG_HDD, IMG_CD, IMG_NO_FS };

int image_type(char **w, int n)
{
    int how = IMG_HDD;  // DOSBox's own default
    for (int i = 1; i + 1 < n; i++)
        if (ascii_same(w[i], "-t")) {
            const char *t = w[++i];
            how = ascii_same(t, "floppy")                          ? IMG_FLOPPY
                  : ascii_same(t, "iso") || ascii_same(t, "cdrom") ? IMG_CD
                                                                   : IMG_HDD;
        } else if (ascii_same(w[i], "-fs") && ascii_same(w[i + 1], "none")) {
            return IMG_NO_FS;
        } else if (takes_value(w[i])) {
            i++;
        }
    return how;
}

// A mount or imgmount line (`image`). -1 (ENAMETOOLONG) when its path does
// not fit, 1 for an imgmount of a CD image, 2 for one without a file
// system (no drive can be made of either), else 0.
int mount_line(char **w, int n, int line, const char *base, dosbox_mount *mounts, int image)
{
    int unmount = 0;
    const char *pos[2] = {nullptr, nullptr};
    int npos = 0;
    for (int i = 1; i < n; i++) {
        if (w[i][0] == '-') {
            if (ascii_same(w[i], "-u"))
                unmount = 1;
            else if (takes_value(w[i]))
                i++;
        } else if (npos < 2) {
            pos[npos++] = w[i];
        }
    }
    int x = pos[0] ? letter_of(pos[0]) : -1;
    if (x < 0)
        return 0;  // a listing, a disk to boot, or nothing DOSBox would mount
    if (unmount) {
        mounts[x].dir[0] = 0;
        mounts[x].line = line;
        return 0;
    }
    int how = image ? image_type(w, n) : IMG_HDD;
    if (image && (how == IMG_CD || how == IMG_NO_FS))
        return !pos[1] ? 0 : how == IMG_CD ? 1 : 2;
    if (pos[1] && *pos[1] && !mounts[x].dir[0]) {
        // DOSBox refuses to mount a letter again ("already mounted") and
        // keeps the first, so that is the drive its session sees.
        if (host_dir_of(pos[1], base, mounts[x].dir, sizeof mounts[x].dir) < 0)
            return -1;
        mounts[x].line = line;
        mounts[x].image = image;
        mounts[x].hdd = image && how == IMG_HDD;
    }
    return 0;
}

// ---- the [autoexec] section as DOSBox runs it ----

enum { DOS_PATH = 260 };

// s starts with the word w (lower case) in any case, followed by the end
// or one of the characters in `then`.
const char *word_at(const char *s, const char *w, const char *then)
{
    s = ascii_begins(s, w);
    return s && (!*s || strchr(then, *s)) ? s : nullptr;
}

const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

// The DOS path p taken from the directory cur ("\" or "\A\B") when it is
// not from the root, "." and ".." taken, into out ("\A\B"). 0, or -1
// when it does not fit.
int dos_resolve(const char *cur, const char *p, char *out, size_t n)
{
    char all[DOS_PATH * 2];
    if (*p == '\\' || *p == '/')
        snprintf(all, sizeof all, "%s", p);
    else if ((size_t)snprintf(all, sizeof all, "%s\\%s", cur, p) >= sizeof all)
        return -1;
    size_t len = 0;
    out[0] = 0;
    if (dos_add_names(out, n, &len, all, 0, 0) < 0)
        return -1;
    if (len == 0) {
        if (n < 2)
            return -1;
        snprintf(out, n, "\\");
    }
    return 0;
}

// What DOSBox has made current by a line of the section: the drive and
// each drive's directory. It starts on its own drive Z:.
struct shell {
    int cur;
    char cwd[26][DOS_PATH];
};

// The host path of `dospath` on drive x as the section has mounted it.
// 0, or -1 when x is not mounted or it does not fit.
int host_of(const dosbox_mount *mounts, int x, const char *dospath, char *out, size_t n)
{
    if (!mounts[x].dir[0] || mounts[x].image)
        return -1;
    return host_join(mounts[x].dir, dospath, out, n);
}

// Split "X:path" into the drive (the current one when none is named) and
// the rest.
const char *drive_part(const shell *sh, const char *arg, int *x)
{
    int c = ascii_lower((unsigned char)arg[0]);
    if (c >= 'a' && c <= 'z' && arg[1] == ':') {
        *x = c - 'a';
        return arg + 2;
    }
    *x = sh->cur;
    return arg;
}

// A drive change ("d:") or a cd line, as DOSBox takes it: only to a drive
// that is mounted, only into a directory that is there.
int move_line(shell *sh, const dosbox_mount *mounts, const char *p)
{
    int c = ascii_lower((unsigned char)p[0]);
    if (c >= 'a' && c <= 'z' && p[1] == ':' && !*skip_blanks(p + 2)) {
        if (mounts[c - 'a'].dir[0])
            sh->cur = c - 'a';
        return 1;
    }
    const char *arg = word_at(p, "cd", " \t\\/.");
    if (!arg)
        arg = word_at(p, "chdir", " \t\\/.");
    if (!arg)
        return 0;
    char a[DOS_PATH];
    snprintf(a, sizeof a, "%s", skip_blanks(arg));
    size_t k = strlen(a);
    while (k > 0 && (a[k - 1] == ' ' || a[k - 1] == '\t'))
        a[--k] = 0;
    int x;
    const char *rest = drive_part(sh, a, &x);
    char dos[DOS_PATH], host[HOST_PATH];
    if (!*rest || dos_resolve(sh->cwd[x], rest, dos, sizeof dos) < 0)
        return 1;  // "cd" alone or "cd d:" only shows where it is
    // Inside an image the directory is taken as there: only the volume
    // could say, and the walk reads no volume.
    if (mounts[x].image ||
        (host_of(mounts, x, dos, host, sizeof host) == 0 && host_kind(host) == HOST_DIR))
        memcpy(sh->cwd[x], dos, strlen(dos) + 1);
    return 1;
}

// The file a line runs when it runs an AUTOEXEC.BAT: its drive into *x
// and its DOS path on that drive into dos (DOS_PATH bytes). 1, or 0 for
// every other line.
int runs_autoexec(const shell *sh, const char *p, int *x, char *dos)
{
    const char *after = word_at(p, "call", " \t");
    if (after && *after)
        p = skip_blanks(after);
    char cmd[DOS_PATH];
    size_t k = strcspn(p, " \t");
    if (k == 0 || k >= sizeof cmd)
        return 0;
    memcpy(cmd, p, k);
    cmd[k] = 0;
    const char *last = cmd;
    for (const char *s = cmd; *s; s++)
        if (*s == '\\' || *s == '/' || *s == ':')
            last = s + 1;
    const char *end = word_at(last, "autoexec", ".");
    if (!end || (*end && !word_at(end, ".bat", "")))
        return 0;
    const char *rest = drive_part(sh, cmd, x);
    char named[DOS_PATH + 8];
    return (size_t)snprintf(named, sizeof named, "%s%s", rest, *end ? "" : ".BAT") < sizeof named &&
           dos_resolve(sh->cwd[*x], named, dos, DOS_PATH) == 0;
}

// 1 when the file of DOS path `dos` on drive x, as the section has
// mounted it, is the one the walk looks for: the host file `want`, or
// with `inner` the DOS path inside the image `want`.
int is_wanted(const dosbox_mount *mounts, int x, const char *dos, const char *want,
              const char *inner)
{
    const dosbox_mount &m = mounts[x];
    if (!m.dir[0] || (m.image != 0) != (inner != nullptr))
        return 0;
    if (inner)
        return (strcmp(m.dir, want) == 0 || host_same(m.dir, want)) && dos_same(dos, inner);
    static char host[HOST_PATH];
    return host_of(mounts, x, dos, host, sizeof host) == 0 &&
           (strcmp(host, want) == 0 || host_same(host, want));
}

// One pass over the configuration, as DOSBox reads it: the [autoexec]
// lines in order, each trimmed, comment lines ("#", "%") passed over.
// Fills mounts; counts the lines that run the host file `want`, when
// given; warns of imgmount lines when `warn`. 0, or -1 (ENAMETOOLONG)
// for a mount whose directory does not fit.
struct walk {
    const char *file;
    const char *want;
    const char *inner;
    int warn;
    int runs;
};

int walk_text(walk *wk, char *text, size_t n, dosbox_mount *mounts)
{
    // The configuration's own directory: its name cut at the last
    // separator, which stays when what is before it is the root.
    char base[HOST_PATH], root[HOST_PATH];
    snprintf(base, sizeof base, "%s", wk->file);
    char *slash = nullptr;
    for (char *c = base; *c; c++)
        if (host_is_sep(*c))
            slash = c;
    if (slash)
        *(host_root(base, root, sizeof root) == slash - base + 1 ? slash + 1 : slash) = 0;
    else
        base[0] = 0;
    static shell sh;
    sh.cur = 'z' - 'a';
    for (int i = 0; i < 26; i++)
        snprintf(sh.cwd[i], sizeof sh.cwd[i], "\\");

    int line = 0, in_autoexec = 0;
    size_t i = 0;
    while (i < n) {
        // A line of any length, ended in place; a NUL in it ends it early
        // for the words, as it would for DOSBox's own reading.
        char *p = text + i;
        char *e = (char *)memchr(p, '\n', n - i);
        i = e ? (size_t)(e - text) + 1 : n;
        if (e)
            *e = 0;
        else
            text[n] = 0;
        line++;
        p[strcspn(p, "\r")] = 0;
        p = (char *)skip_blanks(p);
        if (*p == '[') {
            char *r = strchr(p, ']');
            if (r) {
                *r = 0;
                in_autoexec = ascii_same(p + 1, "autoexec");
            }
            continue;
        }
        if (!in_autoexec || *p == '#' || *p == '%')
            continue;
        if (*p == '@')
            p = (char *)skip_blanks(p + 1);  // a batch line's "do not echo"
        if (wk->want && !move_line(&sh, mounts, p)) {
            int x;
            char dos[DOS_PATH];
            if (runs_autoexec(&sh, p, &x, dos) && is_wanted(mounts, x, dos, wk->want, wk->inner))
                wk->runs++;
        }
        char *w[WORDS];
        int nw = split(p, w, WORDS);
        if (nw == 0)
            continue;
        int img = ascii_same(w[0], "imgmount");
        if (img || ascii_same(w[0], "mount")) {
            int r = mount_line(w, nw, line, base, mounts, img);
            if (r < 0)
                return -1;
            if (r > 0 && wk->warn)
                sayf(stderr,
                     "tovset: warning: %s:%d: imgmount passed over: %s cannot be a drive here\n",
                     wk->file, line,
                     r == 1 ? "a CD image" : "an image mounted without a file system");
        }
    }
    return 0;
}

// The whole file into a block from the heap (a zero after it): a regular
// file, looked at before it is opened so that no device is, within
// DOSBOX_MAX. 0, or below 0 as dosbox_read.
int load(const char *file, char **text, size_t *n)
{
    int kind = host_kind(file);
    if (kind == HOST_DIR || kind == HOST_OTHER)
        return DOSBOX_NOT_FILE;
    int h = host_open_plain(file, 0);
    if (h < 0)
        return errno == EINVAL ? DOSBOX_NOT_FILE : -1;
    int r = dosbox_take(h, text, n);
    int e = errno;
    host_close(h);
    errno = e;
    return r;
}

void no_mounts(dosbox_mount mounts[26])
{
    for (int i = 0; i < 26; i++) {
        mounts[i].dir[0] = 0;
        mounts[i].line = 0;
        mounts[i].image = 0;
        mounts[i].hdd = 0;
    }
}

}  // namespace

int dosbox_take(int h, char **text, size_t *n)
{
    int64_t size = host_size(h);
    if (size > DOSBOX_MAX)
        return DOSBOX_TOO_BIG;
    char *t = size >= 0 ? (char *)take((size_t)size + 1) : nullptr;
    if (!t) {
        errno = size < 0 ? EIO : ENOMEM;
        return -1;
    }
    int64_t got = 0, r = 0;
    while (got < size && (r = host_read(h, t + got, size - got)) > 0)
        got += r;
    if (r < 0) {
        int e = errno;
        give(t);
        errno = e;
        return -1;
    }
    t[got] = 0;
    *text = t;
    *n = (size_t)got;
    return 0;
}

int dosbox_read(const char *file, dosbox_mount mounts[26])
{
    no_mounts(mounts);
    char *text;
    size_t n;
    int r = load(file, &text, &n);
    if (r < 0)
        return r;
    walk wk = {file, nullptr, nullptr, 1, 0};
    r = walk_text(&wk, text, n, mounts);
    int e = errno;
    give(text);
    errno = e;
    return r;
}

int dosbox_runs(const char *file, const char *host, const char *inner)
{
    static dosbox_mount mounts[26];
    no_mounts(mounts);
    char *text;
    size_t n;
    int r = load(file, &text, &n);
    if (r < 0)
        return r;
    walk wk = {file, host, inner, 0, 0};
    r = walk_text(&wk, text, n, mounts);
    give(text);
    if (r < 0)
        return r;
    return wk.runs > 0;
}
