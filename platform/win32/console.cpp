// Taking the Windows console and giving it back. The program draws in a
// screen buffer of its own, so the user's buffer, with whatever was on it,
// is untouched and made active again at every end: a normal one, a break
// (Ctrl-C, Ctrl-Break), the window being closed, and a crash the C library
// sees (atexit).
#include "platform/console.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/hostfs.h"
#include "platform/process/hostproc.h"
#include "platform/process/say.h"

#include "platform/screen/textscr.h"
#include "platform/win32/state.h"

con_state con;

namespace {

// The summary, once, whichever thread gets there first.
void say_epilogue()
{
    if (con.epilogue && !InterlockedExchange(&con.said, 1)) {
        host_say(con.epilogue_err, con.epilogue, strlen(con.epilogue));
        fflush(con.epilogue_err ? stderr : stdout);
    }
}

// Runs on a thread of its own, made by the console, while the main thread
// goes on. The main thread ends the run itself, as for a Ctrl-C typed as
// a key: at its key read, which the event wakes, or at its next safe
// point in the file work (and not before a user's file is whole again);
// it gives the screen buffer back and writes the summary. This thread
// only waits for that. The system lets it wait for a Ctrl-C or a
// Ctrl-Break as long as it likes; for a closed window it ends the process
// after a few seconds, so before that the screen buffer is given back
// and the summary written from here, as they would be when the main
// thread is held somewhere else (a read of a pipe).
BOOL WINAPI on_ctrl(DWORD what)
{
    if (what != CTRL_C_EVENT && what != CTRL_BREAK_EVENT && what != CTRL_CLOSE_EVENT)
        return FALSE;
    // Everything is done but the last key.
    if (con.holding)
        ExitProcess((UINT)con.hold_status);
    // Noted before the look at defer: a con_defer(0) in between then
    // finds it and ends the run, where noting it after would lose it.
    InterlockedExchange(&con.ending, 1);
    SetEvent(con.wake);
    int closing = what == CTRL_CLOSE_EVENT;
    for (int waited = 0; waited < (closing ? 4500 : 2000); waited += 10) {
        if (con.defer && !closing)
            return TRUE;  // the file work's next safe point ends it
        Sleep(10);
    }
    EnterCriticalSection(&con.lock);
    con_restore();
    say_epilogue();
    if (con.last)
        con.last(130);
    if (!closing)
        window_wait(130);
    ExitProcess(130);
}

// What the handler needs, in both ways of running.
void ctrl_open()
{
    static int ready;
    if (ready)
        return;
    ready = 1;
    InitializeCriticalSection(&con.lock);
    con.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_ctrl, TRUE);
}

void restore_at_exit()
{
    con_restore();
}

// The console's input, whatever standard input is, without Quick Edit for
// a run that writes lines on the console; con_restore gives its mode back.
void quick_edit_off()
{
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (in == INVALID_HANDLE_VALUE)
        return;
    if (con.plain_in || !GetConsoleMode(in, &mode)) {
        CloseHandle(in);
        return;
    }
    EnterCriticalSection(&con.lock);
    con.plain_in = in;
    con.plain_mode = mode;
    SetConsoleMode(in, (mode | ENABLE_EXTENDED_FLAGS) & ~(DWORD)ENABLE_QUICK_EDIT_MODE);
    LeaveCriticalSection(&con.lock);
    atexit(restore_at_exit);
}

}  // namespace

void con_open()
{
    if (con.opened)
        return;
    DWORD mode;
    con.user = GetStdHandle(STD_OUTPUT_HANDLE);
    if (con.user == INVALID_HANDLE_VALUE || !GetConsoleMode(con.user, &mode)) {
        say(stderr, "tovset: this program needs a terminal\n");
        con_end(1);
    }
    con.own =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (con.own == INVALID_HANDLE_VALUE) {
        say(stderr, "tovset: cannot make a screen buffer on this console\n");
        con_end(1);
    }
    // Our buffer as large as the window, so that there is nothing to
    // scroll to; the console may refuse, and then keeps its default.
    CONSOLE_SCREEN_BUFFER_INFO bi;
    if (GetConsoleScreenBufferInfo(con.user, &bi)) {
        COORD size = {(SHORT)(bi.srWindow.Right - bi.srWindow.Left + 1),
                      (SHORT)(bi.srWindow.Bottom - bi.srWindow.Top + 1)};
        SetConsoleScreenBufferSize(con.own, size);
    }

    con.in = GetStdHandle(STD_INPUT_HANDLE);
    con.in_console = con.in != INVALID_HANDLE_VALUE && GetConsoleMode(con.in, &con.in_mode);
    if (con.in_console) {
        // Keys as they are typed, nothing echoed, Ctrl-C as a key (where
        // the console still sends it to the handler, that ends the run the
        // same way), and the window's size changes as events. Quick Edit
        // off: a click would start a selection, and while one stands the
        // console holds every write, a copy's progress among them, until
        // the user ends it. Insert mode stays as the user set it. The
        // console reads and takes these two only with ENABLE_EXTENDED_FLAGS,
        // so the mode read at the start gives them back as they were.
        SetConsoleMode(con.in, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                                   (con.in_mode & ENABLE_INSERT_MODE));
    }
    ctrl_open();
    keys_open();

    SetConsoleActiveScreenBuffer(con.own);
    con.opened = 1;
    con.taken = 1;
    con.stale = 1;
    atexit(restore_at_exit);

    scr::scr_reset();
    EnterCriticalSection(&con.lock);
    screen_size();
    screen_draw();
    LeaveCriticalSection(&con.lock);
}

void con_plain()
{
    // A program started without a standard stream gets NUL there, so that
    // its lines go nowhere harmlessly, as a closed stream gets /dev/null
    // on POSIX. No file the run opens can take a standard stream's place
    // here, and a reader that goes away makes writes fail, never ends the
    // run: nothing more to do.
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    FILE *const stream[3] = {stdin, stdout, stderr};
    for (int i = 0; i < 3; i++) {
        HANDLE h = GetStdHandle(which[i]);
        if (h == nullptr || h == INVALID_HANDLE_VALUE) {
            FILE *f = freopen("NUL", i ? "w" : "r", stream[i]);
            (void)f;  // without it the stream stays closed, as before
        }
    }
    // A break (Ctrl-C, Ctrl-Break, the window closed) waits for the next
    // safe point here as in an interactive run, and while a user's file
    // is rewritten until it is whole.
    ctrl_open();
    // The lines go to a console: a selection there would hold them, and
    // the run with them, as it would hold the screen, so Quick Edit is off
    // here too, whatever standard input is, and given back at every end.
    DWORD mode;
    const DWORD outs[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD which_out : outs) {
        HANDLE h = GetStdHandle(which_out);
        if (h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
            quick_edit_off();
            break;
        }
    }
}

void con_update()
{
    if (!con.taken)
        return;
    EnterCriticalSection(&con.lock);
    screen_size();
    screen_draw();
    LeaveCriticalSection(&con.lock);
}

void con_restore()
{
    if (con.plain_in) {
        EnterCriticalSection(&con.lock);
        if (con.plain_in) {
            SetConsoleMode(con.plain_in, con.plain_mode);
            CloseHandle(con.plain_in);
            con.plain_in = nullptr;
        }
        LeaveCriticalSection(&con.lock);
    }
    if (!con.opened)
        return;
    EnterCriticalSection(&con.lock);
    if (con.taken) {
        con.taken = 0;
        SetConsoleActiveScreenBuffer(con.user);
        if (con.in_console)
            SetConsoleMode(con.in, con.in_mode);
    }
    LeaveCriticalSection(&con.lock);
}

void con_end(int status)
{
    con_restore();
    say_epilogue();
    if (con.last)
        con.last(status);
    window_wait(status);
    exit(status);
}

void con_epilogue(const char *text, int to_err)
{
    con.epilogue = text;
    con.epilogue_err = to_err;
}

void con_last(void (*fn)(int status))
{
    con.last = fn;
}

void con_defer(int on)
{
    InterlockedExchange(&con.defer, on);
    // One that came in the last moment of the deferring still ends it.
    if (!on && InterlockedExchange(&con.ending, 0))
        con_end(130);
}

int con_break()
{
    if (con.ending)
        return 130;
    if (!con.taken)
        return 0;
    if (keys_pending_break() || con.ending)
        return 130;
    return 0;
}

long long con_ms()
{
    return (long long)GetTickCount64();
}

void con_bell()
{
    if (con.taken)
        screen_beep();
}
