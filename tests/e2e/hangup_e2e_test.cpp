// Closing the terminal at a question: the run ends as a hang-up (death by
// SIGHUP) and makes nothing more, whether the terminal's SIGHUP reaches it
// or only the end of its input does. The terminal here is a pseudo-terminal
// of the test's own, so that the test can take it away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/installer.h"

namespace {

// Read what the program writes to the terminal until `text` has come (the
// program's writes never block on a full terminal meanwhile); false at the
// bound of every wait.
bool read_until(int master, std::string *seen, const std::string &text)
{
    for (int waited = 0; waited < e2e_wait_ms;) {
        if (seen->find(text) != std::string::npos)
            return true;
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char b[4096];
        ssize_t n = read(master, b, sizeof b);
        if (n <= 0)
            return false;
        seen->append(b, (size_t)n);
    }
    return false;
}

// The child's status once it has ended, -1 when it does not end in time.
int wait_end(pid_t pid)
{
    for (int waited = 0; waited < e2e_wait_ms; waited += 20) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return st;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

TEST(e2e_hangup, closing_the_terminal_at_a_question_ends_the_run_as_a_hang_up)
{
    // The kernel sends SIGHUP with the end of input; a run that has it
    // ignored (or gets it late) sees only the end.
    for (bool hup_ignored : {false, true}) {
        SCOPED_TRACE(hup_ignored ? "SIGHUP ignored" : "SIGHUP sent");
        e2e_session s;
        e2e_run r = installer_run(&s);
        ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
        const std::string c = s.dir / "C";

        int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string slave = ptsname(master);
        struct winsize ws = {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);

        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A session of its own, whose controlling terminal is the slave;
            // the master is the test's alone, so that closing it hangs up.
            close(master);
            setsid();
            int t = open(slave.c_str(), O_RDWR);
            if (t < 0 || dup2(t, 0) < 0 || dup2(t, 1) < 0 || chdir(r.cwd.c_str()) != 0)
                _exit(126);
            int e = open((s.dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (e >= 0)
                dup2(e, 2);
            signal(SIGHUP, hup_ignored ? SIG_IGN : SIG_DFL);
            setenv("TERM", "xterm", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            setenv("TOVSET_DRIVE_C", c.c_str(), 1);
            execl(installer_bin, installer_bin, (char *)nullptr);
            _exit(127);
        }
        std::string seen;
        // At the directory question, a line read: there the end of input
        // would have been an empty answer, the default directory made.
        ASSERT_TRUE(read_until(master, &seen, "Press CTRL-C")) << seen;
        ASSERT_EQ(write(master, "\r", 1), 1);
        ASSERT_TRUE(read_until(master, &seen, "Enter the path for TOVIK")) << seen;
        close(master);

        int st = wait_end(pid);
        ASSERT_NE(st, -1) << "the run did not end";
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGHUP)
            << (WIFEXITED(st) ? "exited with " + std::to_string(WEXITSTATUS(st))
                              : "killed by " + std::to_string(WTERMSIG(st)));
        EXPECT_FALSE(path_exists(c + "/RUVCAD")) << "a directory was made after the hang-up";
    }
}
