// A directory seen as a read-only medium by a child process, for tests of
// disks that refuse writes.
#ifndef TESTS_SUPPORT_READONLY_H
#define TESTS_SUPPORT_READONLY_H

#include <functional>
#include <string>

#ifdef _WIN32
// Windows has no private mounts to make a medium read-only with.
inline int on_readonly(const std::string &, const std::function<void()> &)
{
    return -1;
}
inline void ro_writable(const std::string &) {}
#else
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Inside on_readonly's fn: from now on the medium takes writes again.
inline void ro_writable(const std::string &dir)
{
    mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr);
}
#endif

#endif
