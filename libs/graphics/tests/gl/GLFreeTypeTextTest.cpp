// TrueType text on the OpenGL canvas: DejaVu Sans drawn through glyph
// pictures gives the pixels the software canvas gives through its pixel
// spans (within the rounding of the colour to bytes), moved with the window
// it is drawn in, and a second draw of the same text (from the kept
// pictures) the same pixels again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/RefPtr.h"
#include "font/DejaVuFolder.h"
#include "font/FreeTypeFont.h"
#include "font/QelFont.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "software/BinCanvas.h"

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

constexpr int kWidth = 240, kHeight = 80;

class GLFreeTypeText : public testsupport::GLTest {
protected:
    testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};

    // The top-left kWidth x kHeight pixels of the drawable as R,G,B,A rows,
    // top row first.
    static std::vector<uint8_t> readTopLeft()
    {
        std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&frame[(size_t(kGLTestHeight - 1 - y) * kGLTestWidth) * 4], kWidth * 4, &out[size_t(y) * kWidth * 4]);
        return out;
    }
};

TEST_F(GLFreeTypeText, GlyphsMatchTheSoftwareCanvasPixels)
{
    CFreeTypeFont sans(u"DejaVuSans.ttf");
    ASSERT_TRUE(sans.isLoaded());
    struct Case {
        bool antialias;
        float windowX, windowY; // a window the text is drawn in, 0: none
        int tolerance;
    } cases[] = {{false, 0, 0, 1}, {true, 0, 0, 2}, {true, 30, 12, 2}};
    for (const Case& c : cases) {
        TFontStyle style;
        style.size = 22.0f;
        style.fitPixelSize = true;
        style.antialias = c.antialias;
        style.color = CVector3(1.0f, 0.5f, 0.25f);
        const bool window = c.windowX != 0 || c.windowY != 0;
        // Both canvases move the text to the window's origin.
        auto drawOn = [&](CQelCanvas* canvas) {
            if (window)
                canvas->PushWindow(c.windowX, c.windowY, float(kWidth), float(kHeight));
            sans.drawText(canvas, style, 6.3f, 9.0f, u"Hg&y,Wq", 7);
            if (window)
                canvas->PopWindow();
        };

        std::vector<uint8_t> expected(size_t(kWidth) * kHeight * 4, 0);
        for (size_t p = 3; p < expected.size(); p += 4)
            expected[p] = 255;
        qel_refptr<CBinCanvas> software = new CBinCanvas(nullptr);
        software->setSurface(expected.data(), kWidth, kHeight, kWidth * 4, 32, 3);
        drawOn(software.get());

        qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
        for (int pass = 0; pass < 2; ++pass) {
            canvas->setDrawMode(3);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawOn(canvas.get());
            canvas->setDrawMode(0);
            const std::vector<uint8_t> drawn = readTopLeft();

            int ink = 0, wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int k = 0; k < 3; ++k) {
                        const size_t i = (size_t(y) * kWidth + x) * 4 + k;
                        ink += k == 0 && expected[i] > 0;
                        if (std::abs(int(drawn[i]) - int(expected[i])) > c.tolerance && wrong++ < 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << int(drawn[i])
                                          << " drawn, " << int(expected[i]) << " on the software canvas (antialias "
                                          << c.antialias << ", pass " << pass << ")";
                    }
            EXPECT_GT(ink, 100) << c.antialias;
            EXPECT_EQ(wrong, 0) << c.antialias << " " << c.windowX << " pass " << pass;
        }
    }
}

} // namespace
