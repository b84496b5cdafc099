// The shared prompt layout: question row, answer field, message row.
#include "questions/prompt.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/heap.h"
#include "frame/frame.h"

using namespace scr;

namespace {

// A tail of bl or bl1 is a run of blanks of any length up to theirs, so
// no prompt needs blanks of its own.
enum { WIN_COLS = 76 };

}  // namespace

int ask_only = 0;

char *prm_take(size_t n)
{
    char *p = (char *)take(n);
    if (!p)
        mem_err();
    return p;
}

char *prm_question(const char *prompt, const char *def)
{
    size_t n = strlen(prompt) + strlen(def) + sizeof " <> ? ";
    char *q = prm_take(n);
    snprintf(q, n, "%s <%s> ? ", prompt, def);
    return q;
}

_rccoord prm_ask(short row, const char *question, int width)
{
    if (width > BL_LEN)
        width = BL_LEN;
    set_colors(PROMPT_FG, PROMPT_BG);
    // Only the question row: the message row below keeps a retry message
    // while the question is asked again.
    _settextposition(row, 1);
    _outtext(bl1 + (BL1_LEN - WIN_COLS));
    _settextposition(row, 1);
    _outtext(question);
    _rccoord p = _gettextposition();
    set_colors(FIELD_FG, FIELD_BG);
    _outtext(bl + (BL_LEN - width));
    _settextposition(p.row, p.col);
    return p;
}

void prm_wipe(short row, short col)
{
    set_colors(PROMPT_FG, PROMPT_BG);
    _settextposition(row, col);
    _outtext(bl);
}

void prm_warn(short row, short col, const char *msg)
{
    _settextposition(row, col);
    set_colors(WARN_FG, WARN_BG);
    _outtext(msg);
}

void prm_show(short row, short col, const char *text)
{
    set_colors(PROMPT_FG, PROMPT_BG);
    _settextposition(row, col);
    _outtext(text);
}
