// The trim of a texture region to what the alpha test can keep, on a leaf
// sprite and a fir that ImageMagick drew: no bilinear sample outside the
// trim's card (the rectangle, or for the fir's slanted sides a convex quad
// within it) passes at any level of ImageMagick's own box-filtered mip
// chain, the trim hugs ImageMagick's bounding box of the opaque texels, also
// for a smaller upload (the player's texture size), opaque and empty
// regions keep their whole range, and a material's region is trimmed with
// what its page's neighbours blend into it (swapped corners too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap/MagickPicture.h"
#include "containers/Array2D.h"
#include "gl/texture/GLTextureObject.h"
#include "math/Vector.h"
#include "software/BinBitmap.h"
#include "support/OstrelTablesFixture.h"
#include "system/TestProcesses.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/world/RegionTrim.h"

namespace {

using testsupport::MagickPicture;

// Two leaves and a stalk off the centre of a 64 x 64 tile, the rest clear.
const std::vector<std::string> kLeafDrawing = {
    "-fill", "rgba(40,140,50,1)", "-draw", "ellipse 26,38 12,8 0,360", "-draw", "circle 42,22 47,24",
    "-draw", "rectangle 30,40 32,50"};
// A fir most of the tile wide: three tiers narrowing upwards over a trunk.
const std::vector<std::string> kFirDrawing = {
    "-fill", "rgba(30,90,40,1)", "-draw", "polygon 32,4 18,22 46,22", "-draw", "polygon 32,14 12,36 52,36",
    "-draw", "polygon 32,28 6,52 58,52", "-fill", "rgba(90,60,40,1)", "-draw", "rectangle 29,52 35,60"};

// The card's corner q of a trimmed region.
CVector2 cardCorner(const COstrelTextureRect& rect, int q)
{
    return CVector2(rect.card[2 * q], rect.card[2 * q + 1]);
}

float turn(const CVector2& o, const CVector2& a, const CVector2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether (s, t) lies within the card (on its sides counts as within).
bool onCard(const COstrelTextureRect& rect, float s, float t)
{
    for (int q = 0; q < 4; ++q)
        if (turn(cardCorner(rect, q), cardCorner(rect, (q + 1) % 4), CVector2(s, t)) < 0.0f)
            return false;
    return true;
}

float cardArea(const COstrelTextureRect& rect)
{
    return (turn(cardCorner(rect, 0), cardCorner(rect, 1), cardCorner(rect, 2)) +
            turn(cardCorner(rect, 0), cardCorner(rect, 2), cardCorner(rect, 3))) /
           2.0f;
}

qel_refptr<CQelBitmap> bitmapOf(const MagickPicture& picture)
{
    qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
    bitmap->setSize(picture.width, picture.height, 3);
    Array2D<CVector4> pixels;
    pixels.setSize(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            pixels.get(x, y) = CVector4(float(picture.at(x, y, 0)) / 255.0f, float(picture.at(x, y, 1)) / 255.0f,
                                        float(picture.at(x, y, 2)) / 255.0f, float(picture.alpha(x, y)) / 255.0f);
    bitmap->setAsArrayVec(pixels, 3, nullptr);
    return qel_refptr<CQelBitmap>(bitmap.get());
}

// Bilinear alpha of a picture at image fractions (x, y), edges repeating.
float bilinearAlpha(const MagickPicture& p, float x, float y)
{
    const float fx = x * float(p.width) - 0.5f, fy = y * float(p.height) - 0.5f;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float ax = fx - float(ix), ay = fy - float(iy);
    auto a = [&](int i, int j) {
        return float(p.alpha(((i % p.width) + p.width) % p.width, ((j % p.height) + p.height) % p.height)) / 255.0f;
    };
    return (1 - ay) * ((1 - ax) * a(ix, iy) + ax * a(ix + 1, iy)) + ay * ((1 - ax) * a(ix, iy + 1) + ax * a(ix + 1, iy + 1));
}

class RegionTrim : public testsupport::OstrelTablesFixture {
protected:
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        for (const auto& [name, drawing] : {std::pair{"leaf", &kLeafDrawing}, std::pair{"fir", &kFirDrawing}}) {
            std::vector<std::string> args = {"convert", "-size", "64x64", "xc:none"};
            args.insert(args.end(), drawing->begin(), drawing->end());
            args.push_back("PNG32:" + file((std::string(name) + ".png").c_str()));
            ASSERT_EQ(testsupport::runTool(args), 0);
        }
        leaf = testsupport::readMagickPicture(file("leaf.png"));
        ASSERT_TRUE(leaf.valid());
        fir = testsupport::readMagickPicture(file("fir.png"));
        ASSERT_TRUE(fir.valid());
    }
    void TearDown() override
    {
        CBaseGLObject::setSceneTextureSizeLimit(0);
        OstrelTablesFixture::TearDown();
    }
    std::string file(const char* name) { return toUtf8(path(name)); }

    // The region of the whole tile, trimmed.
    static COstrelTextureRect trimmedTile(CQelBitmap& bitmap)
    {
        COstrelTextureRect rect; // (0, 0) - (1, 1)
        CUploadAlpha::of(bitmap).trim(rect);
        return rect;
    }

    // ImageMagick's level `level` of a sprite (box filter, halved per
    // level). Uploaded at a limit of 16 the sprite is first stretched to 16
    // (four times smaller) by a bilinear sample at each texel's centre, as
    // ImageMagick's point distortion with bilinear interpolation makes it.
    MagickPicture magickLevel(const std::string& sprite, int level, int limit)
    {
        const int side = 64 >> level;
        const std::string tag = sprite + "-" + std::to_string(limit) + "-level" + std::to_string(level);
        const std::string out = file((tag + ".png").c_str());
        const std::string size = std::to_string(side) + "x" + std::to_string(side) + "!";
        std::vector<std::string> args = {"convert", file((sprite + ".png").c_str())};
        if (limit)
            args.insert(args.end(), {"-filter", "point", "-interpolate", "bilinear", "-distort", "resize",
                                     std::to_string(limit) + "x" + std::to_string(limit) + "!"});
        args.insert(args.end(), {"-filter", "box", "-resize", size, "PNG32:" + out});
        EXPECT_EQ(testsupport::runTool(args), 0);
        return testsupport::readMagickPicture(out);
    }

    MagickPicture leaf, fir;
};

} // namespace

TEST_F(RegionTrim, NoSampleOfAnyUploadedLevelPassesOutsideTheCardWhichHugsTheOpaqueTexels)
{
    struct Sprite {
        std::string name;
        const MagickPicture* picture;
        bool slanted; // its sides are slanted: the card is a quad within the rectangle
    };
    for (const Sprite& sprite : {Sprite{"leaf", &leaf, false}, Sprite{"fir", &fir, true}}) {
        qel_refptr<CQelBitmap> bitmap = bitmapOf(*sprite.picture);
        bitmap->setSceneTexture(true);
        float fullArea = 0.0f;
        // The sprite's own size, and the player's texture size uploading it
        // at 16 (its first two levels left out).
        for (int limit : {0, 16}) {
            SCOPED_TRACE(sprite.name + ", scene texture limit " + std::to_string(limit));
            CBaseGLObject::setSceneTextureSizeLimit(limit);
            const COstrelTextureRect rect = trimmedTile(*bitmap);
            // With the corners (0, 0) - (1, 1), s runs with x and t against y.
            const float x0 = rect.trimS0, x1 = rect.trimS1, y0 = 1.0f - rect.trimT1, y1 = 1.0f - rect.trimT0;
            ASSERT_LT(x0, x1);
            ASSERT_LT(y0, y1);
            const float area = (x1 - x0) * (y1 - y0);
            if (limit == 0) {
                fullArea = area;
                if (!sprite.slanted)
                    EXPECT_LT(area, 0.6f) << "the sprite's clear ground is mostly trimmed away";
            } else {
                EXPECT_LE(area, fullArea) << "fewer levels, no wider";
            }

            // The card: convex and counterclockwise like a whole card, from
            // the corner nearest (0, 0), within the tile.
            for (int q = 0; q < 4; ++q) {
                const CVector2 c = cardCorner(rect, q);
                EXPECT_GT(turn(c, cardCorner(rect, (q + 1) % 4), cardCorner(rect, (q + 2) % 4)), 0.0f) << q;
                EXPECT_GE(c.x, 0.0f) << q;
                EXPECT_LE(c.x, 1.0f) << q;
                EXPECT_GE(c.y, 0.0f) << q;
                EXPECT_LE(c.y, 1.0f) << q;
                EXPECT_GE(c.x + c.y, cardCorner(rect, 0).x + cardCorner(rect, 0).y) << q;
            }
            // The fir's quad keeps clearly less than its rectangle.
            EXPECT_LE(cardArea(rect), area + 1e-5f);
            if (sprite.slanted)
                EXPECT_LT(cardArea(rect), 0.85f * area);
            std::printf("%s, limit %d: rectangle %.3f, card %.3f of the tile\n", sprite.name.c_str(), limit, area,
                        cardArea(rect));

            // ImageMagick's bounding box of the texels above one half lies
            // inside, and the trim keeps at most the footprint of the finer
            // levels around it.
            std::string box;
            ASSERT_EQ(testsupport::runTool({"convert", file((sprite.name + ".png").c_str()), "-alpha", "extract",
                                            "-threshold", "50%", "-format", "%@", "info:"},
                                           &box),
                      0);
            int w = 0, h = 0, bx = 0, by = 0;
            ASSERT_EQ(std::sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &bx, &by), 4) << box;
            if (limit == 0) {
                EXPECT_LE(x0 * 64.0f, float(bx));
                EXPECT_LE(y0 * 64.0f, float(by));
                EXPECT_GE(x1 * 64.0f, float(bx + w));
                EXPECT_GE(y1 * 64.0f, float(by + h));
            }
            EXPECT_GT(x0 * 64.0f, float(bx) - 8.0f);
            EXPECT_LT(x1 * 64.0f, float(bx + w) + 8.0f);

            // Every level of ImageMagick's chain that the upload has, sampled
            // on a fine grid outside the card, stays at or below the alpha
            // test's one half.
            for (int level = limit ? 2 : 0; level <= 6; ++level) {
                const MagickPicture p = magickLevel(sprite.name, level, limit);
                ASSERT_TRUE(p.valid()) << level;
                int outside = 0;
                for (int j = 0; j < 256; ++j)
                    for (int i = 0; i < 256; ++i) {
                        const float x = (float(i) + 0.5f) / 256.0f, y = (float(j) + 0.5f) / 256.0f;
                        if (onCard(rect, x, 1.0f - y))
                            continue;
                        ++outside;
                        ASSERT_LE(bilinearAlpha(p, x, y), 0.5f) << "level " << level << " at " << x << ", " << y;
                    }
                EXPECT_GT(outside, 0);
            }
        }
    }
}

TEST_F(RegionTrim, OpaqueAndClearRegionsKeepTheirWholeRange)
{
    struct Case {
        const char* what;
        std::string colour;
    };
    for (const Case& c : {Case{"opaque", "xc:#336622"}, Case{"clear", "xc:none"}}) {
        const std::string name = file((std::string(c.what) + ".png").c_str());
        ASSERT_EQ(testsupport::runTool({"convert", "-size", "32x32", c.colour, "PNG32:" + name}), 0);
        qel_refptr<CQelBitmap> plain = bitmapOf(testsupport::readMagickPicture(name));
        const COstrelTextureRect rect = trimmedTile(*plain);
        EXPECT_EQ(rect.trimS0, 0.0f) << c.what;
        EXPECT_EQ(rect.trimT0, 0.0f) << c.what;
        EXPECT_EQ(rect.trimS1, 1.0f) << c.what;
        EXPECT_EQ(rect.trimT1, 1.0f) << c.what;
    }
}

TEST_F(RegionTrim, TheMaterialRecordTrimsItsRegionWithTheNeighboursOfItsPage)
{
    // Pages of 128 x 64: the sprite on the right, on the left the sprite
    // again or opaque bark.
    auto page = [&](const char* name, bool bark) {
        std::vector<std::string> args = {"convert", "-size", "128x64", "xc:none"};
        for (int x : {0, 64}) {
            if (bark && x == 0) {
                args.insert(args.end(), {"-fill", "rgba(90,60,40,1)", "-draw", "rectangle 0,0 63,63"});
                continue;
            }
            args.insert(args.end(), {"(", "-size", "64x64", "xc:none"});
            args.insert(args.end(), kLeafDrawing.begin(), kLeafDrawing.end());
            args.insert(args.end(), {")", "-geometry", "+" + std::to_string(x) + "+0", "-composite"});
        }
        args.push_back("PNG32:" + file(name));
        EXPECT_EQ(testsupport::runTool(args), 0);
        return bitmapOf(testsupport::readMagickPicture(file(name)));
    };
    qel_refptr<CQelBitmap> twins = page("twins.png", false), barked = page("barked.png", true);
    qel_refptr<CQelBitmap> tile = bitmapOf(leaf);
    const COstrelTextureRect alone = trimmedTile(*tile);

    // Beside its twin (the tile repeated, as it repeats alone) the region
    // trims as the tile alone.
    COstrelMaterialInfo* m = tables->getMaterialInfo(120);
    m->setLayerRegionAll(twins.get(), 0, 128, 64, 1.0f, 64, 0, 128, 64, 0.0f);
    const SOstrelSubLayer& sub = m->getLayerSet(0).sub[0];
    EXPECT_NEAR(sub.trim[0], alone.trimS0, 1e-4f);
    EXPECT_NEAR(sub.trim[1], alone.trimT0, 1e-4f);
    EXPECT_NEAR(sub.trim[2], alone.trimS1, 1e-4f);
    EXPECT_NEAR(sub.trim[3], alone.trimT1, 1e-4f);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(sub.card[i], alone.card[i], 1e-4f) << i;

    // Beside bark, the coarse levels blend the bark into the region's
    // side: that side is kept; the bark keeps its whole range.
    COstrelMaterialInfo* leafBeside = tables->getMaterialInfo(121);
    leafBeside->setLayerRegionAll(barked.get(), 0, 128, 64, 1.0f, 64, 0, 128, 64, 0.0f);
    EXPECT_LT(leafBeside->getLayerSet(0).sub[0].trim[0], alone.trimS0);
    COstrelMaterialInfo* bark = tables->getMaterialInfo(122);
    bark->setLayerRegionAll(barked.get(), 0, 128, 64, 1.0f, 0, 0, 64, 64, 0.0f);
    const float* whole = bark->getLayerSet(0).sub[0].trim;
    EXPECT_EQ(whole[0], 0.0f);
    EXPECT_EQ(whole[1], 0.0f);
    EXPECT_EQ(whole[2], 1.0f);
    EXPECT_EQ(whole[3], 1.0f);

    // Swapped corners: the same texels at 1 - s and 1 - t.
    const float before[4] = {sub.trim[0], sub.trim[1], sub.trim[2], sub.trim[3]};
    float card[8];
    std::copy(sub.card, sub.card + 8, card);
    m->swapLayerCorners(0, 0);
    // The card turns half round and starts again nearest (0, 0).
    for (int q = 0; q < 4; ++q) {
        EXPECT_FLOAT_EQ(sub.card[2 * q], 1.0f - card[2 * ((q + 2) % 4)]) << q;
        EXPECT_FLOAT_EQ(sub.card[2 * q + 1], 1.0f - card[2 * ((q + 2) % 4) + 1]) << q;
    }
    EXPECT_FLOAT_EQ(sub.trim[0], 1.0f - before[2]);
    EXPECT_FLOAT_EQ(sub.trim[1], 1.0f - before[3]);
    EXPECT_FLOAT_EQ(sub.trim[2], 1.0f - before[0]);
    EXPECT_FLOAT_EQ(sub.trim[3], 1.0f - before[1]);
}
