// The crosshair picture and the particle sheets of the game folder
// (tools/spritegen), read back with ImageMagick: the crosshair glyphs fill
// the rectangles the tools' HUD items name and nothing else, and every
// frame of a sheet is a shape of its own that fades out before its cell's
// border.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SpriteLayout.h"
#include "bitmap/MagickPicture.h"
#include "system/TestProcesses.h"

namespace {

using Pixels = testsupport::MagickPicture;

Pixels readPicture(const std::string& name)
{
    Pixels p = testsupport::readMagickPicture(std::string(ORB_GAME_DIR) + "/" + name);
    EXPECT_TRUE(p.valid()) << name;
    return p;
}

TEST(SpriteFiles, TheCrosshairGlyphsFillTheirRectanglesAndNothingElse)
{
    const Pixels p = readPicture(spritegen::kCrosshairImage);
    ASSERT_EQ(p.width, spritegen::kCrosshairImageSize);
    ASSERT_EQ(p.height, spritegen::kCrosshairImageSize);
    const auto inCell = [](int x, int y) {
        for (const spritegen::Cell& c : spritegen::kCrosshairs)
            if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height)
                return true;
        return false;
    };
    for (const spritegen::Cell& c : spritegen::kCrosshairs) {
        SCOPED_TRACE(c.name);
        int opaque = 0;
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x)
                opaque += p.alpha(x, y) > 128;
        EXPECT_GT(opaque, 20);
        // The glyph sits in the middle: the cell's rim stays clear.
        for (int i = 0; i < c.width; ++i) {
            EXPECT_EQ(p.alpha(c.x + i, c.y), 0);
            EXPECT_EQ(p.alpha(c.x + i, c.y + c.height - 1), 0);
        }
    }
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!inCell(x, y)) {
                ASSERT_EQ(p.alpha(x, y), 0) << x << ", " << y;
            }
}

TEST(SpriteFiles, EveryFrameOfASheetFadesOutBeforeItsCellsBorder)
{
    for (const spritegen::Sheet& s : spritegen::kSheets) {
        SCOPED_TRACE(s.image);
        const Pixels colour = readPicture(s.image);
        ASSERT_EQ(colour.width, s.size);
        ASSERT_EQ(colour.height, s.size);
        // A .jpg sheet keeps its coverage in the grey alpha picture.
        const Pixels cover = s.alphaImage ? readPicture(s.alphaImage) : colour;
        ASSERT_EQ(cover.width, s.size);
        const auto coverage = [&](int x, int y) { return s.alphaImage ? cover.red(x, y) : cover.alpha(x, y); };
        const int cell = s.size / s.frames;
        std::vector<int> peaks;
        for (int fy = 0; fy < s.frames; ++fy)
            for (int fx = 0; fx < s.frames; ++fx) {
                SCOPED_TRACE(std::to_string(fx) + ", " + std::to_string(fy));
                int peak = 0, border = 0;
                for (int y = 0; y < cell; ++y)
                    for (int x = 0; x < cell; ++x) {
                        const int v = coverage(fx * cell + x, fy * cell + y);
                        peak = std::max(peak, v);
                        if (x == 0 || y == 0 || x == cell - 1 || y == cell - 1)
                            border = std::max(border, v);
                    }
                EXPECT_GT(peak, 150);
                // JPEG's blocks leave a trace of noise; a PNG border is clear.
                EXPECT_LE(border, s.alphaImage ? 12 : 0);
                peaks.push_back(peak);
            }
        EXPECT_EQ(int(peaks.size()), s.frames * s.frames);
    }
}

} // namespace
