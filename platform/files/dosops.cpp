// Whole-name operations on DOS paths: existence and kind, making and
// removing a directory, deleting a file, and whether two names are one
// file.
#include "platform/files/dosfile.h"
#include "platform/files/dospath.h"
#include "platform/files/hostfs.h"

#include <string.h>

int dexists(const char *path)
{
    char host[HOST_PATH];
    return dos_host(path, host, sizeof host) == 0 && host_exists(host);
}

int dmkdir(const char *path)
{
    char host[HOST_PATH];
    if (dos_host_new(path, host, sizeof host) < 0)
        return -1;
    return host_mkdir(host);
}

int dremove(const char *path)
{
    char host[HOST_PATH];
    if (dos_host(path, host, sizeof host) < 0)
        return -1;
    return host_remove(host);
}

int dsame(const char *a, const char *b)
{
    char ha[HOST_PATH], hb[HOST_PATH];
    return dos_host(a, ha, sizeof ha) == 0 && dos_host(b, hb, sizeof hb) == 0 &&
           host_same(ha, hb);
}

int disdir(const char *path)
{
    char host[HOST_PATH];
    return dos_host(path, host, sizeof host) == 0 && host_isdir(host);
}

int disfile(const char *path)
{
    char host[HOST_PATH];
    return dos_host(path, host, sizeof host) == 0 && host_isfile(host);
}

int dcanmake(const char *path)
{
    char host[HOST_PATH];
    if (dos_host_new(path, host, sizeof host) < 0 || host_exists(host))
        return 0;
    // The host path's last name is the one to make; what stands above it
    // is the directory it goes into.
    char *slash = strrchr(host, '/');
    if (!slash)
        return 0;
    if (slash == host)
        return host_can_add("/");
    *slash = 0;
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
