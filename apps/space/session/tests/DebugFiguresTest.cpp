// Debug figures: what each kind paints, the expiry from last to first, the
// figures whose time is no number, and the thread rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "canvas/RecordingCanvas.h"
#include "manager/LocalDebug.h"
#include "math/DebugDraw.h"
#include "player/LocalPlayer.h"
#include "scenegraph/Camera.h"
#include "support/ManagerFixture.h"

using namespace QelGame;

namespace {

// Drives the manager in the order of a real frame and reads the result from the canvas journal,
// where each drawing call is kept as text.
struct DebugFigures : ::testing::Test, sessiontest::ManagerFixture {
    // The debug lines the canvas was given since the last clear.
    int lineCalls()
    {
        int n = 0;
        // rfind with position 0 is a prefix test, so debug_BeginLines records are not counted.
        for (const testsupport::Record& r : canvas.journal().records)
            n += r.kind == testsupport::Record::Call && r.text.rfind("debug_Line", 0) == 0;
        return n;
    }
    // Drawing comes before think(), because think() removes what has run out. The other way round,
    // a figure of zero seconds would go before it was ever drawn.
    void frame(double dt)
    {
        canvas.journal().clear();
        manager->draw3D(&canvas);
        manager->think(dt);
    }
    testsupport::RecordingCanvas canvas;
};

TEST_F(DebugFigures, ALineOfZeroSecondsIsDrawnExactlyOneFrame)
{
    manager->debug_Line(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 0, 0), 0.0f);
    frame(0.016);
    EXPECT_GT(lineCalls(), 0);
    // The figure was drawn by this frame's draw3D and then removed by the think() that followed,
    // so the next frame finds nothing.
    EXPECT_EQ(manager->getDebugObjectCount(), 0);
    frame(0.016);
    EXPECT_EQ(lineCalls(), 0);
}

TEST_F(DebugFigures, ARayIsDrawn64LongWithASmallBoxAtItsOrigin)
{
    manager->debug_Ray(CVector3(1, 2, 3), CVector3(0, 0, 1), CVector3(1, 0, 0), 1.0f);
    frame(0.016);
    std::vector<std::string> lines;
    for (const testsupport::Record& r : canvas.journal().records)
        if (r.kind == testsupport::Record::Call && r.text.rfind("debug_Line", 0) == 0)
            lines.push_back(r.text);
    ASSERT_FALSE(lines.empty());
    // The ray starts at z = 3 and runs 64 along its direction, so it ends at z = 67. It is drawn
    // first, and the twelve box edges follow.
    EXPECT_EQ(lines[0], "debug_Line(1,2,3,1,2,67)");
    // The box: twelve edges of 0.1.
    EXPECT_EQ(lines.size(), 13u);
    // The box is centred on the origin of the ray: half of 0.1 on each side turns 1 into 0.95 and
    // 1.05.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "debug_Line(0.95,1.95,2.95,1.05,1.95,2.95)"), lines.end())
        << lines[1];
}

TEST_F(DebugFigures, AFigureNeverDrawnLeavesOneSecondAfterItsTime)
{
    manager->debug_Point(CVector3(0, 0, 0), CVector3(1, 0, 0), 0.5f);
    // The figure's time is 0.5 and it was never drawn, so it may stay until 1.5. After 1.4 seconds
    // it is still there; the next 0.2 brings the clock to 1.6 and it goes.
    manager->think(1.4);
    EXPECT_EQ(manager->getDebugObjectCount(), 1);
    manager->think(0.2);
    EXPECT_EQ(manager->getDebugObjectCount(), 0);
}

TEST_F(DebugFigures, AFigureWhoseTimeIsNoNumberExpiresLikeZero)
{
    // Stored as they are, these times would never run out: a comparison with NaN is false, and no
    // clock reaches infinity. Such a figure would stay on the list for good.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        manager->debug_Box(CBox(0, 0, 0, 1, 1, 1), CVector3(1, 1, 1), bad);
        frame(0.016);
        EXPECT_EQ(manager->getDebugObjectCount(), 0) << bad;
    }
    // Through the process-wide output too.
    getDebugOutputInterface()->debug_Ray(CVector3(0, 0, 0), CVector3(0, 0, 1), CVector3(1, 1, 1),
                                         std::numeric_limits<float>::quiet_NaN());
    frame(0.016);
    EXPECT_EQ(manager->getDebugObjectCount(), 0);
}

TEST_F(DebugFigures, ExpiryRunsFromTheLastToTheFirst)
{
    manager->debug_Line(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 0, 0), 0.0f);
    manager->debug_Line(CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(1, 0, 0), 5.0f);
    manager->debug_Line(CVector3(0, 0, 0), CVector3(3, 0, 0), CVector3(1, 0, 0), 0.0f);
    // Only the middle line, five seconds long, outlives this frame. Walking from the last to the
    // first means a removal does not shift an entry still to be visited.
    frame(0.1);
    ASSERT_EQ(manager->getDebugObjectCount(), 1);
    // The x of the end point tells the three lines apart. The survivor has moved from place 1 to
    // place 0, and the position stored in the figure must follow, or it would point at the wrong
    // entry.
    EXPECT_FLOAT_EQ(manager->getDebugObject(0)->second.x, 2.0f);
    EXPECT_EQ(manager->getDebugObject(0)->m_listPosition, 0);
}

TEST_F(DebugFigures, OfTheLabelledPointsOnlyTheNearestIsDrawn)
{
    scene.world.getCamera()->setPosition(CVector3(0, 0, 0));
    manager->debug_Text(CVector3(10, 0, 0), CVector3(1, 0, 0), 5, CQelString(u"far"));
    manager->debug_Text(CVector3(2, 0, 0), CVector3(0, 1, 0), 5, CQelString(u"near"));
    manager->debug_Text(CVector3(-5, 0, 0), CVector3(0, 0, 1), 5, CQelString(u"middle"));
    canvas.journal().clear();
    manager->draw3D(&canvas);
    // From the camera at the origin the labels are 10, 2 and 5 away, so the one at index 1 wins.
    // Its green colour identifies it in the journal below.
    ASSERT_EQ(manager->getCurrentLabel(), 1);
    int begun = 0;
    for (const testsupport::Record& r : canvas.journal().records)
        if (r.kind == testsupport::Record::Call && r.text.rfind("debug_BeginLines", 0) == 0) {
            ++begun;
            EXPECT_EQ(r.text, "debug_BeginLines(0,1,0)");
        }
    EXPECT_EQ(begun, 1);
}

TEST_F(DebugFigures, FiguresFromAnotherThreadAreDropped)
{
    std::thread other([&] {
        manager->debug_Line(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 0, 0), 1.0f);
    });
    // The thread has to end before the count is read; otherwise the zero could just mean that it
    // had not run yet. The same call from the test's own thread is then accepted.
    other.join();
    EXPECT_EQ(manager->getDebugObjectCount(), 0);
    manager->debug_Line(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 0, 0), 1.0f);
    EXPECT_EQ(manager->getDebugObjectCount(), 1);
}

TEST_F(DebugFigures, ThePlayersTimedFiguresOfNoNumberGoLikeThoseOfZero)
{
    qel_refptr<LocalPlayer> player(new LocalPlayer(&scene.world, scene.main, manager.get()));
    player->createLine(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector4(1, 1, 1, 1),
                       std::numeric_limits<float>::infinity());
    player->createPoint(CBox(0, 0, 0, 1, 1, 1), CVector4(1, 1, 1, 1), std::numeric_limits<float>::quiet_NaN());
    // Zero: seen by one update, gone at the next.
    player->updateView(0.1);
    // One update must still leave the figures in place for a frame and the second must remove
    // them, although neither time given above could ever be reached by counting.
    player->updateView(0.1);
    EXPECT_TRUE(player->getTimedFigures().empty());
}

} // namespace
