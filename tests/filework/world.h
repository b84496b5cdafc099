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
#include "platform/screen/textscr.h"
#include "tovset/frame.h"
#include "tests/support/tmpdir.h"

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
        dfault_read(nullptr, 0);
        dfault_write(nullptr, 0);
        hl_reset();
        scr::_settextwindow(3, 4, 23, 79);
        set_colors(PROMPT_FG, PROMPT_BG);
    }
    ~world()
    {
        dfault_read(nullptr, 0);
        dfault_write(nullptr, 0);
        hl_reset();
        drv_clear();
    }
};

// Row r of the text window, without its trailing blanks.
inline std::string wrow(int r)
{
    std::string s = hl_text(r + 2, 4, 76);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Rows from..to of the window run together, as a text that wrapped.
inline std::string wrows(int from, int to)
{
    std::string s;
    for (int r = from; r <= to; r++)
        s += hl_text(r + 2, 4, 76);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Every cell of window row r up to its last character in the prompt
// colours.
inline bool prompt_coloured(int r)
{
    int n = (int)wrow(r).size();
    for (int col = 4; col < 4 + n; col++)
        if (hl_fg(r + 2, col) != PROMPT_FG || hl_bg(r + 2, col) != PROMPT_BG)
            return false;
    return true;
}

#ifdef _WIN32
// Windows has no private mounts to make a medium read-only with.
inline int on_readonly(const std::string &, const std::function<void()> &)
{
    return -1;
}
#else
namespace ro_detail {

inline bool put_proc(const char *file, const std::string &text)
{
    int h = open(file, O_WRONLY);
    if (h < 0)
        return false;
    bool ok = write(h, text.data(), text.size()) == (ssize_t)text.size();
    close(h);
    return ok;
}

// A mount namespace of our own; through a user namespace when the rights
// for it are missing.
inline bool own_namespace()
{
    if (unshare(CLONE_NEWNS) == 0)
        return true;
    uid_t u = getuid();
    gid_t g = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    put_proc("/proc/self/setgroups", "deny");
    return put_proc("/proc/self/uid_map", "0 " + std::to_string(u) + " 1") &&
           put_proc("/proc/self/gid_map", "0 " + std::to_string(g) + " 1");
}

}  // namespace ro_detail

// Run fn in a child process that sees the host directory `dir` as a
// read-only medium. Permissions prove nothing to root; a read-only mount
// holds for everyone. The mount lives in a private namespace, so nothing
// outside the child sees it. The child prints its own failed expectations.
// 1 when they all held, 0 when not, -1 when the machine allows no such
// namespace.
inline int on_readonly(const std::string &dir, const std::function<void()> &fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const char *d = dir.c_str();
        if (!ro_detail::own_namespace() ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(d, d, nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, d, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            _exit(77);
        fn();
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st))
        return 0;
    return WEXITSTATUS(st) == 77 ? -1 : WEXITSTATUS(st) == 0;
}
#endif

#endif
