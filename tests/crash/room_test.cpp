// The room check against a disk that hands out room in blocks: for drive
// sizes in 4 KiB steps across the size the installation needs, the dry
// run and the real run agree, and a real run that the check lets through
// never fails half way for want of room, with the text files there or
// made by the run.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>

#include <string>

#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"
#include "frame/frame.h"
#include "tovset/options.h"
#include "tests/support/fresh.h"
#include "tests/support/install_world.h"
#include "tests/support/unattended_run.h"

namespace {

const char bat[] = "/C/AUTOEXEC.BAT";
const char lsp[] = "/C/ACADR13/COMMON/SUPPORT/ACAD.LSP";

// Which text files the run finds; a missing one it makes (create = yes).
enum { BOTH_THERE, NO_AUTOEXEC, NEITHER };
int world;

// The installation disk and drive C: on one disk of `size` bytes (0: no
// end) in blocks of `block`, the answers file on the disk.
void set_up(int64_t size, int64_t block)
{
    mem_reset();
    for (const std::string &f : product_files)
        ASSERT_EQ(mem_put((std::string("/disk/") + f).c_str(), product_bytes(f)), 0);
    ASSERT_EQ(mem_mkdirs("/C/ACADR13/COMMON/SUPPORT"), 0);
    if (world == BOTH_THERE) {
        ASSERT_EQ(mem_put(bat, old_autoexec), 0);
    }
    if (world != NEITHER) {
        ASSERT_EQ(mem_put(lsp, old_acadlsp), 0);
    }
    ASSERT_EQ(mem_put("/disk/run.ans", world == BOTH_THERE ? "" : "create = yes\n"), 0);
    mem_cwd("/disk");
    drv_clear();
    drv_map('C', "/C");
    drv_start("/disk");
    mem_room(size, block);
}

outcome run(int dry)
{
    fresh_run();
    drv_start("/disk");
    work_dir[0] = 0;
    options o = {};
    o.answers = "/disk/run.ans";
    o.dry_run = dry;
    return ua_run(o);
}

// What the disk holds before the run: every room check counts from it.
int64_t used_before(int64_t block)
{
    const int64_t big = (int64_t)1 << 40;
    set_up(big, block);
    int64_t avail = 0, b = 0;
    uint64_t fs = 0;
    EXPECT_EQ(host_room("/", &avail, &fs, &b), 0);
    return big - avail;
}

// The bytes the check asks for, as its message on a full disk gives them.
int64_t wanted(int64_t used, int64_t block)
{
    set_up(used, block);
    outcome o = run(1);
    const std::string key = "bytes wanted";
    size_t at = o.err.find(key);
    EXPECT_NE(at, std::string::npos) << o.err;
    size_t start = o.err.rfind(' ', at - 2);
    return at == std::string::npos ? 0 : atoll(o.err.c_str() + start + 1);
}

}  // namespace

TEST(room, dry_run_and_real_run_agree_at_every_size_across_the_boundary)
{
    for (int64_t block : {4096, 32768})
        for (int w : {BOTH_THERE, NO_AUTOEXEC, NEITHER}) {
            world = w;
            SCOPED_TRACE("blocks of " + std::to_string(block) + ", world " + std::to_string(w));
            const int64_t used = used_before(block);
            const int64_t need = wanted(used, block);
            ASSERT_GT(need, 0);
            int passed = 0, refused = 0;
            for (int k = -12; k <= 12; k++) {
                const int64_t size = used + need + k * 4096;
                SCOPED_TRACE("a disk of " + std::to_string(size) + " bytes");
                set_up(size, block);
                outcome dry = run(1);
                outcome real = run(0);
                EXPECT_EQ(dry.status, real.status) << dry.err << real.err;
                std::string b;
                const bool there = mem_get(bat, &b);
                if (real.status == 0) {
                    passed++;
                    EXPECT_TRUE(there);
                    EXPECT_EQ(b, "SET RUVCAD=C:\\RUVCAD\r\n" +
                                     (world == BOTH_THERE ? old_autoexec : ""));
                    std::string copy;
                    EXPECT_TRUE(mem_get("/C/RUVCAD/RUV_LOGO.SLD", &copy) &&
                                copy == product_bytes("RUV_LOGO.SLD"));
                } else {
                    refused++;
                    EXPECT_NE(real.err.find("not enough room on the disk of"), std::string::npos)
                        << real.err;
                    // nothing made, nothing changed
                    EXPECT_EQ(there, world == BOTH_THERE);
                    EXPECT_EQ(b, there ? old_autoexec : "");
                    EXPECT_NE(host_kind("/C/RUVCAD"), HOST_DIR)
                        << "written before the check failed";
                }
            }
            EXPECT_GT(passed, 0);
            EXPECT_GT(refused, 0);
        }
}

TEST(room, a_write_past_the_room_puts_what_fits_and_says_the_disk_is_full)
{
    // At the file's own position and at an offset (an image's way), from
    // a file of a block already there.
    for (int at_offset : {0, 1}) {
        mem_reset();
        ASSERT_EQ(mem_put("/f", std::string(512, 'o')), 0);
        mem_room(4096, 512);
        int h = host_open_image("/f", 1);
        ASSERT_GE(h, 0);
        std::string big(8192, 'n');
        char skip[512];
        ASSERT_EQ(host_read(h, skip, sizeof skip), 512);
        errno = 0;
        int64_t w = at_offset ? host_pwrite(h, big.data(), (int64_t)big.size(), 512)
                              : host_write(h, big.data(), (int64_t)big.size());
        EXPECT_GT(w, 0) << at_offset;
        EXPECT_LT(w, (int64_t)big.size()) << at_offset;
        EXPECT_EQ(errno, ENOSPC) << at_offset;
        std::string now;
        ASSERT_TRUE(mem_get("/f", &now));
        EXPECT_EQ(now, std::string(512, 'o') + std::string((size_t)w, 'n')) << at_offset;
        int64_t avail = 0, block = 0;
        uint64_t fs = 0;
        ASSERT_EQ(host_room("/", &avail, &fs, &block), 0);
        EXPECT_LT(avail, 512) << "the disk is full: " << at_offset;
        EXPECT_EQ(host_close(h), 0);
    }
    mem_room(0, 0);
}
