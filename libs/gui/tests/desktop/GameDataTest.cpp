// The start screen's pictures and the interface sounds that the generators
// under tools/ write into the game folder, read back by ImageMagick and sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/TestProcesses.h"

namespace {

#ifdef ORB_GAME_DIR

TEST(GameData, CloudPicturesAreJpegsWithSkyAndCloud)
{
    for (int i = 1; i <= 6; ++i) {
        const std::string path = std::string(ORB_GAME_DIR) + "/hud/cloud" + std::to_string(i) + ".jpg";
        SCOPED_TRACE(path);
        // identify prints the five values on one line in the order sscanf reads them below. The
        // intensities run from 0 for black to 1 for white.
        std::string out;
        // Format, size and the spread of the brightness: a flat or empty
        // picture has none.
        ASSERT_EQ(testsupport::runTool({"identify", "-format", "%m %w %h %[fx:minima.intensity] %[fx:maxima.intensity]",
                                        path},
                                       &out),
                  0);
        char format[16] = {};
        int w = 0, h = 0;
        double low = 0, high = 0;
        // A count below five means that a field was missing or not a number. The tool's output is
        // then shown and the test stops before it compares values that were not set. %15s leaves
        // the last byte of the buffer for the closing zero.
        ASSERT_EQ(std::sscanf(out.c_str(), "%15s %d %d %lf %lf", format, &w, &h, &low, &high), 5) << out;
        EXPECT_STREQ(format, "JPEG");
        EXPECT_EQ(w, 512);
        EXPECT_EQ(h, 384);
        EXPECT_LT(low, 0.35) << "a dark sky";
        EXPECT_GT(high, 0.8) << "bright clouds";
    }
}

TEST(GameData, InterfaceSoundsAreShortAudibleMonoWaves)
{
    for (const char* name : {"hover1", "clicksound1", "clicksound3", "click1", "menuopen", "menuclose"}) {
        const std::string path = std::string(ORB_GAME_DIR) + "/sound/ui/" + name + ".wav";
        SCOPED_TRACE(path);
        std::string type, rate, channels, bits, seconds;
        // soxi prints one property per call and ends it with a line break, so the strings expected
        // below contain "\n".
        ASSERT_EQ(testsupport::runTool({"soxi", "-t", path}, &type), 0);
        ASSERT_EQ(testsupport::runTool({"soxi", "-r", path}, &rate), 0);
        ASSERT_EQ(testsupport::runTool({"soxi", "-c", path}, &channels), 0);
        ASSERT_EQ(testsupport::runTool({"soxi", "-b", path}, &bits), 0);
        ASSERT_EQ(testsupport::runTool({"soxi", "-D", path}, &seconds), 0);
        EXPECT_EQ(type, "wav\n");
        EXPECT_EQ(rate, "44100\n");
        EXPECT_EQ(channels, "1\n");
        EXPECT_EQ(bits, "16\n");
        // stod reads the number and ignores the line break after it.
        const double duration = std::stod(seconds);
        EXPECT_GT(duration, 0.01);
        EXPECT_LT(duration, 0.5);
        // The loudest sample: audible, not clipped.
        std::string peak;
        // sox writes its statistics to the error stream, so that is joined to the output before
        // sed keeps only the number after "Maximum amplitude:". The path is passed as $0 in
        // quotes, so blanks in it do no harm.
        ASSERT_EQ(testsupport::runTool({"sh", "-c", "sox \"$0\" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'",
                                        path},
                                       &peak),
                  0);
        const double maximum = std::stod(peak);
        // Full scale is 1.0. A silent file would give 0, and one that reaches the limit would come
        // close to 1.
        EXPECT_GT(maximum, 0.1);
        EXPECT_LT(maximum, 0.99);
    }
}

#endif

} // namespace
