#include "tests/support/win_compat.h"

#include <windows.h>

int symlink(const char *to, const char *at)
{
    DWORD a = GetFileAttributesA(to);
    DWORD dir = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)
                    ? SYMBOLIC_LINK_FLAG_DIRECTORY
                    : 0;
    // Wine answers success and makes nothing: only a link that is there
    // counts.
    return CreateSymbolicLinkA(at, to, dir | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
                   GetFileAttributesA(at) != INVALID_FILE_ATTRIBUTES
               ? 0
               : -1;
}

int link(const char *to, const char *at)
{
    return CreateHardLinkA(at, to, nullptr) ? 0 : -1;
}
