// Whole-name operations on DOS paths: existence and kind, making and
// removing a directory, deleting a file, whether two names are one file,
// and a directory's entries to the disk.
#include "platform/files/dosops.h"

#include <errno.h>
#include <string.h>

#include "platform/fat/fat.h"
#include "platform/files/dosfile.h"
#include "platform/files/dospath.h"
#include "platform/files/dosvol.h"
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

// Where path lies (`make`: a name about to be made), in at. 0 or -1.
dos_place at;

int place(const char *path, int make)
{
    return dos_place_of(path, &at, make);
}

// A volume's answer as the host's: 0, or -1 with errno.
int vol_r(int r)
{
    if (r >= 0)
        return 0;
    errno = dvol_errno(at.letter, r);
    return -1;
}

fatvol *vol()
{
    fatvol *v = dvol_of(at.letter);
    if (!v)
        errno = EIO;
    return v;
}

// What stands at the place inside its volume: HOST_NONE, HOST_FILE,
// HOST_DIR; HOST_OTHER when the volume cannot tell (a sector that cannot
// be read, damage), as a failing look on a host answers: a file there
// that cannot be looked at now is never taken for no file.
int vol_kind()
{
    fatstat st;
    fatvol *v = vol();
    int r = v ? fat_stat(v, at.path, &st) : -1;
    if (r == 0)
        return st.kind;
    if (r < -1)
        dvol_errno(at.letter, r);  // the volume found damaged is remembered
    else if (v && (errno == ENOENT || errno == ENOTDIR))
        return HOST_NONE;  // a directory on the way is missing, or a file
    return HOST_OTHER;
}

}  // namespace

int dexists(const char *path)
{
    if (place(path, 0) < 0)
        return 0;
    switch (at.kind) {
    case DRV_IMAGE: return vol_kind() != HOST_NONE;
    default: return host_kind(at.path) != HOST_NONE;
    }
}

int dmkdir(const char *path)
{
    if (place(path, 1) < 0)
        return -1;
    switch (at.kind) {
    case DRV_IMAGE: {
        // made whole and synced in the volume's own order
        fatvol *v = vol();
        return v ? vol_r(fat_mkdir(v, at.path)) : -1;
    }
    default: break;
    }
    char host[HOST_PATH];
    memcpy(host, at.path, strlen(at.path) + 1);
    if (host_mkdir(host) < 0)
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
    if (place(path, 0) < 0)
        return -1;
    switch (at.kind) {
    case DRV_IMAGE: {
        fatvol *v = vol();
        return v ? vol_r(fat_remove(v, at.path)) : -1;
    }
    default: return host_remove(at.path);
    }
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
    static dos_place pa, pb;
    if (dos_place_of(a, &pa, 0) < 0 || dos_place_of(b, &pb, 0) < 0 || pa.kind != pb.kind)
        return 0;
    switch (pa.kind) {
    case DRV_IMAGE: {
        // One volume (two letters never share one) and one name on it.
        static dos_place keep;
        keep = at;
        at = pa;
        int here = vol_kind() != HOST_NONE;
        at = keep;
        return pa.letter == pb.letter && strcmp(pa.path, pb.path) == 0 && here;
    }
    default: return host_same(pa.path, pb.path);
    }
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
    char dir[HOST_PATH];
    if (!path || holder(path, dir, sizeof dir) < 0 || place(dir, 0) < 0)
        return -1;
    switch (at.kind) {
    // Inside a volume every change but a new name is on the disk when it
    // returns; the names wait for the next sync, which is this one.
    case DRV_IMAGE: {
        fatvol *v = vol();
        return v ? vol_r(fat_sync(v)) : -1;
    }
    default: return sync_dir(at.path);
    }
}

int disdir(const char *path)
{
    if (place(path, 0) < 0)
        return 0;
    switch (at.kind) {
    case DRV_IMAGE: return vol_kind() == HOST_DIR;
    default: return host_kind(at.path) == HOST_DIR;
    }
}

int disfile(const char *path)
{
    if (place(path, 0) < 0)
        return 0;
    switch (at.kind) {
    case DRV_IMAGE: return vol_kind() == HOST_FILE;
    default: return host_kind(at.path) == HOST_FILE;
    }
}

int dcanmake(const char *path)
{
    if (place(path, 1) < 0)
        return 0;
    switch (at.kind) {
    case DRV_IMAGE: {
        // The name is free and the directory above it is one.
        if (vol_kind() != HOST_NONE)
            return 0;
        char *cut = strrchr(at.path, '\\');
        if (!cut)
            return 0;
        *cut = 0;
        fatstat st;
        fatvol *v = vol();
        return v && fat_stat(v, at.path, &st) == 0 && st.kind == HOST_DIR;
    }
    default: break;
    }
    char host[HOST_PATH];
    memcpy(host, at.path, strlen(at.path) + 1);
    if (host_kind(host) != HOST_NONE)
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

int dinside(const char *path)
{
    return place(path, 0) == 0 && at.kind == DRV_IMAGE;
}

int dtry_write(const char *path)
{
    if (place(path, 0) < 0)
        return -1;
    switch (at.kind) {
    case DRV_IMAGE: {
        fatvol *v = vol();
        fatstat st;
        if (!v)
            return -1;
        int r = fat_stat(v, at.path, &st);
        if (r < 0)
            return vol_r(r);
        if (st.kind != HOST_FILE) {
            errno = st.kind == HOST_DIR ? EISDIR : ENOENT;
            return -1;
        }
        if (st.attr & 0x01) {
            errno = EACCES;  // read-only, as DOS keeps a file that is
            return -1;
        }
        if (!dvol_writable(at.letter)) {
            errno = EROFS;
            return -1;
        }
        return 0;
    }
    default: return host_try_write(at.path);
    }
}

int drmdir(const char *path)
{
    if (place(path, 0) < 0)
        return -1;
    switch (at.kind) {
    case DRV_IMAGE: {
        fatvol *v = vol();
        return v ? vol_r(fat_rmdir(v, at.path)) : -1;
    }
    default: return host_rmdir(at.path);
    }
}

int dentries(const char *path)
{
    if (place(path, 0) < 0)
        return -1;
    switch (at.kind) {
    case DRV_IMAGE: {
        fatvol *v = vol();
        int64_t n = v ? fat_entries(v, at.path) : -1;
        if (n < -1)
            errno = dvol_errno(at.letter, (int)n);
        return n < 0 ? -1 : (int)n;
    }
    default: return host_entries(at.path);
    }
}
