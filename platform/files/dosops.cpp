// Whole-name operations on DOS paths: existence, making a directory,
// deleting a file, and whether two names are one file.
#include "platform/files/dosfile.h"
#include "platform/files/dospath.h"
#include "platform/files/hostfs.h"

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
