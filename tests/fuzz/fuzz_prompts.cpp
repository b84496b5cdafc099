// The prompts under any script of keys and lines, from any call row: a
// prompt that returns has a valid answer in a buffer of exactly its size
// and has given its work texts back; whatever the end, the screen outside
// the text window and the rows above the call row are as they were
// (moved up by the window's scrolls), and so are the rows below the
// prompt's own when nothing scrolled.
//
// Input: the prompt, the call row, the drives and files there, then the
// key codes, one a byte; the end of the script is the end of input.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "questions/questions.h"
#include "platform/files/dosops.h"
#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "frame/summary.h"
#include "platform/memfs/memfs.h"
#include "tests/support/blanks.h"
#include "tests/support/texts.h"

using namespace scr;

namespace {

enum { P_DRIVE, P_CT, P_TK, P_AUTOEXEC_YN, P_ACAD_YN, P_PATH, P_AUTOEXEC_AT, P_ACAD_AT, PROMPTS };

struct prompt_kind {
    int single_key;  // reads single keys, so Escape may cancel it
    int span;        // the lowest row it writes, below the call row
    int back;        // the row it returns to, below the call row
};

const prompt_kind kinds[PROMPTS] = {
    {1, 5, 0}, {0, 5, 1}, {0, 5, 1}, {1, 6, 1}, {1, 5, 1}, {0, 6, 2}, {1, 7, 2}, {1, 7, 2},
};

int which;  // the prompt this input runs, for the failure message

// One prompt's call: its answer buffer, exactly the size the prompt is
// given, the install drive it is asked for, and a yes/no prompt's answer.
struct call {
    char *answer;
    size_t answer_size;
    char drv_letter[3];
    short yn;
};

void run_prompt(call &c)
{
    char *answer = c.answer;
    const char *drv_letter = c.drv_letter;
    char dflt[ANS_BUF];
    switch (which) {
    case P_DRIVE: get_drive(answer, txt_ask_drive, "C"); break;
    case P_CT: get_string(answer, txt_ask_ct, "CT"); break;
    case P_TK: get_string(answer, txt_ask_tk, "TK"); break;
    case P_AUTOEXEC_YN: c.yn = get_yesno(txt_ask_autoexec, 'Y'); break;
    case P_ACAD_YN: c.yn = get_yesno(txt_ask_acadlsp, 'Y'); break;
    case P_PATH: get_path(drv_letter, answer, "\\RUVCAD"); break;
    case P_AUTOEXEC_AT:
        snprintf(dflt, sizeof dflt, "%s:\\", drv_letter);
        get_fpath(answer, txt_ask_autoexec_at, dflt, "AUTOEXEC.BAT");
        break;
    case P_ACAD_AT:
        snprintf(dflt, sizeof dflt, "%s:\\ACADR13\\COMMON\\SUPPORT", drv_letter);
        get_fpath(answer, txt_ask_acadlsp_at, dflt, "ACAD.LSP");
        break;
    }
}

[[noreturn]] void fail(const char *what, int a = 0, int b = 0)
{
    fprintf(stderr, "prompt %d: %s (%d, %d)\n", which, what, a, b);
    abort();
}

std::string c_dir, d_dir, disk_dir;
cell before[SCREEN_ROWS][SCREEN_COLS];

// Columns c1 to c2 of a screen row against a row as it was before: 0 when
// they are the same, else the first column that differs. The row is
// compared at once, and looked at a cell at a time only when it differs.
int differs(int row, int from_row, int c1, int c2)
{
    const cell *a = scr_cells() + (row - 1) * SCREEN_COLS + c1 - 1;
    const cell *b = &before[from_row - 1][c1 - 1];
    if (!memcmp(a, b, (size_t)(c2 - c1 + 1) * sizeof *a))
        return 0;
    for (int c = c1; c <= c2; c++, a++, b++)
        if (a->ch != b->ch || a->attr != b->attr)
            return c;
    return 0;
}

bool alnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool ends_with(const char *s, const char *tail)
{
    size_t n = strlen(s), k = strlen(tail);
    return n >= k && strcmp(s + n - k, tail) == 0;
}

void check_answer(const call &c)
{
    const char *answer = c.answer, *drv_letter = c.drv_letter;
    const short yn = c.yn;
    switch (which) {
    case P_DRIVE: {
        char root[4] = {answer[0], ':', '\\', 0};
        if (answer[0] < 'A' || answer[0] > 'Z' || answer[1] != 0 || !dexists(root))
            fail("not an upper-case letter of a drive", answer[0], answer[1]);
        break;
    }
    case P_CT:
    case P_TK: {
        size_t n = strlen(answer);
        if (n < 1 || n > 80)
            fail("a command name of a wrong length", (int)n);
        for (size_t i = 0; i < n; i++)
            if (!alnum(answer[i]))
                fail("a command name with a character other than letters and digits", (int)i);
        break;
    }
    case P_AUTOEXEC_YN:
    case P_ACAD_YN:
        if (yn != 'Y' && yn != 'N')
            fail("a yes/no answer other than Y or N", yn);
        break;
    case P_PATH:
        if (answer[0] != drv_letter[0] || answer[1] != ':' || strlen(answer) > 63 ||
            !dexists(answer))
            fail("an install directory that is not there", (int)strlen(answer));
        break;
    case P_AUTOEXEC_AT:
    case P_ACAD_AT:
        if (strlen(answer) > 80 ||
            !ends_with(answer, which == P_AUTOEXEC_AT ? "AUTOEXEC.BAT" : "ACAD.LSP") ||
            !dexists(answer))
            fail("a file path that is not there", (int)strlen(answer));
        break;
    }
}

// The window, screen rows 3 to 23 and columns 4 to 79, with a row of its
// own letter and colours on each row; the last one stops a cell short so
// that it does not scroll.
void fill_window()
{
    for (int j = 1; j <= 21; j++) {
        set_colors((short)(j % 16), j % 8);
        _settextposition((short)j, 1);
        char row[77];
        memset(row, 'a' + j - 1, 76);
        row[j == 21 ? 75 : 76] = 0;
        _outtext(row);
    }
}

void make_world(int flags)
{
    mem_reset();
    for (const std::string &d : {c_dir, d_dir, disk_dir})
        mem_mkdirs(d.c_str());
    std::string sup = c_dir + "/ACADR13/COMMON/SUPPORT";
    mem_mkdirs(sup.c_str());
    if (flags & 1)
        mem_put((c_dir + "/AUTOEXEC.BAT").c_str(), "@ECHO OFF\r\n");
    if (flags & 2)
        mem_put((sup + "/ACAD.LSP").c_str(), "(princ)\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    c_dir = "/c";
    d_dir = "/d";
    disk_dir = "/disk";
    set_blanks();
    return 0;
}

namespace {

void check_one(const uint8_t *data, size_t size)
{
    if (size < 3)
        return;
    which = data[0] % PROMPTS;
    int r = 1 + data[1] % 21;
    int flags = data[2];
    const prompt_kind &kind = kinds[which];

    make_world(flags);
    drv_clear();
    drv_map('C', c_dir.c_str());
    if (flags & 4)
        drv_map('D', d_dir.c_str());
    drv_start(disk_dir.c_str());
    call c = {};
    snprintf(c.drv_letter, sizeof c.drv_letter, "%c", (flags & 12) == 12 ? 'D' : 'C');

    hl_reset();
    // A directory the prompt makes goes into the run's summary, which
    // lists them all again at each new one: without a fresh start the
    // list grew over the inputs and took most of their time.
    summary_start();
    start_screen();
    _settextwindow(3, 4, 23, 79);
    fill_window();
    set_colors(PROMPT_FG, PROMPT_BG);
    _settextposition((short)r, 1);
    memcpy(before, scr_cells(), sizeof before);
    long scrolls0 = scr_scrolls();
    for (size_t i = 3; i < size; i++)
        hl_key(data[i]);

    c.answer_size = which == P_DRIVE ? 3 : ANS_BUF;
    c.answer = new char[c.answer_size];
    memset(c.answer, 0x55, c.answer_size);
    int status = hl_run([&c] { run_prompt(c); });

    bool cancelled = hl_text(5, 4, 53) == txt_cancelled;
    if (status == HL_RETURNED) {
        check_answer(c);
        if (heap_live() != 0)
            fail("work texts not given back", (int)heap_live());
        if (_gettextcolor() != PROMPT_FG || _getbkcolor() != PROMPT_BG)
            fail("returned without the prompt colours");
        int back = r + kind.back < 21 ? r + kind.back : 21;
        if (_gettextposition().row != back || _gettextposition().col != 1)
            fail("returned to another position", _gettextposition().row, _gettextposition().col);
    } else if (cancelled) {
        // Escape, then a key or the end of input at the message: the screen
        // is cleared and the caller's buffer not written.
        if (!kind.single_key || (status != 0 && status != 130))
            fail("a cancel where there is none", status);
        for (size_t i = 0; i < c.answer_size; i++)
            if ((unsigned char)c.answer[i] != 0x55)
                fail("the answer buffer written on a cancel", (int)i);
        delete[] c.answer;
        return;
    } else if (status != 130) {
        fail("ended otherwise than by an answer, a cancel or the end of input", status);
    }
    delete[] c.answer;

    for (int row = 1; row <= SCREEN_ROWS; row++) {
        int col = row < 3 || row > 23 ? differs(row, row, 1, SCREEN_COLS) : differs(row, row, 1, 3);
        if (!col && row >= 3 && row <= 23)
            col = differs(row, row, 80, 80);
        if (col)
            fail("a cell outside the window changed", row, col);
    }
    long s = scr_scrolls() - scrolls0;
    for (int j = 1; j <= 21; j++) {
        long src = j + s;
        // Called on the last row, a prompt's rows below it are the last
        // row itself, and the call row is written over.
        bool above = src < r || (src == r && r < 21);
        bool below = src <= 21 && src > r + kind.span && s == 0;
        if (!above && !below)
            continue;
        if (int col = differs(j + 2, (int)src + 2, 4, 79))
            fail(src <= r ? "a row above the call row changed" : "a row below the prompt changed",
                 j, col);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check_one(data, size);
    // What the input made is given back with it: blocks left for the next
    // input to free make the fuzzer run each input twice, looking for a
    // leak, and then scan the heap for one.
    mem_reset();
    hl_reset();
    return 0;
}
