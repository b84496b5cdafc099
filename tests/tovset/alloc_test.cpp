// Every heap allocation of a whole run made to fail in turn, from the
// first until the run no longer takes that many blocks: each run ends
// through the memory failure with status 0, holds no file open, and leaves
// every file it writes either as it was or complete.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "frame/frame.h"
#include "tovset/tovset_main.h"
#include "tests/support/fresh.h"
#include "tests/support/install_world.h"
#include "tests/support/texts.h"

namespace {

const char missing[] = "\x01(missing)";  // a content no file has

// The run buffers that tovset_main holds until the program ends.
const long RUN_BUFFERS = 9;

std::string content(const std::string &hostpath)
{
    return path_exists(hostpath) ? get_file(hostpath) : missing;
}

// Where the default run puts and changes its files.
struct world : install_world {
    std::string bat = install_world::bat(c), lsp = install_world::lsp(c);
    std::string inst = c + "/RUVCAD", work = disk + "/TOVIK.TMP";
    explicit world(bool text_files) : install_world(text_files) {}
};

int open_fds()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    while (readdir(d))
        n++;
    closedir(d);
    return n;
}

// One run from the entry; fail_at 0 fails nothing.
int run(world &w, const char *keys, long fail_at)
{
    start_world(w, keys);
    heap_fail_at(fail_at);
    return hl_run(tovset_main);
}

// The whole screen, row by row, for finding a text wherever it stands:
// before the text window is set a message goes to the whole screen.
int screen_find(const std::string &text, int *col = nullptr)
{
    for (int r = 1; r <= 25; r++) {
        size_t at = hl_text(r).find(text);
        if (at != std::string::npos) {
            if (col)
                *col = (int)at + 1;
            return r;
        }
    }
    return 0;
}

// What a file holds after the run, judged by its progress row: with
// "Completed." shown it holds the new content, else still the old.
void expect_old_or_new(const std::string &row, const std::string &got, const std::string &old,
                       const std::string &now, const char *what)
{
    if (screen_find(row + "...Completed.")) {
        EXPECT_EQ(got, now) << what << " reported done";
    } else {
        EXPECT_EQ(got, old) << what << " not reported done";
    }
}

}  // namespace

TEST(alloc, every_allocation_of_a_whole_run_fails_in_turn)
{
    const struct {
        const char *name, *keys;
        bool text_files;  // present, or made empty on request
    } cases[] = {
        {"every default", "\r\r\r\r\r\r\r\r\r", true},
        {"both text files made on request", "\r\r\r\r\r\ry\r\ry\r", false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);

        // A run without a failure: the files as they end up, and how many
        // blocks it takes.
        std::string bat_new, lsp_new, loader_new;
        long takes;
        {
            world w(c.text_files);
            ASSERT_EQ(run(w, c.keys, 0), 0);
            ASSERT_GT(screen_find(txt_complete), 0);
            // Everything else was given back on the way.
            EXPECT_EQ(heap_live(), RUN_BUFFERS);
            takes = heap_takes();
            bat_new = get_file(w.bat);
            lsp_new = get_file(w.lsp);
            loader_new = get_file(w.inst + "/TOVIK.LSP");
            ASSERT_FALSE(loader_new.empty());
        }
        const std::string bat_old = c.text_files ? old_autoexec : missing;
        const std::string lsp_old = c.text_files ? old_acadlsp : missing;
        // Made on request, a text file is empty until its edit is done.
        auto before_edit = [&](const std::string &got, const std::string &old) {
            return got == old || (!c.text_files && got.empty());
        };

        int fds = open_fds();
        long n = 1;
        for (;; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            ASSERT_LE(n, takes + 1) << "the run takes more blocks when one fails";
            world w(c.text_files);
            int status = run(w, c.keys, n);
            if (heap_takes() < n) {
                // Past the last allocation: the run went through.
                EXPECT_EQ(status, 0);
                EXPECT_GT(screen_find(txt_complete), 0);
                fresh_run();
                break;
            }

            EXPECT_EQ(status, 0);
            int col = 0;
            int r = screen_find(txt_no_memory, &col);
            ASSERT_GT(r, 0);
            EXPECT_EQ(hl_text(r + 1, col, 34), txt_press_key);
            EXPECT_EQ(hl_fg(r, col), 14);
            EXPECT_EQ(hl_bg(r, col), 4);
            EXPECT_EQ(screen_find(txt_complete), 0);
            EXPECT_EQ(hl_restores(), 1);
            EXPECT_EQ(open_fds(), fds) << "a file left open";

            // No file half-written.
            expect_old_or_new("Building C:\\RUVCAD\\TOVIK.LSP", content(w.inst + "/TOVIK.LSP"),
                              missing, loader_new, "TOVIK.LSP");
            for (const std::string &f : product_files)
                expect_old_or_new("Copying " + f + " to C:\\RUVCAD\\" + f,
                                  content(w.inst + "/" + f), missing, product_bytes(f), f.c_str());
            std::string bat = content(w.bat), lsp = content(w.lsp);
            if (screen_find("Modifying C:\\AUTOEXEC.BAT...Completed.")) {
                EXPECT_EQ(bat, bat_new);
            } else {
                EXPECT_TRUE(before_edit(bat, bat_old)) << "AUTOEXEC.BAT: " << bat;
            }
            if (screen_find("Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...Completed.")) {
                EXPECT_EQ(lsp, lsp_new);
            } else {
                EXPECT_TRUE(before_edit(lsp, lsp_old)) << "ACAD.LSP: " << lsp;
            }
            if (!screen_find(txt_in_tmp)) {
                EXPECT_FALSE(path_exists(w.work));
            }

            // What the run held when it ended is all on the heap's list.
            fresh_run();
            EXPECT_EQ(heap_live(), 0);
        }
        // Every allocation of the run that went through was tried.
        EXPECT_EQ(n - 1, takes);
        printf("[ alloc    ] %s: %ld allocation points, %ld runs\n", c.name, takes, n);
    }
}
