/*
 * Holds one test with an empty body, which passes without checking anything.
 */
#include <gtest/gtest.h>
TEST(questions, placeholder) {}
