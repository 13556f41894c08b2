// The automated tests of the game: the scripts' keys and mouse motion frame
// by frame, the player's key module driven by them through the server, and
// the test the start options name.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "GameApplication.h"
#include "GameTests.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "key/KeyToEventModul.h"
#include "key/RandomTests.h"
#include "server/ServerCore.h"
#include "support/GameStartFixture.h"
#include "text/TextConvert.h"

namespace {

using QelGame::NetKey::BACKWARD;
using QelGame::NetKey::FORWARD;
using QelGame::NetKey::JUMP;

// Counts the driver's calls of start and stop.
class CountedTest : public CScriptedGameTest {
public:
    explicit CountedTest(std::vector<SStep> steps) : CScriptedGameTest(CQelString(u"counted"), std::move(steps)) {}
    void start() override
    {
        ++starts;
        CScriptedGameTest::start();
    }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

TEST(GameTestDriver, PlaysTheScriptFrameByFrameThenLetsGo)
{
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    EXPECT_EQ(driver->getRunningTest(), nullptr);
    EXPECT_EQ(driver->getKeys(), 0u);

    qel_refptr<CountedTest> test(new CountedTest({{1.0, FORWARD, CVector2()},
                                                  {1.0, 0, CVector2(90, -10)},
                                                  {0.5, JUMP, CVector2()}}));
    driver->setTest(test.get());
    EXPECT_EQ(driver->getRunningTest(), test.get());
    struct Frame {
        double seconds;
        uint64_t keys;
        float mouseX, mouseY;
        bool running;
    };
    // A frame that spans a step boundary moves the mouse for its part in the
    // turning step only.
    const Frame frames[] = {
        {0.5, FORWARD, 0, 0, true},  {0.75, 0, 22.5f, -2.5f, true}, {0.5, 0, 45, -5, true},
        {0.5, JUMP, 22.5f, -2.5f, true}, {0.2, JUMP, 0, 0, true}, {0.1, 0, 0, 0, false},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.seconds);
        driver->think(frame.seconds);
        EXPECT_EQ(driver->getKeys(), frame.keys);
        const CVector2 motion = driver->takeMouseMotion();
        EXPECT_FLOAT_EQ(motion.x, frame.mouseX);
        EXPECT_FLOAT_EQ(motion.y, frame.mouseY);
        EXPECT_EQ(driver->takeMouseMotion().x, 0);
        EXPECT_EQ(driver->getRunningTest() != nullptr, frame.running);
    }
    EXPECT_EQ(test->starts, 1);
    EXPECT_EQ(test->stops, 1);
    driver->think(0.5);
    EXPECT_EQ(test->stops, 1);
    // A new test replaces the finished one and starts from its beginning.
    driver->setTest(makeGameTest(CQelString(u"walk")).get());
    driver->think(0.1);
    EXPECT_EQ(driver->getKeys(), FORWARD);
}

// The server of a game with the driver installed: the player's key module
// takes the test's keys while it runs and the player's own afterwards.
TEST(GameTestDriver, DrivesThePlayersKeyModulThroughTheServer)
{
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    driver->setTest(makeGameTest(CQelString(u"walk")).get());
    {
        QelGame::ServerCore server;
        server.setAutomatedTestInterface(driver.get());
        qel_refptr<QelGame::GameEntity> players(new QelGame::GameEntity(&server, CQelString(u"Player")));
        auto* keys = new QelGame::KeyToEventModul(players.get());
        players->setKeyModul(keys);
        players->compile();
        EXPECT_EQ(driver->getKeyModul(), keys);
        qel_refptr<QelGame::EntityInstance> player(new QelGame::EntityInstance(&server, players.get()));

        const struct {
            double seconds;
            uint64_t keys;
        } frames[] = {{1.0, FORWARD}, {1.5, 0}, {1.0, BACKWARD}, {1.6, JUMP}, {1.0, QelGame::NetKey::TAB}};
        for (const auto& frame : frames) {
            driver->think(frame.seconds);
            EXPECT_EQ(keys->setKeys(player.get(), QelGame::NetKey::TAB), frame.keys) << frame.seconds;
        }
        player = nullptr;
        players = nullptr;
        EXPECT_EQ(driver->getKeyModul(), nullptr);
    }
}

// The driver's per-frame input: keys pressed for one frame only, mouse
// motion added up until taken, and the random walk's forward mode.
TEST(GameTestDriver, KeysLastOneFrameAndMouseMotionAddsUpUntilTaken)
{
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    driver->addKeys(QelGame::NetKey::UP);
    driver->think(0.04);
    EXPECT_EQ(driver->getKeys(), 0u);

    driver->addMouseDelta(1.5f, -2);
    driver->addMouseDelta(0.5f, 1);
    const CVector2 summed = driver->takeMouseMotion();
    EXPECT_FLOAT_EQ(summed.x, 2);
    EXPECT_FLOAT_EQ(summed.y, -1);
    const CVector2 again = driver->takeMouseMotion();
    EXPECT_EQ(again.x, 0);
    EXPECT_EQ(again.y, 0);

    qel_refptr<QelGame::RandomWalkTest> walk(new QelGame::RandomWalkTest());
    walk->setMode(QelGame::RandomWalkTest::FORWARD, 100);
    driver->setTest(walk.get());
    EXPECT_EQ(driver->isActive(), 0);
    for (int frame = 0; frame < 10; ++frame) {
        driver->think(0.04);
        EXPECT_EQ(driver->getKeys(), QelGame::NetKey::FORWARD) << frame;
        EXPECT_EQ(driver->isActive(), 2);
    }
    // Forward and duck, then the view turned up at 5 a second.
    walk->setMode(QelGame::RandomWalkTest::FORWARD_DUCK, 100);
    driver->think(0.04);
    EXPECT_EQ(driver->getKeys(), QelGame::NetKey::FORWARD | QelGame::NetKey::DUCK);
    driver->takeMouseMotion();
    walk->setMode(QelGame::RandomWalkTest::LOOK_UP, 100);
    driver->think(0.5);
    EXPECT_EQ(driver->getKeys(), 0u);
    EXPECT_FLOAT_EQ(driver->takeMouseMotion().y, 2.5f);
}

// A walk whose mode time runs out draws a mode below 5 for 30 to 60 s
// (walking or idle) or 5 to 10 s (turning).
TEST(GameTestDriver, TheRandomWalkDrawsModesForTheirTimes)
{
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    qel_refptr<QelGame::RandomWalkTest> walk(new QelGame::RandomWalkTest());
    driver->setTest(walk.get());
    for (int draw = 0; draw < 200; ++draw) {
        walk->setMode(QelGame::RandomWalkTest::IDLE, 0.01);
        driver->think(0.02);
        const int mode = walk->getMode();
        ASSERT_GE(mode, 0);
        ASSERT_LT(mode, 5);
        const double span = mode <= 2 ? 30 : 5;
        EXPECT_GE(walk->getModeTime(), span);
        EXPECT_LE(walk->getModeTime(), 2 * span);
    }
}

// The watch of the turning walk: the player stood once its place has kept
// within a metre on the ground plane for 3 s; the watch then begins again.
// Frames of 0.5 s, the place of each given as (x, y, z).
TEST(StandWatch, AnswersOnceThePlaceKeptWithinAMetreForThreeSeconds)
{
    using QelGame::StandWatch;
    const struct {
        const char* what;
        std::vector<CVector3> places;
        int stoodAt; // the frame that answers true; -1 none
    } cases[] = {
        {"standing", std::vector<CVector3>(8, CVector3(4, 2, 4)), 6},
        // Pushing against a trunk moves the player a little to and fro.
        {"jittering",
         {{0, 0, 0}, {0.6f, 0, 0}, {0, 0, 0.6f}, {-0.6f, 0, 0}, {0, 0, -0.9f}, {0.5f, 0, 0.5f}, {0, 0, 0}},
         6},
        // Sliding down a slope and climbing it again is standing too.
        {"only height", {{0, 0, 0}, {0, 3, 0}, {0, -2, 0}, {0, 5, 0}, {0, 1, 0}, {0, 0, 0}, {0, 4, 0}}, 6},
        // Walking a metre in less than 3 s, however slowly, starts again.
        {"walking", {{0, 0, 0}, {0.3f, 0, 0}, {0.6f, 0, 0}, {0.9f, 0, 0}, {1.0f, 0, 0}, {1.3f, 0, 0}, {1.6f, 0, 0},
                     {1.9f, 0, 0}, {2.0f, 0, 0}}, -1},
        // Walking, then held: 3 s counted from the last place a metre away.
        {"walking then held", {{0, 0, 0}, {0, 0, 1.5f}, {0, 0, 3}, {0, 0, 3}, {0, 0, 3}, {0, 0, 3}, {0, 0, 3},
                               {0, 0, 3}, {0, 0, 3}, {0, 0, 3}}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandWatch watch;
        int stoodAt = -1;
        for (size_t frame = 0; frame < c.places.size(); ++frame)
            if (watch.stood(c.places[frame], 0.5) && stoodAt < 0)
                stoodAt = int(frame);
        EXPECT_EQ(stoodAt, c.stoodAt);
    }
    // Once it answered it watches again from the next place; a reset (a
    // frame the walker does not walk) starts it again too.
    StandWatch watch;
    int answers = 0;
    for (int frame = 0; frame < 14; ++frame)
        answers += watch.stood(CVector3(1, 1, 1), 0.5);
    EXPECT_EQ(answers, 2);
    for (int frame = 0; frame < 6; ++frame)
        EXPECT_FALSE(watch.stood(CVector3(1, 1, 1), 0.5)) << frame;
    watch.reset();
    EXPECT_EQ(watch.getStoodSeconds(), 0.0);
    for (int frame = 0; frame < 6; ++frame)
        EXPECT_FALSE(watch.stood(CVector3(1, 1, 1), 0.5)) << frame;
    EXPECT_TRUE(watch.stood(CVector3(1, 1, 1), 0.5));
}

// The turning walk is the plain walk with its modes, begun walking; without
// a player it neither watches nor turns.
TEST(GameTestDriver, TheTurningWalkBeginsWalking)
{
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    auto made = makeGameTest(CQelString(u"randomwalk:turn"));
    auto* walk = dynamic_cast<QelGame::RandomWalkTest*>(made.get());
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->getTurnWhenStanding());
    driver->setTest(walk);
    driver->think(0.04);
    EXPECT_EQ(walk->getMode(), QelGame::RandomWalkTest::FORWARD);
    EXPECT_GE(walk->getModeTime(), 29.9);
    EXPECT_LE(walk->getModeTime(), 60);
    EXPECT_EQ(driver->getKeys(), FORWARD);
    for (int frame = 0; frame < 200; ++frame)
        driver->think(0.04);
    EXPECT_EQ(walk->getTurns(), 0);
    EXPECT_EQ(driver->takeMouseMotion().x, 0);
    for (const char16_t* name : {u"randomwalk:", u"randomwalk:turns", u"randomwalkturn"})
        EXPECT_EQ(makeGameTest(CQelString(name)), nullptr) << toUtf8(CQelString(name));
}

// Replacing a test stops the old one, hands the input back and starts the
// new one before its first frame.
TEST(GameTestDriver, ASecondTestStartsAndTheFirstLetsTheInputGo)
{
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    qel_refptr<CountedTest> first(new CountedTest({{10.0, FORWARD, CVector2()}}));
    qel_refptr<CountedTest> second(new CountedTest({{10.0, JUMP, CVector2()}}));
    driver->setTest(first.get());
    driver->think(0.1);
    EXPECT_EQ(driver->isActive(), 1);
    driver->setTest(second.get());
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(first->getInterface(), nullptr);
    EXPECT_EQ(driver->isActive(), 0);
    driver->think(0.1);
    EXPECT_EQ(second->starts, 1);
    EXPECT_EQ(driver->getKeys(), JUMP);
    driver->setTest(nullptr);
    EXPECT_EQ(second->stops, 1);
    EXPECT_EQ(driver->isActive(), 0);
    EXPECT_EQ(driver->getRunningTest(), nullptr);
}

// The teleport test only edits the world: it runs without taking the
// player's keys, and its first teleport is due after 60 s of frames.
TEST(GameTestDriver, TheTeleportTestLeavesThePlayersKeysAlone)
{
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    qel_refptr<QelGame::RandomTeleportTest> teleport(new QelGame::RandomTeleportTest(true, false, false));
    driver->setTest(teleport.get());
    QelGame::ServerCore server;
    server.setAutomatedTestInterface(driver.get());
    qel_refptr<QelGame::GameEntity> players(new QelGame::GameEntity(&server, CQelString(u"Player")));
    auto* keys = new QelGame::KeyToEventModul(players.get());
    players->setKeyModul(keys);
    players->compile();
    qel_refptr<QelGame::EntityInstance> player(new QelGame::EntityInstance(&server, players.get()));
    for (int frame = 0; frame < 1499; ++frame)
        driver->think(0.04);
    EXPECT_NE(driver->getRunningTest(), nullptr);
    EXPECT_EQ(driver->isActive(), 0);
    EXPECT_EQ(keys->setKeys(player.get(), FORWARD), FORWARD);
    EXPECT_GT(teleport->getTeleportTime(), 0);
    EXPECT_LT(teleport->getTeleportTime(), 0.1);
    driver->think(0.2);
    EXPECT_GE(teleport->getTeleportTime(), 60);
    EXPECT_LE(teleport->getTeleportTime(), 90);
    player = nullptr;
    players = nullptr;
}

TEST(GameTestDriver, TestNamesMakeTheirTests)
{
    auto plain = makeGameTest(CQelString(u"randomwalk"));
    ASSERT_NE(dynamic_cast<QelGame::RandomWalkTest*>(plain.get()), nullptr);
    EXPECT_FALSE(static_cast<QelGame::RandomWalkTest*>(plain.get())->getTurnWhenStanding());
    const struct {
        const char16_t* name;
        bool made, edit, place, remove;
    } cases[] = {
        {u"randomteleport", true, true, false, false},   {u"randomteleport:011", true, false, true, true},
        {u"randomteleport:12", false, false, false, false}, {u"randomteleport:102", false, false, false, false},
        {u"randomteleportx", false, false, false, false},
    };
    for (const auto& c : cases) {
        auto made = makeGameTest(CQelString(c.name));
        auto* teleport = dynamic_cast<QelGame::RandomTeleportTest*>(made.get());
        ASSERT_EQ(teleport != nullptr, c.made) << toUtf8(CQelString(c.name));
        if (teleport) {
            EXPECT_EQ(teleport->getEditVoxels(), c.edit);
            EXPECT_EQ(teleport->getPlaceObjects(), c.place);
            EXPECT_EQ(teleport->getRemoveObjects(), c.remove);
            EXPECT_EQ(teleport->getTeleportTime(), 60.0);
        }
        EXPECT_EQ(isTeleportTestName(CQelString(c.name)), c.made);
    }
    // A first-teleport time replaces the teleport test's own 60 s; the walk
    // has none to replace.
    auto early = makeGameTest(CQelString(u"randomteleport:111"), 5.0);
    ASSERT_NE(dynamic_cast<QelGame::RandomTeleportTest*>(early.get()), nullptr);
    EXPECT_EQ(static_cast<QelGame::RandomTeleportTest*>(early.get())->getTeleportTime(), 5.0);
    EXPECT_EQ(static_cast<QelGame::RandomTeleportTest*>(early.get())->getKeptObjects(),
              QelGame::RandomTeleportTest::kKeptObjects);
    // So does a number of kept objects for its own 20.
    auto few = makeGameTest(CQelString(u"randomteleport:111"), 0, 3);
    ASSERT_NE(dynamic_cast<QelGame::RandomTeleportTest*>(few.get()), nullptr);
    EXPECT_EQ(static_cast<QelGame::RandomTeleportTest*>(few.get())->getKeptObjects(), 3);
    EXPECT_EQ(static_cast<QelGame::RandomTeleportTest*>(few.get())->getTeleportTime(), 60.0);
    EXPECT_NE(dynamic_cast<QelGame::RandomWalkTest*>(makeGameTest(CQelString(u"randomwalk"), 5.0).get()), nullptr);
    EXPECT_FALSE(isTeleportTestName(CQelString(u"randomwalk")));
}

class GameTestStart : public spacetest::GameStartFixture {};

#ifdef ORB_GAME_DIR
TEST_F(GameTestStart, TheNamedTestRunsFromTheFirstStep)
{
    startAndEnd({}, [](CGameApplication& app) {
        ASSERT_NE(app.getTestDriver(), nullptr);
        EXPECT_EQ(app.getTestDriver()->getRunningTest(), nullptr);
    });
    startAndEnd({"--test", "look"}, [](CGameApplication& app) {
        CGameTestDriver* driver = app.getTestDriver();
        ASSERT_NE(driver->getTest(), nullptr);
        EXPECT_EQ(toUtf8(driver->getTestName()), "look");
        // A game's server thinks the driver once a frame (the game layer
        // installs it there).
        driver->think(0.25);
        EXPECT_FLOAT_EQ(driver->takeMouseMotion().x, 22.5f);
        EXPECT_NE(driver->getRunningTest(), nullptr);
    });
}
#endif

} // namespace
