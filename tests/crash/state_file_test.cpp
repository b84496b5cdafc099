// One file's crash state built alone is that file of the whole state, for
// a file kept by sectors (each write its own choice) and a plain one (how
// many of its writes since the sync), truncates and syncs among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"
#include "tests/crash/cuts.h"

TEST(state_file, one_file_built_alone_is_that_file_of_the_whole_state)
{
    mem_reset();
    ASSERT_EQ(mem_put("/img", std::string(2048, 'i')), 0);
    ASSERT_EQ(mem_put("/txt", "old text"), 0);
    mem_sectors("/img");
    mem_mark();
    int img = host_open_image("/img", 1), txt = host_open_write("/txt");
    ASSERT_GE(img, 0);
    ASSERT_GE(txt, 0);
    ASSERT_EQ(host_pwrite(img, std::string(512, 'a').data(), 512, 0), 512);
    ASSERT_EQ(host_write(txt, "new ", 4), 4);
    ASSERT_EQ(host_pwrite(img, std::string(512, 'b').data(), 512, 1024), 512);
    ASSERT_EQ(host_sync(img), 0);
    ASSERT_EQ(host_pwrite(img, std::string(1024, 'c').data(), 1024, 2048), 1024);
    ASSERT_EQ(host_write(txt, "text", 4), 4);
    ASSERT_EQ(host_pwrite(img, std::string(512, 'd').data(), 512, 512), 512);
    host_close(txt);
    host_close(img);

    // Every state, then the sample the larger cuts take.
    auto agree = [](size_t k, const std::vector<int> &c) {
        const cut_image whole = mem_crash_image(k, c);
        for (const char *p : {"/img", "/txt"}) {
            std::string alone;
            if (mem_crash_into(k, c, p, "/alone") != 0 || !mem_get("/alone", &alone))
                return std::string(p) + " not built";
            if (alone != whole.at(p))
                return std::string(p) + " differs";
        }
        return std::string();
    };
    cut_figures every, sample;
    EXPECT_EQ(each_choice(agree, &every), "");
    EXPECT_EQ(every.sampled, 0);
    EXPECT_EQ(each_choice(agree, &sample, 0), "");
    EXPECT_EQ(sample.sampled, sample.points - 1);  // all but the cut before anything
    // The last cut leaves free the text file's emptying and two writes
    // (how many of the three) and each of the image's two writes since its
    // sync.
    EXPECT_EQ(mem_crash_ranges(mem_log().size()), (std::vector<int>{4, 2, 2}));
    EXPECT_EQ(mem_crash_into(0, {}, "/none", "/alone"), -1);
}
