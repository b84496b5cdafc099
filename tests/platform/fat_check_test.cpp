// The whole-volume check walked in windows of clusters: whatever the
// window, it finds what a walk of the whole volume at once finds, the
// same faults with the same reasons, at clusters well past the first
// window. The images are made by dosfstools and mtools, so only where
// they run.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fat/volume.h"
#include "platform/hostfs.h"
#include "tests/support/tmpdir.h"

namespace {

int sh(const std::string &cmd)
{
    std::string c = "MTOOLS_SKIP_CHECK=1 " + cmd + " >/dev/null 2>&1";
    int r = system(c.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

// The FATs of an image as bytes: entry c of copy f read and written.
struct fats {
    std::string &s;
    size_t at, size;
    int bits;
    size_t u(size_t o, int n) const
    {
        size_t x = 0;
        for (int i = n - 1; i >= 0; i--)
            x = x << 8 | (unsigned char)s[o + i];
        return x;
    }
    fats(std::string &img, int b) : s(img), bits(b)
    {
        at = u(14, 2) * 512;
        size = (u(22, 2) ? u(22, 2) : u(36, 4)) * 512;
    }
    size_t get(int f, size_t c) const
    {
        size_t o = at + f * size;
        if (bits == 12) {
            size_t x = u(o + c * 3 / 2, 2);
            return c & 1 ? x >> 4 : x & 0xFFF;
        }
        return u(o + c * (bits / 8), bits / 8) & 0x0FFFFFFF;
    }
    void set(int f, size_t c, size_t x)
    {
        size_t o = at + f * size;
        if (bits == 12) {
            size_t w = u(o + c * 3 / 2, 2);
            w = c & 1 ? (w & 0x000F) | x << 4 : (w & 0xF000) | x;
            s[o + c * 3 / 2] = (char)w;
            s[o + c * 3 / 2 + 1] = (char)(w >> 8);
            return;
        }
        for (int i = 0; i < bits / 8; i++)
            s[o + c * (bits / 8) + i] = (char)(x >> (8 * i));
    }
    void both(size_t c, size_t x)
    {
        set(0, c, x);
        set(1, c, x);
    }
    size_t eoc() const
    {
        return bits == 12 ? 0xFFF : bits == 16 ? 0xFFFF : 0x0FFFFFFF;
    }
};

struct result {
    int r;
    std::string why;
};

// The check of an image with the given window (0: the volume's own).
result check(const std::string &path, uint32_t window, int relaxed)
{
    int h = host_open_image(path.c_str(), 0);
    fatvol *v = nullptr;
    char why[200];
    result res{-9, ""};
    if (h >= 0 &&
        fat_mount(h, FAT_PART_FIRST, FAT_READ | FAT_AFTER_CUT, &v, why, sizeof why) == 0) {
        if (window)
            v->window = window;
        res.r = fat_check(v, relaxed);
        res.why = fat_why(v);
        fat_unmount(v);
    } else {
        res.why = std::string("no mount: ") + why;
    }
    if (h >= 0)
        host_close(h);
    return res;
}

// The first cluster of a name, and the volume's clusters.
uint32_t first_of(const std::string &path, const char *name, uint32_t *clusters)
{
    int h = host_open_image(path.c_str(), 0);
    fatvol *v = nullptr;
    char why[200];
    fatstat st{};
    if (h >= 0 && fat_mount(h, FAT_PART_FIRST, FAT_READ, &v, why, sizeof why) == 0) {
        fat_stat(v, name, &st);
        *clusters = v->clusters;
        fat_unmount(v);
    }
    if (h >= 0)
        host_close(h);
    return st.first;
}

}  // namespace

TEST(fat_check, a_window_of_clusters_at_a_time_finds_what_the_whole_walk_finds)
{
    if (system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
        GTEST_SKIP() << "no dosfstools or mtools";
    struct kind {
        const char *name, *mkfs;
        int bits;
    } kinds[] = {
        {"fat12", "mkfs.fat -C -F 12 IMG 1440", 12},
        {"fat16", "mkfs.fat -C -F 16 -s 1 IMG 8192", 16},
        {"fat32", "mkfs.fat -C -F 32 -s 1 IMG 40000", 32},
    };
    for (const kind &k : kinds) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        std::string img = t / "disk.img", cmd = k.mkfs;
        cmd.replace(cmd.find("IMG"), 3, img);
        ASSERT_EQ(sh(cmd), 0);
        // A large file first, so that the rest lies windows away from
        // cluster 2; a subdirectory of several clusters among them.
        put_file(t / "big", std::string(600 << 10, 'b'));
        put_file(t / "three", std::string(1500, 't'));  // three clusters
        std::string mt = "mcopy -i " + img + " ";
        ASSERT_EQ(sh(mt + (t / "big") + " ::/BIG.BIN"), 0);
        ASSERT_EQ(sh(mt + (t / "three") + " ::/A.TXT"), 0);
        ASSERT_EQ(sh(mt + (t / "three") + " ::/B.TXT"), 0);
        ASSERT_EQ(sh("mmd -i " + img + " ::/DIR"), 0);
        for (int i = 0; i < 40; i++)
            ASSERT_EQ(sh(mt + (t / "three") + " ::/DIR/F" + std::to_string(i)), 0);
        std::string good = get_file(img);
        uint32_t n = 0, a = first_of(img, "\\A.TXT", &n), b = first_of(img, "\\B.TXT", &n);
        ASSERT_GT(a, 1000u);
        ASSERT_GT(b, a);
        fats g(good, k.bits);
        size_t b2 = g.get(0, b), b3 = g.get(0, b2);
        size_t last = n + 1;  // the volume's last cluster: free
        ASSERT_EQ(g.get(0, last), 0u);
        const std::string crossed = "cluster " + std::to_string(b2) + " is in two chains";
        const std::string lost = "cluster " + std::to_string(last) + " is in use but no entry";

        struct fault {
            const char *what;
            std::function<void(fats &)> apply;
            std::string strict, relaxed;  // the start of each reason, "" for none
        } faults[] = {
            {"none", [](fats &) {}, "", ""},
            {"a cross-link", [&](fats &f) { f.both(a, b2); }, crossed, crossed},
            {"a loop", [&](fats &f) { f.both(b3, b); }, "a chain is longer than its file",
             "a chain is longer than its file"},
            {"a cluster no entry names", [&](fats &f) { f.both(last, f.eoc()); }, lost, ""},
            {"copies differing where no chain is", [&](fats &f) { f.set(1, last, f.eoc()); },
             "its two FATs differ", ""},
            {"copies differing in a file's chain", [&](fats &f) { f.set(1, b2, 0); },
             "its two FATs differ", "its two FATs differ"},
        };
        for (const fault &d : faults) {
            SCOPED_TRACE(d.what);
            std::string s = good;
            fats f(s, k.bits);
            d.apply(f);
            put_file(img, s);
            for (int relaxed = 0; relaxed < 2; relaxed++) {
                result whole = check(img, 0, relaxed), windows = check(img, 64, relaxed);
                const std::string &want = relaxed ? d.relaxed : d.strict;
                EXPECT_EQ(whole.r, want.empty() ? 0 : FAT_DAMAGED) << whole.why;
                EXPECT_EQ(whole.why.find(want), 0u) << whole.why;
                EXPECT_EQ(windows.r, whole.r) << relaxed;
                EXPECT_EQ(windows.why, whole.why) << relaxed;
            }
        }
    }
}
#endif
