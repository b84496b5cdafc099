// Reading a DOSBox configuration file. Its paths are the host's, taken by
// the host's rules: its separators, what is absolute, the home directory.
#include "platform/files/dosbox.h"
#include "platform/files/say.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

enum { LINE_MAX_DOSBOX = 4096, WORDS = 16 };

int same_word(const char *a, const char *b)
{
    for (;; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return 0;
        if (!x)
            return 1;
    }
}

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

// The options of mount that take a value after them.
int takes_value(const char *opt)
{
    static const char *const with_value[] = {"-t", "-label", "-size", "-freesize",
                                             "-usecd", "-z"};
    for (const char *w : with_value)
        if (same_word(opt, w))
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

int mount_line(char **w, int n, int line, const char *base, dosbox_mount *mounts)
{
    int unmount = 0;
    const char *pos[2] = {nullptr, nullptr};
    int npos = 0;
    for (int i = 1; i < n; i++) {
        if (w[i][0] == '-') {
            if (same_word(w[i], "-u"))
                unmount = 1;
            else if (takes_value(w[i]))
                i++;
        } else if (npos < 2) {
            pos[npos++] = w[i];
        }
    }
    int x = pos[0] ? letter_of(pos[0]) : -1;
    if (x < 0)
        return 0;        // a listing, or nothing DOSBox would mount either
    if (unmount) {
        mounts[x].dir[0] = 0;
        mounts[x].line = line;
    } else if (pos[1] && *pos[1] && !mounts[x].dir[0]) {
        // DOSBox refuses to mount a letter again ("already mounted") and
        // keeps the first, so that is the drive its session sees.
        if (host_dir_of(pos[1], base, mounts[x].dir, sizeof mounts[x].dir) < 0)
            return -1;
        mounts[x].line = line;
    }
    return 0;
}

}  // namespace

int dosbox_read(const char *file, dosbox_mount mounts[26])
{
    for (int i = 0; i < 26; i++) {
        mounts[i].dir[0] = 0;
        mounts[i].line = 0;
    }
    FILE *f = host_fopen(file);
    if (!f)
        return -1;
    errno = 0;
    // The configuration's own directory: its name cut at the last
    // separator, which stays when what is before it is the root.
    char base[HOST_PATH], root[HOST_PATH];
    snprintf(base, sizeof base, "%s", file);
    char *slash = nullptr;
    for (char *c = base; *c; c++)
        if (host_is_sep(*c))
            slash = c;
    if (slash)
        *(host_root(base, root, sizeof root) == slash - base + 1 ? slash + 1 : slash) = 0;
    else
        base[0] = 0;

    static char text[LINE_MAX_DOSBOX];
    int line = 0, in_autoexec = 0;
    while (fgets(text, sizeof text, f)) {
        line++;
        text[strcspn(text, "\r\n")] = 0;
        char *p = text;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == '[') {
            char *e = strchr(p, ']');
            if (e)
                *e = 0;
            in_autoexec = same_word(p + 1, "autoexec");
            continue;
        }
        if (!in_autoexec)
            continue;
        if (*p == '@')
            p++;        // a batch line's "do not echo"
        char *w[WORDS];
        int n = split(p, w, WORDS);
        if (n == 0)
            continue;
        if (same_word(w[0], "mount") && mount_line(w, n, line, base, mounts) < 0) {
            fclose(f);
            return -1;
        }
        else if (same_word(w[0], "imgmount"))
            sayf(stderr, "tovset: warning: %s:%d: imgmount passed over: "
                 "a disk image cannot be a drive here\n", file, line);
    }
    int bad = ferror(f), err = errno;
    fclose(f);
    if (bad) {
        errno = err ? err : EIO;    // a directory reads as EISDIR
        return -1;
    }
    return 0;
}
