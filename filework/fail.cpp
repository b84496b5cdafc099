#include "filework/fail.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/files/heap.h"
#include "frame/frame.h"

namespace {

const size_t WINDOW_COLS = 76;  // the text window's width

}  // namespace

void file_fail(int what, const char *name, void *held, const char *kept)
{
    int e = errno;
    switch (what) {
    case CANNOT_OPEN_READ:
        snprintf(er_msg, sizeof er_msg, "Error - cannot open %s for reading, TOVSET cancelled.",
                 name);
        break;
    case CANNOT_OPEN_WRITE:
        snprintf(er_msg, sizeof er_msg, "Error - cannot open %s for writing, TOVSET cancelled.",
                 name);
        break;
    case CANNOT_READ:
        snprintf(er_msg, sizeof er_msg, "Error - cannot read %s, TOVSET cancelled.", name);
        break;
    case ALREADY_THERE:
        snprintf(er_msg, sizeof er_msg,
                 "Error - %s already exists, TOVSET cancelled.\n"
                 "It may hold the only copy of a file an earlier run was changing.",
                 name);
        break;
    case CANNOT_REMOVE:
        snprintf(er_msg, sizeof er_msg, "Error - cannot remove %s, TOVSET cancelled.", name);
        break;
    case ALREADY_THERE_ONE:
        snprintf(er_msg, sizeof er_msg, "Error - %s already exists, TOVSET cancelled.", name);
        break;
    case KEPT_FOR: {
        // The second row breaks after the name where the sentence is wider
        // than the window, rather than in the middle of a word.
        const char *whose = kept ? kept : "?";
        const char *gap = strlen(whose) + 66 > WINDOW_COLS ? "\n" : " ";
        snprintf(er_msg, sizeof er_msg,
                 "Error - %s already exists, TOVSET cancelled.\n"
                 "It holds the whole new content of %s;%scopy it there, then delete it.",
                 name, whose, gap);
        give(held);
        er_exit(er_msg);
    }
    default:
        snprintf(er_msg, sizeof er_msg, "Error - cannot write %s, TOVSET cancelled.", name);
        break;
    }
    if (kept) {
        size_t n = strlen(er_msg);
        snprintf(er_msg + n, sizeof er_msg - n, "\nThe new content is in %s.", kept);
    }
    give(held);
    er_exit(er_msg, e);
}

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
