// The layered application: fades, frame order, layer switches and the way a
// window close turns into a switch to no layer.
#include <gtest/gtest.h>

#include <algorithm>

#include "application/TestClocks.h"
#include "core/LogCapture.h"
#include "support/AppTestSupport.h"

using namespace apptest;
using testsupport::LogCapture;
using testsupport::ScriptedClock;

namespace {

std::vector<double> tickTimes(double step, int count)
{
    std::vector<double> t;
    for (int i = 0; i <= count; ++i)
        t.push_back(step * i);
    return t;
}

int countOf(const Journal& journal, const std::string& entry)
{
    const std::vector<std::string> lines = journal.labels();
    return static_cast<int>(std::count(lines.begin(), lines.end(), entry));
}

} // namespace

// --- a single layer's fade

TEST(AppLayerFade, TransitionsFollowTheFadeTimes)
{
    RecordingLayer layer(nullptr, "L", nullptr, 1.0, 0.5);
    EXPECT_EQ(layer.getState(), CAppLayer::StateHidden);
    EXPECT_FALSE(layer.isVisible());

    layer.activate();
    EXPECT_EQ(layer.getState(), CAppLayer::StateFadingIn);
    layer.think(0.6);
    EXPECT_EQ(layer.getState(), CAppLayer::StateFadingIn);
    EXPECT_DOUBLE_EQ(layer.getVisibleFraction(), 0.6);
    layer.think(0.6);
    EXPECT_EQ(layer.getState(), CAppLayer::StateActive);
    EXPECT_DOUBLE_EQ(layer.getFadeTimer(), 1.0);

    layer.thinkBackground(5.0); // the fade of a background layer does not move
    EXPECT_EQ(layer.getState(), CAppLayer::StateActive);

    layer.deactivate();
    EXPECT_EQ(layer.getState(), CAppLayer::StateFadingOut);
    EXPECT_DOUBLE_EQ(layer.getFadeTimer(), 0.0);
    layer.deactivate(); // no effect while fading out
    EXPECT_DOUBLE_EQ(layer.getFadeTimer(), 0.0);
    layer.think(0.25);
    EXPECT_DOUBLE_EQ(layer.getVisibleFraction(), 0.5);
    layer.think(0.25);
    EXPECT_EQ(layer.getState(), CAppLayer::StateHidden);
    EXPECT_FALSE(layer.isVisible());
}

TEST(AppLayerFade, ZeroFadeTimesSwitchAtOnce)
{
    RecordingLayer layer(nullptr, "L", nullptr);
    layer.activate();
    EXPECT_EQ(layer.getState(), CAppLayer::StateActive);
    layer.deactivate();
    EXPECT_EQ(layer.getState(), CAppLayer::StateHidden);
}

TEST(AppLayerFade, LeavingDuringTheFadeInKeepsTheVisibleFraction)
{
    RecordingLayer layer(nullptr, "L", nullptr, 1.0, 2.0);
    layer.activate();
    layer.think(0.3);
    layer.deactivate();
    EXPECT_EQ(layer.getState(), CAppLayer::StateFadingOut);
    EXPECT_NEAR(layer.getFadeTimer(), 1.4, 1e-12); // 70 % of the fade-out already used
    EXPECT_NEAR(layer.getVisibleFraction(), 0.3, 1e-12);

    // Leaving right at the start of a fade-in hides it at once.
    RecordingLayer fresh(nullptr, "F", nullptr, 1.0, 2.0);
    fresh.activate();
    fresh.deactivate();
    EXPECT_EQ(fresh.getState(), CAppLayer::StateHidden);
}

TEST(AppLayerFade, ActivateRestartsTheFadeIn)
{
    RecordingLayer layer(nullptr, "L", nullptr, 1.0, 1.0);
    layer.activate();
    layer.think(2.0);
    layer.deactivate();
    layer.think(0.5);
    layer.activate();
    EXPECT_EQ(layer.getState(), CAppLayer::StateFadingIn);
    EXPECT_DOUBLE_EQ(layer.getFadeTimer(), 0.0);
}

// --- the application's frame

class StateAppTest : public ::testing::Test {
protected:
    Journal journal;
    HeadlessStateApp app{&journal};
    RecordingLayer* a = nullptr;
    RecordingLayer* b = nullptr;
    RecordingLayer* c = nullptr;

    void addLayers(double fadeOutA = 0.0)
    {
        a = new RecordingLayer(&app, "A", &journal, 0.0, fadeOutA);
        b = new RecordingLayer(&app, "B", &journal);
        c = new RecordingLayer(&app, "C", &journal);
        app.addState(a);
        app.addState(b);
        app.addState(c);
    }
};

TEST_F(StateAppTest, EveryFrameThinksAndPaintsAllLayersInAddOrder)
{
    ScriptedClock clock(tickTimes(0.02, 10));
    addLayers();
    app.onFrame = [this](int frame) {
        if (frame == 1)
            journal.clear();
        if (frame == 3)
            CHeadlessComputer::current()->requestQuit();
    };
    runApplication(&app, 0, nullptr);

    // The pre-paint (a game's think) comes before the frame's begin, which
    // shows the last frame: the frame is ended to be shown later, and the
    // driver finishes it meanwhile. Every layer may clear only after the
    // begin.
    const std::vector<std::string> frame = {
        "A.think", "B.thinkBackground", "C.thinkBackground",
        "A.prePaint", "B.prePaintBackground", "C.prePaintBackground", "begin",
        "A.clearFrame", "B.clearFrame", "C.clearFrame",
        "A.paint", "B.paintBackground", "C.paintBackground", "end later"};
    const std::vector<std::string> lines = journal.labels();
    ASSERT_GE(lines.size(), 2 * frame.size());
    // Frames 1 and 2 are ordinary frames.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + frame.size()), frame);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + frame.size(), lines.begin() + 2 * frame.size()), frame);
    EXPECT_EQ(countOf(journal, "begin"), app.frames);
    EXPECT_EQ(countOf(journal, "end later"), app.frames);
}

TEST_F(StateAppTest, InitAndExitReachEveryLayerInOrder)
{
    ScriptedClock clock(tickTimes(0.02, 4));
    addLayers();
    app.onFrame = [](int) { CHeadlessComputer::current()->requestQuit(); };
    runApplication(&app, 0, nullptr);
    const std::vector<std::string> lines = journal.labels();
    auto at = [&lines](const std::string& e) { return std::find(lines.begin(), lines.end(), e) - lines.begin(); };
    EXPECT_LT(at("A.init"), at("B.init"));
    EXPECT_LT(at("B.init"), at("C.init"));
    EXPECT_LT(at("C.init"), at("A.activate"));
    EXPECT_LT(at("A.exit"), at("B.exit"));
    EXPECT_LT(at("B.exit"), at("C.exit"));
    EXPECT_EQ(app.exitCalls, 1);
}

TEST_F(StateAppTest, WindowCloseEndsTheLoopWhenTheFadeOutCompletes)
{
    // Frames of 0.125 s; the current layer fades out in 0.5 s.
    ScriptedClock clock(tickTimes(0.125, 40));
    addLayers(0.5);
    std::vector<int> states;
    app.onFrame = [&](int frame) {
        states.push_back(a->getState());
        if (frame == 2)
            CHeadlessComputer::current()->postCloseRequest();
    };
    EXPECT_EQ(runApplication(&app, 0, nullptr), 0);
    // Frame 3 takes the close (fade-out starts), frames 3..6 each add
    // 0.125 s, and frame 6 completes the fade-out and ends the loop.
    EXPECT_EQ(app.frames, 6);
    EXPECT_EQ(states[4], CAppLayer::StateFadingOut); // frame 5 began still fading
    EXPECT_EQ(a->getState(), CAppLayer::StateHidden);
    EXPECT_EQ(app.getCurrentIndex(), -1);
    EXPECT_EQ(app.exitCalls, 1);
    EXPECT_EQ(countOf(journal, "B.activate"), 0);
}

TEST_F(StateAppTest, SwitchBetweenZeroFadeLayersCompletesInTheSameFrame)
{
    ScriptedClock clock(tickTimes(0.02, 10));
    addLayers();
    app.onFrame = [this](int frame) {
        if (frame == 2) {
            app.switchState(b);
            journal.note("--requested");
        }
        if (frame == 3)
            journal.note("--frame3");
        if (frame == 4)
            CHeadlessComputer::current()->requestQuit();
    };
    runApplication(&app, 0, nullptr);
    const std::vector<std::string> lines = journal.labels();
    auto at = [&lines](const std::string& e) { return std::find(lines.begin(), lines.end(), e) - lines.begin(); };
    // B is activated at the end of frame 2 and thinks as current from frame 3.
    EXPECT_LT(at("--requested"), at("B.activate"));
    EXPECT_LT(at("B.activate"), at("--frame3"));
    EXPECT_EQ(lines[at("--frame3") + 1], "A.thinkBackground");
    EXPECT_EQ(lines[at("--frame3") + 2], "B.think");
}

TEST_F(StateAppTest, SwitchWaitsForTheFadeOut)
{
    ScriptedClock clock(tickTimes(0.125, 40));
    addLayers(0.5);
    int activatedInFrame = 0;
    app.onFrame = [&](int frame) {
        if (frame == 2)
            app.switchState(c);
        if (activatedInFrame == 0 && app.getCurrentState() == c)
            activatedInFrame = frame;
        if (frame == 10)
            CHeadlessComputer::current()->requestQuit();
    };
    runApplication(&app, 0, nullptr);
    // Requested in frame 2 (0.125 s), then frames 3..5: the fade-out is over
    // at the end of frame 5 and C is current from frame 6.
    EXPECT_EQ(activatedInFrame, 6);
}

TEST_F(StateAppTest, SwitchToTheCurrentLayerKeepsThePendingSwitch)
{
    ScriptedClock clock(tickTimes(0.1, 40));
    addLayers(0.3);
    std::vector<int> pending;
    app.onFrame = [&](int frame) {
        if (frame == 1) {
            app.switchState(b);
            app.switchState(a);
            pending.push_back(app.getPendingIndex());
        }
        if (frame == 2) {
            pending.push_back(app.getPendingIndex());
            CHeadlessComputer::current()->postCloseRequest();
        }
        if (frame == 3)
            pending.push_back(app.getPendingIndex());
    };
    runApplication(&app, 0, nullptr);
    // B stays requested until the close replaces the switch by the switch
    // to no layer.
    EXPECT_EQ(pending, (std::vector<int>{1, 1, -1}));
    EXPECT_EQ(countOf(journal, "B.activate"), 0);
}

TEST_F(StateAppTest, SwitchToAnUnknownLayerIsRefusedAndTheProgramGoesOn)
{
    LogCapture log;
    ScriptedClock clock(tickTimes(0.02, 10));
    addLayers();
    RecordingLayer stranger(&app, "X", &journal);
    app.onFrame = [&](int frame) {
        if (frame == 1)
            app.switchState(&stranger);
        if (frame == 5)
            CHeadlessComputer::current()->requestQuit();
    };
    runApplication(&app, 0, nullptr);
    EXPECT_TRUE(log.contains("refused"));
    // The loop ran on until the real quit, taken in frame 6.
    EXPECT_EQ(app.frames, 6);
    EXPECT_EQ(countOf(journal, "A.think"), 6);
    EXPECT_EQ(app.getCurrentIndex(), -1);
}

TEST_F(StateAppTest, CloseWhileASwitchIsPendingEndsAfterTheFadeOut)
{
    ScriptedClock clock(tickTimes(0.125, 40));
    addLayers(0.5);
    app.onFrame = [this](int frame) {
        if (frame == 1)
            app.switchState(b);
        if (frame == 2)
            CHeadlessComputer::current()->postCloseRequest();
        if (frame == 3)
            app.switchState(c); // ignored: a quit is under way
    };
    runApplication(&app, 0, nullptr);
    EXPECT_EQ(countOf(journal, "B.activate"), 0);
    EXPECT_EQ(countOf(journal, "C.activate"), 0);
    EXPECT_EQ(app.getCurrentIndex(), -1);
    // Frame 1 is 0.01 s, frames 2..4 add 0.375 s, frame 5 reaches 0.51 s.
    EXPECT_EQ(app.frames, 5);
}

TEST_F(StateAppTest, ExplicitSwitchToNoLayerEndsTheApplication)
{
    ScriptedClock clock(tickTimes(0.02, 10));
    addLayers();
    app.onFrame = [this](int frame) {
        if (frame == 2)
            app.switchState(nullptr);
    };
    runApplication(&app, 0, nullptr);
    EXPECT_EQ(app.frames, 2);
    EXPECT_EQ(app.exitCalls, 1);
}

TEST_F(StateAppTest, WithoutLayersAWindowCloseStillEndsTheLoop)
{
    LogCapture log;
    ScriptedClock clock(tickTimes(0.02, 10));
    app.onFrame = [](int frame) {
        if (frame == 3)
            CHeadlessComputer::current()->postCloseRequest();
    };
    runApplication(&app, 0, nullptr);
    EXPECT_EQ(app.frames, 3);
    EXPECT_TRUE(log.contains("names no layer"));
    EXPECT_EQ(countOf(journal, "begin"), 3);
}
