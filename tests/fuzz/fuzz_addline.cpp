// The line inserter against a plain model of what it must leave: the old
// text split into lines by the text-mode rules (CR LF is one newline, a
// lone CR is a character, Ctrl-Z ends the text), every line equal to the
// new one dropped, the new one first or last, CR LF after each line.
//
// Input: one byte whose low bit is the place (1 first, 0 last), one byte
// for the length of the new line (1 to 80), the new line, then the file.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "filework/filework.h"
#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/files/heap.h"
#include "platform/screen/textscr.h"
#include "tovset/frame.h"
#include "tests/fuzz/fuzz_dir.h"
#include "tests/support/blanks.h"

namespace {

short place;
std::string line;

void run_addline() { addline(place, "C:\\AUTOEXEC.BAT", line.c_str()); }

std::string model(const std::string &old, int first, const std::string &s)
{
    std::string text = old.substr(0, old.find('\x1a'));
    std::string out, cur;
    if (first)
        out += s + "\r\n";
    size_t i = 0;
    bool open = false;   // a line has begun and not yet ended
    while (i < text.size()) {
        char c = text[i];
        bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (crlf || c == '\n') {
            if (cur != s)
                out += cur + "\r\n";
            cur.clear();
            open = false;
            i += crlf ? 2 : 1;
            continue;
        }
        cur += c;
        open = true;
        i++;
    }
    if (open && cur != s)
        out += cur + "\r\n";
    if (!first)
        out += s + "\r\n";
    return out;
}

[[noreturn]] void fail(const char *what, const std::string &got, const std::string &want)
{
    fprintf(stderr, "%s\n got  (%zu): ", what, got.size());
    for (unsigned char c : got)
        fprintf(stderr, "%02x", c);
    fprintf(stderr, "\n want (%zu): ", want.size());
    for (unsigned char c : want)
        fprintf(stderr, "%02x", c);
    fprintf(stderr, "\n");
    abort();
}

std::string c_dir, disk_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    c_dir = fuzz_dir() / "c";
    disk_dir = fuzz_dir() / "disk";
    mkdir(c_dir.c_str(), 0755);
    mkdir(disk_dir.c_str(), 0755);
    set_blanks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    place = (short)(data[0] & 1);
    size_t n = 1 + data[1] % 80;
    if (size < 2 + n)
        return 0;
    // The line put in is never empty and never holds a line end, a Ctrl-Z
    // or a zero.
    line.clear();
    for (size_t i = 0; i < n; i++) {
        unsigned char c = data[2 + i];
        if (c == 0 || c == '\n' || c == '\r' || c == 0x1a)
            c = (unsigned char)('A' + c % 26);
        line += (char)c;
    }
    std::string old((const char *)data + 2 + n, size - 2 - n);
    std::string file = c_dir + "/AUTOEXEC.BAT";
    put_file(file, old);

    hl_reset();
    drv_clear();
    drv_map('C', c_dir.c_str());
    drv_start(disk_dir.c_str());
    scr::_settextwindow(3, 4, 23, 79);
    set_colors(PROMPT_FG, PROMPT_BG);
    int r = hl_run(run_addline);
    if (r != HL_RETURNED)
        fail("the run ended", std::to_string(r), "returned");
    if (heap_live() != 0)
        fail("a block not given back", std::to_string(heap_live()), "0");
    if (host_exists(disk_dir + "/TOVIK.TMP"))
        fail("the work file was left", "tovik.tmp", "");
    bool done = false;
    for (int row = 3; row <= 23; row++)
        done = done || hl_text(row, 4, 76).find("...Completed.") != std::string::npos;
    if (!done)
        fail("no Completed.", "", "");

    std::string got = get_file(file), want = model(old, place, line);
    if (got != want)
        fail("the rewritten file differs from the model", got, want);
    return 0;
}
