/*
 * Checks small numeric, random, string and file helpers with literal values at the edges of their
 * ranges. The tests do not build on each other, but some touch state of the whole process: the
 * seeded generator and the working directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Numeric.h"
#include "core/Random.h"
#include "system/SystemServices.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

TEST(NumericHelpers, ColourBytes)
{
    // Red sits in the lowest byte and blue in the third.
    const uint32_t color = 0x00336699u;
    EXPECT_EQ(colorRed(color), 0x99);
    EXPECT_EQ(colorGreen(color), 0x66);
    EXPECT_EQ(colorBlue(color), 0x33);
    EXPECT_EQ(colorRed(0xFFFFFFFFu), 0xFF);
}

TEST(NumericHelpers, TextureSizeRule)
{
    // Values below 1 give 1, and up to 32768 the next power of two is taken. 32769 to 36864 gives
    // 36864, which is 32768 + 4096, and 36865 drops to 256.
    const int cases[][2] = {{-3, 1},       {0, 1},         {1, 1},         {2, 2},         {3, 4},
                            {9, 16},       {16, 16},       {4096, 4096},   {4097, 8192},   {32768, 32768},
                            {32769, 36864}, {36864, 36864}, {36865, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(textureSizeFor(c[0]), c[1]) << c[0];
}

TEST(NumericHelpers, ToleranceAnglesAndRectangles)
{
    EXPECT_EQ(compareWithTolerance(1.0f, 1.0005f), 0);
    EXPECT_EQ(compareWithTolerance(1.0f, 1.002f), -1);
    EXPECT_EQ(compareWithTolerance(1.002f, 1.0f), 1);
    // NaN is neither less nor greater, so it counts as equal.
    EXPECT_EQ(compareWithTolerance(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0);

    // The distance is taken around the circle: 359 and 1 are 2 degrees apart.
    EXPECT_TRUE(anglesWithin(359.0f, 1.0f, 3.0f));
    EXPECT_FALSE(anglesWithin(90.0f, 270.0f, 10.0f));
    EXPECT_TRUE(anglesWithin(-10.0f, 350.0f, 0.5f));
    EXPECT_FALSE(anglesWithin(10.0f, 20.0f, 10.0f)); // strict

    EXPECT_TRUE(pointInRect(1.0f, 1.0f, 0.0f, 2.0f, 2.0f, 0.0f));
    // A point on an edge is outside.
    EXPECT_FALSE(pointInRect(0.0f, 1.0f, 0.0f, 2.0f, 2.0f, 0.0f));
    EXPECT_FALSE(pointInRect(1.0f, 2.0f, 0.0f, 2.0f, 2.0f, 0.0f));
    EXPECT_EQ(square(-3.0f), 9.0f);
}

TEST(NumericHelpers, NoiseAndRandomDraws)
{
    // About -0.2818.
    EXPECT_FLOAT_EQ(intNoise(0), static_cast<float>(1.0 - 1376312589.0 / 1073741824.0));
    EXPECT_EQ(intNoise(12345), intNoise(12345));
    for (int n : {-7, 0, 3, 100000})
        EXPECT_FLOAT_EQ(smoothNoise1D(static_cast<float>(n)), intNoise(n)) << n;
    // Halfway between whole numbers the cosine weight is 0.5, which gives the mean.
    for (int n : {0, 3, 1000})
        EXPECT_NEAR(smoothNoise1D(n + 0.5f), (intNoise(n) + intNoise(n + 1)) / 2.0f, 1e-5f) << n;
    // Negative arguments interpolate with a negative fraction, not mirrored.
    const float t = -0.25f;
    // -3.25 splits into -3 and -0.25. The weight is about 0.146, leading from the noise at -3
    // towards that at -2.
    const float f = (1.0f - std::cos(t * 3.1415927f)) * 0.5f;
    EXPECT_NEAR(smoothNoise1D(-3.25f), intNoise(-3) + (intNoise(-2) - intNoise(-3)) * f, 1e-6f);
    EXPECT_TRUE(std::isfinite(smoothNoise1D(std::numeric_limits<float>::infinity())));

    qelSrand(1);
    // A limit of zero or below gives 0.
    EXPECT_EQ(randomInt(0), 0);
    EXPECT_EQ(randomInt(-4), 0);
    for (int i = 0; i < 100; ++i) {
        const int r = randomInt(6);
        EXPECT_TRUE(r >= 0 && r < 6);
        const float u = randomUnit();
        EXPECT_TRUE(u >= 0.0f && u <= 1.0f);
    }
    unsigned char bytes[4] = {1, 2, 3, 4};
    zeroMemory(bytes, 3);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 4);
}

TEST(NumericHelpers, StringsEqualIgnoresAsciiCaseOnly)
{
    EXPECT_TRUE(stringsEqual(CQelString(u"Abc"), CQelString(u"aBC")));
    EXPECT_FALSE(stringsEqual(CQelString(u"\u00c9"), CQelString(u"\u00e9")));
    EXPECT_FALSE(stringsEqual(CQelString(u"ab"), CQelString(u"abc")));
}

TEST(NumericHelpers, CreateDirectoriesMakesMissingParents)
{
    testsupport::TempFolder folder;
    const std::string root = folder.path();
    ASSERT_FALSE(root.empty());
    // The relative paths below depend on this directory.
    ASSERT_EQ(chdir(root.c_str()), 0);
    ASSERT_EQ(mkdir("a", 0700), 0);

    // Backslashes separate folders, and the existing "a" must not stop the creation of the rest.
    sysCreateDirectories(CQelString(u"a\\b\\c"));
    struct stat st {};
    EXPECT_EQ(stat("a/b/c", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A path without any separator creates nothing.
    sysCreateDirectories(CQelString(u"name"));
    EXPECT_NE(stat("name", &st), 0);

    sysCreateDirectories(fromUtf8(root + "/x/y/z"));
    EXPECT_EQ(stat("x/y/z", &st), 0);
    EXPECT_TRUE(sysFileExists(fromUtf8(root + "/x/y")));
    EXPECT_EQ(sysGetFileSize64(fromUtf8(root + "/nothing")), -1);
    sysQueryFile(u"nothing");

    // Leaves the temporary folder before its object is destroyed.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(NumericHelpersDeath, SysExitEndsWithTheCode)
{
    // The exit happens in a child process, so the test run goes on.
    EXPECT_EXIT(sysExit(42), testing::ExitedWithCode(42), "");
}
