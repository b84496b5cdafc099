// The rules an answer is held to, in one place for the prompts that ask it
// and for the answers that come from a file.
#include "questions/rules.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/dosops.h"
#include "platform/files/dospath.h"
#include "frame/frame.h"

namespace {

// Append a backslash and the n characters of name to dir (ANS_BUF bytes).
void add_level(char *dir, const char *name, size_t n)
{
    size_t len = strlen(dir);
    if (len + 1 + n >= ANS_BUF)
        return;
    dir[len] = '\\';
    memcpy(dir + len + 1, name, n);
    dir[len + 1 + n] = 0;
}

}  // namespace

int drive_ok(char letter, char *root)
{
    letter = (char)ascii_upper((unsigned char)letter);
    root[0] = letter;
    root[1] = ':';
    root[2] = '\\';
    root[3] = 0;
    return dexists(root);
}

int cmd_name_ok(const char *s)
{
    if (!*s)
        return 0;
    for (; *s; s++) {
        char c = *s;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return 0;
    }
    return 1;
}

int dir_compose(const char *letter, const char *answer, const char *def, char *out)
{
    const char *ans = answer[0] ? answer : def;
    const char *sep = ans[0] == '\\' ? "" : "\\";
    // drive and colon, the separator, the answer
    if (2 + strlen(sep) + strlen(ans) > DIR_MAX)
        return -1;
    snprintf(out, ANS_BUF, "%c:%s%s", letter[0], sep, ans);
    // A name DOS could not reach, or a device, is refused before any
    // level is made.
    return dos_valid(out, 1) ? 0 : -1;
}

int dir_next_level(char *out, const char **s)
{
    while (**s == '\\')
        (*s)++;
    const char *e = *s;
    while (*e && *e != '\\')
        e++;
    if (e == *s)
        return 0;
    add_level(out, *s, (size_t)(e - *s));
    *s = e;
    return 1;
}

// A path that would pass 80 characters is refused rather than cut, and
// one DOS would refuse is asked again at once: there is nothing to find
// or create under it.
int file_compose(char *tpath, const char *def, const char *fname)
{
    const char *dir = tpath[0] ? tpath : def;
    size_t len = strlen(dir);
    int sep = len == 0 || (dir[len - 1] != '\\' && dir[len - 1] != ':');
    if (len + sep + strlen(fname) > ANS_MAX)
        return -1;
    if (dir == def)
        memcpy(tpath, def, len + 1);
    if (sep)
        tpath[len++] = '\\';
    memcpy(tpath + len, fname, strlen(fname) + 1);
    return dos_valid(tpath, 0) ? 0 : -1;
}
