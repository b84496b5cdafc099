// What is not a regular file, in each place where a run opens a file for
// its work: a FIFO without a writer, a link to /dev/zero, a directory, a
// socket. Each is refused at once with that place's message, and stays
// what it was; nothing waits on it, nothing reads it for ever.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/installer.h"

namespace {

enum kind { FIFO_, ZERO, DIR_, SOCK };
const char *const kind_name[] = {"a FIFO", "a link to /dev/zero", "a directory", "a socket"};

// Make the entry at path, in place of what stands there; false when this
// machine cannot make it there (a socket's path has a short limit).
bool make_odd(const std::string &path, kind k)
{
    unlink(path.c_str());
    switch (k) {
    case FIFO_: return mkfifo(path.c_str(), 0644) == 0;
    case ZERO: return symlink("/dev/zero", path.c_str()) == 0;
    case DIR_: return mkdir(path.c_str(), 0755) == 0;
    case SOCK: {
        sockaddr_un sa = {};
        sa.sun_family = AF_UNIX;
        if (path.size() >= sizeof sa.sun_path)
            return false;
        memcpy(sa.sun_path, path.c_str(), path.size() + 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        bool ok = fd >= 0 && bind(fd, (sockaddr *)&sa, sizeof sa) == 0;
        if (fd >= 0)
            close(fd);
        return ok;
    }
    }
    return false;
}

bool still(const std::string &path, kind k)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    switch (k) {
    case FIFO_: return S_ISFIFO(st.st_mode);
    case ZERO: return S_ISLNK(st.st_mode);
    case DIR_: return S_ISDIR(st.st_mode);
    case SOCK: return S_ISSOCK(st.st_mode);
    }
    return false;
}

// The installer without a terminal, in the disk of s, drive C: in s, and
// bounded: a run that waits on what it opened is ended (status 124).
int bounded_run(e2e_session *s, const std::vector<std::string> &args, std::string *out,
                std::string *err)
{
    std::vector<std::string> argv = {
        "timeout", "60", "env", "-C", s->dir / "disk", "TOVSET_DRIVE_C=" + (s->dir / "C"),
        TOVSET_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_plain(argv, out, err);
}

}  // namespace

TEST(e2e_odd_entries, each_place_refuses_what_is_not_a_regular_file_at_once)
{
    struct place {
        const char *name;
        bool installed;                 // an installation made first, to be removed
        const char *at;                 // the entry, relative to the session
        std::vector<std::string> args;  // "@" is the entry's full path
        int status;                     // 3: a removal in part, what is odd kept
        bool on_err;                    // the message on standard error, else output
        std::string msg;                // "@" as in args; "" for the open's own
    };
    const place places[] = {
        {"a product file",
         false,
         "disk/TOVIK.DOC",
         {"--answers", "../ans"},
         1,
         true,
         "Error - cannot open TOVIK.DOC for reading, TOVSET cancelled.\n"},
        {"a copy's destination",
         false,
         "C/RUVCAD/TOVIK.DOC",
         {"--answers", "../ans"},
         1,
         true,
         "Error - cannot open C:\\RUVCAD\\TOVIK.DOC for writing, TOVSET cancelled.\n"},
        {"the loader file",
         false,
         "C/RUVCAD/TOVIK.LSP",
         {"--answers", "../ans"},
         1,
         true,
         "Error - cannot open C:\\RUVCAD\\TOVIK.LSP for writing, TOVSET cancelled.\n"},
        {"AUTOEXEC.BAT",
         false,
         "C/AUTOEXEC.BAT",
         {"--answers", "../ans"},
         2,
         true,
         "C:\\AUTOEXEC.BAT is not a file\n"},
        {"ACAD.LSP",
         false,
         "C/ACADR13/COMMON/SUPPORT/ACAD.LSP",
         {"--answers", "../ans"},
         2,
         true,
         "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP is not a file\n"},
        {"the disk's file a removal compares with",
         true,
         "disk/TOVIK.DOC",
         {"--answers", "../ans", "--uninstall"},
         3,
         false,
         "Kept C:\\RUVCAD\\TOVIK.DOC: it differs from the installation disk's file\n"},
        {"an installed file a removal compares",
         true,
         "C/RUVCAD/TOVIK.DOC",
         {"--answers", "../ans", "--uninstall"},
         3,
         false,
         "Kept C:\\RUVCAD\\TOVIK.DOC: it is not a file\n"},
        {"the answers file", false, "odd.ans", {"--answers", "@"}, 2, true, "tovset: @: "},
        {"the file the answers are saved to",
         false,
         "odd.ans",
         {"--save-answers", "@"},
         2,
         true,
         "tovset: @: "},
    };
    for (const place &p : places) {
        for (kind k : {FIFO_, ZERO, DIR_, SOCK}) {
            SCOPED_TRACE(std::string(kind_name[k]) + " as " + p.name);
            e2e_session s;
            e2e_run r = installer_run(&s);
            ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
            put_file(s.dir / "ans", "");
            std::string out, err;
            if (p.installed) {
                ASSERT_EQ(bounded_run(&s, {"--answers", "../ans"}, &out, &err), 0) << err;
            }
            mkdir((s.dir / "C/RUVCAD").c_str(), 0755);
            const std::string at = s.dir / p.at;
            if (!make_odd(at, k)) {
                ASSERT_EQ(k, SOCK) << "cannot make it";
                continue;  // no socket under so long a path
            }
            std::vector<std::string> args = p.args;
            for (std::string &a : args)
                if (a == "@")
                    a = at;
            std::string msg = p.msg;
            if (msg.find('@') != std::string::npos)
                msg.replace(msg.find('@'), 1, at);
            const std::string why = k == DIR_ ? "Is a directory" : "not a regular file";
            if (msg.rfind("tovset: ", 0) == 0)
                msg += why + "\n";
            // The open's message, with the reason after it.
            if (msg.rfind("Error - ", 0) == 0)
                msg = "tovset: " + msg.substr(0, msg.size() - 1) + " (" + why + ")\n";

            EXPECT_EQ(bounded_run(&s, args, &out, &err), p.status) << err;
            const std::string &said = p.on_err ? err : out;
            EXPECT_NE(said.find(msg), std::string::npos) << "wanted: " << msg << "\nsaid:\n"
                                                         << said;
            EXPECT_TRUE(still(at, k)) << "it was replaced or removed";
            if (p.args[0] == "--save-answers") {
                EXPECT_EQ(out, "");
            }
        }
    }
}

// The null device itself, as root could replace it: the answers never go
// there, and nothing is asked first.
TEST(e2e_odd_entries, answers_are_never_saved_over_a_device)
{
    e2e_session s;
    e2e_run r = installer_run(&s);
    ASSERT_NO_FATAL_FAILURE(put_demo(&s, &r));
    std::string out, err;
    EXPECT_EQ(bounded_run(&s, {"--save-answers", "/dev/null"}, &out, &err), 2);
    EXPECT_EQ(err, "tovset: /dev/null: not a regular file\n");
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A name in a directory that does not exist, or in one that is a file.
    for (const std::string &bad : {s.dir / "none/x.ans", s.dir / "ans/x.ans"}) {
        SCOPED_TRACE(bad);
        put_file(s.dir / "ans", "");
        EXPECT_EQ(bounded_run(&s, {"--save-answers", bad}, &out, &err), 2);
        EXPECT_EQ(err, "tovset: " + bad + ": its directory does not exist\n");
    }
}
