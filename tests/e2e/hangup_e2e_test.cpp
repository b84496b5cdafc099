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
#include <vector>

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

// The installer on a pseudo-terminal of the test's own, in a session of
// its own whose controlling terminal is the slave; the master is the
// test's alone, so that closing it hangs up. args: more arguments.
pid_t start_on_pty(e2e_session *s, const e2e_run &r, bool hup_ignored, int *master,
                   const std::vector<std::string> &args = {})
{
    *master = posix_openpt(O_RDWR | O_NOCTTY);
    if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0)
        return -1;
    const std::string slave = ptsname(*master);
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (ioctl(*master, TIOCSWINSZ, &ws) != 0)
        return -1;
    const std::string c = s->dir / "C";
    std::vector<const char *> argv = {installer_bin};
    for (const auto &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(*master);
        setsid();
        int t = open(slave.c_str(), O_RDWR);
        if (t < 0 || dup2(t, 0) < 0 || dup2(t, 1) < 0 || chdir(r.cwd.c_str()) != 0)
            _exit(126);
        int e = open((s->dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (e >= 0)
            dup2(e, 2);
        signal(SIGHUP, hup_ignored ? SIG_IGN : SIG_DFL);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TOVSET_DRIVE_C", c.c_str(), 1);
        setenv("XDG_STATE_HOME", (s->dir / "state").c_str(), 1);
        execv(installer_bin, (char *const *)argv.data());
        _exit(127);
    }
    return pid;
}

std::string how_ended(int st)
{
    return WIFEXITED(st) ? "exited with " + std::to_string(WEXITSTATUS(st))
                         : "killed by " + std::to_string(WTERMSIG(st));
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
        int master = -1;
        pid_t pid = start_on_pty(&s, r, hup_ignored, &master);
        ASSERT_GT(pid, 0);
        std::string seen;
        // At the directory question, a line read: there the end of input
        // would have been an empty answer, the default directory made.
        ASSERT_TRUE(read_until(master, &seen, "Press CTRL-C")) << seen;
        ASSERT_EQ(write(master, "\r", 1), 1);
        ASSERT_TRUE(read_until(master, &seen, "Enter the path for TOVIK")) << seen;
        close(master);

        int st = wait_end(pid);
        ASSERT_NE(st, -1) << "the run did not end";
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGHUP) << how_ended(st);
        EXPECT_FALSE(path_exists(c + "/RUVCAD")) << "a directory was made after the hang-up";
    }
}

TEST(e2e_hangup, closing_the_terminal_at_the_last_message_is_its_key)
{
    // Everything is done by then: the run ends as the key would end it,
    // with status 0, and its log says so.
    for (bool hup_ignored : {false, true}) {
        SCOPED_TRACE(hup_ignored ? "SIGHUP ignored" : "SIGHUP sent");
        e2e_session s;
        e2e_run r = installer_run(&s);
        ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
        const std::string log = s.dir / "run.log";
        int master = -1;
        pid_t pid = start_on_pty(&s, r, hup_ignored, &master, {"--log", log});
        ASSERT_GT(pid, 0);
        std::string seen;
        ASSERT_TRUE(read_until(master, &seen, "Press CTRL-C")) << seen;
        // Every question's default, typed ahead.
        ASSERT_EQ(write(master, "\r\r\r\r\r\r\r\r", 8), 8);
        ASSERT_TRUE(read_until(master, &seen, "Installation complete")) << seen;
        close(master);

        int st = wait_end(pid);
        ASSERT_NE(st, -1) << "the run did not end";
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << how_ended(st);
        std::string text = get_file(log);
        EXPECT_NE(text.find("end status 0"), std::string::npos) << text;
    }
}
