// The texture atlas packer: depth-first placement in pages, a new page when
// the others are full, borders repeating the opposite edges (read back from
// the page pixels), names placed twice, unknown names, bitmaps too large for
// a page or for the item size, and the debug pages read by ImageMagick.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bitmap/PixelImage.h"
#include "core/LogCapture.h"
#include "engine/LightmapGenerator.h"
#include "containers/Array2D.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

using testsupport::TempFolder;

// An RGB bitmap whose pixel (x, y) has red x, green y and blue b.
qel_refptr<CQelBitmap> gradient(int w, int h, int blue = 7) { return testsupport::gradientBitmap(w, h, blue); }

// The pixels of a bitmap, converted once; read many pixels from it.
Array2D<CVector4> pixelsOf(CQelBitmap* bitmap)
{
    Array2D<CVector4> pixels;
    bitmap->getAsArrayVec(pixels, nullptr);
    return pixels;
}

std::array<int, 3> pixelOf(const Array2D<CVector4>& pixels, int x, int y)
{
    const CVector4& p = pixels.get(x, y);
    return {int(p.x * 255.0f + 0.5f), int(p.y * 255.0f + 0.5f), int(p.z * 255.0f + 0.5f)};
}

// One pixel: converts the whole bitmap, so only for a few reads.
std::array<int, 3> pixelOf(CQelBitmap* bitmap, int x, int y)
{
    return pixelOf(pixelsOf(bitmap), x, y);
}

SLightmapItem item(const char16_t* name, CQelBitmap* bitmap)
{
    return SLightmapItem{CQelString(name, false), bitmap};
}

class LightmapAtlas : public ::testing::Test {
protected:
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
};

TEST_F(LightmapAtlas, PlacesDepthFirstAndOpensPagesAsNeeded)
{
    qel_refptr<CLightmapGenerator> atlas = new CLightmapGenerator(256, 256, 1, canvas.get(), 0, 256, 256);
    qel_refptr<CQelBitmap> tile = gradient(128, 128);
    const std::u16string names[5] = {u"a", u"b", u"c", u"d", u"e"};
    struct Expected {
        int left, top, page;
    };
    const Expected expected[5] = {{0, 0, 0}, {0, 128, 0}, {128, 0, 0}, {128, 128, 0}, {0, 0, 1}};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(atlas->add(item(names[i].c_str(), tile.get())));
    EXPECT_EQ(atlas->getPageCount(), 2);
    for (int i = 0; i < 5; ++i) {
        const SLightmapPlacement p = atlas->getPlacement(CQelString(names[i].c_str(), false));
        EXPECT_EQ(p.left, expected[i].left) << i;
        EXPECT_EQ(p.top, expected[i].top) << i;
        EXPECT_EQ(p.right, expected[i].left + 128) << i;
        EXPECT_EQ(p.bitmap, atlas->getPage(expected[i].page)->bitmap.get()) << i;
        EXPECT_EQ(p.ownerIndex0, -1);
    }
    EXPECT_EQ(atlas->getPage(2), nullptr);
    EXPECT_EQ(atlas->getPage(-1), nullptr);
    // Drawn where placed: (10, 20) of the bitmap at the fourth place.
    EXPECT_EQ(pixelOf(atlas->getPage(0)->bitmap.get(), 138, 148), (std::array<int, 3>{10, 20, 7}));
}

TEST_F(LightmapAtlas, APageSizedBitmapNeedsNoSplitAndAnOversizedOneNoPage)
{
    qel_refptr<CLightmapGenerator> atlas = new CLightmapGenerator(256, 256, 1, canvas.get(), 0, 512, 512);
    qel_refptr<CQelBitmap> full = gradient(256, 256);
    ASSERT_TRUE(atlas->add(item(u"full", full.get())));
    EXPECT_EQ(dynamic_cast<CLightmapArea*>(atlas->getPage(0)->partition->getRoot())->used, true);

    testsupport::LogCapture log;
    qel_refptr<CQelBitmap> huge = gradient(300, 10);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(atlas->add(item(u"huge", huge.get())));
    EXPECT_EQ(atlas->getPageCount(), 1);
    EXPECT_EQ(atlas->getPlacement(u"huge").bitmap, nullptr);
}

TEST_F(LightmapAtlas, BordersRepeatTheOppositeEdges)
{
    qel_refptr<CLightmapGenerator> atlas = new CLightmapGenerator(256, 256, 1, canvas.get(), 32, 256, 256);
    qel_refptr<CQelBitmap> tile = gradient(64, 64);
    ASSERT_TRUE(atlas->add(item(u"tile", tile.get())));
    const SLightmapPlacement p = atlas->getPlacement(u"tile");
    EXPECT_EQ(std::vector<int>({p.left, p.top, p.right, p.bottom}), std::vector<int>({32, 32, 96, 96}));
    const Array2D<CVector4> page = pixelsOf(atlas->getPage(0)->bitmap.get());
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int sx = (x - 32 + 64) % 64, sy = (y - 32 + 64) % 64;
            if (pixelOf(page, x, y) != std::array<int, 3>{sx, sy, 7} && ++wrong == 1)
                ADD_FAILURE() << "first wrong pixel at " << x << ", " << y;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(LightmapAtlas, SmallAndOversizedBitmapsStayInsideTheirArea)
{
    // Narrower than the border: the border holds only what the image has.
    qel_refptr<CLightmapGenerator> atlas = new CLightmapGenerator(256, 256, 1, canvas.get(), 16, 64, 64);
    qel_refptr<CQelBitmap> narrow = gradient(4, 40, 9);
    ASSERT_TRUE(atlas->add(item(u"narrow", narrow.get())));
    CQelBitmap* page = atlas->getPage(0)->bitmap.get();
    EXPECT_EQ(pixelOf(page, 15, 16), (std::array<int, 3>{3, 0, 9}));
    EXPECT_EQ(pixelOf(page, 11, 16), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixelOf(page, 20, 16), (std::array<int, 3>{0, 0, 9}));

    // Wider than the item size: drawn clipped to its 64-pixel area, so the
    // next placement beside it keeps its own pixels.
    qel_refptr<CQelBitmap> wide = gradient(100, 10, 11);
    qel_refptr<CQelBitmap> next = gradient(8, 8, 13);
    ASSERT_TRUE(atlas->add(item(u"wide", wide.get())));
    ASSERT_TRUE(atlas->add(item(u"next", next.get())));
    const SLightmapPlacement w = atlas->getPlacement(u"wide");
    const SLightmapPlacement n = atlas->getPlacement(u"next");
    EXPECT_EQ(w.right - w.left, 64);
    EXPECT_EQ(pixelOf(page, w.left + 63, w.top), (std::array<int, 3>{63, 0, 11}));
    EXPECT_EQ(pixelOf(page, n.left, n.top), (std::array<int, 3>{0, 0, 13}));
    EXPECT_EQ(pixelOf(page, w.right + 16, w.top)[2], 0); // right of the border: untouched
}

TEST_F(LightmapAtlas, NamesPlacedTwiceAndUnknownNames)
{
    qel_refptr<CLightmapGenerator> atlas = new CLightmapGenerator(256, 256, 1, canvas.get(), 0, 256, 256);
    qel_refptr<CQelBitmap> first = gradient(64, 64, 1), second = gradient(64, 64, 2);
    ASSERT_TRUE(atlas->add(item(u"same", first.get())));
    ASSERT_TRUE(atlas->add(item(u"same", second.get())));
    EXPECT_EQ(atlas->getPlacementCount(), 2);
    const SLightmapPlacement p = atlas->getPlacement(u"same");
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(pixelOf(atlas->getPage(0)->bitmap.get(), 0, 64), (std::array<int, 3>{0, 0, 0})); // second not drawn

    atlas->getPage(0)->ownerIndex0 = 5;
    EXPECT_EQ(atlas->getPlacement(u"same").ownerIndex0, 5);
    const SLightmapPlacement unknown = atlas->getPlacement(u"never");
    EXPECT_EQ(std::vector<int>({unknown.left, unknown.top, unknown.right, unknown.bottom, unknown.ownerIndex0,
                                unknown.ownerIndex1}),
              std::vector<int>({0, 0, 64, 64, -1, -1}));
    EXPECT_EQ(unknown.bitmap, nullptr);
}

TEST_F(LightmapAtlas, DebugPagesAreJpegFilesOfThePageSize)
{
    TempFolder tmp;
    qel_refptr<CLightmapGenerator> atlas = new CLightmapGenerator(128, 96, 1, canvas.get(), 0, 128, 96);
    qel_refptr<CQelBitmap> tile = gradient(128, 96);
    ASSERT_TRUE(atlas->add(item(u"a", tile.get())));
    ASSERT_TRUE(atlas->add(item(u"b", tile.get())));
    ASSERT_TRUE(atlas->saveDebugPages(u"\u00A7" + fromUtf8(tmp.path())));
    for (const char* name : {"lightmapdebug0.jpg", "lightmapdebug1.jpg"}) {
        std::string out;
        EXPECT_EQ(testsupport::runTool({"identify", "-format", "%m %w %h", tmp.file(name)}, &out), 0) << name;
        EXPECT_EQ(out, "JPEG 128 96") << name;
    }
}

} // namespace
