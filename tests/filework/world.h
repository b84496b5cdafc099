// The world the file work runs in: the installation disk as drive A: and
// the current directory, a hard disk C: with the install directory RUVCAD,
// both temporary host directories; the headless screen with the text
// window set and the prompt colours in force, as the questions leave them.
#ifndef TESTS_FILEWORK_WORLD_H
#define TESTS_FILEWORK_WORLD_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>

#include "platform/files/dosfile.h"
#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/hooks/hooks.h"
#include "platform/screen/textscr.h"
#include "frame/frame.h"
#include "tests/support/fresh.h"
#include "tests/support/rows.h"
#include "tests/support/readonly.h"
#include "tests/support/tmpdir.h"

// A fresh run, its console as the questions leave it for the file work.
inline void fresh_console()
{
    fresh_run();
    scr::_settextwindow(3, 4, 23, 79);
    set_colors(PROMPT_FG, PROMPT_BG);
}

struct world {
    tmpdir t;
    std::string disk = t / "disk", c = t / "c", inst = t / "c/RUVCAD";
    world()
    {
        mkdir(disk.c_str(), 0755);
        mkdir(c.c_str(), 0755);
        mkdir(inst.c_str(), 0755);
        drv_clear();
        drv_map('A', disk.c_str());
        drv_map('C', c.c_str());
        drv_start(disk.c_str());
        fresh_test();
        fresh_console();
    }
    ~world()
    {
        fresh_test();
        drv_clear();
    }
};

// Every cell of window row r up to its last character in the prompt
// colours.
inline bool prompt_coloured(int r)
{
    int n = (int)win_line(r).size();
    for (int col = 4; col < 4 + n; col++)
        if (hl_fg(r + 2, col) != PROMPT_FG || hl_bg(r + 2, col) != PROMPT_BG)
            return false;
    return true;
}

#endif
