// Joining a directory and a file name.
#include "filework/fullname.h"

#include <string.h>

#include "platform/files/heap.h"
#include "tovset/frame.h"

char *full_name(const char *dir, const char *name)
{
    size_t dn = strlen(dir), nn = strlen(name);
    int sep = !(dn > 0 && (dir[dn - 1] == '\\' || dir[dn - 1] == '/'));
    size_t size = dn + sep + nn + 1;
    // The usual buffer of a name; a longer install directory, which the
    // directory prompt accepts up to ANS_MAX characters, still gets its files.
    if (size < ANS_BUF)
        size = ANS_BUF;
    char *buf = (char *)take(size);
    if (!buf)
        mem_err();
    memcpy(buf, dir, dn);
    if (sep)
        buf[dn] = '\\';
    memcpy(buf + dn + sep, name, nn + 1);
    return buf;
}
