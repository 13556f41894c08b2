/*
 * Checks DrawStretch on canvases of 32-bit floats, where results can be compared without 8-bit
 * rounding, and at the end on formats 1 to 12. FloatTarget starts with its channels at -1,
 * covered() turns the written pixels into a bounding box and a count, and coordinates() makes
 * bitmaps whose colours tell the source position. The smudge tests depend on state: the first
 * stamp attaches a buffer to the DrawInfo, and the next stamp must be given the same DrawInfo to
 * carry the paint on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math/Noise.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "software/DrawSupport.h"
#include "software/Smudge.h"

namespace {

// A canvas over its own RGBA floats (format 12), every channel -1 (untouched).
struct FloatTarget {
    // A row is w * 16 bytes, four 4-byte floats a pixel. The canvas writes into the vector's own
    // storage, so pixels may be changed in place but not resized.
    FloatTarget(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, CVector4(-1, -1, -1, -1))
    {
        canvas->setSurface(pixels.data(), w, h, w * 16, 128, 12);
    }
    CVector4& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    // Looks at alpha alone, so it suits drawings that do not write an alpha of -1, and it tells
    // nothing after fill() has overwritten the mark.
    bool untouched(int x, int y) { return at(x, y).w == -1.0f; }
    void fill(const CVector4& c) { std::fill(pixels.begin(), pixels.end(), c); }
    int width, height;
    std::vector<CVector4> pixels;
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
};

// A float bitmap (format 12) with its pixels set by f(x, y).
template <class F>
qel_refptr<CBinBitmap> floatBitmap(int w, int h, F f)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(w, h, 12);
    auto* px = reinterpret_cast<CVector4*>(b->getPixels());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[y * w + x] = f(x, y);
    return b;
}

// Column and row encoded as (x / 64, y / 64, 0.5, 1).
qel_refptr<CBinBitmap> coordinates(int w, int h)
{
    // Steps of 1 / 64 are exact in a float, so multiplying by 64 and rounding gives the column and
    // row back. Alpha 1 sets written pixels apart from the -1 mark.
    return floatBitmap(w, h, [](int x, int y) { return CVector4(x / 64.0f, y / 64.0f, 0.5f, 1.0f); });
}

struct Covered {
    // Starts inside out, so the first written pixel replaces all four edges. x1 and y1 are the
    // last written pixel, not one past it; with count 0 the edges mean nothing.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};

Covered covered(FloatTarget& t)
{
    Covered c;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if (!t.untouched(x, y)) {
                c.x0 = std::min(c.x0, x);
                c.y0 = std::min(c.y0, y);
                c.x1 = std::max(c.x1, x);
                c.y1 = std::max(c.y1, y);
                ++c.count;
            }
    return c;
}

DrawInfo nearest()
{
    DrawInfo d;
    // Without filtering a pixel shows a single source pixel, so an encoded column is not mixed
    // with its neighbour.
    d.filter = false;
    return d;
}

TEST(SoftwareStretch, DestinationEdgesSnapToSixteenthsAndRoundUp)
{
    // An edge is rounded to 1 / 16 and then up to a whole pixel: 10.5 becomes 11, so the last
    // pixel is 10. 0.03 * 16 = 0.48 rounds to 0, but 0.04 * 16 = 0.64 rounds to 1 / 16, which
    // moves the edge to pixel 1. A bottom edge at 0.02 rounds to 0 and leaves no height. An edge
    // at -2.5 becomes -2 and is then clipped to 0.
    const struct {
        CRect dst;
        int position[2];
        int x0, y0, x1, y1; // last pixel included; x1 < x0 when nothing is drawn
    } table[] = {
        {CRect(0, 0, 10, 10), {0, 0}, 0, 0, 9, 9},
        {CRect(0.5f, 0.5f, 10.5f, 10.5f), {0, 0}, 1, 1, 10, 10},
        {CRect(0.03f, 0.03f, 4, 4), {0, 0}, 0, 0, 3, 3}, // below 1/32 of a pixel: snaps to 0
        {CRect(0.04f, 0.0f, 4, 4), {0, 0}, 1, 0, 3, 3},
        {CRect(-2.5f, -2.5f, 3, 3), {0, 0}, 0, 0, 2, 2},
        {CRect(0, 0, 4, 4), {3, 5}, 3, 5, 6, 8}, // moved by the canvas position
        {CRect(4, 0, 0, 4), {0, 0}, 0, 0, -1, -1}, // mirrored destination
        {CRect(0, 0, 4, 0.02f), {0, 0}, 0, 0, -1, -1},
    };
    qel_refptr<CBinBitmap> bitmap = coordinates(8, 8);
    for (const auto& row : table) {
        FloatTarget t(16, 16);
        t.canvas->setPosition(CIVector2(row.position[0], row.position[1]));
        t.canvas->DrawStretch(row.dst, CRect(0, 0, 8, 8), bitmap.get(), nearest());
        const Covered c = covered(t);
        if (row.x1 < row.x0) {
            EXPECT_EQ(c.count, 0);
            continue;
        }
        EXPECT_EQ(c.x0, row.x0);
        EXPECT_EQ(c.y0, row.y0);
        EXPECT_EQ(c.x1, row.x1);
        EXPECT_EQ(c.y1, row.y1);
        // The bounding box alone would hide holes; a count equal to its area rules them out.
        EXPECT_EQ(c.count, (row.x1 - row.x0 + 1) * (row.y1 - row.y0 + 1));
    }
}

TEST(SoftwareStretch, SourceMappingMirrorsRepeatsAndFollowsTheClip)
{
    qel_refptr<CBinBitmap> bitmap = coordinates(8, 8);
    auto column = [](FloatTarget& t, int x, int y) { return static_cast<int>(std::lround(t.at(x, y).x * 64)); };
    auto row = [](FloatTarget& t, int x, int y) { return static_cast<int>(std::lround(t.at(x, y).y * 64)); };
    {
        FloatTarget t(16, 16);
        // 16 pixels over 8 columns step by 0.5: pixel 5 is at 2.5 and reads column 2, and row 15
        // is at 7.5 and reads row 7.
        t.canvas->DrawStretch(CRect(0, 0, 16, 16), CRect(0, 0, 8, 8), bitmap.get(), nearest()); // doubled
        EXPECT_EQ(column(t, 5, 0), 2);
        EXPECT_EQ(row(t, 0, 15), 7);
    }
    {
        FloatTarget t(16, 16);
        // The source rectangle is twice as wide as the bitmap, so pixel 11 reads column 11 - 8 =
        // 3.
        t.canvas->DrawStretch(CRect(0, 0, 16, 1), CRect(0, 0, 16, 1), bitmap.get(), nearest()); // repeats
        EXPECT_EQ(column(t, 11, 0), 3);
    }
    {
        FloatTarget t(8, 1);
        t.canvas->DrawStretch(CRect(0, 0, 8, 1), CRect(8, 0, 0, 1), bitmap.get(), nearest()); // mirrored
        std::vector<int> got;
        for (int x = 0; x < 8; ++x)
            got.push_back(column(t, x, 0));
        EXPECT_EQ(got, (std::vector<int>{0, 7, 6, 5, 4, 3, 2, 1})); // u = 8, 7, ... 1, wrapping at 8
    }
    {
        // Partly above and left of the clip rectangle: the bitmap advances by what was cut.
        FloatTarget t(16, 16);
        // Pixel (4, 3) is the first inside the clip and must show source (4, 3); restarting the
        // bitmap at the clip corner would show (0, 0).
        t.canvas->setViewport(4, 3, 12, 13);
        t.canvas->DrawStretch(CRect(0, 0, 8, 8), CRect(0, 0, 8, 8), bitmap.get(), nearest());
        const Covered c = covered(t);
        EXPECT_EQ(c.x0, 4);
        EXPECT_EQ(c.y0, 3);
        EXPECT_EQ(column(t, 4, 3), 4);
        EXPECT_EQ(row(t, 4, 3), 3);
    }
}

TEST(SoftwareStretch, BilinearBlendsNeighboursWithoutHalfPixelOffset)
{
    // A sampler aimed at pixel centres would put pixel 0 at u = 0.5 * 0.5 - 0.5 = -0.25 and mix in
    // the wrapped column, giving 0.25 instead of 0. At u = 1.5 the neighbours are column 1 and
    // column 2, which wraps to 0, hence 0.5.
    qel_refptr<CBinBitmap> ramp = floatBitmap(2, 1, [](int x, int) { return CVector4(x ? 1.0f : 0.0f, 0, 0, 1); });
    FloatTarget t(4, 1);
    t.canvas->DrawStretch(CRect(0, 0, 4, 1), CRect(0, 0, 2, 1), ramp.get(), di_normal());
    // u = 0, 0.5, 1, 1.5; the last blends with the wrapped first column.
    const float want[] = {0.0f, 0.5f, 1.0f, 0.5f};
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(t.at(x, 0).x, want[x], 1e-6f) << x;
}

TEST(SoftwareStretch, BadInputDrawsNothing)
{
    qel_refptr<CBinBitmap> bitmap = coordinates(8, 8);
    qel_refptr<CBinBitmap> empty = new CBinBitmap();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    FloatTarget t(8, 8);
    t.canvas->DrawStretch(CRect(0, 0, 8, 8), CRect(0, 0, 8, 8), nullptr, di_normal());
    t.canvas->DrawStretch(CRect(0, 0, 8, 8), CRect(0, 0, 8, 8), empty.get(), di_normal());
    t.canvas->DrawStretch(CRect(nan, 0, 8, 8), CRect(0, 0, 8, 8), bitmap.get(), di_normal());
    t.canvas->DrawStretch(CRect(0, 0, inf, 8), CRect(0, 0, 8, 8), bitmap.get(), di_normal());
    // 1e30 is finite but far beyond a 32-bit int, so testing the edges for NaN and infinity would
    // not be enough.
    t.canvas->DrawStretch(CRect(-1e30f, 0, 1e30f, 8), CRect(0, 0, 8, 8), bitmap.get(), di_normal());
    t.canvas->DrawStretch(CRect(0, 0, 8, 8), CRect(0, nan, 8, 8), bitmap.get(), di_normal());
    EXPECT_EQ(covered(t).count, 0);
    // A far but finite source only wraps.
    t.canvas->DrawStretch(CRect(0, 0, 8, 8), CRect(1e9f, 0, 1e9f + 8, 8), bitmap.get(), di_normal());
    EXPECT_EQ(covered(t).count, 64);
}

TEST(SoftwareStretch, ColourOptionsInTheirOrder)
{
    qel_refptr<CBinBitmap> px = floatBitmap(1, 1, [](int, int) { return CVector4(0.8f, 0.4f, 0.2f, 0.5f); });
    // The fifth row shows the order: mulcolorwithalpha makes red 0.8 * 0.5 = 0.4, colortoalpha
    // moves that 0.4 into alpha and puts the colour in its place, and mulalphawithalpha leaves 0.4
    // * 0.5 = 0.2. In the last row the colour is squared, 0.8 to 0.64, and alpha stays 0.5.
    const struct {
        const char* what;
        void (*set)(DrawInfo&);
        CVector4 want;
    } table[] = {
        {"mulcolorwithalpha", [](DrawInfo& d) { d.mulcolorwithalpha = true; }, {0.4f, 0.2f, 0.1f, 0.5f}},
        {"mulalphawithalpha", [](DrawInfo& d) { d.mulalphawithalpha = true; }, {0.8f, 0.4f, 0.2f, 0.25f}},
        {"mulwithcolor", [](DrawInfo& d) { d.mulwithcolor = true; }, {0.8f, 0.2f, 0.0f, 0.5f}},
        // colortoalpha: a := red, then the colour; alpha options come after it
        {"colortoalpha", [](DrawInfo& d) { d.colortoalpha = true; }, {1.0f, 0.5f, 0.0f, 0.8f}},
        {"colortoalpha after mulcolorwithalpha",
         [](DrawInfo& d) {
             d.colortoalpha = true;
             d.mulcolorwithalpha = true;
             d.mulalphawithalpha = true;
         },
         {1.0f, 0.5f, 0.0f, 0.2f}},
        {"alpha mode 6 squares alpha", [](DrawInfo& d) { d.alphamode = 6; }, {0.8f, 0.4f, 0.2f, 0.25f}},
        {"alpha mode 6 with add squares colour",
         [](DrawInfo& d) {
             d.alphamode = 6;
             d.blendingmode = 3;
         },
         {0.64f, 0.16f, 0.04f, 0.5f}},
    };
    for (const auto& row : table) {
        FloatTarget t(1, 1);
        t.fill(CVector4(0, 0, 0, 0)); // transparent black: add leaves the source as it is
        DrawInfo info;
        // Alpha and colour are the same for all rows; row.set switches on the options that use
        // them.
        info.alpha = 0.5f;
        info.color = CVector3(1.0f, 0.5f, 0.0f);
        row.set(info);
        t.canvas->DrawStretch(CRect(0, 0, 1, 1), CRect(0, 0, 1, 1), px.get(), info);
        EXPECT_NEAR(t.at(0, 0).x, row.want.x, 1e-5f) << row.what;
        EXPECT_NEAR(t.at(0, 0).y, row.want.y, 1e-5f) << row.what;
        EXPECT_NEAR(t.at(0, 0).z, row.want.z, 1e-5f) << row.what;
        EXPECT_NEAR(t.at(0, 0).w, row.want.w, 1e-5f) << row.what;
    }
}

TEST(SoftwareStretch, BlendingModesAgainstTheCanvas)
{
    qel_refptr<CBinBitmap> green = floatBitmap(16, 16, [](int, int) { return CVector4(0.2f, 0.8f, 0.2f, 1.0f); });
    qel_refptr<CBinBitmap> clear = floatBitmap(16, 16, [](int, int) { return CVector4(0, 0, 0, 0); });
    {
        // Mode 17: 0.8 + 0.5 is written as 0.3.
        FloatTarget t(4, 4);
        t.fill(CVector4(0.5f, 0.5f, 0.5f, 1.0f));
        DrawInfo info;
        info.blendingmode = 17;
        t.canvas->DrawStretch(CRect(0, 0, 4, 4), CRect(0, 0, 4, 4), green.get(), info);
        // Green passes 1 and wraps, 1.3 to 0.3. Red stays below 1, so 0.2 + 0.5 = 0.7 is kept.
        EXPECT_NEAR(t.at(2, 2).y, 0.3f, 1e-5f);
        EXPECT_NEAR(t.at(2, 2).x, 0.7f, 1e-5f);
    }
    {
        // Mode 2 writes the opaque 8 x 8 grey and white checkerboard under a transparent source.
        FloatTarget t(32, 32);
        DrawInfo info;
        info.blendingmode = 2;
        t.canvas->DrawStretch(CRect(0, 0, 32, 32), CRect(0, 0, 16, 16), clear.get(), info);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Tiles are counted in canvas pixels, although the bitmap is stretched to twice
                // its size. (8, 0) gives 1, odd, so 0.5; (8, 8) gives 2, even, so 1.
                const float want = ((x / 8 + y / 8) % 2) ? 0.5f : 1.0f;
                ASSERT_EQ(t.at(x, y).x, want) << x << "," << y;
                ASSERT_EQ(t.at(x, y).w, 1.0f);
            }
    }
    {
        // Mode 22: an opaque source wins everywhere, a transparent one nowhere.
        FloatTarget t(8, 8);
        t.fill(CVector4(0, 0, 1, 1));
        DrawInfo info;
        info.blendingmode = 22;
        // The two draws cover rows 0 to 3 and 4 to 7, so row 1 must hold the green source and row
        // 6 the blue canvas.
        t.canvas->DrawStretch(CRect(0, 0, 8, 4), CRect(0, 0, 8, 4), green.get(), info);
        t.canvas->DrawStretch(CRect(0, 4, 8, 8), CRect(0, 0, 8, 4), clear.get(), info);
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(t.at(x, 1).y, 0.8f);
            EXPECT_EQ(t.at(x, 6).z, 1.0f);
        }
    }
}

TEST(SoftwareStretch, NoiseMasksUseTheCanvasPixel)
{
    qel_refptr<CBinBitmap> white = floatBitmap(4, 4, [](int, int) { return CVector4(1, 1, 1, 1); });
    FloatTarget t(24, 6);
    DrawInfo info;
    info.alphamode = 3;
    // The fraction of move is cut toward zero: 16.7 becomes 16 and -2.2 becomes -2, where floor
    // would give -3. The source is opaque white, so the alpha left in the canvas is the noise
    // value itself.
    info.move = CVector2(16.7f, -2.2f);
    t.canvas->DrawStretch(CRect(0, 0, 24, 6), CRect(0, 0, 4, 4), white.get(), info);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_FLOAT_EQ(t.at(x, y).w, noise2D(CIVector2(x + 16, y - 2))) << x << "," << y;

    // With another resolution: the cosine-interpolated noise at (res x + mx, res y + my).
    info.noiseresolution = 0.25f;
    info.move = CVector2(3.0f, 1.5f);
    t.canvas->DrawStretch(CRect(0, 0, 24, 6), CRect(0, 0, 4, 4), white.get(), info);
    for (int x = 0; x < 24; ++x) {
        // On row 2, fy is 0.25 * 2 + 1.5 = 2, so wy is 0 and the top pair of lattice points
        // decides. Column 5 has fx = 4.25, which mixes points 4 and 5 with wx = (1 - cos(pi / 4))
        // / 2 = 0.146.
        const double fx = 0.25 * x + 3.0, fy = 0.25 * 2 + 1.5;
        const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        const double wx = (1 - std::cos(M_PI * (fx - ix))) / 2, wy = (1 - std::cos(M_PI * (fy - iy))) / 2;
        auto n = [](int a, int b) { return double(noise2D(CIVector2(a, b))); };
        const double top = (1 - wx) * n(ix, iy) + wx * n(ix + 1, iy);
        const double bottom = (1 - wx) * n(ix, iy + 1) + wx * n(ix + 1, iy + 1);
        EXPECT_NEAR(t.at(x, 2).w, (1 - wy) * top + wy * bottom, 1e-5) << x;
    }

    // Mode 4 anchors the lattice to the unclipped rectangle: moving the
    // drawing moves the pattern with it.
    FloatTarget a(16, 4), b(16, 4);
    DrawInfo anchored;
    anchored.alphamode = 4;
    a.canvas->DrawStretch(CRect(0, 0, 8, 4), CRect(0, 0, 4, 4), white.get(), anchored);
    // Column 0 of a reads lattice column 9 * 16 + 765 = 909, while column 5 of b, its first, reads
    // 5 + 40 + 909 = 954. On canvas row 1 both read lattice row 1 + 112 + 453 = 566.
    b.canvas->DrawStretch(CRect(5, 0, 13, 4), CRect(0, 0, 4, 4), white.get(), anchored);
    for (int x = 0; x < 8; ++x)
        EXPECT_FLOAT_EQ(a.at(x, 1).w, noise2D(CIVector2(x + 9 * 16 + 765, 1 + 7 * 16 + 453)));
    // xs = 5 moves the lattice by 8 * 5 - 5 columns.
    for (int x = 5; x < 13; ++x)
        EXPECT_FLOAT_EQ(b.at(x, 1).w, noise2D(CIVector2(x + 40 + 9 * 16 + 765, 1 + 7 * 16 + 453)));
}

TEST(SoftwareStretch, PickUpTakesTheCanvasAtTheMovedPlace)
{
    FloatTarget t(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            t.at(x, y) = CVector4(x / 8.0f, y / 8.0f, 0.25f, 0.5f);
    qel_refptr<CBinBitmap> mask = floatBitmap(2, 2, [](int, int) { return CVector4(0.5f, 0, 0, 1); });
    DrawInfo info;
    info.alphamode = 1;
    // Pixel (1, 0) takes the canvas at (4, 1), so x is 4 / 8 and y is 1 / 8. The drawing covers
    // columns 0 and 1 but picks from 3 and 4, so it does not read back what it has just written.
    info.move = CVector2(3, 1);
    t.canvas->DrawStretch(CRect(0, 0, 2, 2), CRect(0, 0, 2, 2), mask.get(), info);
    EXPECT_FLOAT_EQ(t.at(1, 0).x, 4 / 8.0f);
    EXPECT_FLOAT_EQ(t.at(1, 0).y, 1 / 8.0f);
    EXPECT_FLOAT_EQ(t.at(1, 0).w, 0.25f); // red of the mask times the picked alpha
}

TEST(SoftwareStretch, SmudgeCarriesPaintFromOneStampToTheNext)
{
    FloatTarget t(24, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            t.at(x, y) = x < 8 ? CVector4(1, 0, 0, 1) : CVector4(0, 0, 1, 1);
    const std::vector<CVector4> before = t.pixels;
    qel_refptr<CBinBitmap> brush = floatBitmap(4, 4, [](int, int) { return CVector4(1, 1, 1, 1); });
    DrawInfo info;
    info.alphamode = 2;
    // The first stamp copies the canvas under the brush and draws it back unchanged.
    t.canvas->DrawStretch(CRect(4, 2, 8, 6), CRect(0, 0, 4, 4), brush.get(), info);
    EXPECT_EQ(t.pixels.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(t.pixels[i].x, before[i].x) << i;
    // The first draw attached the helper to info. The pointer is borrowed and read again after the
    // second stamp, which has to reuse the same helper. The 4 x 4 stamp needs at least 6 x 6
    // cells.
    CVerwischenHelper* smudge = CVerwischenHelper::of(info);
    ASSERT_NE(smudge, nullptr);
    EXPECT_EQ(smudge->useCount, 0);
    EXPECT_GE(smudge->width(), 6);
    EXPECT_GE(smudge->height(), 6);
    // Moved by 5 pixels onto blue: the carried red mixed 10 % toward blue.
    t.canvas->DrawStretch(CRect(9, 2, 13, 6), CRect(0, 0, 4, 4), brush.get(), info);
    EXPECT_EQ(smudge->useCount, 1);
    // This stamp lies wholly on blue, so without carried paint red would be 0. It is 0.9 of the
    // carried red plus 0.1 of the blue beneath.
    EXPECT_NEAR(t.at(10, 3).x, 0.9f, 1e-6f);
    EXPECT_NEAR(t.at(10, 3).z, 0.1f, 1e-6f);
    EXPECT_NEAR(t.at(10, 3).w, 1.0f, 1e-6f);
    EXPECT_EQ(t.at(14, 3).z, 1.0f); // outside the stamp
}

TEST(SoftwareStretch, SmudgeBufferFollowsTheClippedRectangleAndGrows)
{
    qel_refptr<CBinBitmap> brush = floatBitmap(4, 4, [](int, int) { return CVector4(1, 1, 1, 1); });
    FloatTarget t(16, 16);
    t.fill(CVector4(0.5f, 0.5f, 0.5f, 1));
    DrawInfo info;
    info.alphamode = 2;
    // A huge destination: the buffer covers only what is drawn.
    t.canvas->DrawStretch(CRect(-5000, -5000, 5000, 5000), CRect(0, 0, 4, 4), brush.get(), info);
    CVerwischenHelper* smudge = CVerwischenHelper::of(info);
    ASSERT_NE(smudge, nullptr);
    // The 16 x 16 canvas plus 2 in each direction gives 18, however large the destination is.
    EXPECT_EQ(smudge->width(), 18);
    EXPECT_EQ(smudge->height(), 18);
    // Growing keeps the cells and starts the new ones transparent black.
    smudge->cell(3, 4) = CVector4(0.1f, 0.2f, 0.3f, 0.4f);
    // Widening changes the row length from 18 to 30, so cells must be kept by column and row. The
    // test fetches the cell again afterwards instead of holding a reference across the growth.
    ASSERT_TRUE(smudge->growTo(30, 20));
    EXPECT_EQ(smudge->width(), 30);
    EXPECT_EQ(smudge->cell(3, 4).z, 0.3f);
    EXPECT_EQ(smudge->cell(25, 19).w, 0.0f);
    // One cell past the limit is refused, and the buffer keeps its width.
    EXPECT_FALSE(smudge->growTo(CVerwischenHelper::kMaxSide + 1, 1));
    EXPECT_EQ(smudge->width(), 30);
    // A clipped rectangle beyond the caps draws nothing instead of allocating.
    DrawInfo fresh;
    fresh.alphamode = 2;
    // All 5000 columns lie on this canvas, so clipping does not shrink the rectangle as it did
    // above, and the refused draw leaves no helper attached to fresh.
    std::vector<CVector4> big(5000 * 1);
    qel_refptr<CBinCanvas> wide = new CBinCanvas(nullptr);
    wide->setSurface(big.data(), 5000, 1, 5000 * 16, 128, 12);
    wide->DrawStretch(CRect(0, 0, 5000, 1), CRect(0, 0, 4, 4), brush.get(), fresh);
    EXPECT_EQ(CVerwischenHelper::of(fresh), nullptr);
}

TEST(SoftwareStretch, DrawsIntoEveryPixelFormat)
{
    // Pixel 7 of 8 reads column 3 of 4, where red is 3 / 3 = 1. Full red is the top value of an
    // integer channel, so it comes back exactly even from a format with few bits.
    qel_refptr<CBinBitmap> src = floatBitmap(4, 4, [](int x, int y) { return CVector4(x / 3.0f, y / 3.0f, 1, 1); });
    for (int format = 1; format <= 12; ++format) {
        qel_refptr<CBinBitmap> target = new CBinBitmap();
        target->setSize(8, 8, format);
        CBitmapCanvasAccess access;
        target->lockCanvas(access);
        ASSERT_NE(access.canvas, nullptr);
        access.canvas->DrawStretch(CRect(0, 0, 8, 8), CRect(0, 0, 4, 4), src.get(), nearest());
        // The drawing canvas is handed back before the bitmap is locked again for reading.
        target->unlockCanvas(access);
        CBitmapLock lk;
        target->lock(lk);
        const CVector4 c = lk.getPixel(7, 0);
        target->unlock(lk);
        // Format 9 is still drawn into, but it has no red to compare.
        if (format != 9) { // alpha only
            EXPECT_NEAR(c.x, 1.0f, 1e-6f) << format;
        }
    }
}

} // namespace
