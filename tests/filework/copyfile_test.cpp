// The file copier: its progress row, the copies byte for byte, the same
// file left alone, and every way a copy can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <string>

#include "filework/filework.h"
#include "frame/summary.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "tests/filework/world.h"
#include "tests/support/texts.h"

namespace {

std::string pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++)
        s[i] = (char)(i * 131 + i / 256);
    return s;
}

#ifndef _WIN32
// A file size limit for the process while it stands (n < 0: none), its
// signal ignored so that a write past it fails with EFBIG, as a shell's
// `ulimit -f` makes it.
struct file_limit {
    rlimit was;
    void (*sig)(int);
    bool on;
    explicit file_limit(long n) : on(n >= 0)
    {
        if (!on)
            return;
        getrlimit(RLIMIT_FSIZE, &was);
        sig = signal(SIGXFSZ, SIG_IGN);
        rlimit r = was;
        r.rlim_cur = (rlim_t)n;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~file_limit()
    {
        if (!on)
            return;
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, sig);
    }
};
#endif

int copy(const char *dir, const char *name)
{
    return hl_run([=] { copyfile(dir, name); });
}

}  // namespace

TEST(copyfile, copies_every_byte_and_completes_the_row)
{
    struct {
        const char *name;
        std::string bytes;
        std::string before;  // an existing destination, "" for none
    } cases[] = {
        {"TOVSET.EXE", "line\r\nline\r\n\r\r\n\n\x1a tail\x1a", ""},
        {"TK.INI", "", ""},
        {"TOVIK.HLP", pattern(200 * 1024 + 17), ""},
        {"CT.INI", "short\r\n", pattern(100000)},
        {"TOVIK.DCL", "", "old contents"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        world w;
        put_file(w.disk + "/" + k.name, k.bytes);
        if (!k.before.empty())
            put_file(w.inst + "/" + k.name, k.before);

        EXPECT_EQ(copy("C:\\RUVCAD", k.name), HL_RETURNED);
        std::string row = txt_copied("C:\\RUVCAD", k.name);
        EXPECT_EQ(win_line(1), "");
        EXPECT_EQ(win_line(2), row);
        EXPECT_TRUE(prompt_coloured(2));
        EXPECT_EQ(hl_row(), 4);
        EXPECT_EQ(hl_col(), 4 + (int)row.size());
        EXPECT_TRUE(get_file(w.inst + "/" + k.name) == k.bytes);
        EXPECT_TRUE(get_file(w.disk + "/" + k.name) == k.bytes);
        EXPECT_EQ(heap_live(), 0);
    }
}

TEST(copyfile, names_up_to_and_beyond_eighty_characters_are_whole)
{
    // 67 + 1 + 12 is the longest name of the old buffer; a longer install
    // directory, which the directory prompt lets through, still works.
    for (size_t dirlen : {67u, 80u}) {
        SCOPED_TRACE(dirlen);
        world w;
        // One long name, which DOS (and so the disk) cuts to 8.
        std::string sub(dirlen - 3, 'D');
        mkdir((w.c + "/DDDDDDDD").c_str(), 0755);
        put_file(w.disk + "/RUV_LOGO.SLD", "slide");
        std::string dir = "C:\\" + sub;

        EXPECT_EQ(copy(dir.c_str(), "RUV_LOGO.SLD"), HL_RETURNED);
        EXPECT_EQ(win_lines(2, 4),
                  "Copying RUV_LOGO.SLD to " + dir + "\\RUV_LOGO.SLD...Completed.");
        EXPECT_EQ(get_file(w.c + "/DDDDDDDD/RUV_LOGO.SLD"), "slide");
    }
}

TEST(copyfile, a_file_onto_itself_is_left_as_it_is)
{
    // The install directory is the disk's own directory: by its name, and
    // through a link under another name.
    struct {
        const char *dir;
        const char *shown;
    } cases[] = {
        {"A:\\", "A:\\TOVSET.EXE"},
        {"C:\\RUVCAD", "C:\\RUVCAD\\TOVSET.EXE"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.dir);
        world w;
        rmdir(w.inst.c_str());
        ASSERT_EQ(symlink(w.disk.c_str(), w.inst.c_str()), 0);
        std::string bytes = pattern(5000);
        put_file(w.disk + "/TOVSET.EXE", bytes);

        EXPECT_EQ(copy(k.dir, "TOVSET.EXE"), HL_RETURNED);
        EXPECT_EQ(win_line(2), std::string("Copying TOVSET.EXE to ") + k.shown + "...Completed.");
        EXPECT_TRUE(get_file(w.disk + "/TOVSET.EXE") == bytes);
    }
}

TEST(copyfile, missing_source_leaves_the_destination_as_it_was)
{
    // No copy installed yet, or one from an earlier installation: either
    // stays as it was, and the earlier copies of this run too.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        world w;
        if (installed)
            put_file(w.inst + "/TK.INI", "installed before");
        put_file(w.disk + "/TOVSET.EXE", "program");
        EXPECT_EQ(copy("C:\\RUVCAD", "TOVSET.EXE"), HL_RETURNED);
        hl_keys("x");
        EXPECT_EQ(copy("C:\\RUVCAD", "TK.INI"), 0);

        EXPECT_EQ(win_line(2), "Copying TOVSET.EXE to C:\\RUVCAD\\TOVSET.EXE...Completed.");
        EXPECT_EQ(win_line(3), "Copying TK.INI to C:\\RUVCAD\\TK.INI...");
        EXPECT_EQ(win_line(5), "Error - cannot open TK.INI for reading, TOVSET cancelled.");
        EXPECT_EQ(win_line(6), txt_press_key);
        EXPECT_EQ(path_exists(w.inst + "/TK.INI"), installed);
        EXPECT_EQ(get_file(w.inst + "/TK.INI"), installed ? "installed before" : "");
        EXPECT_EQ(get_file(w.inst + "/TOVSET.EXE"), "program");
    }
}

TEST(copyfile, destination_that_cannot_be_made_is_named_in_full)
{
    // A directory where the file should go; a link into a directory that
    // is not there.
    for (int dangling : {0, 1}) {
        SCOPED_TRACE(dangling);
        world w;
        put_file(w.disk + "/TOVIK.DOC", "doc");
        std::string dest = w.inst + "/TOVIK.DOC";
        if (dangling) {
            ASSERT_EQ(symlink((w.t / "gone/TOVIK.DOC").c_str(), dest.c_str()), 0);
        } else {
            mkdir(dest.c_str(), 0755);
        }
        hl_keys("x");

        EXPECT_EQ(copy("C:\\RUVCAD", "TOVIK.DOC"), 0);
        EXPECT_EQ(win_line(2), "Copying TOVIK.DOC to C:\\RUVCAD\\TOVIK.DOC...");
        EXPECT_EQ(win_line(4),
                  "Error - cannot open C:\\RUVCAD\\TOVIK.DOC for writing, TOVSET cancelled.");
        EXPECT_EQ(get_file(w.disk + "/TOVIK.DOC"), "doc");
    }
}

TEST(copyfile, read_only_install_directory_is_refused_before_the_source_is_read)
{
    world w;
    put_file(w.disk + "/TOVIK.DOC", "doc");
    put_file(w.inst + "/TOVIK.DOC", "older doc");
    int r = on_readonly(w.inst, [&] {
        hl_keys("x");
        EXPECT_EQ(copy("C:\\RUVCAD", "TOVIK.DOC"), 0);
        EXPECT_EQ(win_line(4),
                  "Error - cannot open C:\\RUVCAD\\TOVIK.DOC for writing, TOVSET cancelled.");
    });
    if (r < 0)
        GTEST_SKIP() << "no read-only medium to be had";
    EXPECT_EQ(r, 1);
    EXPECT_EQ(get_file(w.inst + "/TOVIK.DOC"), "older doc");
}

TEST(copyfile, a_failed_copy_takes_its_short_file_away_and_says_so)
{
    // A disk that fills part of the way, a file size limit, a disk that
    // fails at the sync: no short file is left that looks installed, and
    // the summary says what went, an older copy the opening emptied too.
    enum { FULL_DISK, SIZE_LIMIT, SYNC_EIO };
    for (int how : {FULL_DISK, SIZE_LIMIT, SYNC_EIO}) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(std::to_string(how) + (older ? " over an older copy" : ""));
#ifdef _WIN32
            if (how == SIZE_LIMIT)
                continue;
#endif
            world w;
            put_file(w.disk + "/TOVIK.HLX", pattern(300000));
            if (older)
                put_file(w.inst + "/TOVIK.HLX", "older");
            if (how == FULL_DISK)
                dfault_write("RUVCAD\\TOVIK.HLX", 70000);
            if (how == SYNC_EIO)
                dfault_sync("RUVCAD\\TOVIK.HLX", EIO);
            hl_keys("x");
            int r;
            {
#ifndef _WIN32
                file_limit limit(how == SIZE_LIMIT ? 70000 : -1);
#endif
                r = copy("C:\\RUVCAD", "TOVIK.HLX");
            }
            hooks_reset();

            EXPECT_EQ(r, 0);
            EXPECT_EQ(win_line(2), "Copying TOVIK.HLX to C:\\RUVCAD\\TOVIK.HLX...");
            EXPECT_EQ(win_line(4), "Error - cannot write C:\\RUVCAD\\TOVIK.HLX, TOVSET cancelled.");
            EXPECT_FALSE(path_exists(w.inst + "/TOVIK.HLX"));
            std::string said = std::string("Warning: C:\\RUVCAD\\TOVIK.HLX was taken away: ") +
                               (older ? "its copy failed; the older copy there is gone too.\n"
                                      : "its copy failed.\n");
            EXPECT_NE(std::string(summary_text()).find(said), std::string::npos) << summary_text();
        }
    }
}

TEST(copyfile, a_source_that_fails_to_read_writes_nothing_unread)
{
    world w;
    std::string bytes = pattern(300000);
    put_file(w.disk + "/LISTING.TXT", bytes);
    dfault_read("LISTING.TXT", 100000);
    hl_keys("x");

    EXPECT_EQ(copy("C:\\RUVCAD", "LISTING.TXT"), 0);
    EXPECT_EQ(win_line(4), "Error - cannot read LISTING.TXT, TOVSET cancelled.");
    EXPECT_FALSE(path_exists(w.inst + "/LISTING.TXT")) << "a short copy was left";
}

#ifndef _WIN32
// Only a regular file is copied, or copied onto, and nothing waits: a
// FIFO without a writer would hold the run for ever, a link to /dev/zero
// would fill the drive, one to /dev/full fail it, a directory or a socket
// is no file. Each is refused with the open's message before anything is
// written.
TEST(copyfile, what_is_not_a_regular_file_is_refused_at_once)
{
    enum { FIFO_, ZERO, FULL, DIR_, SOCK };
    for (bool dest : {false, true}) {
        for (int kind : {FIFO_, ZERO, FULL, DIR_, SOCK}) {
            SCOPED_TRACE(std::string(dest ? "destination " : "source ") + "kind " +
                         std::to_string(kind));
            world w;
            put_file(w.disk + "/CATALOG.TXT", "catalog\r\n");
            const std::string at = (dest ? w.inst : w.disk) + "/CATALOG.TXT";
            unlink(at.c_str());
            int sk = -1;
            if (kind == FIFO_) {
                ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
            }
            if (kind == ZERO || kind == FULL) {
                ASSERT_EQ(symlink(kind == ZERO ? "/dev/zero" : "/dev/full", at.c_str()), 0);
            }
            if (kind == DIR_) {
                ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
            }
            if (kind == SOCK) {
                sk = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un sa = {};
                sa.sun_family = AF_UNIX;
                if (sk < 0 || at.size() >= sizeof sa.sun_path) {
                    if (sk >= 0)
                        close(sk);
                    continue;  // no socket can be made under this path
                }
                memcpy(sa.sun_path, at.c_str(), at.size() + 1);
                ASSERT_EQ(bind(sk, (sockaddr *)&sa, sizeof sa), 0);
            }
            hl_keys("x");

            EXPECT_EQ(copy("C:\\RUVCAD", "CATALOG.TXT"), 0);
            EXPECT_EQ(win_line(4), dest ? "Error - cannot open C:\\RUVCAD\\CATALOG.TXT for "
                                          "writing, TOVSET cancelled."
                                        : "Error - cannot open CATALOG.TXT for reading, "
                                          "TOVSET cancelled.");
            if (!dest) {
                EXPECT_FALSE(path_exists(w.inst + "/CATALOG.TXT")) << "a destination was made";
            }
            struct stat st;
            EXPECT_EQ(lstat(at.c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode)) << "replaced by a file";
            if (sk >= 0)
                close(sk);
        }
    }
}
#endif
