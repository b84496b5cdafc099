#include "installer.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#ifndef TOVSET_BIN
#error "TOVSET_BIN: the installer to test, set by the build"
#endif

const char drive_question[] = "Enter the drive letter you wish to install TOVIK to <C> ? ";

e2e_run installer_run(e2e_session *s, int cols, int rows)
{
    e2e_run r;
    r.prog = TOVSET_BIN;
    r.cwd = s->dir / "disk";
    mkdir(r.cwd.c_str(), 0755);
    mkdir((s->dir / "C").c_str(), 0755);
    r.env = {{"TOVSET_DRIVE_C", s->dir / "C"}, {"LC_ALL", "C.UTF-8"}};
    r.cols = cols;
    r.rows = rows;
    return r;
}

bool at_drive_question(const pane &p)
{
    return pane_text(p, DRIVE_ROW, 4, (int)strlen(drive_question)) == drive_question;
}

bool start_at_drive_question(e2e_session *s, pane *p)
{
    if (!e2e_start(s, installer_run(s)))
        return false;
    bool ok = e2e_wait(s, at_drive_question, p);
    if (!ok)
        ADD_FAILURE() << "no drive question; the screen:\n" << pane_dump(*p);
    return ok;
}

void expect_given_back(e2e_session *s, bool resized)
{
    EXPECT_EQ(e2e_stty(s, "after"), e2e_stty(s, "before")) << "terminal modes";
    EXPECT_EQ(e2e_format(s, "#{alternate_on} #{cursor_flag}"), "0 1")
        << "the shell's screen and a visible cursor";
    if (resized)
        return;
    pane p = e2e_capture(s);
    EXPECT_EQ(pane_text(p, 1, 1, (int)strlen(e2e_shell_line)), e2e_shell_line)
        << "the shell's screen:\n" << pane_dump(p);
}
