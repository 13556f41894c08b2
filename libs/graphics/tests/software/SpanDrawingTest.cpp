/*
 * Checks the 8-bit drawing calls of CBinCanvas by what they leave in memory. Target supplies
 * canvas bytes preset to a sentinel, and coordinateBitmap a source whose colours state their own
 * position. After a draw, sourceOf turns a canvas pixel back into a source column and row, and
 * expectCopy compares the whole canvas with one expected rectangle, so stray writes fail as surely
 * as wrong ones. The blending and layer tests compare rounded channel values instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

namespace {

// A coordinateBitmap pixel cannot be mistaken for this mark, because its blue is 77 and its alpha
// 255.
constexpr uint8_t kSentinel = 0xAB;

// A canvas over its own RGBA bytes (format 3), every byte the sentinel.
struct Target {
    // Members are initialised before this body runs, so bytes and canvas both exist here. The
    // canvas draws straight into the vector's storage, so bytes must not be resized while the
    // canvas is in use.
    Target(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4, kSentinel)
    {
        canvas->setSurface(bytes.data(), w, h, w * 4, 32, 3);
    }
    const uint8_t* at(int x, int y) const { return bytes.data() + (static_cast<size_t>(y) * width + x) * 4; }
    bool untouched(int x, int y) const
    {
        const uint8_t* p = at(x, y);
        return p[0] == kSentinel && p[1] == kSentinel && p[2] == kSentinel && p[3] == kSentinel;
    }
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        for (size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = r;
            bytes[i + 1] = g;
            bytes[i + 2] = b;
            bytes[i + 3] = a;
        }
    }
    int width, height;
    std::vector<uint8_t> bytes;
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
};

// A 16 x 16 RGBA bitmap whose pixel (x, y) is (8x, 8y, 77, 255).
qel_refptr<CBinBitmap> coordinateBitmap(int w = 16, int h = 16)
{
    // Sizes above 32 would break the encoding: 8 * 31 = 248 fits a byte, but 8 * 32 wraps to 0 and
    // column 32 would read as column 0.
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b->getPixels() + (y * w + x) * 4;
            p[0] = static_cast<uint8_t>(8 * x);
            p[1] = static_cast<uint8_t>(8 * y);
            p[2] = 77;
            p[3] = 255;
        }
    return b;
}

// The source column and row that a canvas pixel shows (-1 when untouched).
std::pair<int, int> sourceOf(const Target& t, int x, int y)
{
    // The mark has to be ruled out first: 0xAB is 171, and 171 / 8 = 21 would pass for a real
    // column and row.
    if (t.untouched(x, y))
        return {-1, -1};
    return {t.at(x, y)[0] / 8, t.at(x, y)[1] / 8};
}

// Every pixel inside [x0, x1) x [y0, y1) shows source (sx + x - x0, sy + y - y0); every other is untouched.
void expectCopy(const Target& t, int x0, int y0, int x1, int y1, int sx, int sy, const char* what)
{
    // An empty rectangle, such as all zeros, demands an untouched canvas. ASSERT_EQ leaves this
    // helper at the first wrong pixel, not the calling test, so a table of cases goes on with its
    // next row.
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            const std::pair<int, int> want = inside ? std::make_pair(sx + x - x0, sy + y - y0) : std::make_pair(-1, -1);
            ASSERT_EQ(sourceOf(t, x, y), want) << what << " at " << x << "," << y;
        }
}

TEST(SoftwareSpanDrawing, SegmentPlacementAndClipping)
{
    // x0 to y1 are half-open and already clipped; srcX, srcY name the source pixel expected at
    // (x0, y0), which differs from sx, sy once something is cut off on the left or top.
    struct Case {
        const char* what;
        float x, y, sx, sy, w, h;
        int clip[4];
        int x0, y0, x1, y1, srcX, srcY;
    };
    // A cut on the left or top advances the source: x = -3 with sx = 2 loses 3 of 10 columns, so 7
    // remain and the first shows column 2 + 3 = 5. A negative sx moves the destination instead: x
    // = 1 with sx = -4 and w = 8 starts at 1 + 4 = 5 and still ends at 1 + 8 = 9. The fraction of
    // 2.7 is dropped.
    const Case cases[] = {
        {"larger than the bitmap", 0, 0, 0, 0, 100, 100, {0, 0, 32, 32}, 0, 0, 16, 16, 0, 0},
        {"sx 10 leaves 6 columns", 0, 0, 10, 0, 100, 100, {0, 0, 32, 32}, 0, 0, 6, 16, 10, 0},
        {"left of the clip", -3, 0, 0, 0, 10, 16, {0, 0, 32, 32}, 0, 0, 7, 16, 3, 0},
        {"left of the clip with sx 2", -3, 0, 2, 0, 10, 16, {0, 0, 32, 32}, 0, 0, 7, 16, 5, 0},
        {"above the clip", 2, 0, 0, 0, 16, 16, {0, 4, 32, 28}, 2, 4, 18, 16, 0, 4},
        {"past the right clip", 5, 1, 0, 0, 100, 3, {0, 0, 10, 32}, 5, 1, 10, 4, 0, 0},
        {"negative sx and sy are cut", 1, 1, -4, -2, 8, 8, {0, 0, 32, 32}, 5, 3, 9, 9, 0, 0},
        {"fractional source origin", 0, 0, 2.7f, 0, 4, 1, {0, 0, 32, 32}, 0, 0, 4, 1, 2, 0},
    };
    qel_refptr<CBinBitmap> bitmap = coordinateBitmap();
    for (const Case& c : cases) {
        Target t(32, 32);
        t.canvas->setViewport(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        t.canvas->DrawSegment(c.x, c.y, c.sx, c.sy, c.w, c.h, bitmap.get(), di_normal());
        expectCopy(t, c.x0, c.y0, c.x1, c.y1, c.srcX, c.srcY, c.what);
    }
}

TEST(SoftwareSpanDrawing, SegmentRefusesBadInput)
{
    qel_refptr<CBinBitmap> bitmap = coordinateBitmap();
    qel_refptr<CBinBitmap> empty = new CBinBitmap();
    qel_refptr<CBinBitmap> noPixels = new CBinBitmap();
    noPixels->setSize(8, 8, 13); // an unknown format: no pixel memory
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The refused calls share this canvas, so a write by one of them stays visible until the
    // single check after them.
    Target t(16, 16);
    t.canvas->DrawSegment(0, 0, 0, 0, 16, 16, nullptr, di_normal());
    t.canvas->DrawSegment(0, 0, 0, 0, 16, 16, empty.get(), di_normal());
    t.canvas->DrawSegment(0, 0, 0, 0, 16, 16, noPixels.get(), di_normal());
    t.canvas->DrawSegment(nan, 0, 0, 0, 16, 16, bitmap.get(), di_normal());
    t.canvas->DrawSegment(0, inf, 0, 0, 16, 16, bitmap.get(), di_normal());
    // -3e9 and 1e30 are finite but outside the range of a 32-bit int, where converting a float to
    // int is undefined in C++, so a test for NaN and infinity alone would not cover them.
    t.canvas->DrawSegment(-3e9f, 0, 0, 0, 16, 16, bitmap.get(), di_normal());
    t.canvas->DrawSegment(0, 0, 1e30f, 0, 16, 16, bitmap.get(), di_normal());
    t.canvas->DrawSegment(0, 0, 0, 0, nan, 16, bitmap.get(), di_normal());
    t.canvas->DrawSegment(0, 0, 0, 0, 0.5f, 16, bitmap.get(), di_normal());
    t.canvas->DrawSegment(0, 0, -20, 0, 16, 16, bitmap.get(), di_normal()); // wholly left of the bitmap
    expectCopy(t, 0, 0, 0, 0, 0, 0, "nothing drawn");
    // An infinite size means "all of it".
    t.canvas->DrawSegment(0, 0, 0, 0, inf, inf, bitmap.get(), di_normal());
    expectCopy(t, 0, 0, 16, 16, 0, 0, "whole bitmap");
}

TEST(SoftwareSpanDrawing, SegmentOnACanvasWithoutSurfaceDrawsNothing)
{
    qel_refptr<CBinBitmap> bitmap = coordinateBitmap();
    CBinCanvas canvas(nullptr);
    canvas.DrawSegment(0, 0, 0, 0, 16, 16, bitmap.get(), di_normal()); // no crash, nothing to write
    EXPECT_EQ(canvas.getWidth(), 0);
}

TEST(SoftwareSpanDrawing, SegmentConvertsFormatsAndAppliesTheOptions)
{
    // RGB source into the RGBA canvas: converted exactly.
    qel_refptr<CBinBitmap> rgb = new CBinBitmap();
    // Two pixels of three bytes fill exactly the six bytes of px; the missing alpha must come out
    // as 255.
    rgb->setSize(2, 1, 1);
    const uint8_t px[6] = {10, 20, 30, 200, 100, 50};
    std::copy(px, px + 6, rgb->getPixels());
    Target t(2, 1);
    t.canvas->DrawSegment(0, 0, 0, 0, 2, 1, rgb.get(), di_normal());
    EXPECT_EQ(std::vector<uint8_t>(t.bytes.begin(), t.bytes.end()),
              (std::vector<uint8_t>{10, 20, 30, 255, 200, 100, 50, 255}));

    // Colour options in order: rgb *= alpha, a *= alpha, rgb *= colour.
    qel_refptr<CBinBitmap> white = new CBinBitmap();
    white->setSize(1, 1, 3);
    std::fill(white->getPixels(), white->getPixels() + 4, 255);
    // White starts as 1, 1, 1, 1. Alpha 0.5 halves colour and alpha, and the colour then gives
    // 0.5, 0.25, 0. Stored as bytes, 127.5 becomes 128 and 63.75 becomes 64.
    DrawInfo info;
    info.alpha = 0.5f;
    info.mulcolorwithalpha = true;
    info.mulalphawithalpha = true;
    info.mulwithcolor = true;
    info.color = CVector3(1.0f, 0.5f, 0.0f);
    t.canvas->DrawSegment(0, 0, 0, 0, 1, 1, white.get(), info);
    EXPECT_EQ(std::vector<int>(t.at(0, 0), t.at(0, 0) + 4), (std::vector<int>{128, 64, 0, 128}));

    // Blending mode 1 over an opaque canvas pixel.
    t.fill(0, 0, 255, 255);
    // Blending reads the canvas, so the fill above replaces what earlier draws left. With source
    // alpha 0.25, red and green are 0.25 * 255 = 63.75, stored as 64, and blue is 0.25 * 255 +
    // 0.75 * 255 = 255.
    DrawInfo blend;
    blend.blendingmode = 1;
    blend.mulalphawithalpha = true;
    blend.alpha = 0.25f;
    t.canvas->DrawSegment(0, 0, 0, 0, 1, 1, white.get(), blend);
    EXPECT_EQ(std::vector<int>(t.at(0, 0), t.at(0, 0) + 4), (std::vector<int>{64, 64, 255, 255}));
}

TEST(SoftwareSpanDrawing, SegmentWriteModesTestTheAlpha)
{
    qel_refptr<CBinBitmap> ramp = new CBinBitmap();
    ramp->setSize(3, 1, 3);
    // The alphas 0, 128 and 255 separate the modes: 1 skips alpha 0, 2 writes nothing but alpha 0,
    // 3 writes nothing, and 0 writes even the transparent pixel. The colours differ from the
    // sentinel, so a write shows.
    const uint8_t px[12] = {1, 1, 1, 0, 2, 2, 2, 128, 3, 3, 3, 255};
    std::copy(px, px + 12, ramp->getPixels());
    const struct {
        int alphatest;
        std::vector<bool> written;
    } table[] = {{0, {true, true, true}}, {1, {false, true, true}}, {2, {true, false, false}}, {3, {false, false, false}}};
    for (const auto& row : table) {
        Target t(3, 1);
        DrawInfo info;
        info.alphatest = row.alphatest;
        t.canvas->DrawSegment(0, 0, 0, 0, 3, 1, ramp.get(), info);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(!t.untouched(x, 0), row.written[size_t(x)]) << "alphatest " << row.alphatest << " x " << x;
    }
}

TEST(SoftwareSpanDrawing, RaisedCancelFlagStopsBeforeTheFirstRow)
{
    qel_refptr<CBinBitmap> bitmap = coordinateBitmap();
    Target t(16, 16);
    qel_refptr<CBitmapCancel> cancel = new CBitmapCancel();
    t.canvas->setTarget(cancel.get());
    cancel->requestStop();
    t.canvas->DrawSegment(0, 0, 0, 0, 16, 16, bitmap.get(), di_normal());
    t.canvas->DrawStretch(CRect(0, 0, 16, 16), CRect(0, 0, 16, 16), bitmap.get(), di_normal());
    t.canvas->drawQuad(CIntRect(0, 0, 16, 16), CRect(0, 0, 16, 16), t.canvas.get(), di_normal());
    expectCopy(t, 0, 0, 0, 0, 0, 0, "cancelled");
    // Nothing lowers the flag; detaching the object is what lets the same canvas draw again.
    t.canvas->setTarget(nullptr);
    t.canvas->DrawSegment(0, 0, 0, 0, 16, 16, bitmap.get(), di_normal());
    expectCopy(t, 0, 0, 16, 16, 0, 0, "drawn");
}

// A second canvas over the pixels of a bitmap, the source of drawQuad.
struct SourceCanvas {
    // The pointer may come from a temporary qel_refptr. The bitmap member takes its own reference
    // before that temporary ends, which keeps the pixels alive for the canvas that reads them.
    explicit SourceCanvas(CBinBitmap* b) : bitmap(b)
    {
        CBitmapLock lk;
        bitmap->lock(lk);
        canvas->setSurfaceFromLock(lk, false);
    }
    qel_refptr<CBinBitmap> bitmap;
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
};

TEST(SoftwareSpanDrawing, QuadSamplesTheSourceCanvasNearest)
{
    SourceCanvas source(coordinateBitmap().get());
    struct Case {
        const char* what;
        CIntRect dst;
        CRect tex;
        int checkX, checkY, wantU, wantV;
    };
    // The step is texture size over destination size. Halving steps by 8 / 4 = 2, so pixel (3, 2)
    // reads (6, 4). With the left edge at -2, pixel 0 is already 2 steps in. Past the 16 x 16
    // source the position wraps, 20 to 4 and 17 to 1. A texture rectangle from 4 down to 0 steps
    // by -1, so pixel 1 reads 3.
    const Case cases[] = {
        {"halving", CIntRect(0, 0, 4, 4), CRect(0, 0, 8, 8), 3, 2, 6, 4},
        {"first column after the clip", CIntRect(-2, 0, 2, 4), CRect(0, 0, 4, 4), 0, 0, 2, 0},
        {"repeats past the source", CIntRect(0, 0, 32, 32), CRect(0, 0, 32, 32), 20, 17, 4, 1},
        {"mirrored", CIntRect(0, 0, 4, 1), CRect(4, 0, 0, 1), 1, 0, 3, 0},
    };
    for (const Case& c : cases) {
        Target t(32, 32);
        t.canvas->drawQuad(c.dst, c.tex, source.canvas.get(), di_normal());
        EXPECT_EQ(sourceOf(t, c.checkX, c.checkY), std::make_pair(c.wantU, c.wantV)) << c.what;
    }
    // The halving case covers exactly its rectangle, sampling u = 0, 2, 4, 6.
    Target t(8, 8);
    t.canvas->drawQuad(CIntRect(0, 0, 4, 4), CRect(0, 0, 8, 8), source.canvas.get(), di_normal());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(sourceOf(t, x, y), x < 4 && y < 4 ? std::make_pair(2 * x, 2 * y) : std::make_pair(-1, -1));
}

TEST(SoftwareSpanDrawing, QuadWithoutAreaOrSourceDrawsNothing)
{
    SourceCanvas source(coordinateBitmap().get());
    CBinCanvas noSurface(nullptr);
    Target t(8, 8);
    // A destination whose right edge lies left of its left edge draws nothing, unlike a texture
    // rectangle in that order, which mirrors the picture.
    t.canvas->drawQuad(CIntRect(4, 0, 0, 4), CRect(0, 0, 4, 4), source.canvas.get(), di_normal()); // mirrored dst
    t.canvas->drawQuad(CIntRect(0, 0, 0, 4), CRect(0, 0, 4, 4), source.canvas.get(), di_normal());
    t.canvas->drawQuad(CIntRect(0, 0, 4, 4), CRect(0, 0, 4, 4), nullptr, di_normal());
    t.canvas->drawQuad(CIntRect(0, 0, 4, 4), CRect(0, 0, 4, 4), &noSurface, di_normal());
    t.canvas->drawQuad(CIntRect(0, 0, 4, 4), CRect(0, 0, NAN, 4), source.canvas.get(), di_normal());
    expectCopy(t, 0, 0, 0, 0, 0, 0, "nothing");
}

TEST(SoftwareSpanDrawing, QuadBlendingKeepsTheSourceAlpha)
{
    qel_refptr<CBinBitmap> half = new CBinBitmap();
    half->setSize(1, 1, 3);
    const uint8_t px[4] = {255, 255, 255, 64};
    std::copy(px, px + 4, half->getPixels());
    SourceCanvas source(half.get());
    // The wanted alpha is the source's 64 in each row, although the canvas holds 255. Mode 1
    // weighs by 64 / 255 = 0.251: red is 0.251 * 255 + 0.749 * 170 = 191, green and blue 0.251 *
    // 255 + 0.749 * 85 = 128. Mode 3 caps 255 + 170 at 255, and mode 4 holds 170 - 255 at 0.
    const struct {
        int mode;
        std::vector<int> want;
    } table[] = {
        {0, {255, 255, 255, 64}},  // copied
        {1, {191, 128, 128, 64}},  // S.a * S + (1 - S.a) * D
        {3, {255, 255, 255, 64}},  // saturating add
        {4, {0, 0, 0, 64}},        // D - S
        {12, {170, 85, 85, 64}},   // S * D
        {25, {255, 255, 255, 64}}, // not one of its modes: copied
    };
    for (const auto& row : table) {
        Target t(1, 1);
        t.fill(170, 85, 85, 255);
        DrawInfo info;
        info.blendingmode = row.mode;
        t.canvas->drawQuad(CIntRect(0, 0, 1, 1), CRect(0, 0, 1, 1), source.canvas.get(), info);
        EXPECT_EQ(std::vector<int>(t.at(0, 0), t.at(0, 0) + 4), row.want) << "mode " << row.mode;
    }
}

// All four pixels are alike, so the sampling position cannot change the result and a test may read
// back whichever canvas pixel it likes.
qel_refptr<CBinBitmap> solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
    bitmap->setSize(2, 2, 3);
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = bitmap->getPixels() + 4 * i;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    return bitmap;
}

TEST(SoftwareSpanDrawing, TexturedQuadLayersMaskUnderlayAndOverlay)
{
    qel_refptr<CBinBitmap> colour = solid(200, 100, 0, 255);
    // The masks show that red decides: zeroMask has green, blue and alpha at 255 and still counts
    // as 0.
    qel_refptr<CBinBitmap> redMask = solid(255, 0, 0, 255), zeroMask = solid(0, 255, 255, 255);
    qel_refptr<CBinBitmap> underlay = solid(0, 0, 255, 255), overlay = solid(0, 255, 0, 128);
    const CIntRect dst(0, 0, 2, 2);
    const CRect tex(0, 0, 2, 2);
    // The overlay is blended by its own alpha, 128 / 255 = 0.502, over the masked colour: red is
    // 200 * 0.498 = 100, green 100 * 0.498 + 255 * 0.502 = 178. The bitmap pointers are borrowed
    // from the variables above, which must outlive the table.
    const struct {
        const char* what;
        CBinBitmap *mask, *over, *under;
        int mode;
        std::vector<int> canvas, want;
    } table[] = {
        {"mask 0 leaves the canvas", zeroMask.get(), nullptr, nullptr, 0, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"underlay shows through mask 0", zeroMask.get(), nullptr, underlay.get(), 0, {10, 20, 30, 40}, {0, 0, 255, 255}},
        {"overlay on top", redMask.get(), overlay.get(), nullptr, 0, {0, 0, 0, 0}, {100, 178, 0, 255}},
        {"over a transparent canvas", redMask.get(), nullptr, nullptr, 0, {0, 0, 0, 0}, {200, 100, 0, 255}},
    };
    for (const auto& row : table) {
        Target t(2, 2);
        t.fill(uint8_t(row.canvas[0]), uint8_t(row.canvas[1]), uint8_t(row.canvas[2]), uint8_t(row.canvas[3]));
        t.canvas->drawTexturedQuad(dst, tex, tex, colour.get(), row.over, row.under, row.mask, di_normal());
        EXPECT_EQ(std::vector<int>(t.at(1, 1), t.at(1, 1) + 4), row.want) << row.what;
    }
}

TEST(SoftwareSpanDrawing, TexturedQuadModesZeroAndOneOnATransparentCanvas)
{
    qel_refptr<CBinBitmap> colour = solid(200, 100, 50, 255);
    qel_refptr<CBinBitmap> mask = solid(255, 0, 0, 255);
    DrawInfo info;
    info.alpha = 0.5f; // always scales the alpha
    // Alpha 0.5 is stored as 128 in both modes. Mode 0 also halves the colour against the empty
    // canvas, 200 to 100, whereas mode 1 keeps it.
    const struct {
        int mode;
        std::vector<int> want;
    } table[] = {{0, {100, 50, 25, 128}}, {1, {200, 100, 50, 128}}};
    for (const auto& row : table) {
        Target t(2, 2);
        t.fill(0, 0, 0, 0);
        info.blendingmode = row.mode;
        t.canvas->drawTexturedQuad(CIntRect(0, 0, 2, 2), CRect(0, 0, 2, 2), CRect(0, 0, 2, 2), colour.get(), nullptr,
                                   nullptr, mask.get(), info);
        EXPECT_EQ(std::vector<int>(t.at(0, 1), t.at(0, 1) + 4), row.want) << "mode " << row.mode;
    }
    // No colour bitmap or no mask: nothing.
    Target t(2, 2);
    // The colour bitmap and the mask are required, unlike the overlay and underlay, which are null
    // in the loop above without stopping the drawing.
    t.canvas->drawTexturedQuad(CIntRect(0, 0, 2, 2), CRect(0, 0, 2, 2), CRect(0, 0, 2, 2), nullptr, nullptr, nullptr,
                               mask.get(), info);
    t.canvas->drawTexturedQuad(CIntRect(0, 0, 2, 2), CRect(0, 0, 2, 2), CRect(0, 0, 2, 2), colour.get(), nullptr,
                               nullptr, nullptr, info);
    EXPECT_TRUE(t.untouched(0, 0));
}

} // namespace
