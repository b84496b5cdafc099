/*
 * Resets the headless screen, prints two characters and reads them back from the top left corner.
 */
#include <gtest/gtest.h>
#include "../../screen/headless.h"
#include "../../screen/textscr.h"
using namespace scr;
TEST(textscr, smoke) { hl_reset(); _outtext("hi"); EXPECT_EQ(hl_text(1,1,2), "hi"); }
