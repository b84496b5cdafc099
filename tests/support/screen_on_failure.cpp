// Linked into every unit test binary: when a test fails with something on
// the headless screen, the screen as it stood at the test's first failed
// check is shown in the output as its rows of text, and goes as cells to
// screens/<suite>.<test>.cells in the test's working directory
// (build/tests), which `scripts/screenshots --cells FILE` draws as the
// PC showed it (scripts/test draws them all when a stage fails).
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/screen/textscr.h"
#include "platform/text/cp437.h"
#include "tests/support/screen_cells.h"

namespace {

struct screen_on_failure : ::testing::EmptyTestEventListener {
    bool written = false;
    std::string name;  // suite.test, taken at the start: gtest holds its lock
                       // while it reports a result, so it cannot be asked then

    void OnTestStart(const ::testing::TestInfo &t) override
    {
        written = false;
        name = std::string(t.test_suite_name()) + "." + t.name();
        for (char &c : name)
            if (c == '/')
                c = '_';
    }

    void OnTestPartResult(const ::testing::TestPartResult &r) override
    {
        if (!r.failed() || written || screen_blank())
            return;
        written = true;
        // Plain ASCII stand-ins for the line and block characters, so the
        // rows line up in any log.
        std::string rows;
        for (int row = 1; row <= scr::SCREEN_ROWS; row++) {
            for (unsigned char ch : hl_text(row))
                rows += cp437_ascii[ch];
            rows += "|\n";
        }
        printf("The screen at this failure:\n%s", rows.c_str());
        mkdir("screens", 0755);
        std::string path = "screens/" + name + ".cells";
        if (!write_cells(path.c_str()))
            return;
        char full[PATH_MAX];
        if (!realpath(path.c_str(), full))
            snprintf(full, sizeof full, "%s", path.c_str());
        printf("Its cells: %s (draw them with scripts/screenshots --cells FILE)\n", full);
    }
};

const bool added = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new screen_on_failure);
    return true;
}();

}  // namespace
