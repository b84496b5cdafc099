// Whole-name operations on DOS paths: existence and kind, making and
// removing a directory, deleting a file, whether two names are one file,
// and a directory's entries to the disk.
#include "platform/files/dosops.h"

#include <errno.h>
#include <string.h>

#include "platform/files/dosfile.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"

namespace {

// Sync the host directory `host`.
int sync_dir(const char *host)
{
    return sync_taken(host_syncdir(host));
}

// The DOS path of the directory that holds `path`: "C:\A" for "C:\A\F",
// "C:\" for "C:\F", "C:" for "C:F", "." for "F". 0, or -1 when it does not
// fit in n bytes.
int holder(const char *path, char *out, size_t n)
{
    size_t len = strlen(path), cut = 0;
    int drive = len >= 2 && path[1] == ':';
    size_t start = drive ? 2 : 0;
    for (size_t i = start; i < len; i++)
        if (path[i] == '\\' || path[i] == '/')
            cut = i;
    const char *p = path;
    size_t k;
    if (cut > start)
        k = cut;  // up to the last separator
    else if (len > start && (path[start] == '\\' || path[start] == '/'))
        k = start + 1;  // the root
    else if (drive)
        k = 2;  // the drive's current directory
    else
        p = ".", k = 1;
    if (k + 1 > n)
        return -1;
    memcpy(out, p, k);
    out[k] = 0;
    return 0;
}

}  // namespace

int dexists(const char *path)
{
    char host[HOST_PATH];
    return dos_host(path, host, sizeof host) == 0 && host_kind(host) != HOST_NONE;
}

int dmkdir(const char *path)
{
    char host[HOST_PATH];
    if (dos_host_new(path, host, sizeof host) < 0 || host_mkdir(host) < 0)
        return -1;
    // Its name in the one above; its own entries go to the disk when it
    // gets some, by its own sync then.
    return dsyncdir(path);
}

int dmkfile(const char *path)
{
    dfile *f = dopen(path, "w");
    if (!f)
        return -1;
    int r = dsync(f);
    if (dclose(f) != 0)
        r = -1;
    if (r == 0 && dsyncdir(path) != 0)
        r = -1;
    return r;
}

int dremove(const char *path)
{
    char host[HOST_PATH];
    if (dos_host(path, host, sizeof host) < 0)
        return -1;
    return host_remove(host);
}

int drename_new(const char *from, const char *to)
{
    char hf[HOST_PATH], ht[HOST_PATH];
    if (dos_host(from, hf, sizeof hf) < 0 || dos_host_new(to, ht, sizeof ht) < 0)
        return -1;
    return host_rename_new(hf, ht);
}

int dsame(const char *a, const char *b)
{
    char ha[HOST_PATH], hb[HOST_PATH];
    return dos_host(a, ha, sizeof ha) == 0 && dos_host(b, hb, sizeof hb) == 0 && host_same(ha, hb);
}

int dsame_bytes(const char *a, const char *b)
{
    dfile *fa = dopen(a, "rb");
    dfile *fb = dopen(b, "rb");
    int same = fa && fb;
    while (same) {
        int x = dgetc(fa), y = dgetc(fb);
        if (x != y)
            same = 0;
        else if (x < 0)
            break;
    }
    if (derror(fa) || derror(fb))
        same = 0;
    if (fa)
        dclose(fa);
    if (fb)
        dclose(fb);
    return same;
}

int dsyncdir(const char *path)
{
    char dir[HOST_PATH], host[HOST_PATH];
    if (!path || holder(path, dir, sizeof dir) < 0 || dos_host(dir, host, sizeof host) < 0)
        return -1;
    return sync_dir(host);
}

int disdir(const char *path)
{
    char host[HOST_PATH];
    return dos_host(path, host, sizeof host) == 0 && host_kind(host) == HOST_DIR;
}

int disfile(const char *path)
{
    char host[HOST_PATH];
    return dos_host(path, host, sizeof host) == 0 && host_kind(host) == HOST_FILE;
}

int dcanmake(const char *path)
{
    char host[HOST_PATH];
    if (dos_host_new(path, host, sizeof host) < 0 || host_kind(host) != HOST_NONE)
        return 0;
    // The host path's last name is the one to make; what stands above it,
    // up to and with the separator (so that a root stays a root), is the
    // directory it goes into. A DOS name holds no separator of either
    // host, so the last one found ends the directory.
    char *cut = nullptr;
    for (char *p = host; *p; p++)
        if (*p == '/' || *p == '\\')
            cut = p;
    if (!cut)
        return 0;
    cut[1] = 0;
    return host_can_add(host);
}

int drmdir(const char *path)
{
    char host[HOST_PATH];
    if (dos_host(path, host, sizeof host) < 0)
        return -1;
    return host_rmdir(host);
}

int dentries(const char *path)
{
    char host[HOST_PATH];
    if (dos_host(path, host, sizeof host) < 0)
        return -1;
    return host_entries(host);
}
