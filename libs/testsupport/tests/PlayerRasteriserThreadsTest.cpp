// The rasteriser threads of a window that stands for a player's: the
// benchmark's own count over the caller's LP_NUM_THREADS over llvmpipe's
// own choice, malformed counts passed over.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gl/GLTestWindow.h"

using testsupport::playerRasteriserThreads;

TEST(PlayerRasteriserThreads, TheBenchmarksCountOverTheCallersOverNoneAndMalformedCountsArePassedOver)
{
    const std::optional<std::string> none;
    struct Case {
        const char* benchmark;
        std::optional<std::string> caller;
        std::optional<std::string> expected;
    } cases[] = {
        {nullptr, none, none},
        {nullptr, std::string("2"), std::string("2")},
        {nullptr, std::string("0"), std::string("0")},
        {"4", std::string("2"), std::string("4")},
        {"1", none, std::string("1")},
        {"", std::string("2"), std::string("2")},
        {"two", std::string("2"), std::string("2")},
        {"-1", none, none},
        {"1000", std::string("3"), std::string("3")},
        {nullptr, std::string(""), none},
        {nullptr, std::string("2 "), none},
        {nullptr, std::string("16"), std::string("16")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playerRasteriserThreads(c.benchmark, c.caller), c.expected)
            << "benchmark " << (c.benchmark ? c.benchmark : "(unset)") << ", caller "
            << (c.caller ? *c.caller : "(unset)");
}
