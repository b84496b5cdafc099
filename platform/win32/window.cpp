// The end of a program whose console window is its own, as a double
// click in Explorer starts it: the window closes when the program ends,
// and the summary with it, so the program asks for a key first. A console
// that another process has too (cmd, a terminal's shell, a batch file)
// stays open after the program, and standard output on a file or a pipe
// is read elsewhere: no wait for either.
#include <windows.h>

#include "platform/console.h"
#include "platform/process/hostproc.h"
#include "platform/win32/state.h"

namespace {

int alone()
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode, list[2];
    return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) &&
           GetConsoleProcessList(list, 2) == 1;
}

}  // namespace

void con_hold_window()
{
    con.hold = 1;
}

void con_closing(int status)
{
    con_restore();
    window_wait(status);
}

void window_wait(int status)
{
    if (!con.hold || con.holding || !alone())
        return;
    // The console's input itself, whatever standard input is.
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (in == INVALID_HANDLE_VALUE)
        return;
    if (!GetConsoleMode(in, &mode)) {
        CloseHandle(in);
        return;
    }
    // A break or the window closed from here on ends the process at once,
    // with the status it has.
    con.hold_status = status;
    InterlockedExchange(&con.holding, 1);
    // Ctrl-C as a key like any other; Quick Edit as the user has it, to
    // copy the summary with. Keys typed before the question do not
    // answer it, and every key typed once it shows does.
    SetConsoleMode(in,
                   ENABLE_EXTENDED_FLAGS | (mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)));
    FlushConsoleInputBuffer(in);
    static const char ask[] = "\nPress any key to close this window.";
    host_say(0, ask, sizeof ask - 1);
    INPUT_RECORD r;
    DWORD n;
    while (ReadConsoleInputW(in, &r, 1, &n) && n == 1) {
        if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
            !keys_modifier(r.Event.KeyEvent.wVirtualKeyCode))
            break;
    }
    SetConsoleMode(in, mode);
    CloseHandle(in);
}
