// Reading and writing the answers file.
#include "tovset/answers.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/heap.h"
#include "platform/hostfs.h"
#include "platform/files/hostreplace.h"
#include "platform/process/say.h"
#include "frame/frame.h"

const char *const answer_key[ANSWER_KEYS] = {
    "drive",   "directory",   "ct_name", "tk_name",         "autoexec", "autoexec_dir",
    "acadlsp", "acadlsp_dir", "create",  "dosbox_autoexec", "work_dir",
};

namespace {

int blank(char c)
{
    return c == ' ' || c == '\t';
}

int key_of(const char *k, size_t n)
{
    for (int i = 0; i < ANSWER_KEYS; i++)
        if (strlen(answer_key[i]) == n && strncmp(answer_key[i], k, n) == 0)
            return i;
    return -1;
}

// What is wrong with a value its key is given, or nullptr; an empty one
// stands for the question's default, as Enter does.
const char *bad_value(int key, const char *v)
{
    if (!*v)
        return nullptr;
    switch (key) {
    case AK_AUTOEXEC:
    case AK_ACADLSP:
    case AK_CREATE:
    case AK_DOSBOX: return yes_no(v) ? nullptr : "is not yes or no";
    case AK_DRIVE: {
        int c = ascii_lower((unsigned char)v[0]);
        int letter = c >= 'a' && c <= 'z';
        return letter && (!v[1] || (v[1] == ':' && !v[2])) ? nullptr : "is not a drive letter";
    }
    default: return nullptr;
    }
}

// One line (without its end): 0 when good or blank. `where` names it in
// the messages (FILE:LINE, or --set KEY); ln is its line number, or
// SET_LINE for a --set, whose answer takes the place of the file's.
int parse_line(const char *where, int ln, const char *p, size_t n, answer_file *af)
{
    while (n > 0 && blank(*p)) {
        p++;
        n--;
    }
    while (n > 0 && blank(p[n - 1]))
        n--;
    if (ln != SET_LINE && (n == 0 || p[0] == '#'))
        return 0;
    for (size_t i = 0; i < n; i++)
        if (((unsigned char)p[i] < 0x20 && p[i] != '\t') || p[i] == 0x7f) {
            sayf(stderr, "tovset: %s: a control character in the line\n", where);
            return 1;
        }
    if (n > AF_LINE_MAX) {
        sayf(stderr, "tovset: %s: the line is longer than %d characters\n", where, AF_LINE_MAX);
        return 1;
    }
    const char *eq = (const char *)memchr(p, '=', n);
    if (!eq) {
        sayf(stderr, "tovset: %s: not a \"key = value\" line\n", where);
        return 1;
    }
    size_t kn = (size_t)(eq - p);
    while (kn > 0 && blank(p[kn - 1]))
        kn--;
    const char *v = eq + 1;
    size_t vn = n - (size_t)(v - p);
    while (vn > 0 && blank(*v)) {
        v++;
        vn--;
    }
    int key = key_of(p, kn);
    if (key < 0) {
        sayf(stderr, "tovset: %s: unknown key \"%.*s\"\n", where, (int)kn, p);
        return 1;
    }
    if (af->line[key] == SET_LINE && ln == SET_LINE) {
        sayf(stderr, "tovset: %s: %s is given a second time with --set\n", where, answer_key[key]);
        return 1;
    }
    if (af->line[key] && ln != SET_LINE) {
        sayf(stderr, "tovset: %s: %s is given a second time (first on line %d)\n", where,
             answer_key[key], af->line[key]);
        return 1;
    }
    // The file is UTF-8 text, as editors write it; the answers are DOS
    // text, so each value must be one DOS can hold.
    char text[AF_LINE_MAX + 1], value[AF_VALUE_MAX + 1];
    memcpy(text, v, vn);
    text[vn] = 0;
    if (dos_of_utf8(text, value, sizeof value) < 0) {
        if (errno == ENAMETOOLONG)
            sayf(stderr, "tovset: %s: the value of %s is longer than %d characters\n", where,
                 answer_key[key], AF_VALUE_MAX);
        else
            sayf(stderr,
                 "tovset: %s: the value of %s is not UTF-8 or has a character "
                 "code page 437 lacks\n",
                 where, answer_key[key]);
        return 1;
    }
    const char *why = bad_value(key, value);
    if (why) {
        sayf(stderr, "tovset: %s: %s: \"%s\" %s\n", where, answer_key[key], text, why);
        return 1;
    }
    memcpy(af->value[key], value, strlen(value) + 1);
    af->line[key] = ln;
    return 0;
}

// The text of a file, or of standard input for "-", into text (up to
// AF_FILE_MAX + 1 bytes, so that a longer one shows). Its length, or -1
// with errno.
long read_all(const char *file, char *text)
{
    long n = 0;
    if (strcmp(file, "-") == 0) {
        size_t r;
        while (n <= AF_FILE_MAX &&
               (r = fread(text + n, 1, (size_t)(AF_FILE_MAX + 1 - n), stdin)) > 0)
            n += (long)r;
        return ferror(stdin) ? -1 : n;
    }
    int h = host_open_read(file);
    if (h < 0)
        return -1;
    int64_t r = 0;
    while (n <= AF_FILE_MAX && (r = host_read(h, text + n, AF_FILE_MAX + 1 - n)) > 0)
        n += (long)r;
    int e = errno;
    host_close(h);
    errno = e;
    return r < 0 ? -1 : n;
}

}  // namespace

int yes_no(const char *v)
{
    if (ascii_same(v, "y") || ascii_same(v, "yes"))
        return 'Y';
    if (ascii_same(v, "n") || ascii_same(v, "no"))
        return 'N';
    return 0;
}

int answers_parse(const char *name, const char *text, size_t n, answer_file *af)
{
    memset(af, 0, sizeof *af);
    int bad = 0, ln = 0;
    size_t i = 0;
    // The mark some editors put before UTF-8 text is no part of line 1.
    if (n >= 3 && memcmp(text, "\xef\xbb\xbf", 3) == 0)
        i = 3;
    while (i < n) {
        size_t e = i;
        while (e < n && text[e] != '\n')
            e++;
        size_t len = e - i;
        // Lines ended by CR LF, as a DOS editor writes them.
        if (len > 0 && text[i + len - 1] == '\r')
            len--;
        char where[HOST_PATH + 16];
        snprintf(where, sizeof where, "%s:%d", name, ++ln);
        bad += parse_line(where, ln, text + i, len, af);
        i = e + 1;
    }
    return bad;
}

const char *answers_name(const char *file)
{
    return strcmp(file, "-") == 0 ? "standard input" : file;
}

int answers_read(const char *file, answer_file *af)
{
    memset(af, 0, sizeof *af);
    char *text = (char *)take(AF_FILE_MAX + 1);
    if (!text)
        mem_err();
    long n = read_all(file, text);
    const char *name = answers_name(file);
    int bad;
    if (n < 0) {
        sayf(stderr, "tovset: %s: %s\n", name,
             errno == EINVAL ? "not a regular file" : strerror(errno));
        bad = 1;
    } else if (n > AF_FILE_MAX) {
        sayf(stderr, "tovset: %s: longer than %d bytes, not an answers file\n", name, AF_FILE_MAX);
        bad = 1;
    } else {
        bad = answers_parse(name, text, (size_t)n, af);
    }
    give(text);
    return bad;
}

int answers_set(const char *kv, answer_file *af)
{
    // Named by the key as given, or by all of it when it has no "=".
    size_t kn = strcspn(kv, "=");
    const char *k = kv;
    while (kn > 0 && blank(*k)) {
        k++;
        kn--;
    }
    while (kn > 0 && blank(k[kn - 1]))
        kn--;
    char where[AF_LINE_MAX + 16];
    snprintf(where, sizeof where, "--set %.*s",
             (int)(kn < (size_t)AF_LINE_MAX ? kn : (size_t)AF_LINE_MAX), k);
    return parse_line(where, SET_LINE, kv, strlen(kv), af);
}

size_t answers_format(const answer_values *v, char *out, size_t n)
{
    const char *yn[2] = {"no", "yes"};
    // The file is UTF-8 text, read back as such; the answers are DOS text.
    char u[AF_VALUE_MAX * 3 + 1];
    size_t len = 0;
    const struct {
        int key;
        const char *value;
        int wanted;
    } lines[] = {
        {AK_DRIVE, nullptr, 1},
        {AK_DIRECTORY, v->directory, 1},
        {AK_CT_NAME, v->ct_name, 1},
        {AK_TK_NAME, v->tk_name, 1},
        {AK_AUTOEXEC, yn[v->autoexec == 'Y'], 1},
        {AK_AUTOEXEC_DIR, v->autoexec_dir, v->autoexec == 'Y'},
        {AK_ACADLSP, yn[v->acadlsp == 'Y'], 1},
        {AK_ACADLSP_DIR, v->acadlsp_dir, v->acadlsp == 'Y'},
        {AK_CREATE, yn[v->create == 'Y'], 1},
        {AK_DOSBOX, yn[v->dosbox == 'Y'], v->dosbox != 0},
        {AK_WORK_DIR, v->work_dir, v->work_dir != nullptr},
    };
    int k = snprintf(out, n, "# Answers for tovset --answers FILE, saved from an installation.\n");
    len += (size_t)k;
    for (const auto &l : lines) {
        if (!l.wanted)
            continue;
        if (l.key == AK_DRIVE)
            k = snprintf(len < n ? out + len : nullptr, len < n ? n - len : 0, "%s = %c\n",
                         answer_key[l.key], v->drive);
        else if (dos_utf8(l.value, u, sizeof u) < 0)
            return (size_t)-1;
        else
            k = snprintf(len < n ? out + len : nullptr, len < n ? n - len : 0, "%s = %s\n",
                         answer_key[l.key], u);
        len += (size_t)k;
    }
    return len;
}

int answers_write(const char *file, const answer_values *v, char *msg, size_t n)
{
    char text[2048];
    size_t len = answers_format(v, text, sizeof text);
    if (len >= sizeof text || host_replace(file, text, (int64_t)len) != 0) {
        snprintf(msg, n, "tovset: %s: the answers could not be saved: %s", file,
                 len >= sizeof text ? strerror(ENAMETOOLONG) : strerror(errno));
        return -1;
    }
    return 0;
}

int answers_save_ok(const char *file)
{
    const char *why = nullptr;
    int kind = host_kind(file);
    if (kind == HOST_DIR)
        why = strerror(EISDIR);
    else if (kind == HOST_OTHER)
        why = "not a regular file";
    // The new file is made beside it: its directory must take one. The
    // last separator of either host ends the directory; a name without one
    // is in the current directory.
    char dir[HOST_PATH];
    int n = snprintf(dir, sizeof dir, "%s", file);
    if (!why && (n < 0 || (size_t)n >= sizeof dir))
        why = strerror(ENAMETOOLONG);
    if (!why) {
        char *cut = nullptr;
        for (char *p = dir; *p; p++)
            if (*p == '/' || *p == '\\')
                cut = p;
        if (!cut)
            snprintf(dir, sizeof dir, ".");
        else
            cut[1] = 0;
        if (host_kind(dir) != HOST_DIR)
            why = "its directory does not exist";
        else if (!host_can_add(dir))
            why = "no file can be made in its directory";
    }
    if (!why)
        return 0;
    sayf(stderr, "tovset: %s: %s\n", file, why);
    return -1;
}
