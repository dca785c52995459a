#pragma once
// With WRENLIX_FAIL_ON_SKIP=1 (tools/test.sh sets it) a skipped test fails
// the run: a suite that skipped because its display, program or tool was
// missing must not count as passed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool SkipsFail()
{
    const char* value = std::getenv("WRENLIX_FAIL_ON_SKIP");
    return value && std::strcmp(value, "1") == 0;
}

// The exit status of main: `result` of RUN_ALL_TESTS, made a failure when
// tests were skipped and skips fail.
inline int ApplySkipPolicy(int result)
{
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (result == 0 && skipped > 0 && SkipsFail()) {
        std::fprintf(stderr, "%d test(s) skipped and WRENLIX_FAIL_ON_SKIP=1: failing the run\n", skipped);
        return 1;
    }
    return result;
}

} // namespace testsupport
