// The line inserter against a plain model of what it must leave: the old
// text split into lines by the text-mode rules (CR LF is one newline, a
// lone CR is a character, Ctrl-Z ends the text), every line equal to the
// new one dropped, the new one first or last, CR LF after each line; then
// whatever followed the first Ctrl-Z, from that Ctrl-Z on, unless it was
// the file's last byte. The files are in memory.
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
#include "platform/hooks/hooks.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "platform/memfs/memfs.h"
#include "tests/support/blanks.h"
#include "tests/support/textmodel.h"

namespace {

// The old text's lines, those equal to the new one left out, and the new
// one first or last, each stored with CR LF. Built in one string, a byte at
// a time: a list of the lines, or a library call a line, would cost the
// sanitizers more than the run of the code under test.
std::string model(const std::string &old, int first, const std::string &s)
{
    std::string text = text_read(old);
    std::string out;
    out.reserve(2 * text.size() + s.size() + old.size() + 2);
    if (first)
        out.append(s).append("\r\n");
    size_t n = text.size(), k = s.size();
    for (size_t at = 0; at < n;) {
        size_t end = at;
        while (end < n && text[end] != '\n')
            end++;
        bool same = end - at == k;
        for (size_t i = 0; same && i < k; i++)
            same = text[at + i] == s[i];
        if (!same) {
            for (size_t i = at; i < end; i++)
                out += text[i];
            out += "\r\n";
        }
        at = end + 1;
    }
    if (!first)
        out.append(s).append("\r\n");
    // Bytes after the first Ctrl-Z, other than a single final one, stay
    // after the new text as they were.
    size_t z = old.find('\x1a');
    if (z != std::string::npos && z + 1 < old.size())
        out.append(old, z, std::string::npos);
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    set_blanks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    short place = (short)(data[0] & 1);
    size_t n = 1 + data[1] % 80;
    if (size < 2 + n)
        return 0;
    // The line put in is never empty and never holds a line end, a Ctrl-Z
    // or a zero.
    std::string line;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = data[2 + i];
        if (c == 0 || c == '\n' || c == '\r' || c == 0x1a)
            c = (unsigned char)('A' + c % 26);
        line += (char)c;
    }
    std::string old((const char *)data + 2 + n, size - 2 - n);
    mem_reset();
    mem_mkdirs("/disk");
    mem_put("/c/AUTOEXEC.BAT", old);

    hl_reset();
    drv_clear();
    drv_map('C', "/c");
    drv_start("/disk");
    scr::_settextwindow(3, 4, 23, 79);
    set_colors(PROMPT_FG, PROMPT_BG);
    int r = hl_run([&] { addline(place, "C:\\AUTOEXEC.BAT", line.c_str()); });
    if (r != HL_RETURNED)
        fail("the run ended", std::to_string(r), "returned");
    if (heap_live() != 0)
        fail("a block not given back", std::to_string(heap_live()), "0");
    std::string got;
    if (mem_get("/disk/TOVIK.TMP", &got))
        fail("the work file was left", "tovik.tmp", "");
    // The progress row ends in what the run wrote last, before the cursor.
    static const char done[] = "...Completed.";
    int k = (int)sizeof done - 1, col = hl_col() - k;
    if (col < 1 || hl_text(hl_row(), col, k) != done)
        fail("no Completed.", hl_text(hl_row(), 1, 80), done);

    mem_get("/c/AUTOEXEC.BAT", &got);
    std::string want = model(old, place, line);
    if (got != want)
        fail("the rewritten file differs from the model", got, want);
    return 0;
}
