// FreeType fonts on Debian's DejaVu faces, drawn through the software span
// surface and compared with ImageMagick's rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "font/DejaVuFolder.h"
#include "font/FreeTypeFont.h"
#include "io/FileSystem.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using namespace testsupport;

namespace {

// Gives each test a cleared 160 x 160 surface with four bytes per pixel, and a software canvas
// that draws straight into it. Tests read the pixels back from the surface, and must clear it
// themselves between two drawings they want to tell apart.
class FreeTypeFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        mount = fromUtf8(tmp.path() + "/");
        CFileSystem::getInstance()->addArchive(mount, u"filesystem");
        surface.assign(static_cast<size_t>(kSize * kSize * 4), 0);
        canvas = new CBinCanvas(nullptr);
        canvas->setSurface(surface.data(), kSize, kSize, kSize * 4, 32, 3);
    }
    void TearDown() override
    {
        CFileSystem::getInstance()->removeArchive(mount);
    }

    // The ink box (left, top, width, height) of every pixel with coverage.
    std::vector<int> inkBox() const
    {
        // The box starts inside out, so x1 stays -1 when no pixel is found and the result is
        // empty. Only the first byte of a pixel, its red, is tested: text in a colour without red
        // would not be seen here.
        int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (surface[static_cast<size_t>((y * kSize + x) * 4)] != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        if (x1 < 0)
            return {};
        // Both ends are inclusive, hence the + 1: ink in column 5 alone has a width of 1.
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    static constexpr int kSize = 160;
    testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};
    TempFolder tmp;
    CQelString mount;
    std::vector<uint8_t> surface;
    qel_refptr<CBinCanvas> canvas;
    TFontStyle style;
};

TEST_F(FreeTypeFonts, MonospaceCharactersAreEquallyWide)
{
    CFreeTypeFont mono(u"DejaVuSansMono.ttf");
    ASSERT_TRUE(mono.isLoaded());
    style.size = 12;
    const float one = mono.textWidth(canvas.get(), style, u"i", 1);
    EXPECT_GT(one, 5.0f);
    for (const char16_t* text : {u"W", u"m", u".", u"@"})
        EXPECT_EQ(mono.textWidth(canvas.get(), style, text, 1), one);
    // The advances add up exactly, with nothing extra between different characters.
    EXPECT_EQ(mono.textWidth(canvas.get(), style, u"iWm.@", 5), 5 * one);
    // The file name given to the constructor does not become the font's name.
    EXPECT_EQ(mono.getName(), CQelString());
}

TEST_F(FreeTypeFonts, MeasuringRules)
{
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    style.size = 16;
    const float a = sans.textWidth(canvas.get(), style, u"A", 1);
    const float b = sans.textWidth(canvas.get(), style, u"B", 1);
    // The line feed has no width and does not start a new measurement: the result is the sum of
    // both lines, not the wider one.
    EXPECT_EQ(sans.textWidth(canvas.get(), style, u"A\nB", 3), a + b);
    EXPECT_EQ(sans.textWidth(canvas.get(), style, u"", 0), 0.0f);
    const float line = sans.lineHeight(canvas.get(), style);
    EXPECT_GT(line, 16.0f);
    // Empty text is as high as a whole line, while the height of other text follows its glyphs, as
    // the H below shows.
    EXPECT_EQ(sans.textHeight(canvas.get(), style, u"", 0), line);
    // The cap height of DejaVu Sans is 0.729 em: 16 pt at 96 dpi = 21.3 px.
    EXPECT_NEAR(sans.textHeight(canvas.get(), style, u"H", 1), 0.729 * 16 * 96 / 72, 1.0);
    EXPECT_EQ(sans.xPosToCursor(canvas.get(), style, CQelString(u"abc"), 10), 0);
    // The style stays the same and only the canvas changes: 16 points are now 16 pixels instead of
    // 21.3. A width remembered without its resolution would fail here.
    canvas->setDPI(72);
    EXPECT_LT(sans.textWidth(canvas.get(), style, u"A", 1), a);
}

TEST_F(FreeTypeFonts, UnreadableFilesAnswerFixedSizes)
{
    writeBytes(tmp.file("broken.ttf"), std::vector<uint8_t>(100, 3));
    CFreeTypeFont broken(u"broken.ttf");
    EXPECT_FALSE(broken.isLoaded());
    // Both ways of choosing a pixel size must end in the same fixed answers: 10 per character, so
    // 30 for three, a text height of 10 and a line height of 16.
    for (bool fit : {false, true}) {
        style.fitPixelSize = fit;
        EXPECT_EQ(broken.textWidth(canvas.get(), style, u"abc", 3), 30.0f);
        EXPECT_EQ(broken.textHeight(canvas.get(), style, u"abc", 3), 10.0f);
        EXPECT_EQ(broken.lineHeight(canvas.get(), style), 16.0f);
    }
    broken.drawText(canvas.get(), style, 10, 10, u"abc", 3);
    EXPECT_TRUE(inkBox().empty());
}

TEST_F(FreeTypeFonts, TheInkBoxOfHMatchesImageMagick)
{
    // The external tool opens the font by its full path, while CFreeTypeFont below is given the
    // bare file name.
    const std::string fontFile = std::string(testsupport::kDejaVuFolder) + "DejaVuSans.ttf";
    std::string out;
    // The %@ format prints the box that trimming would leave, as width x height + left + top,
    // which sscanf takes apart below.
    ASSERT_EQ(runTool({"convert", "-size", "160x160", "xc:black", "-font", fontFile, "-pointsize", "40", "-fill",
                       "white", "-annotate", "+20+100", "H", "-format", "%@", "info:"},
                      &out),
              0);
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << out;

    CFreeTypeFont sans(u"DejaVuSans.ttf");
    canvas->setDPI(72); // 40 points at 72 dpi are 40 pixels, as ImageMagick renders them
    style.size = 40;
    style.antialias = true;
    sans.drawText(canvas.get(), style, 20, 30, u"H", 1);
    const std::vector<int> box = inkBox();
    ASSERT_EQ(box.size(), 4u);
    // The top, box[1], is left out because the two drawings are placed at different heights, 100
    // and 30. One pixel of tolerance allows for differences in rasterizing.
    EXPECT_NEAR(box[0], x, 1) << "left";
    EXPECT_NEAR(box[2], w, 1) << "width";
    EXPECT_NEAR(box[3], h, 1) << "height";
}

TEST_F(FreeTypeFonts, GlyphsAreClippedPerColumnAndSkippedWhenTheyStartOutsideRows)
{
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    style.size = 20;
    style.color = CVector3(1, 1, 1);
    sans.drawText(canvas.get(), style, 0, 10, u"M", 1);
    const std::vector<uint8_t> whole = surface;
    const std::vector<int> box = inkBox();
    ASSERT_EQ(box.size(), 4u);

    std::fill(surface.begin(), surface.end(), 0);
    // With ink starting at column 2 and 18 wide, for example, the shift would be 11, which puts
    // the first nine ink columns off the canvas.
    const int shift = box[0] + box[2] / 2; // half the glyph outside the left edge
    sans.drawText(canvas.get(), style, static_cast<float>(-shift), 10, u"M", 1);
    // Each remaining pixel must equal the one shift columns further right in the unclipped
    // drawing. The loop ends early because that column would otherwise lie past the end of the
    // row.
    for (int yy = 0; yy < kSize; ++yy)
        for (int xx = 0; xx + shift < kSize; ++xx)
            ASSERT_EQ(surface[static_cast<size_t>((yy * kSize + xx) * 4)],
                      whole[static_cast<size_t>((yy * kSize + xx + shift) * 4)])
                << xx << "," << yy;

    std::fill(surface.begin(), surface.end(), 0);
    // A glyph is not cut at the top edge: if its first row is above the canvas, none of it is
    // drawn.
    sans.drawText(canvas.get(), style, 10, -8, u"M", 1); // top row above the canvas
    EXPECT_TRUE(inkBox().empty());
    // Drawing starts at row 148, so 12 rows are left for a glyph of about 19. Unlike at the top,
    // the part that fits is drawn. The surface is still empty from the check above, so any ink is
    // new.
    sans.drawText(canvas.get(), style, 10, kSize - 12, u"M", 1); // starts inside, runs off the bottom
    EXPECT_FALSE(inkBox().empty());
    std::fill(surface.begin(), surface.end(), 0);
    sans.drawText(canvas.get(), style, 10, kSize + 1, u"M", 1);
    EXPECT_TRUE(inkBox().empty());
}

TEST_F(FreeTypeFonts, TextInAPushedWindowLandsAtItsOriginInsideIt)
{
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    style.size = 20;
    style.antialias = true;
    style.color = CVector3(1, 0.5f, 0.25f);
    const char16_t* text = u"Hamburg";
    // The members are edges, not sizes, counted from the parent's origin.
    struct Window {
        float left, top, right, bottom;
    };
    // In the second case the inner window starts at 10 + 20 = 30 and 5 + 15 = 20 and ends at 10 +
    // 60 = 70 and 5 + 45 = 50. In the third the origin stays at -20, -10, although the visible
    // part begins at 0, 0.
    struct Case {
        std::vector<Window> windows; // nested, each relative to its parent
        int originX, originY;        // where the innermost window starts
        CIntRect visible;            // what is left of the canvas
    } cases[] = {
        {{{30, 20, 100, 60}}, 30, 20, {30, 20, 100, 60}},
        {{{10, 5, 150, 150}, {20, 15, 60, 45}}, 30, 20, {30, 20, 70, 50}},
        {{{-20, -10, 120, 50}}, -20, -10, {0, 0, 120, 50}},
    };
    for (const Case& c : cases) {
        std::fill(surface.begin(), surface.end(), 0);
        // The reference is drawn without a window at the absolute position, 35 and 42 in the first
        // case. The windowed text must match it inside the visible part and leave zeros elsewhere.
        sans.drawText(canvas.get(), style, 5.0f + c.originX, 22.0f + c.originY, text, 7);
        const std::vector<uint8_t> free = surface;
        ASSERT_FALSE(inkBox().empty());

        std::fill(surface.begin(), surface.end(), 0);
        for (const Window& w : c.windows)
            canvas->PushWindow(w.left, w.top, w.right, w.bottom);
        sans.drawText(canvas.get(), style, 5.0f, 22.0f, text, 7);
        // Windows nest, so each one pushed must be popped or the next case would start inside this
        // one.
        for (size_t i = 0; i < c.windows.size(); ++i)
            canvas->PopWindow();

        int inside = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int k = 0; k < 4; ++k) {
                    const size_t i = static_cast<size_t>((y * kSize + x) * 4 + k);
                    const bool shown = c.visible.contains(CIVector2(x, y));
                    // Counts inked pixels, not bytes, hence k == 0. The count guards against a
                    // visible part that happens to hold no text, where the comparison would pass
                    // without testing anything.
                    inside += shown && k == 0 && free[i] != 0;
                    ASSERT_EQ(surface[i], shown ? free[i] : 0)
                        << x << "," << y << " in a window at " << c.originX << "," << c.originY;
                }
        EXPECT_GT(inside, 20);
    }

    // The canvas's scissor cuts span-drawn text like its other drawing.
    std::fill(surface.begin(), surface.end(), 0);
    sans.drawText(canvas.get(), style, 35, 42, text, 7);
    const std::vector<uint8_t> free = surface;
    const std::vector<int> ink = inkBox();
    ASSERT_EQ(ink.size(), 4u);
    // Cut off the left, top and right of the ink.
    const CIntRect scissor(ink[0] + 4, ink[1] + 3, ink[0] + ink[2] - 6, ink[1] + ink[3]);
    std::fill(surface.begin(), surface.end(), 0);
    // The scissor is passed as a corner and a size, whereas the rectangle was built from two
    // corners.
    canvas->setScissor(true, scissor.m_min.x, scissor.m_min.y, scissor.width(), scissor.height());
    sans.drawText(canvas.get(), style, 35, 42, text, 7);
    canvas->setScissor(false, 0, 0, kSize, kSize);
    int inside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const size_t i = static_cast<size_t>((y * kSize + x) * 4);
            const bool shown = scissor.contains(CIVector2(x, y));
            inside += shown && free[i] != 0;
            ASSERT_EQ(surface[i], shown ? free[i] : 0) << x << "," << y;
        }
    EXPECT_GT(inside, 20);
}

TEST_F(FreeTypeFonts, GlyphsLargerThanAnyTextAreSkippedLikeGlyphsThatFail)
{
    // At size 3500 (4667 pixels to the em) a W is over 4096 pixels wide and
    // is not rendered; the dot after it is, where the pen still stands.
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    style.size = 3500;
    style.color = CVector3(1, 1, 1);
    float y = 0;
    std::vector<int> dot;
    // Finds by trial where the dot lands, as its distance below the text origin is not known here.
    // A glyph whose first row is above the canvas is skipped, so that row has to fall within the
    // 160 rows; steps of 100 cannot jump over them.
    for (int top = -6000; top < 0 && dot.empty(); top += 100) {
        std::fill(surface.begin(), surface.end(), 0);
        sans.drawText(canvas.get(), style, -600, static_cast<float>(top), u".", 1); // its ink from x = -100
        dot = inkBox();
        y = static_cast<float>(top);
    }
    ASSERT_FALSE(dot.empty()) << "the dot never reached the canvas";
    std::fill(surface.begin(), surface.end(), 0);
    sans.drawText(canvas.get(), style, -600, y, u"W.", 2);
    // An equal box means that the skipped W did not move the pen: the dot is where it was when
    // drawn alone.
    EXPECT_EQ(inkBox(), dot);
}

TEST_F(FreeTypeFonts, BlendingAndLineFeeds)
{
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    style.size = 20;
    style.color = CVector3(1, 0, 0);
    // The background has no red, so a nonzero first byte marks a text pixel. Its blue and its half
    // alpha must both be gone wherever the text covers it.
    canvas->fill(CVector4(0, 0, 1, 0.5f));
    sans.drawText(canvas.get(), style, 5, 5, u"I\nI", 3);
    // Without antialiasing every covered pixel is the font colour with full alpha.
    int covered = 0;
    for (size_t i = 0; i < surface.size(); i += 4)
        if (surface[i] != 0) {
            ++covered;
            ASSERT_EQ(surface[i], 255);
            ASSERT_EQ(surface[i + 2], 0);
            ASSERT_EQ(surface[i + 3], 255);
        }
    EXPECT_GT(covered, 20);
    const std::vector<int> box = inkBox();
    // The second line starts a line height lower at the same x.
    EXPECT_GT(box[3], static_cast<int>(sans.lineHeight(canvas.get(), style)));
    // Both letters share one column; had the second followed the first on the same line, the box
    // would be wider.
    EXPECT_LT(box[2], 6);
}

TEST_F(FreeTypeFonts, FittedPixelSizesAreComputedOncePerWholeSize)
{
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    style.fitPixelSize = true;
    style.size = 12;
    const float line12 = sans.lineHeight(canvas.get(), style);
    EXPECT_EQ(sans.getFittedSizeCount(), 1);
    // The size is cut to 12, not rounded to 13, so the entry made for 12 is used again and the
    // count stays at 1.
    style.size = 12.7f;
    EXPECT_EQ(sans.lineHeight(canvas.get(), style), line12);
    EXPECT_EQ(sans.getFittedSizeCount(), 1);
    style.size = 30;
    sans.lineHeight(canvas.get(), style);
    EXPECT_EQ(sans.getFittedSizeCount(), 2);
}

// The target is 64 units per point, 20 x 64 = 1280, and the search begins at an estimate of size x
// units / box height. The estimate decides where the search starts, and the measured values decide
// where it ends.
TEST(FitPixelSize, SearchesTheLargestSizeNotAboveTheTarget)
{
    // d = 80 x n (a box of 1.25 em): size 20 -> 16 pixels (1280 <= 1280).
    int calls = 0;
    auto measure = [&](int n) -> int64_t {
        ++calls;
        return 80 * static_cast<int64_t>(n);
    };
    // The estimate is 20 x 2048 / 2560 = 16, which already is the answer; the next size, 17, would
    // measure 1360.
    EXPECT_EQ(fitPixelSize(20, 2560, 2048, measure), 16);
    // The estimate is only about 10 here, and about 41 with the box height of 1000 below.
    EXPECT_EQ(fitPixelSize(20, 4000, 2048, measure), 16); // searched up from a low estimate
    EXPECT_EQ(fitPixelSize(20, 1000, 2048, measure), 16); // searched down from a high one
    // Never moved below 10 by the search, never above 10000.
    EXPECT_EQ(fitPixelSize(5, 2560, 2048, measure), 4); // the estimate itself fits
    // The target of 320 would need 4 pixels, but the estimate of about 10 does not fit and the
    // search stops at its lower limit.
    EXPECT_EQ(fitPixelSize(5, 1000, 2048, measure), 10);
    // A measure of 0 fits at every size, so just the upper limit ends the search.
    EXPECT_EQ(fitPixelSize(20, 2560, 2048, [](int) -> int64_t { return 0; }), 10000);
    // A face without a box height or units divides by nothing.
    EXPECT_EQ(fitPixelSize(20, 0, 2048, measure), 16);
    EXPECT_EQ(fitPixelSize(20, 2560, 0, measure), 16);
    // Even with nothing to compute from, the result is a usable size of 1 and not 0.
    EXPECT_EQ(fitPixelSize(0, 0, 0, measure), 1);
}

TEST_F(FreeTypeFonts, FourThreadsMeasureAtOnce)
{
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    TFontStyle base;
    base.size = 14;
    // Measured before the threads start, so that it cannot be affected by them.
    const float expected = sans.textWidth(canvas.get(), base, u"Hello, world", 12);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The font is the one object under test that the threads share; each has its own
            // canvas and style.
            RecordingCanvas own;
            TFontStyle s;
            for (int i = 0; i < 100; ++i) {
                // Alternating sizes make the threads disagree about the size they need. If one
                // could change it in the middle of another's measurement, a width would come out
                // wrong.
                s.size = (i % 2) ? 14.0f : 20.0f;
                s.fitPixelSize = (i % 3) == 0 && t % 2 == 0;
                const float w = sans.textWidth(&own, s, u"Hello, world", 12);
                // The expected width holds for size 14 without fitting; the other combinations run
                // to create the contention and are not compared.
                if (s.size == 14.0f && !s.fitPixelSize && w != expected)
                    ++mismatches[static_cast<size_t>(t)];
                sans.textHeight(&own, s, u"Hg", 2);
                sans.lineHeight(&own, s);
            }
        });
    // The counters may be read only after all threads have ended, and destroying a thread that was
    // not joined would terminate the program.
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

} // namespace
