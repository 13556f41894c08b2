// The loading page: one whole frame per showProgress (on the recording
// canvas with the fixed test font, and on the OpenGL canvas read back),
// the panel's texts and bar, the page with its tip, and the game layer
// painted underneath only when asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "ProgressLayer.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/Journal.h"
#include "canvas/PenBrush.h"
#include "canvas/RecordingCanvas.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLSeam.h"
#include "gl/GLTestContext.h"
#include "text/TextConvert.h"

using testsupport::Record;

namespace {

// A game layer that fills the screen with one colour and notes its paint.
class FillingGameLayer : public CAppLayer {
public:
    explicit FillingGameLayer(CStateApplication* app) : CAppLayer(app) {}
    void paint(CQelCanvas* canvas) override
    {
        ++paints;
        canvas->setDrawMode(3);
        canvas->Brush()->setColor(CVector3(0.0f, 0.0f, 1.0f));
        canvas->RectangleFill(0.0f, 0.0f, static_cast<float>(canvas->getWidth()),
                              static_cast<float>(canvas->getHeight()), di_normal());
    }
    int paints = 0;
};

// A text run and where it shows: its position through the font's matrix.
std::string at(const Record& r)
{
    const CVector2 p = r.matrix.transform2(r.points[0]);
    return r.text + "@" + testsupport::callNumber(p.x) + "," + testsupport::callNumber(p.y);
}

// On a recording canvas of 800 x 600 written with the fixed test font.
class ProgressLayerPage : public ::testing::Test {
protected:
    void SetUp() override { canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName)); }

    void show(float progress, const char* tip = "", bool paintGame = false)
    {
        canvas.clearJournal();
        layer.showProgress(&canvas, CQelString(u"Dunmere"), CQelString(u"Init"), progress, paintGame,
                           fromUtf8(tip));
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Record& r : canvas.journal().all(Record::Text))
            out.push_back(at(r));
        return out;
    }
    // The filled rectangles of the frame, with the brush each was drawn with.
    std::vector<Record> rectangles() const { return canvas.journal().all(Record::RectangleFill); }

    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas{800, 600};
    CGameApplication app;
    CProgressLayer layer{&app};
};

TEST_F(ProgressLayerPage, EachCallDrawsAndPresentsOneWholeFrame)
{
    show(0.5f);
    const std::vector<Record> outer = canvas.journal().outer();
    ASSERT_FALSE(outer.empty());
    EXPECT_EQ(outer.front().kind, Record::Begin);
    EXPECT_EQ(outer.back().kind, Record::End);
    EXPECT_EQ(canvas.count(Record::Begin), 1);
    EXPECT_EQ(canvas.count(Record::End), 1);

    // The panel, then the bar, each from its brush.
    const std::vector<Record> fills = rectangles();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].destination, CRect(40, 400, 760, 560));
    EXPECT_EQ(fills[0].brush, CVector4(0, 0, 0, 1));
    EXPECT_EQ(fills[1].destination, CRect(50, 510, 400, 540));
    EXPECT_EQ(fills[1].brush, CVector4(0, 1, 0, 1));
    // The panel's texts in white at size 12, then the page at (50, 50):
    // the title, the rule and an empty line below it.
    const std::vector<Record> runs = canvas.journal().all(Record::Text);
    ASSERT_EQ(texts(), (std::vector<std::string>{"Dunmere@50,410", "Init@50,440", "50%@55,512", "Orbendal@50,50"}));
    for (const Record& r : runs) {
        EXPECT_EQ(r.colour, CVector4(1, 1, 1, 1)) << r.text;
        EXPECT_EQ(r.fontSize, 12.0f) << r.text;
    }

    show(0.25f);
    EXPECT_EQ(canvas.count(Record::Begin), 1);
    EXPECT_EQ(canvas.count(Record::End), 1);
    layer.setProgress(&canvas, CQelString(u"-"), CQelString(u"Save Player"), 0.75f);
    EXPECT_EQ(canvas.count(Record::Begin), 1); // setProgress draws nothing
    EXPECT_EQ(toUtf8(layer.getDetail()), "Save Player");
    EXPECT_EQ(layer.getProgress(), 0.75f);
}

TEST_F(ProgressLayerPage, TheBarAndThePercentageFollowTheProgress)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float progress;
        const char* percent;
        float barRight;
    } cases[] = {
        {0.0f, "0%", 50.0f},
        {0.996f, "100%", 50.0f + 700.0f * 0.996f},
        {1.0f, "100%", 750.0f},                 // W - 50
        {0.125f, "13%", 137.5f},                // halves away from zero
        {-0.125f, "-13%", -37.5f},
        {1.5f, "150%", 1100.0f},                // past the panel: not clipped
        {std::nanf(""), "0%", 50.0f},           // no finite number: none
        {inf, "0%", 50.0f},
        {-inf, "0%", 50.0f},
        {3e38f, "2147483647%", 1e6f},           // kept finite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        show(c.progress);
        const std::vector<Record> fills = rectangles();
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_FLOAT_EQ(fills[1].destination.m_max.x, c.barRight);
        EXPECT_EQ(fills[1].destination.m_min.x, 50.0f);
        ASSERT_GE(texts().size(), 3u);
        EXPECT_EQ(texts()[2], std::string(c.percent) + "@55,512");
    }
}

TEST_F(ProgressLayerPage, TheTipIsParsedOnceAndSetProgressDropsIt)
{
    show(0.1f, "Dig <b>down</b>");
    CHtmlTag* page = layer.getPage();
    ASSERT_NE(page, nullptr);
    std::vector<std::string> shown = texts();
    // Below the title, the rule and the empty line (lines of 12): the tip
    // with its markup.
    EXPECT_EQ(shown, (std::vector<std::string>{"Dunmere@50,410", "Init@50,440", "10%@55,512", "Orbendal@50,50",
                                               "Tip @50,86", "of @74,86", "the @92,86", "day:@116,86", "Dig@50,98",
                                               "down@74,98"}));

    show(0.2f, "Dig <b>down</b>");
    EXPECT_EQ(layer.getPage(), page); // the same tip: not parsed again
    EXPECT_EQ(texts().size(), 10u);

    layer.setProgress(&canvas, CQelString(u"-"), CQelString(u"Init"), 0.3f);
    EXPECT_TRUE(layer.getTip().isEmpty());
    canvas.clearJournal();
    layer.paint(&canvas);
    shown = texts();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3], "Orbendal@50,50");
    EXPECT_EQ(shown[2], "30%@55,512");
    // The empty tip again keeps the page.
    page = layer.getPage();
    layer.setTip(CQelString());
    EXPECT_EQ(layer.getPage(), page);
}

TEST_F(ProgressLayerPage, TheGameLayerIsPaintedUnderneathOnlyWhenAsked)
{
    // No game layer yet: the flag changes nothing.
    show(0.5f, "", true);
    EXPECT_EQ(rectangles().size(), 2u);

    FillingGameLayer game(&app);
    app.m_gamelayer = &game;
    show(0.5f, "", true);
    EXPECT_EQ(game.paints, 1);
    std::vector<Record> fills = rectangles();
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].destination, CRect(0, 0, 800, 600)); // under the panel
    EXPECT_EQ(fills[0].brush, CVector4(0, 0, 1, 1));
    EXPECT_EQ(canvas.journal().outer().front().kind, Record::Begin);

    show(0.5f, "", false);
    EXPECT_EQ(game.paints, 1);
    EXPECT_EQ(rectangles().size(), 2u);
    app.m_gamelayer = nullptr;

    // A layer without application draws its frame all the same.
    CProgressLayer alone(nullptr);
    canvas.clearJournal();
    alone.showProgress(&canvas, CQelString(), CQelString(), 1.0f, true, CQelString());
    EXPECT_EQ(rectangles().size(), 2u);
    EXPECT_EQ(canvas.count(Record::End), 1);
}

// The frame on the OpenGL canvas, read back after the call: presented
// exactly once at the canvas's paint control, cleared once, with the game's
// frame under the black panel and the green bar over it.
class GLProgressLayer : public testsupport::GLTest {
protected:
    std::vector<uint8_t> readFrame()
    {
        std::vector<uint8_t> frame(size_t(testsupport::kGLTestWidth) * testsupport::kGLTestHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return frame;
    }
    // The colour at a point from the top left, as "r,g,b" rounded to 0 or 255.
    static std::string colourAt(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* p = &frame[(size_t(testsupport::kGLTestHeight - 1 - y) * testsupport::kGLTestWidth + x) * 4];
        auto level = [](uint8_t v) { return v > 128 ? std::string("255") : v < 64 ? std::string("0") : "?"; };
        return level(p[0]) + "," + level(p[1]) + "," + level(p[2]);
    }

    testsupport::CountingPaintControl frames;
    CGameApplication app;
    CProgressLayer layer{&app};
};

TEST_F(GLProgressLayer, PresentsOneFrameWithThePanelAndTheBarOverTheGame)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas(&frames);
    const int W = canvas->getWidth(), H = canvas->getHeight();
    ASSERT_GT(W, 300);
    ASSERT_GT(H, 300);
    FillingGameLayer game(&app);
    app.m_gamelayer = &game;

    orb::gl::GLCallCounter calls;
    layer.showProgress(canvas.get(), CQelString(u"-"), CQelString(u"Init"), 0.5f, true, CQelString());
    EXPECT_EQ(frames.begun, 1);
    EXPECT_EQ(frames.presented, 1);
    EXPECT_EQ(calls.calls("glClear"), 1u);
    std::vector<uint8_t> frame = readFrame();
    const int barRight = 50 + (W - 100) / 2;
    EXPECT_EQ(colourAt(frame, 20, 20), "0,0,255");          // the game, outside the panel
    EXPECT_EQ(colourAt(frame, 20, H - 120), "0,0,255");
    EXPECT_EQ(colourAt(frame, W - 60, H - 120), "0,0,0");    // the panel
    EXPECT_EQ(colourAt(frame, 45, H - 75), "0,0,0");         // panel left of the bar
    EXPECT_EQ(colourAt(frame, barRight - 10, H - 75), "0,255,0");
    EXPECT_EQ(colourAt(frame, barRight + 10, H - 75), "0,0,0");
    EXPECT_EQ(colourAt(frame, W - 60, H - 45), "0,0,0");

    // Without the game: black around the panel (the screen is cleared), and
    // progress 1 fills the bar to W - 50.
    layer.showProgress(canvas.get(), CQelString(u"-"), CQelString(u"Init"), 1.0f, false, CQelString());
    EXPECT_EQ(frames.presented, 2);
    EXPECT_EQ(calls.calls("glClear"), 2u);
    frame = readFrame();
    EXPECT_EQ(colourAt(frame, 20, 20), "0,0,0");
    EXPECT_EQ(colourAt(frame, W - 55, H - 75), "0,255,0");
    EXPECT_EQ(colourAt(frame, W - 45, H - 75), "0,0,0");
    EXPECT_EQ(game.paints, 1);
    canvas->setDrawMode(0);
    app.m_gamelayer = nullptr;
}

} // namespace
