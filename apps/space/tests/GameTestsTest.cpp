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
        EXPECT_EQ(toUtf8(driver->getTest()->getName()), "look");
        // A game's server thinks the driver once a frame (the game layer
        // installs it there).
        driver->think(0.25);
        EXPECT_FLOAT_EQ(driver->takeMouseMotion().x, 22.5f);
        EXPECT_NE(driver->getRunningTest(), nullptr);
    });
}
#endif

} // namespace
