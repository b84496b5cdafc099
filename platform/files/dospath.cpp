// The DOS path rules, the same on every host: the drive letter, the two
// separators, "." and "..", the current directory of each drive, and what
// DOS makes of each name. Only the last step, finding the names on the
// disk, is the host's.
#include "platform/files/dospath.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/files/hostwalk.h"

namespace {

enum { BASE_MAX = 8, EXT_MAX = 3, NAME_MAX83 = BASE_MAX + 1 + EXT_MAX };

int is_sep(char c)
{
    return c == '\\' || c == '/';
}

int refused(unsigned char c)
{
    return c < 0x20 || c == 0x7f || strchr("\"*+,/:;<=>?[]| ", c) != nullptr;
}

// The names DOS keeps for its devices; the extension does not count, so
// that CON.TXT is the console too.
int is_device(const char *base, size_t n)
{
    static const char *const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    if (n < 3 || n > 4)
        return 0;  // no device's name is shorter or longer
    for (const char *d : devices)
        if (ascii_same_n(base, n, d))
            return 1;
    return 0;
}

// The DOS form of the name p[0..k) into out (NAME_MAX83 + 1 bytes): the
// name cut to 8 characters, and the extension after its dot to 3, the
// case kept. -1 when DOS refuses the name, or with `make` when it is a
// device.
int dos_name(const char *p, size_t k, int make, char *out)
{
    const char *dot = nullptr;
    for (size_t i = 0; i < k; i++) {
        if (refused((unsigned char)p[i]))
            return -1;
        if (p[i] == '.') {
            if (dot)
                return -1;
            dot = p + i;
        }
    }
    size_t base = dot ? (size_t)(dot - p) : k;
    size_t ext = dot ? k - base - 1 : 0;
    if (base == 0)
        return -1;
    if (base > BASE_MAX)
        base = BASE_MAX;
    if (ext > EXT_MAX)
        ext = EXT_MAX;
    if (make && is_device(p, base))
        return -1;
    memcpy(out, p, base);
    size_t len = base;
    if (ext > 0) {
        out[len++] = '.';
        memcpy(out + len, dot + 1, ext);
        len += ext;
    }
    out[len] = 0;
    return 0;
}

// One name of k characters at p into the DOS path `out` of length *len,
// as dos_add_names takes each.
int add_name(char *out, size_t n, size_t *len, const char *p, size_t k, int rules, int make)
{
    char cut[NAME_MAX83 + 1];
    const char *name = p;
    if (k == 1 && p[0] == '.')
        return 0;  // stays where it is
    if (k == 2 && p[0] == '.' && p[1] == '.') {
        while (*len > 0 && out[*len - 1] != '\\')
            (*len)--;
        if (*len > 0)
            (*len)--;  // the backslash before the dropped name
        out[*len] = 0;
        return 0;
    }
    if (rules) {
        if (dos_name(p, k, make, cut) < 0) {
            errno = EINVAL;
            return -1;
        }
        name = cut;
        k = strlen(cut);
    } else if (make) {
        const char *dot = (const char *)memchr(p, '.', k);
        if (is_device(p, dot ? (size_t)(dot - p) : k)) {
            errno = EINVAL;
            return -1;
        }
    }
    if (*len + 1 + k + 1 > n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    out[(*len)++] = '\\';
    memcpy(out + *len, name, k);
    *len += k;
    out[*len] = 0;
    return 0;
}

// The drive letter of p, which is moved past "X:" when it has one.
char drive_of(const char **p)
{
    const char *s = *p;
    if (((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':') {
        *p = s + 2;
        return s[0];
    }
    return drv_current();
}

// The drive and the DOS names of dospath from the drive's root ("\A\B",
// "" for the root) into names (n bytes). 0, or -1 as dos_host.
int names_of(const char *dospath, char *letter, char *names, size_t n, int make)
{
    if (!dospath || !*dospath) {
        errno = ENOENT;
        return -1;
    }
    const char *p = dospath;
    *letter = drive_of(&p);
    if (!drv_root(*letter)) {
        errno = ENOENT;
        return -1;
    }
    size_t len = 0;
    names[0] = 0;
    if (!is_sep(*p) && dos_add_names(names, n, &len, drv_dir(*letter), 0, 0) < 0)
        return -1;
    // The host's own drives keep the host's rules for names (long ones,
    // spaces); DOS's hold on the drives mapped onto directories.
    return dos_add_names(names, n, &len, p, !drv_own(*letter), make);
}

int resolve(const char *dospath, char *host, size_t n, int make)
{
    char names[HOST_PATH], letter;
    if (names_of(dospath, &letter, names, sizeof names, make) < 0)
        return -1;
    if (drv_kind(letter) == DRV_IMAGE) {
        errno = ENOTSUP;
        return -1;
    }
    return host_join(drv_root(letter), names, host, n);
}

// What is wrong with the name of k characters at p, which DOS refuses,
// into out (n bytes).
void why_refused(const char *p, int k, char *out, size_t n)
{
    const char *dot = nullptr;
    for (int i = 0; i < k; i++) {
        unsigned char c = (unsigned char)p[i];
        if (c == ' ') {
            snprintf(out, n, "\"%.*s\": a space cannot be in a DOS name", k, p);
            return;
        }
        if (c < 0x20 || c == 0x7f) {
            snprintf(out, n, "\"%.*s\": a control character cannot be in a DOS name", k, p);
            return;
        }
        if (refused(c)) {
            snprintf(out, n, "\"%.*s\": \"%c\" cannot be in a DOS name", k, p, c);
            return;
        }
        if (c == '.' && dot) {
            snprintf(out, n, "\"%.*s\": a second dot cannot be in a DOS name", k, p);
            return;
        }
        if (c == '.')
            dot = p + i;
    }
    if (dot == p)
        snprintf(out, n, "\"%.*s\": a DOS name needs a name before its dot", k, p);
    else
        snprintf(out, n, "%.*s is a device name", k, p);
}

}  // namespace

int dos_add_names(char *out, size_t n, size_t *len, const char *p, int rules, int make)
{
    size_t k;
    for (p = path_name(p, 0, &k); k > 0; p = path_name(p + k, 0, &k))
        if (add_name(out, n, len, p, k, rules, make) < 0)
            return -1;
    return 0;
}

int dos_host(const char *dospath, char *host, size_t n)
{
    return resolve(dospath, host, n, 0);
}

int dos_host_new(const char *dospath, char *host, size_t n)
{
    return resolve(dospath, host, n, 1);
}

int dos_place_of(const char *dospath, dos_place *p, int make)
{
    char names[HOST_PATH];
    if (names_of(dospath, &p->letter, names, sizeof names, make) < 0)
        return -1;
    p->letter = (char)dos_upper((unsigned char)p->letter);
    p->kind = drv_kind(p->letter);
    switch (p->kind) {
    case DRV_IMAGE:
        // DOS keeps its names in capitals on its disks, and finds them so.
        for (char *c = names; *c; c++)
            *c = (char)dos_upper((unsigned char)*c);
        memcpy(p->path, names, strlen(names) + 1);
        return 0;
    default: return host_join(drv_root(p->letter), names, p->path, sizeof p->path);
    }
}

int dos_where(const char *dospath, char *out, size_t n)
{
    static dos_place p;
    if (dos_place_of(dospath, &p, 0) < 0)
        return -1;
    int k;
    switch (p.kind) {
    case DRV_IMAGE:
        k = drv_part(p.letter) > 0
                ? snprintf(out, n, "%s, partition %d", drv_root(p.letter), drv_part(p.letter))
                : snprintf(out, n, "%s", drv_root(p.letter));
        break;
    default: k = snprintf(out, n, "%s", p.path); break;
    }
    if (k < 0 || (size_t)k >= n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

int dos_valid(const char *dospath, int make)
{
    if (!dospath)
        return 0;
    const char *p = dospath;
    drive_of(&p);
    char names[HOST_PATH];
    size_t len = 0;
    names[0] = 0;
    // Only the names count here, not whether the whole fits.
    return dos_add_names(names, sizeof names, &len, p, 1, make) == 0 || errno != EINVAL;
}

int dos_full(const char *dospath, char *out, size_t n)
{
    if (!dospath || !*dospath || n < 4) {
        errno = n < 4 ? ENAMETOOLONG : ENOENT;
        return -1;
    }
    const char *p = dospath;
    char letter = drive_of(&p);
    if (!drv_root(letter)) {
        errno = ENOENT;
        return -1;
    }
    size_t len = 0;
    out[0] = 0;
    if (!is_sep(*p) && dos_add_names(out + 2, n - 2, &len, drv_dir(letter), 0, 0) < 0)
        return -1;
    if (dos_add_names(out + 2, n - 2, &len, p, !drv_own(letter), 0) < 0)
        return -1;
    if (len == 0) {
        out[2] = '\\';
        out[3] = 0;
    }
    out[0] = letter;
    out[1] = ':';
    for (char *c = out; *c; c++)
        *c = (char)dos_upper((unsigned char)*c);
    return 0;
}

int dos_why(const char *dospath, int make, char *out, size_t n)
{
    out[0] = 0;
    if (!dospath)
        return 0;
    const char *p = dospath;
    drive_of(&p);
    size_t k;
    for (p = path_name(p, 0, &k); k > 0; p = path_name(p + k, 0, &k)) {
        char cut[NAME_MAX83 + 1];
        if (!(k == 1 && p[0] == '.') && !(k == 2 && p[0] == '.' && p[1] == '.') &&
            dos_name(p, k, make, cut) < 0) {
            why_refused(p, (int)k, out, n);
            return 1;
        }
    }
    return 0;
}
