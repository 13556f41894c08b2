// The session object: its life with a recording game factory, the forwards
// to server and client with their neutral answers, the key channel, the
// tips, the loading screen and the frame contract.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "desktop/BitmapDesktopPainter.h"
#include "desktop/Desktop.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/FolderMountScope.h"
#include "manager/LocalEntityManager.h"
#include "player/LocalPlayer.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "session/LocalClientServer.h"
#include "session/SessionPlayerView.h"
#include "support/FrameDriver.h"
#include "support/ProgressRecorder.h"
#include "support/RecordingGame.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A player that records its view update and overlays into the journal.
class RecordingPlayer : public NetPlayer, public CSessionPlayerView {
public:
    explicit RecordingPlayer(gametest::Journal* journal) : m_journal(journal) {}
    CQelString getClassName() override { return CQelString(u"RecordingPlayer"); }
    void draw(CQelCanvas*) override { m_journal->push_back("player.draw"); }
    void draw3D(CQelCanvas*) override { m_journal->push_back("player.draw3D"); }
    void updateView(double dt) override { m_journal->push_back("player.updateView " + gametest::number(dt)); }
    void sendMessageString(int, int, const CQelString&) override {}

private:
    gametest::Journal* m_journal;
};

struct SessionTest : ::testing::Test {
    SessionTest()
    {
        world.setScene(nullptr);
        session = new LocalClientServer(&world, engine.get(), nullptr);
        session->setProgressDisplay(&progress);
    }
    ~SessionTest() override
    {
        if (!session)
            return;
        session->shutdown();
        session->setGame(nullptr);
    }

    // Starts a game without a map or world (server and client, no player).
    void start()
    {
        session->setGame(game.get());
        session->startGame();
        journal.clear();
    }

    testsupport::FolderMountScope folder{ORB_GAME_DIR};
    qel_refptr<testsupport::RecordingCanvas> canvasHolder{new testsupport::RecordingCanvas()};
    testsupport::RecordingCanvas& canvas = *canvasHolder;
    qel_refptr<C3DEngine> engine{new C3DEngine(&canvas)};
    CWorld world{engine.get(), nullptr};
    gametest::Journal journal;
    qel_refptr<gametest::RecordingGame> game{new gametest::RecordingGame(&journal)};
    sessiontest::ProgressRecorder progress;
    qel_refptr<LocalClientServer> session;
};

TEST_F(SessionTest, ConstructionGivesTheManagerAdaptersCanvasDesktopAndTips)
{
    ASSERT_NE(session->getEntityManager(), nullptr);
    EXPECT_EQ(session->getEntityManager()->getSession(), session.get());
    EXPECT_EQ(session->getCanvas(), &canvas);
    ASSERT_NE(session->getDesktop(), nullptr);
    EXPECT_EQ(session->getClientSystem()->getScreenWidth(), canvas.getWidth());
    EXPECT_EQ(session->getClientSystem()->getScreenHeight(), canvas.getHeight());
    EXPECT_EQ(session->getClientSystem()->getCanvas(), &canvas);
    // The authored tip list of the game folder, one tip a line.
    ASSERT_GE(session->getTips().size(), 5u);
    for (const CQelString& tip : session->getTips())
        EXPECT_FALSE(tip.isEmpty());
    EXPECT_TRUE(session->getTip().isEmpty());
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(session->getTime(), 0);
}

TEST_F(SessionTest, RenderFrameDrawsACloudOverTheWholeDesktop)
{
    auto* painter = dynamic_cast<CEBitmapDesktopPainter*>(session->getDesktop()->painter.get());
    ASSERT_NE(painter, nullptr);
    ASSERT_EQ(painter->getCloudCount(), LocalClientServer::kCloudCount);
    EXPECT_EQ(painter->getDisplayMode(), 2);
    int drawn = 0;
    for (int frame = 0; frame < 3; ++frame) {
        canvas.clearJournal();
        session->renderFrame(&canvas);
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Stretch)) {
            EXPECT_NE(r.bitmap, nullptr);
            EXPECT_LE(r.destination.m_min.x, 0.0f);
            EXPECT_GE(r.destination.m_max.x, float(canvas.getWidth()));
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 0);
}

TEST_F(SessionTest, InputAndDrawBeforeAStartDoNothingAndForwardsAreNeutral)
{
    session->setGame(game.get());
    NetMouseEvent event;
    session->mousePosition(event);
    session->mouseDown(event);
    session->keyDown(65, 0);
    session->keyPress(65, 0);
    session->sendKeys(1, 2);
    session->draw();
    session->draw3D();
    session->updateView(0.1);
    session->wakeUpEntities(CBox(0, 0, 0, 1, 1, 1));
    EXPECT_TRUE(journal.empty());
    // No server: no entity, zero box and vector, nothing done.
    EXPECT_EQ(session->createEntity(CQelString(u"Door"), CVector3(1, 2, 3), NetRotation(), nullptr), nullptr);
    EXPECT_EQ(session->createEntity(CQelString(u"Door"), CVector3(1, 2, 3), NetRotation()), nullptr);
    EXPECT_EQ(session->getEntityBox(nullptr), CBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(session->getEntityPosition(nullptr), CVector3(0, 0, 0));
    EXPECT_EQ(session->getBlockEntity(CIVector3(1, 2, 3)), nullptr);
    std::vector<Entity*> found;
    session->findEntitiesInBox(CBox(0, 0, 0, 1, 1, 1), found);
    session->removeEntity(nullptr);
    session->reservedOperation(5);
    session->entityControlReserved();
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(journal.empty());
}

TEST_F(SessionTest, StartMakesServerAndClientAndShutdownEndsThemInOrder)
{
    session->setGame(game.get());
    session->startGame();
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(journal, (gametest::Journal{"server.create", "server.createEnvironmentEffects 0",
                                          "server.createEnvironmentEffects 1", "server.createEnvironmentEffects 2",
                                          "server.createEnvironmentEffects 3", "server.createEnvironmentEffects 4",
                                          "server.createEnvironmentEffects 5", "server.createEnvironmentEffects 6",
                                          "server.createEnvironmentEffects 7", "server.createEnvironmentEffects 8",
                                          "server.createEnvironmentEffects 9", "server.createEnvironmentEffects 10",
                                          "server.createEnvironmentEffects 11", "server.createEnvironmentEffects 12",
                                          "server.createEnvironmentEffects 13", "server.createEnvironmentEffects 14",
                                          "server.createEnvironmentEffects 15", "server.createEnvironmentEffects 16",
                                          "client.create"}));
    EXPECT_EQ(game->entitySystem, session->getEntityManager());
    EXPECT_EQ(game->serverSystem, session->getServerSystem());
    EXPECT_EQ(game->clientSystem, session->getClientSystem());
    EXPECT_EQ(session->getEntityManager()->getServer(), session->getServer());
    EXPECT_EQ(session->getEntityManager()->getClient(), session->getClient());
    // The missing map leaves the session running without a map or player.
    EXPECT_TRUE(session->getMapFile().isEmpty());
    EXPECT_EQ(session->getPlayer(), nullptr);
    EXPECT_FALSE(session->getTip().isEmpty());

    journal.clear();
    session->shutdown();
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(journal, (gametest::Journal{"client.destroy", "client.deleted", "server.destroy", "server.deleted"}));
    EXPECT_EQ(session->getServer(), nullptr);
    EXPECT_EQ(session->getClient(), nullptr);
    EXPECT_EQ(session->getEntityManager()->getServer(), nullptr);
    EXPECT_EQ(session->getEntityManager()->getClient(), nullptr);
    // A second shutdown only picks a tip.
    journal.clear();
    session->shutdown();
    EXPECT_TRUE(journal.empty());
}

TEST_F(SessionTest, SetGameShutsDownOnlyForAnotherGame)
{
    start();
    session->setGame(game.get());
    EXPECT_TRUE(session->isRunning());
    EXPECT_TRUE(journal.empty());
    session->setGame(nullptr);
    EXPECT_FALSE(session->isRunning());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "server.destroy"), journal.end());
    EXPECT_EQ(session->getGame(), nullptr);
}

TEST_F(SessionTest, DroppingARunningSessionShutsItDownFirst)
{
    start();
    session = nullptr;
    EXPECT_EQ(journal, (gametest::Journal{"client.destroy", "client.deleted", "server.destroy", "server.deleted"}));
}

TEST_F(SessionTest, InputGoesToTheClientAndKeyPressKeepsTheLow16Bits)
{
    start();
    NetMouseEvent event;
    event.x = 3;
    event.y = 4;
    event.button = 2;
    session->mousePosition(event);
    session->mouseWheel(event);
    session->mouseDown(event);
    session->mouseUp(event);
    session->keyDown(65, 1);
    session->keyUp(66, 2);
    session->keyPress(0x12345, 3);
    session->sendKeys(0x1, 0x2);
    EXPECT_EQ(journal, (gametest::Journal{"client.mousePosition 3 4", "client.mouseWheel", "client.mouseDown 2",
                                          "client.mouseUp 2", "client.keyDown 65 1", "client.keyUp 66 2",
                                          "client.keyPress 9029 3", "client.sendKeys 8589934593"}));
}

TEST_F(SessionTest, ForwardsReachTheServerWhileItRuns)
{
    start();
    auto* entity = reinterpret_cast<Entity*>(0x10);
    game->server->entityAnswer = entity;
    EXPECT_EQ(session->createEntity(CQelString(u"Door"), CVector3(), NetRotation(), nullptr), entity);
    EXPECT_EQ(session->createEntity(CQelString(u"door"), CVector3(), NetRotation()), entity);
    EXPECT_EQ(session->getEntityBox(entity), CBox(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(session->getEntityPosition(entity), CVector3(7, 8, 9));
    EXPECT_EQ(session->getBlockEntity(CIVector3()), entity);
    std::vector<Entity*> found;
    session->findEntitiesInBox(CBox(0, 0, 0, 1, 1, 1), found);
    session->removeEntity(entity);
    session->wakeUpEntities(CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(journal, (gametest::Journal{"server.createEntity Door", "server.createEntity door",
                                          "server.findEntitiesInBox", "server.removeEntityFromWorld",
                                          "server.wakeUpEntities"}));
}

TEST_F(SessionTest, TheKeyChannelTakesExactlyEightLittleEndianBytes)
{
    start();
    testsupport::LogCapture log;
    const uint8_t bytes[9] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x80, 0xFF};
    NetClientSystem* channel = session->getClientSystem();
    channel->sendToServer(bytes, 8, true, true);
    EXPECT_EQ(journal, (gametest::Journal{"server.sendPlayerKeys " + std::to_string(0x8007060504030201ull)}));
    journal.clear();
    for (int32_t count : {0, 4, 7, 9, -8}) {
        channel->sendToServer(bytes, count, false, false);
        EXPECT_TRUE(journal.empty()) << count;
    }
    channel->sendToServer(nullptr, 8, false, false);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.countContaining("LocalClientSystem::sendToServer"), 6);
    // The server system's data go to the client.
    session->getServerSystem()->sendToClient(nullptr, bytes, 3, true, true);
    EXPECT_EQ(journal, (gametest::Journal{"client.receiveData 3"}));
}

// The client reaches the application's services only through its system:
// the session's player, entity manager, world and sound engine, and the
// help-text counts the application installs.
TEST_F(SessionTest, TheClientSystemHandsOnTheSessionsServices)
{
    start();
    NetClientSystem* system = session->getClientSystem();
    EXPECT_EQ(system->getNetSystem(), session->getEntityManager());
    EXPECT_EQ(system->getWorld(), &world);
    EXPECT_EQ(system->getSoundInterface(), nullptr); // made without sound
    EXPECT_EQ(system->getNetPlayer(), nullptr);
    qel_refptr<entitytest::RecordingNetPlayer> player(new entitytest::RecordingNetPlayer());
    session->setPlayer(player.get());
    EXPECT_EQ(system->getNetPlayer(), player.get());

    struct Counts : HelpTextUsage {
        int32_t getUsageCount(int32_t index) override { return index == 3 ? count : 0; }
        void setUsageCount(int32_t index, int32_t value) override
        {
            if (index == 3)
                count = value;
        }
        int32_t count = 7;
    };
    EXPECT_EQ(system->getHelpTextUsage(), nullptr);
    session->setHelpTextUsage(std::make_unique<Counts>());
    ASSERT_NE(system->getHelpTextUsage(), nullptr);
    EXPECT_EQ(system->getHelpTextUsage()->getUsageCount(3), 7);
    system->getHelpTextUsage()->setUsageCount(3, 1000);
    EXPECT_EQ(system->getHelpTextUsage()->getUsageCount(3), 1000);
    session->setPlayer(nullptr);
}

TEST_F(SessionTest, CanSaveMapOnlyForARunningMapSession)
{
    EXPECT_FALSE(session->canSaveMap());
    start();
    EXPECT_TRUE(session->canSaveMap());
    session->shutdown();
    EXPECT_FALSE(session->canSaveMap());
}

TEST_F(SessionTest, TheLoadingScreenNeverPaintsTheGameWhileNotRunning)
{
    session->showLoadingScreen(CQelString(u"Title"), CQelString(u"Step"), 0.5f, true);
    ASSERT_EQ(progress.lines.size(), 1u);
    EXPECT_EQ(progress.lines[0], "show Title|Step|0.50|nogame|");
    EXPECT_EQ(progress.lastCanvas, &canvas);
    start();
    progress.lines.clear();
    session->showLoadingScreen(CQelString(u"Title"), CQelString(u"Step"), 0.25f, true);
    session->showLoadingScreen(CQelString(u"Title"), CQelString(u"Step"), 1.0f, false);
    ASSERT_EQ(progress.lines.size(), 2u);
    EXPECT_EQ(progress.lines[0], "show Title|Step|0.25|game|" + toUtf8(session->getTip()));
    EXPECT_EQ(progress.lines[1], "show Title|Step|1.00|nogame|" + toUtf8(session->getTip()));
}

TEST(SessionBareTest, WithoutTipFileWorldOrEngineTheTipStaysEmptyAndFramesRun)
{
    // No game folder is mounted: the tip list is empty.
    testsupport::LogCapture log;
    qel_refptr<LocalClientServer> bare(new LocalClientServer(nullptr, nullptr, nullptr));
    EXPECT_TRUE(bare->getTips().empty());
    bare->pickTip();
    bare->shutdown();
    EXPECT_TRUE(bare->getTip().isEmpty());
    EXPECT_EQ(bare->getDesktop(), nullptr);
    bare->think(0.5);
    bare->thinkPhysicEngine(0.5);
    bare->draw();
    bare->draw3D();
    bare->renderFrame(nullptr);
    bare->showLoadingScreen(CQelString(u"a"), CQelString(u"b"), 0.5f, true);
    EXPECT_EQ(bare->getTime(), 0.5);
}

TEST_F(SessionTest, ThinkRunsServerClientAndMirrorInOrderWithTheSessionClock)
{
    start();
    session->think(0.25);
    session->think(0.5);
    EXPECT_EQ(journal, (gametest::Journal{"server.think 0.25", "client.think 0.25", "server.think 0.5",
                                          "client.think 0.5"}));
    EXPECT_DOUBLE_EQ(session->getTime(), 0.75);
    EXPECT_DOUBLE_EQ(session->getEntityManager()->getTime(), 0.75);
}

TEST_F(SessionTest, ThinkWithoutServerOrClientStillAdvancesTimeAndMirror)
{
    qel_refptr<gametest::RecordingGame> none(new gametest::RecordingGame(&journal, false));
    session->setGame(none.get());
    session->startGame();
    ASSERT_EQ(session->getClient(), nullptr);
    session->think(0.1);
    EXPECT_DOUBLE_EQ(session->getTime(), 0.1);
    EXPECT_DOUBLE_EQ(session->getEntityManager()->getTime(), 0.1);
    session->setGame(nullptr);
}

TEST_F(SessionTest, TheFrameDriverClampsTheStepAndThinkGetsThePreviousOne)
{
    start();
    qel_refptr<RecordingPlayer> player(new RecordingPlayer(&journal));
    session->setPlayer(player.get());
    sessiontest::FrameDriver frames(session.get());
    frames.frame(2.0);
    frames.frame(0.0002);
    frames.frame(0.1);
    EXPECT_EQ(journal, (gametest::Journal{"server.think 0", "client.think 0", "player.updateView 0.25",
                                          "server.think 0.25", "client.think 0.25", "player.updateView 0.001",
                                          "server.think 0.001", "client.think 0.001", "player.updateView 0.1"}));
}

TEST_F(SessionTest, DrawPaintsThePlayerOverlayBeforeTheClient)
{
    start();
    session->draw();
    session->draw3D();
    EXPECT_EQ(journal, (gametest::Journal{"client.draw", "client.draw3D"}));
    journal.clear();
    qel_refptr<RecordingPlayer> player(new RecordingPlayer(&journal));
    session->setPlayer(player.get());
    session->draw();
    session->draw3D();
    EXPECT_EQ(journal, (gametest::Journal{"player.draw", "client.draw", "player.draw3D", "client.draw3D"}));
}

TEST_F(SessionTest, TheViewUpdateOfTheSessionPlacesTheClientPlayersCamera)
{
    start();
    qel_refptr<QelGame::LocalPlayer> player(
        new QelGame::LocalPlayer(&world, world.getMainGroup(), session->getEntityManager()));
    session->setPlayer(player.get());
    player->setViewPosition(CVector3(4, 5, 6));
    player->setOpenAngle(80);
    session->updateView(1.0 / 60.0);
    ASSERT_NE(world.getCamera(), nullptr);
    EXPECT_EQ(world.getCamera()->getPosition(), CVector3(4, 5, 6));
    EXPECT_EQ(world.getCamera()->getFieldOfView(), 80.0f);
    // The session's shutdown lets the player go.
    session->shutdown();
    EXPECT_EQ(session->getPlayer(), nullptr);
}

} // namespace
