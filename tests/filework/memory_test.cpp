// A failed allocation in any of the file work ends the run through the
// memory failure before anything is shown or touched.
#include <gtest/gtest.h>

#include "filework/filework.h"
#include "platform/files/heap.h"
#include "tests/filework/world.h"

namespace {

char p_buf[81] = "C:\\RUVCAD", ct_buf[81] = "CT", tk_buf[81] = "TK";

void run_copy() { copyfile("C:\\RUVCAD", "TOVSET.EXE"); }
void run_add() { addline(1, "C:\\AUTOEXEC.BAT", "SET RUVCAD=C:\\RUVCAD"); }

}  // namespace

TEST(filework, memory_failure_comes_before_any_row_or_file)
{
    path = p_buf;
    ctname = ct_buf;
    tkname = tk_buf;
    for (void (*fn)() : {run_copy, makelisp, run_add}) {
        world w;
        put_file(w.disk + "/TOVSET.EXE", "program");
        put_file(w.c + "/AUTOEXEC.BAT", "@ECHO OFF\r\n");
        heap_fail_at(1);
        hl_keys("x");

        EXPECT_EQ(hl_run(fn), 0);
        EXPECT_EQ(wrow(1), "");
        EXPECT_EQ(wrow(2), "");
        EXPECT_EQ(wrow(3), "Memory allocation error.");
        EXPECT_FALSE(host_exists(w.inst + "/TOVSET.EXE"));
        EXPECT_FALSE(host_exists(w.inst + "/TOVIK.LSP"));
        EXPECT_FALSE(host_exists(w.disk + "/TOVIK.TMP"));
        EXPECT_EQ(get_file(w.c + "/AUTOEXEC.BAT"), "@ECHO OFF\r\n");
    }
}
