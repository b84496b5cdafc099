/*
 * Holds a single empty test that passes whenever it is run.
 */
#include <gtest/gtest.h>
TEST(tovset, placeholder) {}
