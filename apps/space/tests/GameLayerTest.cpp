// The game layer's frame with a recording session on the headless
// platform: the frame times the session gets, the key words of every
// binding, the layer switches once per press, the wheel of the previous
// frame, the pending mouse movement and the cursor bounds, a paused game,
// the music and the console commands.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameApplication.h"
#include "ConsoleLayer.h"
#include "EditorLayer.h"
#include "GameLayer.h"
#include "MemoryReport.h"
#include "engine/DeferredVertexBlaster.h"
#include "support/VoxelGameLayer.h"
#include "support/RecordingEntityControl.h"
#include "voxel/world/OstrelController.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/storage/VoxelOperations.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "containers/ZipArray.h"
#include "font/FixedTestFont.h"
#include "canvas/RecordingCanvas.h"
#include "console/Console.h"
#include "core/HotKey.h"
#include "core/LogCapture.h"
#include "io/FolderMountScope.h"
#include "platform/HeadlessPlatform.h"
#include "platform/Keys.h"
#include "platform/ScriptedInput.h"
#include "session/LocalClientServer.h"
#include "mirror/LocalEntity.h"
#include "support/ManagerFixture.h"
#include "settings/EngineData.h"
#include "sound/RecordingSound.h"
#include "system/HandClock.h"
#include "system/HeapSettings.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace {

using QelGame::LocalClientServer;
using QelGame::NetMouseEvent;

using spacetest::RecordingSession;

// The recording layer with a voxel controller and debug voxels of the
// test's own.
class TestGameLayer : public spacetest::VoxelGameLayer {
public:
    using spacetest::VoxelGameLayer::VoxelGameLayer;
    Array3DYContainer<TOstrelData>* getDebugVoxels() const override { return debugVoxels.get(); }
    qel_refptr<Array3DYContainer<TOstrelData>> debugVoxels;
};

// An application whose layer switches are noted.
class SwitchNotingApplication : public CGameApplication {
public:
    void switchState(CAppLayer* layer) override
    {
        switches.push_back(layer);
        CGameApplication::switchState(layer);
    }
    std::vector<CAppLayer*> switches;
};

// The setters of every binding, in the order of their bits.
using Setter = void (*)(CEngineData*, const THotKey&);
#define ORB_SETTER(name) [](CEngineData* d, const THotKey& k) { d->name(k); }
const Setter kSetters[] = {
        ORB_SETTER(setKeyLookUp),       ORB_SETTER(setKeyLookDown),  ORB_SETTER(setKeyTurnLeft),
        ORB_SETTER(setKeyTurnRight),    ORB_SETTER(setKeyPrimaryAttack), ORB_SETTER(setKeySecondaryAttack),
        ORB_SETTER(setKeyKey1),         ORB_SETTER(setKeyKey2),      ORB_SETTER(setKeyKey3),
        ORB_SETTER(setKeyKey4),         ORB_SETTER(setKeyKey5),      ORB_SETTER(setKeyKey6),
        ORB_SETTER(setKeyKey7),         ORB_SETTER(setKeyKey8),      ORB_SETTER(setKeyKey9),
        ORB_SETTER(setKeyKey0),         ORB_SETTER(setKeyMoveForward), ORB_SETTER(setKeyMoveBackward),
        ORB_SETTER(setKeyJump),         ORB_SETTER(setKeyDuck),      ORB_SETTER(setKeyWalkMod),
        ORB_SETTER(setKeyReload),       ORB_SETTER(setKeyAction),    ORB_SETTER(setKeyStrafeLeft),
        ORB_SETTER(setKeyStrafeRight),  ORB_SETTER(setKeyAction1),   ORB_SETTER(setKeyAction2),
        ORB_SETTER(setKeyNextWeapon),   ORB_SETTER(setKeyPrevWeapon), ORB_SETTER(setKeyCameraView),
        ORB_SETTER(setKeyScreenshot),
};
#undef ORB_SETTER

class GameLayerFrame : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The layer's frame runs on this thread, the program's main thread
        // (the game's steps check it, the meshers' idle release among them).
        rememberMainThread();
        ASSERT_TRUE(createComputer(CQelString(CHeadlessComputer::kName)));
        app.m_enginedata = new CEngineData();
        game = new TestGameLayer(&app);
        console = new CConsole(&app, nullptr);
        app.placeLayers(nullptr, nullptr, game, nullptr, nullptr);
        app.addState(console);
        app.m_gamelayer = game;
        app.m_console = console;
        game->setClock(clock.reader());
        game->setMemoryLimit(~0ull);
    }
    void TearDown() override { destroyComputer(); }

    // Input posted since the last frame, then one frame of the layer: its
    // think (processInput), prePaint (think) and paint (draw).
    void frame(double dt = 0.1)
    {
        input.setFrameHandler([&] {
            if (app.getCurrentState() == game) {
                game->think(dt);
                game->prePaint();
                game->paint(&game->canvas);
            } else {
                game->thinkBackground(dt);
                game->paintBackground(&game->canvas);
            }
        });
        input.frame();
    }
    RecordingSession& session() { return *game->session; }
    void start() { ASSERT_TRUE(game->launchGame(CQelString(), true, true, CQelString(u"localhost"), false, nullptr)); }
    // Every binding off, so that one key sets one bit.
    void clearBindings()
    {
        CEngineData* d = app.m_enginedata.get();
        for (auto set : kSetters)
            set(d, THotKey());
    }


    testsupport::HandClock clock{100.0};
    SwitchNotingApplication app;
    TestGameLayer* game = nullptr;
    CConsole* console = nullptr;
    testsupport::ScriptedInput input;
};

TEST_F(GameLayerFrame, TheFirstSessionStepGetsATenthThenTheClampedFrameTime)
{
    start();
    frame();
    clock.advance(1.0);
    frame();
    clock.advance(0.0001);
    frame();
    clock.advance(0.05);
    frame();
    const std::vector<double> thinks = {0.1, 0.001, 0.25, 0.001}, physics = {0.001, 0.25, 0.001, 0.05};
    ASSERT_EQ(session().thinks.size(), 4u);
    ASSERT_EQ(session().physics.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(session().thinks[i], thinks[i], 1e-9) << i;
        EXPECT_NEAR(session().physics[i], physics[i], 1e-9) << i;
    }
    EXPECT_EQ(session().draws, 4);
}

// The camera view key sets the view swap bit (the one table of key bits,
// key/NetKeys.h); the screenshot key sets none.
TEST_F(GameLayerFrame, EveryBindingSetsItsBitOfTheKeyWord)
{
    const uint32_t bits[] = {0x1,       0x2,       0x4,       0x8,        0x10,       0x20,      0x40,
                             0x80,      0x100,     0x200,     0x400,      0x800,      0x1000,    0x2000,
                             0x4000,    0x8000,    0x10000,   0x20000,    0x40000,    0x80000,   0x100000,
                             0x200000,  0x400000,  0x800000,  0x1000000,  0x4000000,  0x8000000, 0x10000000,
                             0x20000000, 0x2000000, 0};
    ASSERT_EQ(std::size(bits), std::size(kSetters));
    start();
    CEngineData* d = app.m_enginedata.get();
    for (size_t i = 0; i < std::size(kSetters); ++i) {
        SCOPED_TRACE(i);
        clearBindings();
        // The alternate key counts as much as the primary one.
        kSetters[i](d, i % 2 ? THotKey(QelKey::letter('Q'), 0) : THotKey(0, QelKey::letter('Q')));
        input.keyDown(QelKey::letter('Q'));
        frame();
        input.keyUp(QelKey::letter('Q'));
        frame();
        ASSERT_GE(session().keys.size(), 2u);
        EXPECT_EQ(session().keys[session().keys.size() - 2], bits[i]);
        EXPECT_EQ(session().keys.back(), 0u);
    }
    input.keyDown(QelKey::Tab).keyDown(QelKey::Escape);
    frame();
    EXPECT_EQ(session().high_.back(), CGameLayer::kTabBit | CGameLayer::kEscapeBit);
}

TEST_F(GameLayerFrame, F2AndF4SwitchOncePerPress)
{
    auto* editor = new CAppLayer(&app);
    app.addState(editor);
    app.m_editorlayer = editor;
    start();
    input.keyDown(QelKey::function(2));
    frame();
    frame();
    frame();
    ASSERT_EQ(app.switches, (std::vector<CAppLayer*>{console}));
    input.keyUp(QelKey::function(2)).keyDown(QelKey::function(4));
    frame();
    frame();
    EXPECT_EQ(app.switches, (std::vector<CAppLayer*>{console, editor}));
}

// At two frames a second a tap of 10 ms falls between two polls of the
// state: with the default bindings each polled key and the primary button
// are seen in exactly one key word, and F2 and F4 switch exactly once.
TEST_F(GameLayerFrame, EachTapShorterThanAFrameIsSeenOnceAtTwoFramesASecond)
{
    auto* editor = new CAppLayer(&app);
    app.addState(editor);
    app.m_editorlayer = editor;
    start();
    const auto slowFrame = [&] {
        clock.advance(0.5);
        frame(0.5);
    };
    struct Case {
        int key; // a key code, or -1 for the left button
        bool high; // the bit is one of the second word
        uint32_t bit;
    };
    const Case cases[] = {
        {QelKey::letter('E'), false, 0x400000},  {QelKey::letter('F'), false, 0x4000000},
        {QelKey::letter('G'), false, 0x8000000}, {QelKey::letter('R'), false, 0x200000},
        {QelKey::digit(1), false, 0x40},         {QelKey::digit(5), false, 0x400},
        {QelKey::digit(0), false, 0x8000},       {QelKey::Tab, true, CGameLayer::kTabBit},
        {QelKey::Escape, true, CGameLayer::kEscapeBit}, {-1, false, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const size_t first = session().keys.size();
        if (c.key < 0)
            input.press(0).release(0);
        else
            input.key(c.key);
        for (int i = 0; i < 4; ++i)
            slowFrame();
        const std::vector<uint32_t>& words = c.high ? session().high_ : session().keys;
        ASSERT_EQ(words.size(), first + 4);
        const auto seen = std::count_if(words.begin() + static_cast<long>(first), words.end(),
                                        [&](uint32_t w) { return (w & c.bit) != 0; });
        EXPECT_EQ(seen, 1);
    }
    EXPECT_TRUE(app.switches.empty());
    for (const auto& [key, layer] : {std::pair<int, CAppLayer*>{QelKey::function(2), console},
                                     std::pair<int, CAppLayer*>{QelKey::function(4), editor}}) {
        SCOPED_TRACE(key);
        app.switchState(game);
        slowFrame();
        app.switches.clear();
        input.key(key);
        for (int i = 0; i < 4; ++i)
            slowFrame();
        EXPECT_EQ(app.switches, (std::vector<CAppLayer*>{layer}));
    }
}

TEST_F(GameLayerFrame, F4InTheEditorReturnsToTheGameWhileItRunsElseToTheMenus)
{
    auto* menus = new CAppLayer(&app);
    app.addState(menus);
    app.m_guilayer = menus;
    auto* editor = new CEditorLayer(&app);
    app.addState(editor);
    app.m_editorlayer = editor;
    start();
    input.setFrameHandler([&] { editor->onThink(0.1); });
    const auto pressF4 = [&] {
        input.keyDown(QelKey::function(4));
        input.frame();
        input.keyUp(QelKey::function(4));
        input.frame();
    };
    pressF4();
    ASSERT_EQ(app.switches, (std::vector<CAppLayer*>{game})) << "a running game";
    // The game has ended meanwhile: the start screen.
    session().m_on = false;
    pressF4();
    EXPECT_EQ(app.switches, (std::vector<CAppLayer*>{game, menus}));
    // A tap shorter than a frame counts too, once.
    session().m_on = true;
    input.key(QelKey::function(4));
    input.frame();
    input.frame();
    input.frame();
    EXPECT_EQ(app.switches, (std::vector<CAppLayer*>{game, menus, game}));
}

TEST_F(GameLayerFrame, AWheelBindingSeesThePreviousFramesWheel)
{
    start();
    clearBindings();
    app.m_enginedata->setKeyJump(THotKey(QelKey::MouseWheelUp, 0));
    input.wheelUp();
    frame();
    frame();
    frame();
    ASSERT_EQ(session().keys.size(), 3u);
    EXPECT_EQ(session().keys, (std::vector<uint32_t>{0, 0x40000, 0}));
    EXPECT_EQ(session().log.back(), "wheel 1");
}

TEST_F(GameLayerFrame, SmallMovementStaysPendingAndTheCursorStaysOnTheCanvas)
{
    app.m_enginedata->setMouseSpeed(2.0f);
    start();
    input.moveTo(1, 1);
    frame();
    const float x0 = game->getCursorX();
    input.moveTo(1.000004f, 1);
    frame();
    EXPECT_EQ(game->getMouseDeltaX(), 0.0f) << "too short to hand on";
    input.moveTo(1.000008f, 1);
    frame();
    EXPECT_EQ(game->getMouseDeltaX(), 0.0f) << "still too short";
    input.moveTo(1.000012f, 1);
    frame();
    EXPECT_NEAR(game->getMouseDeltaX(), 2 * 0.000012f, 2e-6f) << "the pending movement is handed on whole";
    input.moveTo(4, 1);
    frame();
    EXPECT_NEAR(game->getMouseDeltaX(), 2 * 3.0f, 1e-3f);
    EXPECT_NEAR(game->getCursorX() - x0, 3.0f, 1e-3f);
    input.moveTo(-5000, -5000);
    frame();
    EXPECT_EQ(game->getCursorX(), 0.0f);
    EXPECT_EQ(game->getCursorY(), 0.0f);
    input.moveTo(20000, 20000);
    frame();
    EXPECT_EQ(game->getCursorX(), 800.0f);
    EXPECT_EQ(game->getCursorY(), 600.0f);
    EXPECT_EQ(session().positions.back().x, 800);
}

TEST_F(GameLayerFrame, MovementWhileAnotherLayerIsCurrentDoesNotTurnTheViewOnReturn)
{
    start();
    input.moveTo(100, 100);
    frame();
    game->deactivate();
    // The pointer crosses the menus: no frame of the game layer reads it.
    input.setFrameHandler([] {});
    input.moveTo(400, 300);
    input.frame();
    input.moveTo(250, 420);
    input.frame();
    game->activate();
    frame();
    EXPECT_EQ(game->getMouseDeltaX(), 0.0f);
    EXPECT_EQ(game->getMouseDeltaY(), 0.0f);
    EXPECT_EQ(session().positions.back().fx, 0.0f);
    EXPECT_EQ(session().positions.back().fy, 0.0f);
    input.moveTo(260, 420);
    frame();
    EXPECT_NEAR(game->getMouseDeltaX(), 10.0f * app.m_enginedata->getMouseSpeed(), 1e-3f) << "later movement turns";
}

TEST_F(GameLayerFrame, APausedGameTakesNoInputButF2StillSwitches)
{
    start();
    frame();
    app.m_paused = true;
    const size_t keys = session().keys.size(), thinks = session().thinks.size();
    const double autosave = game->getAutosaveClock();
    input.keyDown(QelKey::letter('W'), u'w');
    frame();
    EXPECT_EQ(session().keys.size(), keys);
    EXPECT_EQ(session().thinks.size(), thinks);
    EXPECT_EQ(game->getAutosaveClock(), autosave);
    input.keyDown(QelKey::function(2));
    frame();
    EXPECT_EQ(app.switches, (std::vector<CAppLayer*>{console}));
    // One step: a 24th of a second for the clocks, and one session step.
    app.m_stepframe = true;
    frame(5.0);
    EXPECT_FLOAT_EQ(static_cast<float>(game->getAutosaveClock() - autosave), 1.0f / 24.0f);
    EXPECT_FALSE(app.m_stepframe);
}

// F2 tapped and a line typed after it in one long frame: the game takes the
// keys before F2 and F2 itself (a paused game none), and the line stays
// queued, in order, for the console the press opens.
TEST_F(GameLayerFrame, TheKeysAfterTheF2ThatOpensTheConsoleAreLeftToIt)
{
    start();
    frame();
    const auto down = [](int key) { return "down " + std::to_string(key); };
    const auto up = [](int key) { return "up " + std::to_string(key); };
    const int q = QelKey::letter('Q'), f2 = QelKey::function(2);
    struct Case {
        bool paused;
        std::vector<std::string> taken;
    };
    const Case cases[] = {
        {false, {down(q), "press " + std::to_string(int(u'q')), up(q), down(f2), "press 0"}},
        {true, {}},
    };
    CQelKeyboard* keyboard = getComputer()->getKeyboard(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paused ? "paused" : "running");
        app.m_paused = c.paused;
        app.switches.clear();
        const size_t logged = session().log.size();
        input.key(q, u'q').key(f2).type(u"whereami\n");
        frame();
        EXPECT_EQ(app.switches, (std::vector<CAppLayer*>{console}));
        std::vector<std::string> taken;
        for (size_t i = logged; i < session().log.size(); ++i)
            if (session().log[i].rfind("down ", 0) == 0 || session().log[i].rfind("up ", 0) == 0 ||
                session().log[i].rfind("press ", 0) == 0)
                taken.push_back(session().log[i]);
        EXPECT_EQ(taken, c.taken);
        ASSERT_TRUE(keyboard->hasEvents());
        EXPECT_EQ(keyboard->popEvent().key, f2) << "F2's release";
        std::u16string left;
        while (keyboard->hasEvents())
            if (const TKeyEvent e = keyboard->popEvent(); e.isPressed())
                left += e.character;
        EXPECT_EQ(left, u"whereami\r");
        frame(); // F2's latch opens again
    }
}

// The frames a second a player gets: the layer's own frames as its clock
// times them, the last ten seconds of them, on the console for "fps". The
// time of a pause and the time spent in another layer are no frame.
TEST_F(GameLayerFrame, FpsCountsTheGamesOwnFramesOfTheLastTenSeconds)
{
    testsupport::LogCapture log;
    const auto askFps = [&] {
        log.lines.clear();
        game->executeConsoleCommand(CGameLayer::kCommandFrameRate, CQelString(), CVector3(), 0);
        return log.lines.empty() ? std::string() : log.lines.back();
    };
    start();
    frame();
    EXPECT_EQ(askFps(), "No frames have been measured yet.");
    // 15 s of frames of 125 and 375 ms by turns: the last 10 s hold 40.
    for (int i = 0; i < 60; ++i) {
        clock.advance(i % 2 ? 0.375 : 0.125);
        frame();
    }
    const std::string steady =
        "Frames a second: 4.0. Seconds measured: 10.0. Median frame: 250.0 ms. Slowest frame: 375.0 ms.";
    EXPECT_EQ(askFps(), steady);
    game->deactivate();
    clock.advance(40.0);
    game->activate();
    frame();
    app.m_paused = true;
    clock.advance(20.0);
    frame();
    app.m_paused = false;
    frame();
    EXPECT_EQ(askFps(), steady) << "the 40 s in another layer and the 20 s of the pause are left out";
    clock.advance(2.0);
    frame();
    EXPECT_EQ(askFps(), "Frames a second: 3.3. Seconds measured: 10.0. Median frame: 375.0 ms. Slowest frame: 2000.0 ms.")
        << "a slow frame of the game counts";
}

// The way into the world as the log tells it: one line at the first frame a
// launched game draws, with the seconds since its launch; none for a start
// that failed, and none for the later frames.
TEST_F(GameLayerFrame, TheFirstFrameOfAGameLogsTheTimeSinceItsStart)
{
    testsupport::LogCapture log;
    const auto firstFrameLines = [&] {
        size_t n = 0;
        for (const std::string& line : log.lines)
            n += line.rfind("first in-world frame: ", 0) == 0;
        return n;
    };
    EXPECT_FALSE(game->launchGame(CQelString(u"maps/none.qel3dmap"), true, false, CQelString(u"localhost"), false,
                                  nullptr));
    frame();
    EXPECT_EQ(firstFrameLines(), 0u) << "a start that failed drew no game";
    start();
    clock.advance(1.25);
    frame();
    ASSERT_EQ(firstFrameLines(), 1u);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "first in-world frame: 1.25 s after Start"),
              log.lines.end());
    clock.advance(0.5);
    frame();
    frame();
    EXPECT_EQ(firstFrameLines(), 1u) << "only the first frame is told";
    // From the menu's Start on, when the menu's work before the launch (a
    // seed world copied) was noted; a Start that ended without a launch is
    // forgotten.
    game->noteStartPressed();
    clock.advance(30.0);
    game->noteStartPressed(false);
    start();
    clock.advance(0.5);
    frame();
    game->noteStartPressed();
    clock.advance(0.75);
    start();
    clock.advance(1.0);
    frame();
    ASSERT_EQ(firstFrameLines(), 3u);
    std::vector<std::string> told;
    for (const std::string& line : log.lines)
        if (line.rfind("first in-world frame: ", 0) == 0)
            told.push_back(line);
    EXPECT_EQ(told[1], "first in-world frame: 0.50 s after Start");
    EXPECT_EQ(told[2], "first in-world frame: 1.75 s after Start");
}

TEST_F(GameLayerFrame, MusicWaitsTwentySecondsOfSceneTimeAndTheSetting)
{
    testsupport::RecordingSoundEngine sound;
    game->setSoundEngine(&sound);
    start();
    app.m_enginedata->setMusic(true);
    session().time = 20.0;
    frame();
    EXPECT_EQ(game->getMusicChannel(), -1);
    app.m_enginedata->setMusic(false);
    session().time = 25.0;
    frame();
    EXPECT_FALSE(game->isMusicPrecached());
    app.m_enginedata->setMusic(true);
    frame();
    EXPECT_TRUE(game->isMusicPrecached());
    EXPECT_NE(game->getMusicChannel(), -1);
    const int channel = game->getMusicChannel();
    frame();
    EXPECT_EQ(game->getMusicChannel(), channel) << "a new file only when the last one ended";
    EXPECT_EQ(sound.player().log.size(), CGameLayer::kPlaylistCount + 1u);
    game->setSoundEngine(nullptr);
}

TEST_F(GameLayerFrame, AStartEndsTheRunningGameFirstAndAFailedOneSaysFalse)
{
    start();
    qel_refptr<RecordingSession> first = game->session;
    start();
    EXPECT_EQ(first->log, (std::vector<std::string>{"map ", "shutdown"}));
    game->startsRunning = false;
    EXPECT_FALSE(game->launchGame(CQelString(), true, true, CQelString(u"localhost"), false, nullptr));
    EXPECT_FALSE(game->launchGame(CQelString(u"maps/none.qel3dmap"), true, false, CQelString(u"localhost"), false,
                                  nullptr));
    EXPECT_FALSE(game->launchGame(fromUtf8((dir / "none.ozemap").string()), true, false, CQelString(u"localhost"),
                                  true, nullptr));
    EXPECT_EQ(game->starts, 3) << "a missing file builds nothing";
}

TEST_F(GameLayerFrame, TheWorldCommandTakesOnlyPlainNames)
{
    std::filesystem::create_directories(dir / "maps");
    app.m_usermappath = fromUtf8((dir / "maps").string());
    std::ofstream(dir / "maps" / "Tal.ozemap") << "x";
    std::ofstream(dir / "mapsTal.ozemap") << "x";
    for (const char* text : {"/Tal", "../mapsTal", "", "Tal/..", "Nowhere"}) {
        SCOPED_TRACE(text);
        game->executeConsoleCommand(CGameLayer::kCommandLoadWorld, fromUtf8(text), CVector3(), 0);
        EXPECT_EQ(game->starts, 0);
    }
    game->executeConsoleCommand(CGameLayer::kCommandLoadWorld, CQelString(u"Tal"), CVector3(), 0);
    ASSERT_EQ(game->starts, 1);
    EXPECT_EQ(game->session->log.front(), "voxel " + (dir / "maps" / "Tal.ozemap").string());
    EXPECT_EQ(app.switches.back(), game);
    EXPECT_EQ(spacetest::launchArguments(*game), (dir / "maps" / "Tal.ozemap").string() + " true false localhost voxel none");
    game->executeConsoleCommand(CGameLayer::kCommandDisconnect, CQelString(), CVector3(), 0);
    EXPECT_EQ(game->getSession(), nullptr);
}

// The map command starts the classic map "maps/<name>.qel3dmap" of the game
// folder, also only for a plain name.
TEST_F(GameLayerFrame, TheMapCommandStartsTheNamedClassicMap)
{
    std::filesystem::create_directories(dir / "maps");
    std::ofstream(dir / "maps" / "Tal.qel3dmap") << "x";
    testsupport::FolderMountScope content(dir.string());
    ASSERT_TRUE(content.mounted());
    for (const char* text : {"../maps/Tal", "", "Nowhere"}) {
        SCOPED_TRACE(text);
        game->executeConsoleCommand(CGameLayer::kCommandLoadMap, fromUtf8(text), CVector3(), 0);
        EXPECT_EQ(game->starts, 0);
    }
    game->executeConsoleCommand(CGameLayer::kCommandLoadMap, CQelString(u"Tal"), CVector3(), 0);
    ASSERT_EQ(game->starts, 1);
    EXPECT_EQ(spacetest::launchArguments(*game), "maps/Tal.qel3dmap true false localhost map none");
    EXPECT_EQ(app.switches.back(), game);
}

TEST_F(GameLayerFrame, TheConsoleParametersOfTheLayer)
{
    game->setBoolParameter(CGameLayer::kParamDebugMode, true);
    EXPECT_TRUE(app.m_enginedata->getDebugMode());
    EXPECT_TRUE(game->getBoolParameter(CGameLayer::kParamDebugMode));
    EXPECT_FALSE(game->getBoolParameter(10031));
    EXPECT_FALSE(game->isGameRunning());
    EXPECT_EQ(game->getPlayerInt(3), 0) << "no server: the neutral answer";
}

// The console's overlay over a voxel game, on the recording canvas with the
// test font.
// Notes every line drawn as "line x1,y1,x2,y2".
class LineNotingCanvas : public testsupport::RecordingCanvas {
public:
    LineNotingCanvas() : RecordingCanvas(800, 600) {}
    void Line(float x1, float y1, float x2, float y2) override
    {
        journal().note("line " + testsupport::callNumber(x1) + "," + testsupport::callNumber(y1) + "," +
                       testsupport::callNumber(x2) + "," + testsupport::callNumber(y2));
        RecordingCanvas::Line(x1, y1, x2, y2);
    }
    using RecordingCanvas::Line;
};

class GameConsoleOverlay : public GameLayerFrame {
protected:
    void SetUp() override
    {
        GameLayerFrame::SetUp();
        const int32_t cell[2] = {128, 128};
        entities = new scenetest::RecordingEntityControl();
        game->controller = new COstrelController(nullptr, entities, nullptr, cell);
        overlay = std::make_unique<CQelConsole>(&app, nullptr);
        overlay->setInfoText(CQelString(u"QelEngine Build 1066"));
        canvas->Font()->setName(CQelString(testsupport::kFixedTestFontName));
    }
    void TearDown() override
    {
        overlay.reset();
        game->controller = nullptr;
        GameLayerFrame::TearDown();
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const testsupport::Record& r : canvas->journal().all(testsupport::Record::Text))
            out.push_back(r.text);
        return out;
    }
    bool shows(const std::string& text)
    {
        const std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    void paint()
    {
        canvas->clearJournal();
        overlay->paint(canvas.get());
    }
    // Frames that take no game time until the autosave running beside them
    // has ended (the frame that ends it included).
    void framesUntilTheSaveEnds()
    {
        for (int i = 0; i < 20000 && game->controller->isWorldSaveRunning(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame(0.0);
        }
        ASSERT_FALSE(game->controller->isWorldSaveRunning()) << "the autosave did not end";
    }

    testsupport::FixedTestFontInstall font;
    scenetest::RecordingEntityControl* entities = nullptr;
    qel_refptr<testsupport::RecordingCanvas> canvas{new LineNotingCanvas()};
    std::unique_ptr<CQelConsole> overlay;
};

TEST(ConsoleOverlayNames, BlockStatesByNumber)
{
    EXPECT_EQ(toUtf8(CQelString(CQelConsole::blockStateName(0))), "hssNormal");
    EXPECT_EQ(toUtf8(CQelString(CQelConsole::blockStateName(14))), "hssRecalc_Updating");
    EXPECT_EQ(toUtf8(CQelString(CQelConsole::blockStateName(15))), "Unknown");
    EXPECT_EQ(toUtf8(CQelString(CQelConsole::blockStateName(-1))), "Unknown");
}

TEST_F(GameConsoleOverlay, TheSaveNoticeComesFiveSecondsBeforeTheAutosave)
{
    app.m_enginedata->setAutoSave(true);
    app.m_enginedata->setAutoSaveInterval(10);
    start();
    frame(594.0);
    paint();
    EXPECT_EQ(game->controller->getSaveCounter(), 0);
    EXPECT_FALSE(shows("Saving ..."));
    frame(1.5);
    paint();
    EXPECT_EQ(game->controller->getSaveCounter(), 1);
    EXPECT_TRUE(shows("Saving ..."));
    EXPECT_TRUE(shows("Unstable - QelEngine Build 1066"));
}

// "AutoSaveInterval" 10 saves the world and the player only once more than
// 600 s have passed, then counts again from nothing.
TEST_F(GameConsoleOverlay, TheAutosaveComesAfterMoreThanTheIntervalAndCountsAgain)
{
    app.m_enginedata->setAutoSave(true);
    app.m_enginedata->setAutoSaveInterval(10);
    const std::filesystem::path terrain = dir / "w.ozemap_ozeterrain";
    std::filesystem::create_directories(terrain);
    game->controller->setWorldInfoPath(path("w.ozemap"));
    const auto saves = [&] { return std::count(entities->calls.begin(), entities->calls.end(), "savePlayer"); };
    testsupport::LogCapture log;
    start();
    frame(599.0);
    frame(1.0); // exactly 600 s: not yet
    EXPECT_EQ(saves(), 0);
    EXPECT_FALSE(log.contains("writeAllSegments: Save World"));
    frame(0.5);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(log.countContaining("writeAllSegments: Save World"), 1);
    // The save runs beside the frames; a later frame puts it in place.
    EXPECT_TRUE(game->controller->isWorldSaveRunning());
    framesUntilTheSaveEnds();
    EXPECT_TRUE(std::filesystem::exists(terrain / "player.xqel"));
    EXPECT_EQ(game->controller->getSaveCounter(), 0) << "the notice starts again";
    frame(600.0);
    EXPECT_EQ(saves(), 1) << "the clock counts from the save";
    frame(0.5);
    EXPECT_EQ(saves(), 2);
}

// The frames while an autosave runs are logged when it ends, from the frame
// that takes the world (here the slow one) to the frame that puts the files
// in place.
TEST_F(GameConsoleOverlay, TheFramesWhileAnAutosaveRunsAreLoggedWithTheLongestWhenItEnds)
{
    app.m_enginedata->setAutoSave(true);
    app.m_enginedata->setAutoSaveInterval(10);
    std::filesystem::create_directories(dir / "w.ozemap_ozeterrain");
    game->controller->setWorldInfoPath(path("w.ozemap"));
    testsupport::LogCapture log;
    start();
    clock.advance(0.02);
    frame(599.0);
    clock.advance(0.3);
    frame(1.5);
    ASSERT_TRUE(game->controller->isWorldSaveRunning());
    int frames = 1;
    for (; frames < 20000 && game->controller->isWorldSaveRunning(); ++frames) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.advance(0.02);
        frame(0.0);
    }
    ASSERT_FALSE(game->controller->isWorldSaveRunning());
    clock.advance(0.02);
    frame(0.0); // after the save: no longer counted
    const std::string line = "autosave: " + std::to_string(frames) + " frames while it ran (";
    EXPECT_EQ(log.countContaining(line), 1) << line;
    EXPECT_EQ(log.countContaining("), the longest 300.0 ms"), 1);
}

// An autosave that cannot write a file is told (which file, that the
// previous save is kept, when the next one tries), and the next interval's
// autosave puts the world in place.
TEST_F(GameConsoleOverlay, AnAutosaveThatCannotWriteAFileIsToldAndTriedAgainAtTheNextInterval)
{
    app.m_enginedata->setAutoSave(true);
    app.m_enginedata->setAutoSaveInterval(10);
    const std::filesystem::path terrain = dir / "w.ozemap_ozeterrain";
    std::filesystem::create_directories(terrain);
    game->controller->setWorldInfoPath(path("w.ozemap"));
    start();
    std::filesystem::create_directories(terrain / "player.xqel.staged" / "x"); // as a full disk refuses it
    frame(600.5);
    framesUntilTheSaveEnds();
    const std::string told = toUtf8(game->getLastPlayerNotice());
    EXPECT_EQ(told.rfind("The autosave could not save the world: player.xqel could not be written", 0), 0u) << told;
    EXPECT_NE(told.find("The previous save is kept whole."), std::string::npos) << told;
    EXPECT_NE(told.find("The autosave tries again at its next interval (10 min)"), std::string::npos) << told;
    // The HUD shows it in lines that fit its message line.
    const std::vector<CQelString> lines = CGameLayer::hudLines(game->getLastPlayerNotice());
    std::string joined;
    for (const CQelString& line : lines) {
        EXPECT_LE(toUtf8(line).size(), size_t(CGameLayer::kHudLineLength)) << toUtf8(line);
        joined += (joined.empty() ? "" : " ") + toUtf8(line);
    }
    EXPECT_GT(lines.size(), 1u);
    EXPECT_EQ(joined, told);
    EXPECT_FALSE(std::filesystem::exists(terrain / "player.xqel"));
    EXPECT_EQ(game->controller->getSaveCounter(), 0);
    std::filesystem::remove_all(terrain / "player.xqel.staged");
    frame(599.0);
    EXPECT_FALSE(game->controller->isWorldSaveRunning()) << "the next try is an interval later";
    frame(1.5);
    framesUntilTheSaveEnds();
    EXPECT_TRUE(std::filesystem::exists(terrain / "player.xqel"));
    EXPECT_EQ(toUtf8(game->getLastPlayerNotice()), told) << "a save that worked tells nothing";
}

// A save that cannot write a file says which, keeps the previous save whole,
// and the next try puts it in place.
TEST_F(GameConsoleOverlay, ASaveThatCannotWriteAFileNamesItAndTheNextTryPutsItInPlace)
{
    const std::filesystem::path terrain = dir / "w.ozemap_ozeterrain";
    std::filesystem::create_directories(terrain);
    game->controller->setWorldInfoPath(path("w.ozemap"));
    start();
    std::filesystem::create_directories(terrain / "player.xqel.staged" / "x"); // as a full disk refuses it
    EXPECT_FALSE(game->saveWorldNow());
    const std::string text = toUtf8(game->saveFailureText());
    EXPECT_EQ(text.rfind("The world could not be saved: player.xqel could not be written", 0), 0u) << text;
    EXPECT_NE(text.find("The previous save is kept whole."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(terrain / "player.xqel"));
    std::filesystem::remove_all(terrain / "player.xqel.staged");
    EXPECT_TRUE(game->saveWorldNow());
    EXPECT_TRUE(std::filesystem::exists(terrain / "player.xqel"));
}

// A big segment whose files cannot be read is told to the player with its
// index, and its file stays as it was.
TEST_F(GameConsoleOverlay, ABigSegmentThatCannotBeReadIsToldAndKept)
{
    const std::filesystem::path map = dir / "w.ozemap";
    ASSERT_EQ(game->controller->loadWorld(path("w.ozemap")), kWorldInfoNew);
    const CIVector2 home(0, 0);
    game->controller->createTerrainSegment(home);
    ASSERT_EQ(game->controller->writeTerrainSegment(home, false), 0);
    const std::string file = toUtf8(game->controller->terrainSegmentPath(home));
    std::string bytes = testsupport::readFile(file);
    bytes.resize(bytes.size() / 2); // a halved file
    testsupport::writeFile(file, bytes);
    game->controller->getStorage()->removeBigSegment(home);
    game->controller->createTerrainSegment(home);
    EXPECT_NE(game->controller->readTerrainSegment(home), 0);
    start();
    frame(0.1);
    const std::string told = toUtf8(game->getLastPlayerNotice());
    EXPECT_EQ(told.rfind("Part of this world could not be read: big segment (0,0). It is kept unchanged", 0), 0u) << told;
    EXPECT_EQ(testsupport::readFile(file), bytes);
    frame(0.1);
    EXPECT_EQ(toUtf8(game->getLastPlayerNotice()), told) << "told once";
    EXPECT_NE(game->controller->saveWorld(false, true, false), 0);
    EXPECT_EQ(testsupport::readFile(file), bytes) << "never saved over";
}

// Over the memory limit the area of interest shrinks by one, at most once
// every 30 s, and never below 2; the controller is told memory is short.
TEST_F(GameConsoleOverlay, TheMemoryWatchShrinksTheAreaOfInterestDownToTwo)
{
    game->controller->setAreaOfInterest(3);
    game->setMemoryLimit(1);
    testsupport::LogCapture log;
    start();
    frame(0.1);
    EXPECT_EQ(game->controller->getAreaOfInterest(), 2);
    EXPECT_EQ(log.countContaining("AreaOf Interest decremented!"), 1);
    EXPECT_FALSE(game->controller->isMemoryAvailable());
    frame(1.0);
    EXPECT_EQ(log.countContaining("AreaOf Interest decremented!"), 1) << "the watch waits 30 s";
    frame(31.0);
    frame(31.0);
    EXPECT_EQ(game->controller->getAreaOfInterest(), 2);
    game->setMemoryLimit(~0ull);
    frame(0.1);
    EXPECT_TRUE(game->controller->isMemoryAvailable());
    EXPECT_EQ(game->controller->getAreaOfInterest(), 2);
}

// Every ten game seconds the watch checks each owner against its bound: the
// idle caches go (worker buffers at once, painter tables and unpacked column
// records a step after their last use, every unbound table and every record
// when over the bound), and the world's
// owners over theirs narrow the area, clear the memory flag and tell the player
// once.
TEST_F(GameConsoleOverlay, TheMemoryWatchKeepsEachOwnerToItsBound)
{
    rememberMainThread(); // as the program's start does
    COstrelController& controller = *game->controller;
    game->setMemoryLimit(~0ull);
    controller.setAreaOfInterest(4);
    // A meshing job's slot, bound and let go.
    const auto meshWithSlot = [] {
        CPainterVertexHash* vertices = nullptr;
        CPainterNormalHash* normals = nullptr;
        ASSERT_TRUE(CPainterHashGrids::bind(4, 0, vertices, normals));
        CPainterHashGrids::release(4, 0);
    };
    // A generation job's read of a packed column record.
    const auto unpackColumn = [] {
        ZipArray2D<TGenerationInfo> grid;
        grid.setSize(128, 128);
        ASSERT_TRUE(grid.compress());
        SFarColumnCopy copy;
        copy.copyCells(grid);
        std::vector<TGenerationInfo> cells;
        ASSERT_TRUE(copy.unpack(cells));
    };
    meshWithSlot();
    dropUnpackedColumns();
    unpackColumn();
    ASSERT_GT(unpackedColumnCacheBytes(), 0);
    ASSERT_GT(controller.workerBufferBytes(), 1 << 20);
    testsupport::LogCapture log;
    start();
    frame(11.0);
    EXPECT_LT(controller.workerBufferBytes(), 1024) << "idle workers keep no buffer";
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 2) << "used since the last step";
    EXPECT_GT(unpackedColumnCacheBytes(), 0) << "read since the last step";
    frame(11.0);
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 0);
    EXPECT_EQ(unpackedColumnCacheBytes(), 0);
    EXPECT_EQ(log.countContaining("memory watch: "), 0);
    EXPECT_EQ(controller.getAreaOfInterest(), 4);
    EXPECT_TRUE(controller.isMemoryAvailable());

    SMemoryOwnerBounds tight;
    tight.streamingCaches = 0;
    tight.voxelNodes = -1; // even an empty pool is over it
    game->setMemoryBounds(tight);
    meshWithSlot();
    unpackColumn();
    frame(11.0);
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 0) << "over the bound, unbound tables go at once";
    EXPECT_EQ(unpackedColumnCacheBytes(), 0) << "over the bound, the unpacked records go at once";
    EXPECT_EQ(log.countContaining("memory watch: over its bound: segments (voxel nodes)"), 1);
    EXPECT_EQ(controller.getAreaOfInterest(), 3);
    EXPECT_EQ(log.countContaining("AreaOf Interest decremented!"), 1);
    EXPECT_FALSE(controller.isMemoryAvailable());
    EXPECT_EQ(toUtf8(game->getLastPlayerNotice()), toUtf8(CQelString(CGameLayer::kMemoryShort)));
    frame(11.0);
    EXPECT_EQ(controller.getAreaOfInterest(), 3) << "the watch waits 30 s";
    frame(11.0);
    frame(11.0);
    EXPECT_EQ(controller.getAreaOfInterest(), 2);
    EXPECT_EQ(log.countContaining("The game is short of memory"), 1) << "told once";

    game->setMemoryBounds(SMemoryOwnerBounds());
    frame(11.0);
    EXPECT_TRUE(controller.isMemoryAvailable());
    CPainterHashGrids::destroy();
}

// In the game the blasters trim the level buffers to the game's share of
// the GL buffers' bound (after the idle time), which follows the bound the
// watch is given; the report tells what they built and dropped.
TEST_F(GameConsoleOverlay, TheLevelBuffersKeepToTheGamesShareOfTheGLBuffersBound)
{
    rememberMainThread();
    DeferredVertexBlaster_Controller& blasters = DeferredVertexBlaster_Controller::instance();
    testsupport::LogCapture log;
    start();
    frame(0.1);
    EXPECT_EQ(blasters.getBudget(), int64_t(160 * SMemoryOwnerBounds::kMiB * kGeometryShareOfBound));
    EXPECT_EQ(blasters.getIdleSeconds(), kGeometryIdleSeconds);
    SMemoryOwnerBounds bounds;
    bounds.bufferObjects = 64 * SMemoryOwnerBounds::kMiB;
    game->setMemoryBounds(bounds);
    frame(0.1);
    EXPECT_EQ(blasters.getBudget(), int64_t(40 * SMemoryOwnerBounds::kMiB));
    frame(31.0);
    frame(31.0);
    ASSERT_EQ(log.countContaining("memory report: "), 1);
    EXPECT_EQ(log.countContaining("level buffers: 0.0 MiB built (0 builds, at most 0.0 MiB in a frame), 0.0 MiB "
                                  "dropped (0 idle) over the budget of 40.0 MiB"),
              1);
    game->setMemoryBounds(SMemoryOwnerBounds());
}

// The arrays the shared meshers keep from run to run are a row of the
// report, and the watch's step frees them when no run began since the step
// before. The mesher here holds its arrays as a figure: the game's own
// meshes a real world (VoxelMesherTest checks its release).
TEST_F(GameConsoleOverlay, TheMeshersKeptArraysStandInTheReportAndGoAfterAnIdleStep)
{
    constexpr int64_t MiB = SMemoryOwnerBounds::kMiB;
    struct HeldMesher : COzeCreateVoxelArray {
        int64_t held = 3 * MiB;
        int releases = 0;
        int64_t scratchBytes() const override { return held; }
        void releaseScratch() override
        {
            held = 0;
            ++releases;
        }
    };
    struct HeldMesherFactory : COzeVoxelJobFactory {
        qel_refptr<COzeOctreeTraverse> create(const SVoxelJobRequest&) override { return nullptr; }
        qel_refptr<COzeCreateVoxelArray> createMesher(bool) override { return new HeldMesher(); }
    } factory;
    COzeVoxelJobFactory* previous = COzeRootNode::getJobFactory();
    COzeCreateVoxelArray::releaseShared();
    COzeRootNode::setJobFactory(&factory);
    auto* mesher = static_cast<HeldMesher*>(COzeCreateVoxelArray::shared(false).get());
    const SMemoryOwnerFigures before = collectMemoryOwners(&*game->controller);
    EXPECT_EQ(before.meshScratch, 3 * MiB);
    const std::string line = memoryReportLine(uint64_t(900 * MiB), before);
    EXPECT_NE(line.find(" mesher scratch 3.0 MiB of 32.0 MiB,"), std::string::npos) << line;
    start();
    frame(11.0);
    EXPECT_EQ(mesher->releases, 0) << "the first step only notes the runs";
    ++mesher->m_runCount; // a run between the steps
    frame(11.0);
    EXPECT_EQ(mesher->releases, 0) << "a run began since the last step";
    frame(11.0);
    EXPECT_EQ(mesher->releases, 1);
    EXPECT_EQ(collectMemoryOwners(&*game->controller).meshScratch, 0);
    COzeCreateVoxelArray::releaseShared();
    COzeRootNode::setJobFactory(previous);
}

// Between the ten-second steps the resident set is read every frame: the
// free heap pages go back in the first frame that finds it grown by
// kHeapTrimGrowth over the mark, and not again while it stays. Pages given
// back otherwise (a worker's buffer unmapped) lower the mark. What is
// faulted in within kHeapTrimGap of a hand-back is the frames' own working
// memory (the driver's scene, faulted in again after every hand-back, made
// one every few frames): the mark follows it up, and there only twice the
// step over the set the hand-back left brings the next.
TEST_F(GameConsoleOverlay, TheFreeHeapGoesBackInTheFrameTheResidentSetHasGrown)
{
#if defined(__SANITIZE_THREAD__)
    // The steps are counted in resident pages, which the thread sanitizer's
    // own memory (its shadow of what is written) moves too: one run handed
    // back once more than the steps allow.
    GTEST_SKIP() << "the thread sanitizer's own memory moves the resident set this counts";
#endif
    start();
    frame(0.6);
    frame(0.6);
    const int settled = game->getHeapTrimCount();
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled) << "no growth, no hand-back before the ten-second step";
    // Pages written and held in mappings of their own, as a worker's buffer.
    const size_t step = size_t(CGameLayer::kHeapTrimGrowth);
    std::vector<std::pair<void*, size_t>> held;
    const auto write = [&](size_t bytes) {
        void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(pages, MAP_FAILED);
        std::memset(pages, 1, bytes);
        held.emplace_back(pages, bytes);
    };
    const auto release = [&] {
        for (const auto& [pages, bytes] : held)
            munmap(pages, bytes);
        held.clear();
    };
    ASSERT_NO_FATAL_FAILURE(write(2 * step));
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 1) << "in the frame, not at the half-second read";
    frame(0.04);
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 1) << "the grown set is the new mark";
    release();
    frame(0.3);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 1);
    // Below the mark of the last hand-back, yet grown by more than the step
    // over the set the unmapping left.
    ASSERT_NO_FATAL_FAILURE(write(step + step / 2));
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 2) << "the mark did not follow the set down";
    ASSERT_NO_FATAL_FAILURE(write(step + step / 2));
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 2) << "within the gap one step waits";
    frame(CGameLayer::kHeapTrimGap);
    frame(0.04);
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 2)
        << "what was faulted in within the gap is the mark, no growth after it";
    ASSERT_NO_FATAL_FAILURE(write(step + step / 4));
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 3) << "after the gap one step over the raised mark";
    ASSERT_NO_FATAL_FAILURE(write(2 * step + step / 2));
    frame(0.04);
    EXPECT_EQ(game->getHeapTrimCount(), settled + 4)
        << "within the gap twice the step over the set the hand-back left goes at once";
    release();
}

// Under the game's heap settings (made by its main) a burst of blocks written
// and freed between two checks sits as free pages at the heap's top; the next
// check hands all but kHeapTrimKeepTop of them back, and says so in the log.
// (In the address sanitizer's build its own allocator hands the pages back.)
TEST_F(GameConsoleOverlay, ABurstOfFreedBlocksGoesBackDownToTheKeptTop)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's heap keeps what is freed";
#else
    keepFrameMemory();
    start();
    frame(0.6);
    frame(0.6);
    testsupport::LogCapture log;
    constexpr size_t kBlock = size_t(64) << 10;
    constexpr size_t kBurst = size_t(96) << 20;
    {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (size_t n = 0; n < kBurst / kBlock; ++n) {
            blocks.emplace_back(new char[kBlock]);
            for (size_t i = 0; i < kBlock; i += 4096)
                blocks.back()[i] = char(n + i);
        }
    }
    frame(0.6);
    std::string line;
    for (const std::string& l : log.lines)
        if (l.rfind("heap pages handed back: resident ", 0) == 0)
            line = l;
    ASSERT_FALSE(line.empty()) << "the burst's resident pages were not handed back";
    unsigned long before = 0;
    unsigned long now = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "heap pages handed back: resident %lu MiB, now %lu MiB", &before, &now), 2)
        << line;
    // All of the burst but the kept top, less a margin for the frame's own
    // allocations and another thread's blocks above the burst.
    const unsigned long kept = static_cast<unsigned long>(CGameLayer::kHeapTrimKeepTop >> 20);
    EXPECT_GE(before - now, (kBurst >> 20) - kept - 16) << line;
#endif
}

// The report shows each owner against its bound and names those over it.
TEST(MemoryReport, EachOwnerStandsBesideItsBoundAndThoseOverItAreNamed)
{
    constexpr int64_t MiB = SMemoryOwnerBounds::kMiB;
    SMemoryOwnerFigures f;
    f.terrainMeshes = 100 * MiB;
    f.painterTables = 200 * MiB;
    f.textureCopies = 97 * MiB;
    f.smoothingRecords = 40 * MiB;
    f.waitingMeshes = 20 * MiB; // a part of the terrain meshes, not counted twice
    const SMemoryOwnerBounds bounds;
    const std::string line = memoryReportLine(uint64_t(900 * MiB), f, bounds);
    for (const char* part : {"memory report: resident 900.0 MiB, counted 437.0 MiB:",
                             " terrain meshes 100.0 MiB of 320.0 MiB,",
                             " meshes waiting for buffers 20.0 MiB of 16.0 MiB,", " painter tables 200.0 MiB,",
                             " streaming caches 200.0 MiB of 96.0 MiB,",
                             " smoothing records 40.0 MiB of 32.0 MiB,",
                             " far data 0.0 MiB of 96.0 MiB,", " column cache 0.0 MiB,", " Java VM off;"})
        EXPECT_NE(line.find(part), std::string::npos) << part << " missing in: " << line;
    EXPECT_EQ(line.substr(line.find(';')),
              "; over its bound: meshes waiting for buffers, smoothing records, streaming caches, texture copies");
    const SMemoryOverBounds over = memoryOverBounds(f, bounds);
    EXPECT_TRUE(over.caches);
    EXPECT_FALSE(over.world);
    EXPECT_TRUE(over.told);
    f.painterTables = 90 * MiB; // the caches together at their bound are within it
    f.workerBuffers = 6 * MiB;
    f.textureCopies = 0;
    f.smoothingRecords = 32 * MiB;
    f.waitingMeshes = 16 * MiB;
    EXPECT_EQ(memoryReportLine(0, f, bounds).find(';'), std::string::npos);
    EXPECT_TRUE(memoryOverBounds(f, bounds).owners.empty());
    // The heap in use that no row counts: all rows live in the heap but the
    // worker buffers and the Java VM, which have mappings of their own; never
    // below 0.
    f.javaHeap = 50 * MiB;
    SysProcessMemoryParts parts;
    parts.residentAnonymous = uint64_t(700 * MiB);
    parts.residentFiles = uint64_t(90 * MiB);
    parts.heapFree = uint64_t(20 * MiB);
    const struct {
        int64_t heapInUse;
        const char* inNoRow;
    } cases[] = {{500 * MiB, "(heap in use 500.0 MiB, free 20.0 MiB, in no row 278.0 MiB)"},
                 {100 * MiB, "(heap in use 100.0 MiB, free 20.0 MiB, in no row 0.0 MiB)"},
                 {0, "(heap in use 0.0 MiB, free 20.0 MiB)"}};
    // Meshes 100, painter tables 90 and smoothing records 32 of the sum; not
    // the worker buffers' 6 nor the Java VM's 50.
    EXPECT_EQ(f.heapSum(), 222 * MiB);
    for (const auto& c : cases) {
        parts.heapInUse = uint64_t(c.heapInUse);
        const std::string withParts = memoryReportLine(uint64_t(900 * MiB), f, bounds, parts);
        EXPECT_NE(withParts.find(c.inNoRow), std::string::npos) << withParts;
    }
}

// The streaming caches' budget: their bound up to the share of the memory
// limit, above it what the rest of the process leaves below the share.
TEST(MemoryReport, TheStreamingBudgetIsWhatTheRestLeavesBelowTheShareOfTheLimit)
{
    constexpr int64_t MiB = SMemoryOwnerBounds::kMiB;
    // The limit whose share is 700 MiB (rounded up, so that the share is not
    // a byte short of it).
    const uint64_t limit = uint64_t(std::ceil(double(700 * MiB) / kStreamingShareOfLimit));
    const struct {
        const char* name;
        int64_t bound;
        uint64_t limit, resident;
        int64_t caches, budget;
    } cases[] = {
        {"well below the share", 96 * MiB, limit, 400 * MiB, 50 * MiB, 96 * MiB},
        {"the rest leaves exactly the bound", 96 * MiB, limit, 654 * MiB, 50 * MiB, 96 * MiB},
        {"the rest leaves part of it", 96 * MiB, limit, 690 * MiB, 50 * MiB, 60 * MiB},
        {"the caches alone over the share", 96 * MiB, limit, 720 * MiB, 80 * MiB, 60 * MiB},
        {"the rest at the share", 96 * MiB, limit, 760 * MiB, 60 * MiB, 0},
        {"the rest over the share", 96 * MiB, limit, 900 * MiB, 10 * MiB, 0},
        {"no budget stays none", -1, limit, 900 * MiB, 10 * MiB, -1},
        {"no limit read yet", 96 * MiB, 0, 900 * MiB, 10 * MiB, 96 * MiB},
        {"no resident set read", 96 * MiB, limit, 0, 10 * MiB, 96 * MiB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(streamingBudgetUnder(c.bound, c.limit, c.resident, c.caches), c.budget) << c.name;
}

// The game layer gives the controller that budget from the resident set of
// each frame: under a limit whose share the process already passes the
// controller's jobs start one at a time with nothing cached; with room the
// bound comes back in the next frame.
TEST_F(GameConsoleOverlay, TheStreamingBudgetGivesWayAsTheResidentSetNearsTheLimit)
{
    COstrelController& controller = *game->controller;
    const int64_t bound = SMemoryOwnerBounds().streamingCaches;
    game->setMemoryLimit(~0ull);
    start();
    // Two of the watch's steps: the idle caches are gone and the heap's free
    // pages handed back, so the resident set holds still between two frames.
    frame(11.0);
    frame(11.0);
    frame(0.04);
    EXPECT_EQ(controller.getStreamingBudget(), bound);
    game->setMemoryLimit(1 << 20); // a share of 0.7 MiB: every process is over it
    frame(0.04);
    EXPECT_EQ(controller.getStreamingBudget(), 0);
    // A share 40 MiB above the rest of this process: the budget is what is left.
    const uint64_t rest = sysProcessResidentBytes() - uint64_t(controller.streamingCacheBytes());
    game->setMemoryLimit(uint64_t(double(rest + (uint64_t(40) << 20)) / kStreamingShareOfLimit));
    frame(0.04);
    EXPECT_NEAR(double(controller.getStreamingBudget()), double(40 << 20), double(8 << 20));
    game->setMemoryLimit(~0ull);
    frame(0.04);
    EXPECT_EQ(controller.getStreamingBudget(), bound);
    game->setMemoryLimit(0);
}

// A budget that falls below what the caches already hold has them give
// back what no job uses at the game's next half-second step, not at the
// next job's start: here a painter cell's tables that no painter holds. The
// report's line counts the trims; within the budget nothing goes.
TEST_F(GameConsoleOverlay, TheStreamingCachesOverABudgetThatFellGiveBackWhatNoJobUses)
{
    COstrelController& controller = *game->controller;
    game->setMemoryLimit(~0ull);
    testsupport::LogCapture log;
    start();
    frame(11.0);
    rememberMainThread();
    CPainterVertexHash* vertices = nullptr;
    CPainterNormalHash* normals = nullptr;
    ASSERT_TRUE(CPainterHashGrids::bind(0, 0, vertices, normals));
    CPainterHashGrids::release(0, 0);
    const int64_t tables = CPainterHashGrids::columnBytes(0);
    ASSERT_GT(tables, 0);
    frame(0.6);
    EXPECT_EQ(CPainterHashGrids::columnBytes(0), tables) << "within the budget the tables stay";
    game->setMemoryLimit(1 << 20); // every process is over its share: the budget is nothing
    frame(0.04);
    EXPECT_EQ(controller.getStreamingBudget(), 0);
    frame(0.6);
    EXPECT_EQ(CPainterHashGrids::columnBytes(0), 0);
    EXPECT_LE(controller.streamingCacheBytes(), 0);
    game->setMemoryLimit(~0ull);
    frame(50.0);
    std::string line;
    for (const std::string& l : log.lines)
        if (l.rfind("streaming budget: ", 0) == 0)
            line = l;
    EXPECT_NE(line.find(" given back between starts (1 times)"), std::string::npos) << line;
    game->setMemoryLimit(0);
}

// A coarser level's arrays that wait for their first build beyond the
// watch's room go packed within the half second at which the game reads
// its memory, without waiting for the watch's ten-second step; within the
// room they stay.
TEST_F(GameConsoleOverlay, TheLevelsWaitingForTheirFirstBuildAreKeptToTheWatchsRoom)
{
    CGlobalMaterialInstance::finishBackgroundWork();
    qel_refptr<CGlobalMaterialInstance> pool(
        new CGlobalMaterialInstance(&*game->controller, nullptr, nullptr, CVector3(0, 0, 0), nullptr));
    for (int i = 0; i < 3; ++i)
        pool->writeVertex(pool->allocVertex(), CVector3(float(i), 1.0f, float(i & 1)), CVector3(0, 1, 0), 0.0f, 0.0f,
                          CVector3(1, 0, 0), 1.0f, 0xFFFFFFFFu);
    pool->addTriangle(0, 1, 2, 1);
    pool->createSceneMesh(true); // final, its level wanted, drawn by no scene
    ASSERT_TRUE(pool->hasArrays());
    const int64_t waiting = CGlobalMaterialInstance::waitingArrayBytes();
    ASSERT_GT(waiting, 0);
    SMemoryOwnerBounds bounds;
    bounds.waitingMeshes = waiting;
    game->setMemoryBounds(bounds);
    start();
    frame(0.6);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_TRUE(pool->hasArrays()) << "within the room";
    bounds.waitingMeshes = waiting - 1;
    game->setMemoryBounds(bounds);
    frame(0.6);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_FALSE(pool->hasArrays());
    EXPECT_GT(pool->getPackedBytes(), 0);
    EXPECT_EQ(CGlobalMaterialInstance::waitingArrayBytes(), 0);
    game->setMemoryBounds(SMemoryOwnerBounds());
}

// Once a minute of game time the log gets the memory report: the resident
// set beside what each owner holds, by name.
TEST_F(GameConsoleOverlay, TheMemoryReportIsLoggedOnceAGameMinute)
{
    rememberMainThread(); // as the program's start does
    // A block job's painter in the middle of its painting: one page of
    // smoothing records.
    qel_refptr<CStdOstrelPainter> painter(new CStdOstrelPainter(nullptr, &*game->controller, 4, 0, CIVector3(0, 0, 0)));
    ASSERT_NE(painter->findSharedVertex(0, 0, 0), nullptr);
    game->setMemoryLimit(~0ull); // the streaming budget at the watch's bound, whatever this process holds
    testsupport::LogCapture log;
    start();
    frame(31.0);
    frame(28.0);
    EXPECT_EQ(log.countContaining("memory report: "), 0);
    frame(2.0);
    ASSERT_EQ(log.countContaining("memory report: "), 1);
    std::string line;
    for (const std::string& l : log.lines)
        if (l.rfind("memory report: ", 0) == 0)
            line = l;
    for (const char* owner : {"resident ", "terrain meshes ", "GL buffers ", "segments (voxel nodes) ",
                              "packed sub-trees ", "worker buffers ", "far data ", "painter tables ",
                              "smoothing records ", "column cache ",
                              "textures ", "mesher scratch ", "sound buffers ",
                              "Java VM "})
        EXPECT_NE(line.find(owner), std::string::npos) << owner << " missing in: " << line;
    EXPECT_EQ(line.find("resident 0.0 MiB"), std::string::npos) << line;
    char held[64];
    std::snprintf(held, sizeof held, " smoothing records %.1f MiB of 32.0 MiB,",
                  double(CStdOstrelPainter::kNormalPageBytes) / 1048576.0);
    EXPECT_NE(line.find(held), std::string::npos) << "the painter's page: " << line;
    // What the resident set is made of, read from the process itself.
    EXPECT_NE(line.find("; process: anonymous "), std::string::npos) << line;
    EXPECT_NE(line.find(" MiB, free "), std::string::npos) << "the heap's free bytes beside those in use: " << line;
    if (line.find("heap in use 0.0 MiB") == std::string::npos) {
        EXPECT_NE(line.find(" MiB, in no row "), std::string::npos) << "the heap no row counts: " << line;
        EXPECT_EQ(line.find("in no row 0.0 MiB"), std::string::npos) << "the test program's own heap is in no row: "
                                                                     << line;
    } else {
        EXPECT_EQ(line.find("in no row"), std::string::npos) << "the sanitizers' heap has no figures: " << line;
    }
    EXPECT_EQ(line.find("files 0.0 MiB"), std::string::npos) << "the program's code is a mapped file: " << line;
    EXPECT_EQ(log.countContaining("frame rate: "), 1) << "the frames a second stand beside each memory report";
    EXPECT_EQ(log.countContaining(" MiB of 96.0 MiB at a job's start, "), 1)
        << "the streaming budget's figures stand beside it too, at the watch's bound";
    EXPECT_EQ(log.countContaining(" pools packed away"), 1) << "and the blocks' finest levels, packed or not";
    frame(31.0);
    frame(31.0);
    EXPECT_EQ(log.countContaining("memory report: "), 2);
    painter = nullptr;
    CPainterHashGrids::destroy();
}

TEST_F(GameConsoleOverlay, HoldingNRaisesTheWaterLayerOnce)
{
    app.m_enginedata->setDebugDrawMode(true);
    app.m_enginedata->setWaterLayer(5);
    input.keyDown(QelKey::letter('N'));
    for (int i = 0; i < 4; ++i) {
        input.setFrameHandler([&] { paint(); });
        input.frame();
    }
    EXPECT_EQ(app.m_enginedata->getWaterLayer(), 6);
    EXPECT_TRUE(shows("waterlayer(N=+, M=-) = 6"));
    input.keyUp(QelKey::letter('N')).keyDown(QelKey::letter('M'));
    input.setFrameHandler([&] { paint(); });
    input.frame();
    EXPECT_EQ(app.m_enginedata->getWaterLayer(), 5);
}

// The water-layer slices of the world's collected voxels: seven panels
// around the middle z, 16 pixels a cell, the highest y at the top; a block
// is filled, a flagged cell outlined in red, water covered to its amount
// and marked red on the chosen layer.
TEST_F(GameConsoleOverlay, TheWaterSlicesShowTheCollectedVoxels)
{
    app.m_enginedata->setDebugDrawMode(true);
    app.m_enginedata->setWaterLayer(21);
    paint();
    EXPECT_TRUE(shows("waterlayer(N=+, M=-) = 21"));
    EXPECT_EQ(canvas->count(testsupport::Record::Rectangle), 0) << "no collected voxels, no slices";

    // 2 x 2 x 7 voxels from (10, 20, 30): the middle z is 33, the slices
    // z = 30 .. 36 at k = -2 .. 4.
    game->debugVoxels = new Array3DYContainer<TOstrelData>();
    game->debugVoxels->m_origin = CIVector3(10, 20, 30);
    game->debugVoxels->m_array.setSize(2, 2, 7);
    game->debugVoxels->setData(CIVector3(10, 21, 32), TOstrelData(5, 0, 0));         // a block
    game->debugVoxels->setData(CIVector3(11, 21, 32), TOstrelData(1u << 17, 0, 0));  // flagged
    game->debugVoxels->setData(CIVector3(10, 20, 32), TOstrelData(0, 0, 15));       // full water at its y
    game->debugVoxels->setData(CIVector3(11, 20, 32), TOstrelData(0, 0, 0x10u | (21u << 14) | 5u));
    paint();
    for (int z = 30; z <= 36; ++z)
        EXPECT_TRUE(shows("Slice: " + std::to_string(z))) << z;
    // The slice z = 32 is k = 0: its panel at (20, 42), 32 x 32.
    const auto rectangles = canvas->journal().all(testsupport::Record::Rectangle);
    const auto has = [&](const CRect& r, const CVector4& brush) {
        for (const testsupport::Record& rec : rectangles)
            if (rec.destination == r && rec.brush == brush)
                return true;
        return false;
    };
    EXPECT_TRUE(has(CRect(20, 42, 52, 74), CVector4(0, 0, 0, 0.5f))) << "the panel";
    EXPECT_TRUE(has(CRect(-680, 42, -648, 74), CVector4(0, 0, 0, 0.5f))) << "k = -2 lies off screen (quotient 0)";
    EXPECT_TRUE(has(CRect(20, 392, 52, 424), CVector4(0, 0, 0, 0.5f))) << "k = 3 in the second row";
    EXPECT_TRUE(has(CRect(20, 42, 36, 58), CVector4(0.5f, 0.5f, 0.5f, 0.5f))) << "the block, top left (y 21)";
    EXPECT_TRUE(has(CRect(20, 58, 36, 74), CVector4(0, 0, 1, 0.25f))) << "full water covers its cell";
    EXPECT_FALSE(has(CRect(20, 58, 36, 74), CVector4(1, 0, 0, 0.25f))) << "its layer is its y, 20";
    EXPECT_TRUE(has(CRect(36, 58, 52, 74), CVector4(1, 0, 0, 0.25f))) << "layer 21 is the chosen one";
    EXPECT_TRUE(has(CRect(36, 58 + 10 * 16.0f / 15.0f, 52, 74), CVector4(0, 0, 1, 0.25f))) << "five fifteenths";
    bool redOutline = false;
    for (const testsupport::Record& rec : canvas->journal().all(testsupport::Record::RectangleLine))
        redOutline = redOutline || (rec.destination == CRect(36, 42, 52, 58) && rec.pen == CVector4(1, 0, 0, 1));
    EXPECT_TRUE(redOutline) << "the flagged cell";
    EXPECT_TRUE(shows("21")) << "the layers are written in their cells";
}

// The streaming view over a real world: every column of the loaded big
// segment at 8 pixels from (300, 300), white where the player's viewers are
// registered and grey where nothing is active, the player's column crossed
// out, the big segment outlined in black; and the rate of finished blocks.
TEST_F(GameConsoleOverlay, TheColumnMapShowsTheLoadedColumnsAndThePlayer)
{
    rememberMainThread();
    const int32_t cell[2] = {128, 128};
    game->controller = new COstrelController(nullptr, new scenetest::RecordingEntityControl(), nullptr, cell,
                                             SOstrelTablesSetup{});
    ASSERT_EQ(game->controller->loadWorld(path("maps/W.ozemap")), 1);
    game->controller->createTerrainSegment(CIVector2(0, 0));
    app.m_enginedata->setDebugMode(true);
    start();
    frame();
    // The columns' pens and whether the big segment (0, 0) was outlined.
    std::map<std::pair<int, int>, CVector4> columns;
    bool outlined = false;
    const auto read = [&] {
        columns.clear();
        outlined = false;
        for (const testsupport::Record& r : canvas->journal().all(testsupport::Record::RectangleLine)) {
            if (r.destination == CRect(300, 300, 364, 364))
                outlined = r.pen == CVector4(0, 0, 0, 1);
            else if (r.destination.m_max.x - r.destination.m_min.x == 7.0f)
                columns[std::make_pair(int(r.destination.m_min.x - 300) / 8, int(r.destination.m_min.y - 300) / 8)] =
                    r.pen;
        }
    };
    paint();
    read();
    EXPECT_TRUE(shows("segments/time 0.000000")) << "no block finished yet";
    EXPECT_EQ(columns.size(), 64u) << "8 x 8 columns";
    EXPECT_TRUE(outlined) << "the big segment's outline";
    EXPECT_EQ(columns[std::make_pair(7, 7)], CVector4(0.5f, 0.5f, 0.5f, 1)) << "nobody views it, nothing active";
    EXPECT_EQ(CQelConsole::columnColour(*game->controller->getColumnRecord(CIVector2(7, 7))),
              CVector3(0.5f, 0.5f, 0.5f));

    // A player in column (2, 3) registers viewers around it and loads the
    // big segments around; its column is crossed out.
    qel_refptr<COstrelPlayer> player = game->controller->createPlayer();
    player->setPosition(CVector3(2.5f * 32.0f, 100.0f, 3.5f * 32.0f), CVector3(0, 0, 1));
    ASSERT_EQ(player->getBlock().x, 2);
    ASSERT_EQ(player->getBlock().z, 3);
    paint();
    read();
    std::vector<CIVector2> loaded;
    game->controller->getStorage()->listBigSegments(loaded);
    EXPECT_EQ(columns.size(), 64u * loaded.size()) << "every column of every loaded big segment";
    EXPECT_EQ(columns[std::make_pair(2, 3)], CVector4(1, 1, 1, 1)) << "the player's column has viewers";
    int crosses = 0;
    for (const testsupport::Record& r : canvas->journal().all(testsupport::Record::Note))
        crosses += r.text == "line 316,324,324,332" || r.text == "line 324,324,316,332";
    EXPECT_EQ(crosses, 2) << "the player's column is crossed out";
    player = nullptr;
}

// The session's entities on the column map: a quarter pixel a unit from
// (300, 300), in red, a small box widened to a pixel.
TEST(ConsoleOverlayEntities, EachEntityIsOutlinedAtTheColumnMapsScale)
{
    sessiontest::ManagerFixture fixture;
    QelGame::LocalEntity* e = fixture.entity(CVector3(40, 0, 80)); // the default box of 0.25 units
    QelGame::LocalEntity* big = fixture.entity(CVector3(-8, 0, 4));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(big, nullptr);
    big->setBoundingBox(CBox(-4, 0, -8, 4, 2, 8));
    testsupport::RecordingCanvas canvas(800, 600);
    CQelConsole::drawEntityBoxes(&canvas, fixture.manager.get());
    std::vector<CRect> outlines;
    for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::RectangleLine)) {
        EXPECT_EQ(r.pen, CVector4(1, 0, 0, 1));
        outlines.push_back(r.destination);
    }
    EXPECT_EQ(outlines, (std::vector<CRect>{CRect(310, 320, 311, 321), CRect(297, 299, 299, 303)}));
    CQelConsole::drawEntityBoxes(&canvas, nullptr); // no session: nothing, no crash
}

TEST_F(GameConsoleOverlay, TheDebugViewShowsTheWorkersAndTheMemoryBox)
{
    app.m_enginedata->setDebugMode(true);
    start();
    frame();
    paint();
    EXPECT_TRUE(shows("Thread 0"));
    EXPECT_TRUE(shows("Thread 1"));
    EXPECT_TRUE(shows("Maximum Allowed: " + std::to_string(game->getMemoryLimit() / 1048576)));
    app.m_enginedata->setDebugMode(false);
    paint();
    EXPECT_FALSE(shows("Thread 0"));
}

} // namespace

namespace {

// The screenshot key writes one picture per press into the screenshot
// folder, "screenshot0.jpg" on; held down it writes one.
TEST_F(GameLayerFrame, EachScreenshotPressWritesTheNextFreePicture)
{
    app.m_userscreenshotpath = path("shots");
    std::filesystem::create_directories(toUtf8(app.m_userscreenshotpath));
    start();
    auto shot = [&](int n) {
        return std::filesystem::exists(toUtf8(app.m_userscreenshotpath) + "/screenshot" + std::to_string(n) + ".jpg");
    };
    for (int press = 0; press < 3; ++press) {
        input.keyDown(QelKey::function(5));
        frame();
        frame();
        input.keyUp(QelKey::function(5));
        frame();
    }
    EXPECT_TRUE(shot(0) && shot(1) && shot(2));
    EXPECT_FALSE(shot(3));
    std::filesystem::remove(toUtf8(app.m_userscreenshotpath) + "/screenshot1.jpg");
    input.keyDown(QelKey::function(5));
    frame();
    input.keyUp(QelKey::function(5));
    frame();
    EXPECT_TRUE(shot(1));
    EXPECT_FALSE(shot(3));
}

// A flight in mode 0 saves its counted frames, "video1.jpg" after the 30
// warm-up frames, and draws the world without the HUD; mode 1 keeps it.
TEST_F(GameLayerFrame, AFlightSavesItsCountedFramesWithoutTheHud)
{
    app.m_userscreenshotpath = path("shots");
    std::filesystem::create_directories(toUtf8(app.m_userscreenshotpath));
    start();
    frame();
    const int draws = session().draws;
    game->m_capture.m_mode = 0;
    ASSERT_TRUE(game->m_capture.start());
    // 30 warm-up frames, then frames 1 and 2, each saved in the frame after.
    for (int n = 0; n < 33; ++n)
        frame();
    const std::string shots = toUtf8(app.m_userscreenshotpath);
    EXPECT_FALSE(std::filesystem::exists(shots + "/video0.jpg"));
    EXPECT_TRUE(std::filesystem::exists(shots + "/video1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(shots + "/video2.jpg"));
    EXPECT_FALSE(std::filesystem::exists(shots + "/video3.jpg"));
    EXPECT_EQ(session().draws, draws);
    // The game stepped 0.04 s a frame meanwhile.
    EXPECT_DOUBLE_EQ(session().thinks.back(), 0.04);
    game->m_capture.stop();
    game->m_capture.m_mode = 1;
    ASSERT_TRUE(game->m_capture.start());
    frame();
    EXPECT_EQ(session().draws, draws + 1);
}

// The frame log holds one frame: opened between two frames, closed by the
// next frame's input step, in the user data folder.
TEST_F(GameLayerFrame, TheFrameLogCoversOneFrameInTheUserDataFolder)
{
    app.m_userdatapath = path("user");
    start();
    frame();
    ASSERT_TRUE(game->openFrameLog());
    EXPECT_TRUE(game->isFrameLogOpen());
    frame();
    EXPECT_FALSE(game->isFrameLogOpen());
    const std::string file = toUtf8(app.m_userdatapath) + "/frames_" + std::to_string(1) + "/index.html";
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Frame 1<br>\n"), std::string::npos) << file;
    EXPECT_EQ(text.substr(text.size() > 16 ? text.size() - 16 : 0), "</body>\n</html>\n");
}

} // namespace
