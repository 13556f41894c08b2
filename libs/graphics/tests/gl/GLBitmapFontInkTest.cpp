// The game folder's "!Arial" (pictures that fontgen renders from DejaVu
// Sans) on the OpenGL canvas at the small sizes the GUI writes with: every
// letter and digit, drawn alone at each eighth of a pixel across and each
// half pixel down, lights at least one pixel of its cell, on a canvas of the
// drawable's size and on one larger than its drawable (the game's desktop of
// 960 x 720 in a window of 800 x 600). A glyph whose box came out narrower
// than a pixel ("i", "l", "I") used to fall between the pixel centres at
// some positions and vanish from words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "font/BitmapFont.h"
#include "font/QelFont.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "io/FolderMountScope.h"

#ifdef ORB_GAME_DIR
namespace {

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

// Not a multiple of 6, so that on the larger canvas (6 units to 5 pixels) the
// cells start at every phase of the pixel grid.
constexpr int kCell = 25;

class GLBitmapFontInk : public testsupport::GLTest {
protected:
    testsupport::FolderMountScope game{ORB_GAME_DIR};
};

TEST_F(GLBitmapFontInk, EveryLetterShowsInkAtEverySubPixelPosition)
{
    ASSERT_TRUE(game.mounted());
    CQelFontManager manager;
    CBitmapFontInfo2* arial = registerDefaultFonts(&manager);
    ASSERT_NE(arial, nullptr);
    std::u16string letters;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        letters += c;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        letters += c;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        letters += c;

    struct Draw {
        char16_t letter;
        float size, dx, dy;
    };
    std::vector<Draw> draws;
    for (float size : {6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 12.0f})
        for (char16_t letter : letters)
            for (int ex = 0; ex < 8; ++ex)
                for (int ey = 0; ey < 2; ++ey)
                    draws.push_back({letter, size, ex / 8.0f, ey / 2.0f});

    std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
    int missing = 0;
    for (const float scale : {1.0f, 1.2f}) {
    // Canvas units over drawable pixels.
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setCanvasSize(int(kGLTestWidth * scale), int(kGLTestHeight * scale), kGLTestWidth, kGLTestHeight);
    const int columns = int(kGLTestWidth * scale) / kCell, rows = int(kGLTestHeight * scale) / kCell;
    const size_t perFrame = size_t(columns) * rows;
    for (size_t first = 0; first < draws.size(); first += perFrame) {
        const size_t n = std::min(perFrame, draws.size() - first);
        canvas->setDrawMode(3);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t k = 0; k < n; ++k) {
            const Draw& d = draws[first + k];
            TFontStyle style;
            style.size = d.size;
            style.color = CVector3(1, 1, 1);
            const float x = float(int(k) % columns * kCell + 4) + d.dx;
            const float y = float(int(k) / columns * kCell + 4) + d.dy;
            arial->drawText(canvas.get(), style, x, y, &d.letter, 1);
        }
        canvas->setDrawMode(0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (size_t k = 0; k < n; ++k) {
            // The cell in drawable pixels.
            const int cx = int(float(int(k) % columns * kCell) / scale), cy = int(float(int(k) / columns * kCell) / scale);
            const int cw = int(kCell / scale);
            int brightest = 0;
            for (int y = cy; y < std::min(cy + cw, kGLTestHeight); ++y)
                for (int x = cx; x < std::min(cx + cw, kGLTestWidth); ++x)
                    brightest = std::max<int>(brightest, frame[(size_t(kGLTestHeight - 1 - y) * kGLTestWidth + x) * 4]);
            const Draw& d = draws[first + k];
            if (brightest < 96 && missing++ < 20)
                ADD_FAILURE() << "'" << char(d.letter) << "' at size " << d.size << ", offset " << d.dx << ", "
                              << d.dy << " on a canvas " << scale << " times its drawable shows no ink (brightest "
                              << brightest << ")";
        }
    }
    }
    EXPECT_EQ(missing, 0) << "of " << draws.size() << " glyphs drawn";
}

} // namespace
#endif
