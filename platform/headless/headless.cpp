// Headless console backend: the same cells, a scripted keyboard, and an
// end that throws back to the test instead of leaving the process.
#include "platform/headless/headless.h"

#include <deque>
#include <functional>

#include "platform/screen/console.h"
#include "platform/files/dosfile.h"
#include "platform/files/heap.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"

namespace {

std::deque<int> script;
std::function<void(int)> onkey;
int nkeys = 0;
int restores = 0;
int opened = 0;

}  // namespace

void con_open()
{
    opened = 1;
}

void con_plain() {}

void con_update() {}

int con_getkey()
{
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
    if (opened)
        restores++;
    opened = 0;
}

void con_end(int status)
{
    con_restore();
    throw hl_end{status};
}

void hl_reset()
{
    script.clear();
    onkey = nullptr;
    nkeys = 0;
    restores = 0;
    opened = 0;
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

void hl_key(int code) { script.push_back(code); }
int hl_keys_left() { return (int)script.size(); }
void hl_onkey(std::function<void(int)> fn) { onkey = std::move(fn); }

int hl_run(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const hl_end &e) {
        return e.status;
    }
    return HL_RETURNED;
}

int hl_restores() { return restores; }

std::string hl_text(int row, int col, int n)
{
    std::string s;
    for (int c = col; c < col + n && c <= scr::COLS; c++)
        s += (char)scr::scr_at(row, c).ch;
    return s;
}

int hl_fg(int row, int col) { return scr::scr_at(row, col).attr & 15; }
int hl_bg(int row, int col) { return (scr::scr_at(row, col).attr >> 4) & 7; }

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
