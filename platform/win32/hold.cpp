// A test build's hold on Windows, which has no FIFO in a directory:
// TOVSET_HOLD_<where> names a file that the run makes when it gets there,
// the first time only, and it waits while the file stands. A break noted
// meanwhile (the console's handler) ends the wait as well, so that a test
// knows the break came while the run was held.
#include <windows.h>

#include <stdio.h>

#include "platform/console.h"
#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "platform/process/hostproc.h"

void host_hold(const char *where)
{
    char name[40], f[HOST_PATH];
    snprintf(name, sizeof name, "TOVSET_HOLD_%s", where);
    if (host_env(name, f, sizeof f) <= 0 || !*f)
        return;
    wchar_t wn[40];
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wn, 40);
    SetEnvironmentVariableW(wn, nullptr);
    int h = host_open_new(f);
    if (h < 0)
        return;
    host_close(h);
    while (host_kind(f) != HOST_NONE && !con_break())
        Sleep(20);
    host_remove(f);
}
