// The volume's record of clusters taken and chains followed, kept as runs
// of consecutive clusters: put and dropped at random, it answers as a
// plain map of cluster to value would, and its runs stay as few as the
// clusters allow (two neighbours with one value are one run).
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/fat/volume.h"

TEST(fat_runs, hold_what_a_map_would_in_the_fewest_runs)
{
    std::mt19937 rnd(26);
    runs r;
    std::map<uint32_t, uint32_t> ref;
    for (int step = 0; step < 20000; step++) {
        uint32_t c = 2 + rnd() % 48, val = rnd() % 3;
        if (rnd() % 3) {
            runs_put(r, c, val);
            ref[c] = val;
        } else {
            runs_drop(r, c);
            ref.erase(c);
        }
        ASSERT_EQ(r.n, ref.size()) << "step " << step;
        size_t want = 0;
        for (uint32_t k = 0; k < 52; k++) {
            uint32_t got = 99;
            auto it = ref.find(k);
            ASSERT_EQ(runs_get(r, k, &got), it != ref.end())
                << "step " << step << ", cluster " << k;
            if (it == ref.end())
                continue;
            ASSERT_EQ(got, it->second) << "step " << step << ", cluster " << k;
            auto before = ref.find(k - 1);
            want += before == ref.end() || before->second != it->second;
        }
        ASSERT_EQ(r.m.size(), want) << "step " << step;
    }
}
