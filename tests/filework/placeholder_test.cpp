/*
 * Registers a single test with no checks, which passes whenever it runs.
 */
#include <gtest/gtest.h>
TEST(filework, placeholder) {}
