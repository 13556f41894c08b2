// The sky's pictures of the game folder (tools/skingen, SkyLayout.h), read
// back with ImageMagick and Python's XML parser: the moon is a bright disc
// on a transparent surround, the star fades to nothing at its border, the
// cloud layer and the water's normal map tile, and the sky layout names the
// cells the engine's bitmap document finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "SkyLayout.h"
#include "core/RefPtr.h"
#include "resource/XMLBitmap.h"
#include "io/FolderMountScope.h"
#include "bitmap/MagickPicture.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

using Pixels = testsupport::MagickPicture;

Pixels readPicture(const std::string& name)
{
    Pixels p = testsupport::readMagickPicture(std::string(ORB_GAME_DIR) + "/" + name);
    EXPECT_TRUE(p.valid()) << name;
    return p;
}

TEST(SkyImages, TheMoonIsABrightDiscAndTheStarFadesToItsBorder)
{
    const Pixels sky = readPicture(skylayout::kSkyImage);
    ASSERT_EQ(sky.width, skylayout::kSkySize);
    const skylayout::Cell& moon = skylayout::kSkyCells[1];
    ASSERT_STREQ(moon.name, "MOON");
    const int cx = (moon.minX + moon.maxX) / 2, cy = (moon.minY + moon.maxY) / 2;
    EXPECT_EQ(sky.at(cx, cy, 3), 255);
    EXPECT_GT(sky.at(cx + 8, cy - 8, 0), 200);
    for (auto [x, y] : {std::pair{moon.minX, moon.minY}, {moon.maxX - 1, moon.minY}, {moon.minX, moon.maxY - 1}, {moon.maxX - 1, moon.maxY - 1}})
        EXPECT_EQ(sky.at(x, y, 3), 0) << x << ", " << y;

    const Pixels star = readPicture(skylayout::kStarImage);
    ASSERT_EQ(star.width, skylayout::kStarSize);
    const int c = star.width / 2;
    EXPECT_GT(star.at(c, c, 3), 240);
    int previous = 256;
    for (int x = c; x < star.width; ++x) {
        EXPECT_LE(star.at(x, c, 3), previous) << x;
        previous = star.at(x, c, 3);
    }
    for (int i = 0; i < star.width; ++i) {
        EXPECT_EQ(star.at(i, 0, 3), 0);
        EXPECT_EQ(star.at(0, i, 3), 0);
    }
}

TEST(SkyImages, TheCloudLayerAndTheWaterNormalsTile)
{
    for (const char* name : {skylayout::kCloudColourImage, skylayout::kCloudAlphaImage, skylayout::kWaterNormalImage}) {
        SCOPED_TRACE(name);
        const Pixels p = readPicture(name);
        ASSERT_GT(p.width, 0);
        // The last column meets the first (and the last row the first) as
        // neighbours do inside the picture: the largest step across the seam
        // is no larger than the largest step between two inner neighbours.
        int seam = 0, inner = 0;
        for (int i = 0; i < p.height; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                seam = std::max(seam, std::abs(p.at(p.width - 1, i, ch) - p.at(0, i, ch)));
                seam = std::max(seam, std::abs(p.at(i, p.height - 1, ch) - p.at(i, 0, ch)));
                for (int x = 1; x < p.width; ++x)
                    inner = std::max(inner, std::abs(p.at(x, i, ch) - p.at(x - 1, i, ch)));
            }
        EXPECT_LE(seam, inner + 2);
    }
}

TEST(SkyImages, ThePythonParserAndTheBitmapDocumentReadTheSameCells)
{
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                    "import sys, xml.etree.ElementTree as E\n"
                                    "for e in E.parse(sys.argv[1]).iter():\n"
                                    "  if 'OstrelMaterial_Material' in e.attrib:\n"
                                    "    a = e.attrib\n"
                                    "    print(a['OstrelMaterial_Material'], a['bounds_minx'], a['bounds_miny'], a['bounds_maxx'], a['bounds_maxy'])\n",
                                    std::string(ORB_GAME_DIR) + "/" + skylayout::kSkyLayout},
                                   &out),
              0)
        << out;
    std::string expected;
    for (const skylayout::Cell& c : skylayout::kSkyCells)
        expected += std::string(c.name) + " " + std::to_string(c.minX) + " " + std::to_string(c.minY) + " " +
                    std::to_string(c.maxX) + " " + std::to_string(c.maxY) + "\n";
    EXPECT_EQ(out, expected);

    testsupport::FolderMountScope game(ORB_GAME_DIR);
    ASSERT_TRUE(game.mounted());
    qel_refptr<CXMLBitmapController> document = new CXMLBitmapController();
    document->getBitmap(fromUtf8(skylayout::kSkyImage), fromUtf8(skylayout::kSkyLayout));
    for (const skylayout::Cell& c : skylayout::kSkyCells) {
        SCOPED_TRACE(c.name);
        const CXMLBitmapObjectInfo info(document.get(), fromUtf8(c.name));
        ASSERT_TRUE(info.found());
        EXPECT_EQ(info.minX, float(c.minX));
        EXPECT_EQ(info.minY, float(c.minY));
        EXPECT_EQ(info.maxX, float(c.maxX));
        EXPECT_EQ(info.maxY, float(c.maxY));
    }
}

} // namespace
