// The skin files tools/skingen wrote, read back by ImageMagick: sizes,
// formats and, in the test skin, the colour of every region as SkinLayout.h
// gives it (the GUI tests and the screen checks rely on both).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SkinLayout.h"
#include "support/SkinFixture.h"
#include "system/TestProcesses.h"

namespace {

// The pixels of an image file as 8-bit RGB rows, top row first.
struct Pixels {
    int width = 0, height = 0;
    std::string rgb;
    skinlayout::Rgb at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2])};
    }
};

// The file decoded by ImageMagick; its format name in *format.
bool readPixels(const std::string& path, Pixels& out, std::string* format)
{
    std::string listing;
    // "PNG 128 128" then the pixels: one run of the converter.
    if (testsupport::runTool({"convert", path, "-depth", "8", "-print", "%m %w %h\n", "rgb:-"}, &listing) != 0)
        return false;
    const size_t line = listing.find('\n');
    char name[16] = {};
    if (line == std::string::npos ||
        std::sscanf(listing.c_str(), "%15s %d %d", name, &out.width, &out.height) != 3)
        return false;
    *format = name;
    out.rgb = listing.substr(line + 1);
    return out.rgb.size() == static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3;
}

TEST(SkinGenerator, TestSkinHasTheLayoutsSizesFormatsAndRegionColours)
{
    const std::string folder = guitest::testSkinFolder();
    ASSERT_FALSE(folder.empty());
    for (int i = 0; i < skinlayout::fileCount(); ++i) {
        const skinlayout::SkinFile f = skinlayout::file(i);
        SCOPED_TRACE(std::string(f.name));
        Pixels pixels;
        std::string format;
        ASSERT_TRUE(readPixels(folder + "/" + std::string(f.name), pixels, &format));
        EXPECT_EQ(pixels.width, f.width);
        EXPECT_EQ(pixels.height, f.height);
        const char* expectedFormat = f.format == skinlayout::Format::Png    ? "PNG"
                                     : f.format == skinlayout::Format::Jpeg ? "JPEG"
                                                                            : "BMP";
        EXPECT_EQ(format.rfind(expectedFormat, 0), 0u) << format;
        // Every pixel of the lossless files; the JPEG files within 3 steps.
        const int tolerance = f.format == skinlayout::Format::Jpeg ? 3 : 0;
        int wrong = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const skinlayout::Rgb want = skinlayout::testColourAt(f, x, y);
                const skinlayout::Rgb got = pixels.at(x, y);
                if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
                    std::abs(got.b - want.b) > tolerance) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got.r) << "," << int(got.g) << ","
                                      << int(got.b) << " instead of " << int(want.r) << "," << int(want.g) << ","
                                      << int(want.b);
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The HUD compass of the game's look: a square picture, a red needle above
// the centre, a white one below, transparent corners.
TEST(SkinGenerator, GameLookHasTheCompassRose)
{
#ifdef ORB_GAME_DIR
    const std::string path = std::string(ORB_GAME_DIR) + "/hud/compass.png";
    Pixels pixels;
    std::string format;
    ASSERT_TRUE(readPixels(path, pixels, &format)) << path;
    EXPECT_EQ(format, "PNG");
    ASSERT_EQ(pixels.width, 128);
    ASSERT_EQ(pixels.height, 128);
    const skinlayout::Rgb north = pixels.at(64, 30), south = pixels.at(64, 98);
    EXPECT_GT(north.r, 180);
    EXPECT_LT(north.g, 80);
    EXPECT_GT(south.g, 200);
    EXPECT_GT(south.b, 200);
    std::string alpha;
    ASSERT_EQ(testsupport::runTool({"convert", path, "-alpha", "extract", "-depth", "8", "-crop", "1x1+2+2", "gray:-"},
                                   &alpha),
              0);
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(alpha[0]), 0) << "transparent corner";
#else
    GTEST_SKIP() << "no game folder in this build";
#endif
}

// The player HUD's screen effects: the hurt overlay is clear in its middle
// and dark red at its rim; the level-up glow is golden in its middle and
// clear at its border. Read by ImageMagick.
TEST(SkinGenerator, GameLookHasTheHurtAndLevelUpOverlays)
{
#ifdef ORB_GAME_DIR
    auto alphaAt = [](const std::string& path, int x, int y) {
        std::string alpha;
        EXPECT_EQ(testsupport::runTool({"convert", path, "-alpha", "extract", "-depth", "8", "-crop",
                                        "1x1+" + std::to_string(x) + "+" + std::to_string(y), "gray:-"},
                                       &alpha),
                  0);
        return alpha.size() == 1 ? static_cast<unsigned char>(alpha[0]) : -1;
    };
    const struct {
        const char* file;
        int width, height;
        int clearX, clearY;   // a transparent pixel
        int strongX, strongY; // a strongly covering one
        bool red;             // its colour: dark red, else gold
    } rows[] = {{"/hud/bloodscreen.png", 256, 256, 128, 128, 2, 2, true},
                {"/hud/levelupimage.png", 256, 128, 2, 2, 128, 64, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = std::string(ORB_GAME_DIR) + row.file;
        Pixels pixels;
        std::string format;
        ASSERT_TRUE(readPixels(path, pixels, &format)) << path;
        EXPECT_EQ(format, "PNG");
        ASSERT_EQ(pixels.width, row.width);
        ASSERT_EQ(pixels.height, row.height);
        EXPECT_EQ(alphaAt(path, row.clearX, row.clearY), 0);
        EXPECT_GT(alphaAt(path, row.strongX, row.strongY), 180);
        const skinlayout::Rgb p = pixels.at(row.strongX, row.strongY);
        EXPECT_GT(p.r, 100);
        if (row.red)
            EXPECT_EQ(p.g + p.b, 0);
        else
            EXPECT_GT(p.g, 180);
    }
#else
    GTEST_SKIP() << "no game folder in this build";
#endif
}

} // namespace
