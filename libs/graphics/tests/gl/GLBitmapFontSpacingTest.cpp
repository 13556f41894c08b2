// The game folder's small "!Arial" (fontgen's pictures of DejaVu Sans) in an
// HTML line on the OpenGL canvas, as the start screen's tips and the manual
// write it: "<b>W</b>, <b>D</b>irt". The gaps between the glyphs' ink are
// the ones FreeType's own advances and boxes of the same font file give. The
// layout used to add the last character of every run a tag ends once more,
// which read as "W  , D irt". On a canvas larger than its drawable (the
// game's desktop in a smaller window) the words keep the ink columns
// FreeType gives at their size in drawable pixels: glyphs scaled by a
// fraction stood at rounded positions, a pixel apart or together, which
// read as "W elcome" and "D irt". At the small sizes the letters' ink stands
// within a pixel of the gaps the outlines give (fontgen sets the advances
// from the hinted ink).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "font/BitmapFont.h"
#include "font/DejaVuFolder.h"
#include "font/QelFont.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLFontTest.h"
#include "gl/GLTestContext.h"
#include "html/Html.h"
#include "html/HtmlRenderer.h"
#include "io/FolderMountScope.h"
#include "text/TextConvert.h"

#ifdef ORB_GAME_DIR
namespace {

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

constexpr const char16_t* kSmallName = u"SpacingSmallArial";
// A size fontgen hints onto whole pixels, drawn from its own picture.
constexpr int kSize = 12;

// The game's bitmap font of one prepared size under a name of the test's.
class SmallArialGenerator : public CFontGenerator {
public:
    CBaseFont* createFont(const CQelString& name) override
    {
        if (name != CQelString(kSmallName))
            return nullptr;
        auto* font = new CBitmapFontInfo2(name);
        font->addType(nullptr, fromUtf8("hud/Arial-" + std::to_string(kSize) + "-N-N.qelfont"), kSize, false, false);
        return font;
    }
};

// FreeType's metrics of a character at the size, loaded as fontgen loads
// it: the advance and the first and last inked column (pen at 0).
struct SInk {
    int advance = 0, first = 0, end = 0;
};

SInk freeTypeInk(FT_Face face, char32_t c)
{
    SInk ink;
    if (FT_Load_Char(face, c, FT_LOAD_TARGET_MONO) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return ink;
    const FT_GlyphSlot slot = face->glyph;
    ink.advance = int((slot->advance.x + 32) >> 6);
    int first = -1, last = -1;
    for (unsigned x = 0; x < slot->bitmap.width; ++x)
        for (unsigned y = 0; y < slot->bitmap.rows; ++y)
            if (slot->bitmap.buffer[y * slot->bitmap.pitch + x] > 0) {
                if (first < 0)
                    first = int(x);
                last = int(x);
            }
    ink.first = slot->bitmap_left + first;
    ink.end = slot->bitmap_left + last + 1;
    return ink;
}

class GLBitmapFontSpacing : public testsupport::GLFontTest {
protected:
    CFontGenerator* fontGenerator() override { return generator.get(); }
    testsupport::FolderMountScope game{ORB_GAME_DIR};
    qel_refptr<SmallArialGenerator> generator = new SmallArialGenerator();
};

TEST_F(GLBitmapFontSpacing, CapitalsAndCommasInAnHtmlLineStandAtTheFontFilesAdvances)
{
    ASSERT_TRUE(game.mounted());
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, (std::string(testsupport::kDejaVuFolder) + "DejaVuSans.ttf").c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, kSize);
    const SInk W = freeTypeInk(face, U'W'), comma = freeTypeInk(face, U','), space = freeTypeInk(face, U' '),
               D = freeTypeInk(face, U'D'), i = freeTypeInk(face, U'i');
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setDrawMode(3);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    canvas->Font()->setName(CQelString(kSmallName));
    canvas->Font()->setSize(float(kSize));
    canvas->Font()->setColor(CVector3(1, 1, 1));
    canvas->Font()->setAlpha(1.0f);
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> page = parser->parse(fromUtf8("<b>W</b>, <b>D</b>irt"));
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    CMatrix at;
    at.m[3] = 20.0f;
    at.m[7] = 20.0f;
    renderer->renderHeight(canvas.get(), page.get(), 300.0f, at, CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1));
    canvas->setDrawMode(0);
    std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    // The runs of inked columns of the line: W, the comma, D, i, r, t.
    struct SRun {
        int first, end;
    };
    std::vector<SRun> runs;
    std::string columns;
    for (int x = 0; x < 200; ++x) {
        bool inked = false;
        for (int y = 10; y < 50 && !inked; ++y)
            inked = frame[(size_t(kGLTestHeight - 1 - y) * kGLTestWidth + x) * 4] > 0;
        columns += inked ? '#' : '.';
        if (inked && (runs.empty() || runs.back().end != x))
            runs.push_back({x, x + 1});
        else if (inked)
            runs.back().end = x + 1;
    }
    ASSERT_GE(runs.size(), 4u) << columns;
    struct SGap {
        const char* between;
        int drawn, expected;
    };
    const SGap gaps[] = {
        {"W and ','", runs[1].first - runs[0].end, W.advance - W.end + comma.first},
        {"',' and D", runs[2].first - runs[1].end, comma.advance - comma.end + space.advance + D.first},
        {"D and i", runs[3].first - runs[2].end, D.advance - D.end + i.first},
    };
    for (const SGap& gap : gaps)
        EXPECT_NEAR(gap.drawn, gap.expected, 1) << "gap between " << gap.between << " in " << columns;
}

// The inked columns the frame shows in the rows and columns given: '#'
// where a column has ink, '.' elsewhere, from the first to the last inked
// column.
std::string drawnColumns(const std::vector<uint8_t>& frame, int left, int top, int bottom)
{
    std::string columns;
    for (int x = left; x < left + 200; ++x) {
        bool inked = false;
        for (int y = top; y < bottom && !inked; ++y)
            inked = frame[(size_t(kGLTestHeight - 1 - y) * kGLTestWidth + x) * 4] > 0;
        columns += inked ? '#' : '.';
    }
    const size_t first = columns.find('#'), last = columns.rfind('#');
    return first == std::string::npos ? std::string() : columns.substr(first, last - first + 1);
}

// Draws the words with the game's default font, one line each, at the
// canvas size given for a drawable of the test's size, and reads the frame.
std::vector<uint8_t> drawWords(CBitmapFontInfo2* font, const std::vector<std::u16string>& words, float scale,
                               float size, float x)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setCanvasSize(int(kGLTestWidth * scale), int(kGLTestHeight * scale), kGLTestWidth, kGLTestHeight);
    canvas->setDrawMode(3);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TFontStyle style;
    style.size = size;
    style.color = CVector3(1, 1, 1);
    for (size_t k = 0; k < words.size(); ++k)
        font->drawText(canvas.get(), style, x, (20.0f + 40.0f * float(k)) * scale, words[k].data(),
                       int(words[k].size()));
    canvas->setDrawMode(0);
    std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return frame;
}

TEST_F(GLBitmapFontSpacing, LettersOfTheSmallSizesStandWithinAPixelOfTheOutlinesGaps)
{
    ASSERT_TRUE(game.mounted());
    CQelFontManager manager;
    CBitmapFontInfo2* arial = registerDefaultFonts(&manager);
    ASSERT_NE(arial, nullptr);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, (std::string(testsupport::kDejaVuFolder) + "DejaVuSans.ttf").c_str(), 0, &face), 0);
    // The help box writes at 7 and 8 pixels; "W elcome" and "S pace" were
    // the hinting's extra and missing columns.
    const std::vector<std::u16string> words = {u"Welcome", u"Orbendal", u"Space"};
    for (int size = 6; size <= 12; ++size) {
        const std::vector<uint8_t> frame = drawWords(arial, words, 1.0f, float(size), 20.0f);
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        for (size_t k = 0; k < words.size(); ++k) {
            const int top = 20 + 40 * int(k);
            const std::string columns = drawnColumns(frame, 0, top, top + 30);
            std::vector<int> gaps; // blank columns between the letters' ink
            for (size_t x = 0; x < columns.size(); ++x)
                if (columns[x] == '.' && columns[x - 1] == '#')
                    gaps.push_back(1);
                else if (columns[x] == '.')
                    ++gaps.back();
            EXPECT_EQ(gaps.size() + 1, words[k].size()) << "letters that touch at size " << size << ": " << columns;
            if (gaps.size() + 1 != words[k].size())
                continue;
            for (size_t i = 0; i + 1 < words[k].size(); ++i) {
                // The gap the outlines give: the right side bearing of the
                // one letter and the left of the next, unhinted at the size.
                double outline = 0;
                for (size_t j : {i, i + 1}) {
                    ASSERT_EQ(FT_Load_Char(face, words[k][j], FT_LOAD_NO_HINTING), 0);
                    const FT_Glyph_Metrics& m = face->glyph->metrics;
                    outline += double(j == i ? m.horiAdvance - m.horiBearingX - m.width : m.horiBearingX) / 64.0;
                }
                EXPECT_LT(std::abs(gaps[i] - outline), 1.0)
                    << "size " << size << ", between " << char(words[k][i]) << " and " << char(words[k][i + 1])
                    << ": " << gaps[i] << " columns for the outlines' " << outline << " in " << columns;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(GLBitmapFontSpacing, WordsOnACanvasLargerThanItsDrawableKeepTheFontFilesGaps)
{
    ASSERT_TRUE(game.mounted());
    CQelFontManager manager;
    CBitmapFontInfo2* arial = registerDefaultFonts(&manager);
    ASSERT_NE(arial, nullptr);
    const std::vector<std::u16string> words = {u"Welcome", u"Dirt"};
    // The game's 12-unit texts on its desktop of 960 x 720 in windows of
    // 800 x 600 and 750 x 562, and a canvas of its drawable's size; the
    // pen starts between pixels. Each must show the ink columns of the
    // prepared size drawn pixel for pixel.
    const struct {
        float scale, size, x;
    } cases[] = {{1.2f, 12.0f, 20.3f}, {1.28f, 12.0f, 20.6f}, {1.2f, 9.6f, 20.5f}, {1.0f, 9.0f, 20.25f}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> scaled = drawWords(arial, words, c.scale, c.size, c.x);
        const std::vector<uint8_t> plain = drawWords(arial, words, 1.0f, std::round(c.size / c.scale), 20.0f);
        for (size_t k = 0; k < words.size(); ++k) {
            const int top = 20 + 40 * int(k);
            EXPECT_EQ(drawnColumns(scaled, 0, top, top + 30), drawnColumns(plain, 0, top, top + 30))
                << "a canvas " << c.scale << " times its drawable, size " << c.size;
        }
    }
}

} // namespace
#endif
