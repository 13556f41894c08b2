// The game's console and the start screen in the started application, frame by
// frame on the headless platform with a recording canvas: the screen is
// cleared before any layer paints, the console's text is drawn at its own
// size whatever the layer before left, the build line shows in red at the
// top right, and one key leaves the console, leaving the keys after it to
// the start screen.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleLayer.h"
#include "GUILayer.h"
#include "GameApplication.h"
#include "canvas/RecordingCanvas.h"
#include "console/Console.h"
#include "font/FixedTestFont.h"
#include "platform/HeadlessPlatform.h"
#include "platform/ScriptedInput.h"
#include "support/GameStartFixture.h"

#ifdef ORB_GAME_DIR
namespace {

using testsupport::Record;

// Notes every clear of the screen in the journal; text is measured by the
// test font (an advance of half the size, lines as high as the size).
class ClearNotingCanvas : public testsupport::RecordingCanvas {
public:
    ClearNotingCanvas() : RecordingCanvas(800, 600) { Font()->setName(testsupport::kFixedTestFontName); }
    void clearColor() override { journal().note("clear"); }
};

class GameConsoleLayer : public spacetest::GameStartFixture {
protected:
    // One frame of the application with the keys posted since the last.
    void frame(CGameApplication& app, double dt = 0.1)
    {
        input.setFrameHandler([&] {
            canvas.clearJournal();
            app.step(dt);
        });
        input.frame();
    }
    // The texts of the last frame; the first with this text.
    std::vector<Record> texts() const { return canvas.journal().all(Record::Text); }
    std::optional<Record> text(const std::string& which) const
    {
        for (const Record& r : texts())
            if (r.text == which)
                return r;
        return std::nullopt;
    }
    // The last frame cleared the screen once, before anything was drawn.
    bool clearedOnceFirst() const
    {
        int clears = 0;
        for (const Record& r : canvas.journal().records) {
            if (r.kind == Record::Note && r.text == "clear")
                ++clears;
            else if (r.kind != Record::Begin && r.kind != Record::Call && clears == 0)
                return false;
        }
        return clears == 1;
    }
    void run(const std::function<void(CGameApplication&, CAppLayer* console, CAppLayer* desk)>& test)
    {
        startAndEnd({}, [&](CGameApplication& app) {
            CHeadlessComputer::current()->headlessScreen().getWindow()->setCanvas(&canvas);
            ASSERT_NE(app.m_console, nullptr);
            ASSERT_NE(app.m_guilayer, nullptr);
            ASSERT_EQ(app.getCurrentState(), app.m_guilayer);
            test(app, app.m_console, app.m_guilayer);
        });
    }

    testsupport::FixedTestFontInstall font;
    ClearNotingCanvas canvas;
    testsupport::ScriptedInput input;
};

} // namespace

TEST_F(GameConsoleLayer, TheDeskClearsBeforeAnyLayerPaintsAndTheConsoleDrawsAtItsOwnSize)
{
    run([&](CGameApplication& app, CAppLayer* console, CAppLayer* desk) {
        frame(app);
        EXPECT_TRUE(clearedOnceFirst());
        // The start screen's form fades in.
        frame(app, 0.5);
        frame(app, 0.5);
        ASSERT_TRUE(text("Create World")) << "the start screen shows while it is current";
        // The build line, red at size 16 at the top right, also under the desk.
        const std::optional<Record> build = text("Unstable - QelEngine Build 1066");
        ASSERT_TRUE(build);
        EXPECT_EQ(build->fontSize, 16.0f);
        EXPECT_EQ(build->colour, CVector4(1, 0, 0, 1));
        // Inside the window, a few pixels from its right edge.
        EXPECT_FLOAT_EQ(build->points[0].x, 800.0f - 31 * 8.0f - CQelConsole::kBuildMargin);
        EXPECT_LE(build->points[0].x + 31 * 8.0f, 800.0f - 2.0f) << "its last glyph clear of the right edge";
        EXPECT_FLOAT_EQ(build->points[0].y, 0.0f);

        // F1 opens the console; once it is open its panel covers 0.4 of the
        // screen with the prompt at its bottom, at size 12 although the desk
        // left another size behind, and the desk draws nothing over it.
        input.keyDown(QelKey::F1);
        frame(app);
        frame(app, 0.5);
        frame(app, 0.5);
        ASSERT_EQ(app.getCurrentState(), console);
        EXPECT_TRUE(clearedOnceFirst());
        EXPECT_FALSE(text("Create World"));
        const std::optional<Record> prompt = text(">");
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->fontSize, CQelConsole::kFontSize);
        EXPECT_FLOAT_EQ(prompt->points[0].y, 240.0f - 2 - 12);
        EXPECT_EQ(texts().back().text, "Unstable - QelEngine Build 1066") << "the build line lies on top";
        // The panel's white build text and the red build line both stand at
        // the top right; their boxes (advance half the size, as high as the
        // size) do not meet.
        const std::optional<Record> info = text("QelEngine Build 1066");
        const std::optional<Record> red = text("Unstable - QelEngine Build 1066");
        ASSERT_TRUE(info && red);
        const auto box = [](const Record& r) {
            const float width = float(r.text.size()) * r.fontSize * 0.5f;
            return CRect(r.points[0].x, r.points[0].y, r.points[0].x + width, r.points[0].y + r.fontSize);
        };
        const CRect a = box(*info), b = box(*red);
        const bool meet = a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.y < b.m_max.y &&
                          b.m_min.y < a.m_max.y;
        EXPECT_FALSE(meet) << "panel's " << a.m_min.x << "," << a.m_min.y << " - " << a.m_max.x << "," << a.m_max.y
                           << "; red " << b.m_min.x << "," << b.m_min.y << " - " << b.m_max.x << "," << b.m_max.y;
        EXPECT_FLOAT_EQ(a.m_max.x, 800.0f - CQelConsole::kBuildMargin) << "its last glyph clear of the edge";
        EXPECT_EQ(info->colour, CVector4(1, 1, 1, 1)) << "white on the dark panel";

        // One Escape returns to the desk; the key typed after it in the
        // same frame is not taken by the closing console.
        input.keyDown(QelKey::Escape).keyDown(QelKey::letter('x'), u'x');
        frame(app);
        for (int i = 0; i < 10; ++i)
            frame(app);
        EXPECT_EQ(app.getCurrentState(), desk);
        EXPECT_EQ(std::u16string(app.m_console->getCommandLine()->getText()), u"");
        EXPECT_TRUE(text("Create World"));
        EXPECT_FALSE(text(">"));
    });
}

// Held, or tapped shorter than a frame at two frames a second.
TEST_F(GameConsoleLayer, F1F2AndEscapeEachLeaveTheConsoleOnce)
{
    for (const bool tap : {false, true})
        for (const int key : {QelKey::F1, QelKey::function(2), QelKey::Escape}) {
            SCOPED_TRACE(std::to_string(key) + (tap ? " tapped" : " held"));
            run([&](CGameApplication& app, CAppLayer* console, CAppLayer* desk) {
                const auto press = [&](int k) { tap ? input.key(k) : input.keyDown(k); };
                press(QelKey::F1);
                frame(app, 0.5);
                frame(app, 0.5);
                ASSERT_EQ(app.getCurrentState(), console);
                press(key);
                frame(app, 0.5);
                frame(app, 0.5);
                frame(app, 0.5);
                EXPECT_EQ(app.getCurrentState(), desk);
                EXPECT_FALSE(app.isSwitching()) << "the press neither bounced back nor ended the program";
            });
        }
}
#endif
