// An HTML page painted on the OpenGL canvas with a real font for the layout:
// the rule, the table's border and its grid show at the places the same
// layout records on the recording canvas, and the red word shows in red
// inside its box and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canvas/Journal.h"
#include "canvas/PenBrush.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "font/DejaVuFolder.h"
#include "font/NamedFaceGenerator.h"
#include "font/QelFont.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLFontTest.h"
#include "gl/GLTestContext.h"
#include "html/Html.h"
#include "html/HtmlRenderer.h"
#include "math/Box.h"
#include "text/TextConvert.h"

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

constexpr const char16_t* kSansName = u"HtmlPageSans";

const char* const kPage = "<font color=\"red\">Red</font><hr>"
                          "<table><colgroup><col width=\"100\"><col width=\"50\"></colgroup>"
                          "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>";

void baseStyle(CQelCanvas* canvas)
{
    canvas->Font()->setName(CQelString(kSansName));
    canvas->Font()->style().fitPixelSize = true;
    canvas->Font()->setSize(20.0f);
    canvas->Font()->setColor(CVector3(1, 1, 1));
    canvas->Font()->setAlpha(1.0f);
}

int render(CQelCanvas* canvas)
{
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> page = parser->parse(fromUtf8(kPage));
    qel_refptr<CHtmlPageRenderer> renderer = new CHtmlPageRenderer();
    CMatrix at;
    at.m[3] = 20.0f;
    at.m[7] = 30.0f;
    baseStyle(canvas);
    return renderer->renderHeight(canvas, page.get(), 300.0f, at, CVector4(0, 0, 0, 1), CVector4(0, 1, 0, 1));
}

class GLHtmlPage : public testsupport::GLFontTest {
protected:
    CFontGenerator* fontGenerator() override { return generator.get(); }
    testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};
    qel_refptr<testsupport::NamedFaceGenerator> generator =
        new testsupport::NamedFaceGenerator(kSansName, u"DejaVuSans.ttf");
};

TEST_F(GLHtmlPage, PaintsWhereTheLayoutRecords)
{
    testsupport::RecordingCanvas recording;
    const int recordedHeight = render(&recording);
    const std::vector<testsupport::Record> runs = recording.journal().all(testsupport::Record::Text);
    ASSERT_EQ(runs.size(), 5u);
    ASSERT_EQ(runs[0].text, "Red");
    const float redX = runs[0].points[0].x + 20.0f, redY = runs[0].points[0].y + 30.0f;
    recording.Font()->setName(CQelString(kSansName));
    baseStyle(&recording);
    const float redWidth = recording.TextWidth(CQelString(u"Red"));
    // The rule, the table's border and the grid bars: every fill of this
    // page is in the ink colour (green), in canvas coordinates.
    std::vector<CRect> bars;
    for (const testsupport::Record& r : recording.journal().all(testsupport::Record::Fill)) {        CRect b(1e9f, 1e9f, -1e9f, -1e9f);
        for (const CVector2& p : r.points) {
            b.m_min.x = std::min(b.m_min.x, p.x);
            b.m_min.y = std::min(b.m_min.y, p.y);
            b.m_max.x = std::max(b.m_max.x, p.x);
            b.m_max.y = std::max(b.m_max.y, p.y);
        }
        bars.push_back(b);
    }
    ASSERT_GE(bars.size(), 3u); // the rule, one horizontal and one vertical grid bar at least

    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setDrawMode(3);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(render(canvas.get()), recordedHeight);
    canvas->setDrawMode(0);

    std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    auto pixel = [&](int x, int y) { return &frame[(size_t(kGLTestHeight - 1 - y) * kGLTestWidth + x) * 4]; };

    // The red word shows inside its box, and no red reaches the screen
    // outside it.
    int strayRed = 0, wordRed = 0;
    for (int y = 0; y < kGLTestHeight; ++y)
        for (int x = 0; x < kGLTestWidth; ++x) {
            const uint8_t* p = pixel(x, y);
            const bool inside = x >= redX - 2 && x <= redX + redWidth + 2 && y >= redY - 2 && y <= redY + 26;
            const bool red = p[0] > 128 && p[1] < 64 && p[2] < 64;
            strayRed += !inside && p[0] > 128;
            wordRed += inside && red;
        }
    EXPECT_GT(wordRed, 40);
    EXPECT_EQ(strayRed, 0);

    // Every recorded bar is green at its centre on screen (within a pixel:
    // bars are one pixel thin).
    for (const CRect& b : bars) {
        const int x = static_cast<int>((b.m_min.x + b.m_max.x) / 2.0f);
        const int y = static_cast<int>((b.m_min.y + b.m_max.y) / 2.0f);
        bool green = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint8_t* p = pixel(x + dx, y + dy);
                green = green || (p[1] > 128 && p[0] < 64);
            }
        EXPECT_TRUE(green) << x << "," << y;
    }
    // Between the bars the page stays clear: inside the first cell, right of
    // its text.
    const uint8_t* inside = pixel(static_cast<int>(runs[1].points[0].x) + 20 + 60,
                                  static_cast<int>(runs[1].points[0].y) + 30 + 8);
    EXPECT_LT(inside[1], 64);
}

} // namespace
