// The files in memory: a look-up sees every change of a directory's names
// at once, whatever paths were walked before it.
#include <gtest/gtest.h>

#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"

TEST(twin, a_look_up_follows_each_change_of_names)
{
    mem_reset();
    ASSERT_EQ(mem_put("/c/A/F", "x"), 0);
    ASSERT_EQ(mem_put("/c/AB/G", "y"), 0);
    char out[HOST_PATH];
    EXPECT_EQ(host_find_entry("/c/A", "F", out, sizeof out), 1);
    // a longer name beside the directory walked last is another directory
    EXPECT_EQ(host_kind("/c/AB/G"), HOST_FILE);
    EXPECT_EQ(host_kind("/c/AB/F"), HOST_NONE);
    EXPECT_EQ(host_kind("/c/A/G"), HOST_NONE);

    EXPECT_EQ(host_kind("/c/A/F"), HOST_FILE);
    ASSERT_EQ(host_rename_new("/c/A", "/c/B"), 0);
    EXPECT_EQ(host_kind("/c/A/F"), HOST_NONE);
    EXPECT_EQ(host_kind("/c/B/F"), HOST_FILE);

    ASSERT_EQ(host_remove("/c/B/F"), 0);
    ASSERT_EQ(host_rmdir("/c/B"), 0);
    ASSERT_EQ(host_mkdir("/c/B"), 0);
    EXPECT_EQ(host_kind("/c/B"), HOST_DIR);
    EXPECT_EQ(host_find_entry("/c/B", "F", out, sizeof out), 0);

    mem_reset();
    EXPECT_EQ(host_kind("/c/B"), HOST_NONE);
    EXPECT_EQ(host_kind("/c/AB/G"), HOST_NONE);
}
