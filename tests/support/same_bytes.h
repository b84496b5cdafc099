// Two byte strings alike; when not, where they part (a dump of megabytes
// would say nothing).
#ifndef TESTS_SAME_BYTES_H
#define TESTS_SAME_BYTES_H

#include <gtest/gtest.h>

#include <string>

inline testing::AssertionResult same(const std::string &got, const std::string &want)
{
    if (got == want)
        return testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    return testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                       << " were expected, first difference at " << i;
}

#endif
