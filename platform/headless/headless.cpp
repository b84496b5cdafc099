// Headless console backend: the same cells, a scripted keyboard, and an
// end that throws back to the test instead of leaving the process.
#include "platform/headless/headless.h"

#include <deque>
#include <functional>

#include "platform/console.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosvol.h"
#include "platform/hooks/hooks.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"

namespace {

std::deque<int> script;
std::function<void(int)> onkey;
int nkeys = 0;
int reads = 0;
int restores = 0;
int opened = 0;
int break_at = 0, break_status = 0, looks = 0, deferring = 0;
void (*onlook)(int) = nullptr;
long long clock_ms = 0, clock_step = 0;
int bells = 0;
const char *epilogue = nullptr;
int epilogue_err = 0;
void (*last)(int) = nullptr;
std::string epilogue_out;

}  // namespace

void con_open()
{
    opened = 1;
}

void con_plain() {}

void con_update() {}

int con_getkey()
{
    reads++;
    if (script.empty())
        return CON_EOF;
    nkeys++;
    if (onkey)
        onkey(nkeys);
    int c = script.front();
    script.pop_front();
    return c;
}

void con_restore()
{
    // Only the first restore after an opening counts, so a con_end that follows an explicit
    // con_restore adds nothing.
    if (opened)
        restores++;
    opened = 0;
}

void con_end(int status)
{
    con_restore();
    epilogue_out = epilogue ? epilogue : "";
    if (last)
        last(status);
    // A process's end lets go of every file and lock it holds; this one
    // goes on to the test, so its end does that here. A run ended at a key
    // may still be reading a file under its lock, and on Windows an open
    // file's name stays until its handle is closed.
    dcloseall();
    dvol_closeall();
    throw hl_end{status};
}

int con_break()
{
    looks++;
    if (onlook)
        onlook(looks);
    // With break_at 3, looks 1 and 2 answer 0 and look 3 and later ones the status; the hook has
    // run by then, so hl_break_at called from it already decides this look.
    return break_at > 0 && looks >= break_at ? break_status : 0;
}

void con_defer(int on)
{
    deferring = on;
}

long long con_ms()
{
    // The step is added first: after a reset, a step of 10 makes the first reading 10, not 0.
    clock_ms += clock_step;
    return clock_ms;
}

void con_bell()
{
    bells++;
}

void con_epilogue(const char *text, int to_err)
{
    // Only the pointer is kept, so the text has to stay alive until con_end copies it.
    epilogue = text;
    epilogue_err = to_err;
}

void con_last(void (*fn)(int status))
{
    last = fn;
}

void con_hold_window() {}

void con_closing(int) {}

void hl_break_at(int n, int status)
{
    break_at = n;
    break_status = status;
}

int hl_looks()
{
    return looks;
}
void hl_onlook(void (*fn)(int))
{
    onlook = fn;
}
int hl_deferring()
{
    return deferring;
}
void hl_clock_step(long long step)
{
    clock_step = step;
}
int hl_bells()
{
    return bells;
}
std::string hl_epilogue()
{
    return epilogue_out;
}
int hl_epilogue_err()
{
    return epilogue_err;
}

void hl_reset()
{
    script.clear();
    onkey = nullptr;
    nkeys = 0;
    reads = 0;
    restores = 0;
    opened = 0;
    break_at = break_status = looks = deferring = 0;
    onlook = nullptr;
    clock_ms = clock_step = 0;
    bells = 0;
    epilogue = nullptr;
    epilogue_err = 0;
    epilogue_out.clear();
    dcloseall();
    heap_reset();
    kbd_reset();
    scr::scr_reset();
    con_open();
}

void hl_keys(const char *s)
{
    for (; *s; s++)
        script.push_back((unsigned char)*s);
}

void hl_key(int code)
{
    script.push_back(code);
}
int hl_reads()
{
    return reads;
}
int hl_keys_left()
{
    return (int)script.size();
}
void hl_onkey(std::function<void(int)> fn)
{
    onkey = std::move(fn);
}

int hl_run(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const hl_end &e) {
        // Only hl_end is caught; any other exception passes on to the caller.
        return e.status;
    }
    return HL_RETURNED;
}

int hl_restores()
{
    return restores;
}

std::string hl_text(int row, int col, int n)
{
    std::string s;
    // A range running past the last column is cut there, so the string can be shorter than n.
    for (int c = col; c < col + n && c <= scr::SCREEN_COLS; c++)
        s += (char)scr::scr_at(row, c).ch;
    return s;
}

int hl_fg(int row, int col)
{
    return scr::scr_at(row, col).attr & 15;
}
int hl_bg(int row, int col)
{
    // Bit 7 is masked off: attributes 0x1F and 0x9F both give background 1.
    return (scr::scr_at(row, col).attr >> 4) & 7;
}

int hl_row()
{
    int r, c;
    scr::scr_cursor(&r, &c);
    return r;
}

int hl_col()
{
    int r, c;
    scr::scr_cursor(&r, &c);
    return c;
}
