#include "filework/marker.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/hostwalk.h"
#include "platform/hostfs.h"
#include "frame/notes.h"

namespace {

char state[HOST_PATH];
char made[HOST_PATH];  // the marker this run made, "" for none

const char BESIDE[] = "TOVIKTMP.WHR";
const char RECORD[] = "TOVIKTMP.REC";

int join(const char *dir, const char *name, char *out, size_t n)
{
    size_t k = strlen(dir);
    char sep[2] = {host_sep(), 0};
    if (k && host_is_sep(dir[k - 1]))
        sep[0] = 0;
    return snprintf(out, n, "%s%s%s", dir, sep, name) < (int)n ? 0 : -1;
}

// The file's real host path, which both places of its marker name.
int file_host(const char *fname, char *out, size_t n)
{
    char host[HOST_PATH];
    return dos_host(fname, host, sizeof host) == 0 && host_real(host, out, n) == 0 ? 0 : -1;
}

// The marker's host path for the file at host path `file`: beside it, or
// in the state directory under a name made from the path.
int marker_path(const char *file, int where, char *out, size_t n)
{
    if (where == 0) {
        char dir[HOST_PATH];
        return host_dir_of(file, dir, sizeof dir) == 0 ? join(dir, BESIDE, out, n) : -1;
    }
    if (!state[0])
        return -1;
    uint64_t h = 1469598103934665603ULL;
    for (const char *c = file; *c; c++)
        h = (h ^ (unsigned char)*c) * 1099511628211ULL;
    char name[32];
    snprintf(name, sizeof name, "%016llx.whr", (unsigned long long)h);
    return join(state, name, out, n);
}

// The state directory and every directory above it that is missing.
int make_dirs(const char *p)
{
    if (host_kind(p) == HOST_DIR)
        return 0;
    char up[HOST_PATH];
    if (host_dir_of(p, up, sizeof up) != 0 || strcmp(up, p) == 0 || make_dirs(up) != 0)
        return -1;
    return host_mkdir(p) == 0 || host_kind(p) == HOST_DIR ? 0 : -1;
}

// 1 when a line is an absolute host path a marker may hold.
int believable(const char *p)
{
    char root[HOST_PATH];
    if (host_root(p, root, sizeof root) <= 0)
        return 0;
    for (const char *s = p; *s; s++) {
        unsigned char c = (unsigned char)*s;
        if (c < 32 || c == 127)
            return 0;
        if ((s == p || host_is_sep(*(s - 1))) && s[0] == '.' && s[1] == '.' &&
            (!s[2] || host_is_sep(s[2])))
            return 0;
    }
    return 1;
}

}  // namespace

void marker_state_dir(const char *host)
{
    snprintf(state, sizeof state, "%s", host ? host : "");
}

int marker_make(const char *fname, const char *record_host)
{
    made[0] = 0;
    char file[HOST_PATH];
    if (file_host(fname, file, sizeof file) != 0)
        return -1;
    static char text[HOST_PATH * 2 + 4];
    int len = snprintf(text, sizeof text, "%s\n%s\n", file, record_host);
    if (len < 0 || len >= (int)sizeof text)
        return -1;
    for (int where = 0; where < 2; where++) {
        char p[HOST_PATH], dir[HOST_PATH];
        if (marker_path(file, where, p, sizeof p) != 0 || host_dir_of(p, dir, sizeof dir) != 0)
            continue;
        if (where == 1 && make_dirs(dir) != 0)
            continue;
        int h = host_open_new(p);
        if (h < 0)
            continue;
        // On the disk with its name before the user's file is touched: a
        // power cut in the rewrite still leaves the way to the work file.
        int ok = host_write(h, text, len) == len && host_sync(h) == 0;
        if (host_close(h) != 0)
            ok = 0;
        if (ok && host_syncdir(dir) != 0 && errno != EINVAL && errno != ENOTSUP)
            ok = 0;
        if (!ok) {
            host_remove(p);
            continue;
        }
        snprintf(made, sizeof made, "%s", p);
        return 0;
    }
    return -1;
}

void marker_forget()
{
    made[0] = 0;
}

void marker_drop()
{
    if (!made[0])
        return;
    // Its removal needs no sync of its own: it goes once the work files
    // are gone from the disk, and a marker that a power cut brings back
    // then names work files that are not there, which the next run that
    // changes the file sees and takes the marker away.
    if (host_remove(made) != 0 && errno != ENOENT) {
        // One that stays is named; the next run that changes the file
        // finds it and takes it away.
        char w[HOST_PATH + 64];
        snprintf(w, sizeof w, "Could not remove %s (%s).", made, strerror(errno));
        note_warning(w);
    }
    made[0] = 0;
}

int marker_find(const char *fname, int where, char *marker_host, char *record_host, size_t n)
{
    char file[HOST_PATH];
    if (file_host(fname, file, sizeof file) != 0 ||
        marker_path(file, where, marker_host, HOST_PATH) != 0 ||
        host_kind(marker_host) == HOST_NONE)
        return 0;
    int h = host_open_read(marker_host);
    if (h < 0)
        return -1;
    // One byte more than a marker can hold tells one that is too long.
    static char text[HOST_PATH * 2 + 4];
    int64_t got = 0, r;
    while (got < (int64_t)sizeof text && (r = host_read(h, text + got, sizeof text - got)) > 0)
        got += r;
    host_close(h);
    if (got <= 0 || got >= (int64_t)sizeof text || text[got - 1] != '\n')
        return -1;
    text[got - 1] = 0;
    char *nl = strchr(text, '\n');
    if (!nl)
        return -1;
    *nl = 0;
    const char *whose = text, *rec = nl + 1;
    size_t rn = strlen(rec), bn = strlen(RECORD);
    if (!believable(whose) || !believable(rec) || rn <= bn || !host_is_sep(rec[rn - bn - 1]) ||
        !ascii_same(rec + rn - bn, RECORD))
        return -1;
    // Another file's marker in the same directory: not this file's.
    if (strcmp(whose, file) != 0 && !host_same(whose, file))
        return 0;
    if (snprintf(record_host, n, "%s", rec) >= (int)n)
        return -1;
    return 1;
}
