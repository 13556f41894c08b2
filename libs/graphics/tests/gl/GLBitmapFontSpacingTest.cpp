// The game folder's small "!Arial" (fontgen's pictures of DejaVu Sans) in an
// HTML line on the OpenGL canvas, as the start screen's tips and the manual
// write it: "<b>W</b>, <b>D</b>irt". The gaps between the glyphs' ink are
// the ones FreeType's own advances and boxes of the same font file give. The
// layout used to add the last character of every run a tag ends once more,
// which read as "W  , D irt".
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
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

class GLBitmapFontSpacing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        CQelFontManager::getInstance()->addGenerator(generator.get());
    }
    void TearDown() override
    {
        CQelFontManager::getInstance()->removeGenerator(generator.get());
        GLTest::TearDown();
    }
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

} // namespace
#endif
