// A failed allocation in any of the file work ends the run through the
// memory failure before anything is shown or touched.
#include <gtest/gtest.h>

#include <functional>

#include "filework/filework.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "frame/frame.h"
#include "tests/filework/world.h"
#include "tests/support/texts.h"

namespace {

// Runs three file operations, each in its own temporary world with the first allocation set to
// fail, then checks the window rows and both drives for traces of work begun.
char p_buf[ANS_BUF] = "C:\\RUVCAD", ct_buf[ANS_BUF] = "CT", tk_buf[ANS_BUF] = "TK";

}  // namespace

TEST(filework, memory_failure_comes_before_any_row_or_file)
{
    path = p_buf;
    ctname = ct_buf;
    tkname = tk_buf;
    const std::function<void()> runs[] = {
        [] { copyfile("C:\\RUVCAD", "TOVSET.EXE"); },
        makelisp,
        [] { addline(1, "C:\\AUTOEXEC.BAT", txt_set_line); },
    };
    for (const std::function<void()> &fn : runs) {
        world w;
        // The copy's source and the file to edit both exist, so neither can be what stops the run.
        put_file(w.disk + "/TOVSET.EXE", "program");
        put_file(w.c + "/AUTOEXEC.BAT", "@ECHO OFF\r\n");
        heap_fail_at(1);
        hl_keys("x");

        // 0 is the run's exit status; an operation that came back to its caller would give
        // HL_RETURNED.
        EXPECT_EQ(hl_run(fn), 0);
        EXPECT_EQ(win_line(1), "");
        EXPECT_EQ(win_line(2), "");
        EXPECT_EQ(win_line(3), txt_no_memory);
        EXPECT_FALSE(path_exists(w.inst + "/TOVSET.EXE"));
        EXPECT_FALSE(path_exists(w.inst + "/TOVIK.LSP"));
        EXPECT_FALSE(path_exists(w.disk + "/TOVIK.TMP"));
        // Had the edit gone through, place 1 would have put txt_set_line ahead of this line.
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), "@ECHO OFF\r\n");
    }
}
