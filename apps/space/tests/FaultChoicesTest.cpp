// The questions the menus ask when a fault of the world's files meets the
// player, on the started application with its start screen and a game layer
// whose recording session runs a voxel controller of the test's own:
//   - a world entered with big segments that cannot be read asks "Play On"
//     or "Go Back"; Go Back ends the game with nothing written and shows the
//     world list, Play On returns to the game;
//   - a Close Game whose save cannot write a file asks "Retry" or "Quit
//     Without Saving"; Retry saves once the room is there, Quit Without
//     Saving ends the game and keeps the previous save's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "control/Button.h"
#include "control/ListBox.h"
#include "io/SaveSet.h"
#include "menu/LoadOstrel.h"
#include "menu/SmallDialogs.h"
#include "platform/ScriptedInput.h"
#include "support/MenuDialogFixture.h"
#include "support/RecordingEntityControl.h"
#include "support/VoxelGameLayer.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/WorldInfo.h"

#ifdef ORB_GAME_DIR
namespace {

namespace fs = std::filesystem;

// Every file below the folder with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = testsupport::readFile(entry.path());
    return files;
}

class FaultChoices : public spacetest::MenuDialogFixture {
protected:
    // The game layer of the application with a controller on the world
    // "w.ozemap" of the user map folder (made new).
    spacetest::VoxelGameLayer* installGame(CGameApplication& app, const std::string& existing = std::string())
    {
        auto* game = spacetest::VoxelGameLayer::install(app);
        const int32_t cell[2] = {128, 128};
        game->controller = new COstrelController(nullptr, entities.get(), nullptr, cell);
        world = existing.empty() ? maps + "/w.ozemap" : existing;
        terrain = world + "_ozeterrain";
        EXPECT_EQ(game->controller->loadWorld(fromUtf8(world)), existing.empty() ? kWorldInfoNew : kWorldInfoOk);
        return game;
    }
    // Big segment (0, 0) written, then halved, and read again: the
    // controller notes it as unreadable, as a start that loads it does.
    void damageHome(COstrelController& controller)
    {
        const CIVector2 home(0, 0);
        controller.createTerrainSegment(home);
        ASSERT_EQ(controller.writeTerrainSegment(home, false), 0);
        segment = toUtf8(controller.terrainSegmentPath(home));
        std::string bytes = testsupport::readFile(segment);
        bytes.resize(bytes.size() / 2);
        testsupport::writeFile(segment, bytes);
        controller.getStorage()->removeBigSegment(home);
        controller.createTerrainSegment(home);
        ASSERT_NE(controller.readTerrainSegment(home), 0);
    }
    bool launch(CGameApplication& app, spacetest::VoxelGameLayer& game)
    {
        if (!game.launchGame(fromUtf8(world), true, false, CQelString(u"localhost"), true, nullptr))
            return false;
        app.switchState(&game);
        frame(app);
        return true;
    }
    void frame(CGameApplication& app, double dt = 0.1)
    {
        input.setFrameHandler([&] { app.step(dt); });
        input.frame();
    }
    static void answer(CGUILayer& gui, int n)
    {
        bool handled = false;
        gui.getMessageBox()->receiveEvent(gui.getMessageBox()->getChoiceButton(n), 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
    }
    static std::string caption(CGUILayer& gui, int n)
    {
        return toUtf8(gui.getMessageBox()->getChoiceButton(n)->getCaption());
    }
    // Close Game clicked in the menus; its save runs beside the frames,
    // which go on until it has ended (the game ended, or the question
    // asked).
    static void clickCloseGame(CGameApplication& app, CGUILayer& gui, bool* handled)
    {
        if (app.getCurrentState() != &gui) {
            app.switchState(&gui);
            app.step(0.1);
        }
        gui.receiveEvent(gui.findButton(CQelString(u"Close Game")), 0, 0, nullptr, handled);
    }
    bool closeGame(CGameApplication& app, CGUILayer& gui)
    {
        bool handled = false;
        clickCloseGame(app, gui, &handled);
        return handled && closed(app, gui);
    }
    // The frames until Close Game's save has ended; false when it did not.
    bool closed(CGameApplication& app, CGUILayer& gui)
    {
        for (int n = 0; n < 20000 && gui.isClosingGame(); ++n) {
            frame(app);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !gui.isClosingGame();
    }
    // The player the world's files hold (loadPlayer's record).
    std::string savedPlayer(const std::string& worldPath)
    {
        const int32_t cell[2] = {128, 128};
        qel_refptr<COstrelController> controller(new COstrelController(nullptr, entities.get(), nullptr, cell));
        EXPECT_EQ(controller->loadWorld(fromUtf8(worldPath)), kWorldInfoOk);
        entities->calls.clear();
        controller->loadPlayerFile();
        return entities->calls.empty() ? std::string() : entities->calls.back();
    }
    // The texts the canvas was asked to write since its journal was cleared.
    std::string textsDrawn() const
    {
        std::string texts;
        for (const testsupport::Record& r : canvas->journal().all(testsupport::Record::Text))
            texts += r.text + "\n";
        return texts;
    }

    qel_refptr<scenetest::RecordingEntityControl> entities{new scenetest::RecordingEntityControl()};
    testsupport::ScriptedInput input;
    std::string world, terrain, segment;
};

// A world entered with a big segment that does not read asks at once, in
// the menus, naming the segment; Go Back ends the game without a save and
// without a file changed, and the world list shows again.
TEST_F(FaultChoices, ADamagedWorldAsksAndGoBackWritesNothing)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = installGame(app);
        ASSERT_NO_FATAL_FAILURE(damageHome(*game->controller));
        const auto before = filesBelow(terrain);
        // Loaded from the world list, as a player loads it.
        gui.openWorldList();
        CLoadOstrel* list = gui.getLoadOstrel();
        ASSERT_EQ(list->getWorldList()->getItemCount(), 1);
        list->getWorldList()->setSelectedIndex(0);
        ASSERT_TRUE(list->loadWorld());
        EXPECT_FALSE(list->isShown());
        frame(app);
        frame(app);
        EXPECT_EQ(app.getCurrentState(), &gui) << "the menus ask";
        EXPECT_FALSE(list->isShown()) << "the question stands alone over the menus";
        ASSERT_TRUE(gui.getMessageBox()->isAsking());
        const std::string text = messageText(gui);
        EXPECT_EQ(text.rfind("Part of this world could not be read: big segment (0,0). It is kept unchanged on disk "
                             "and is not saved over;",
                             0),
                  0u)
            << text;
        EXPECT_EQ(caption(gui, 0), "Play On");
        EXPECT_EQ(caption(gui, 1), "Go Back");
        EXPECT_FALSE(gui.getMessageBox()->getOkButton()->isVisible());

        answer(gui, 1);
        EXPECT_EQ(game->session->log.back(), "shutdown unsaved");
        EXPECT_EQ(game->getSession(), nullptr);
        EXPECT_FALSE(gui.findButton(CQelString(u"Resume"))->isVisible());
        EXPECT_TRUE(gui.getLoadOstrel()->isShown()) << "back to the world list";
        EXPECT_FALSE(gui.getMessageBox()->isShown());
        EXPECT_EQ(filesBelow(terrain), before) << "nothing written";
        EXPECT_EQ(entities->calls.end(), std::find(entities->calls.begin(), entities->calls.end(), "savePlayer"));
        frame(app);
        EXPECT_EQ(app.getCurrentState(), &gui);
    });
}

// Play On returns to the game, which goes on; a big segment found
// unreadable later is told in the game, not asked.
TEST_F(FaultChoices, PlayOnReturnsToTheGameAndLaterFindsAreToldNotAsked)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = installGame(app);
        ASSERT_NO_FATAL_FAILURE(damageHome(*game->controller));
        ASSERT_TRUE(launch(app, *game));
        frame(app);
        ASSERT_TRUE(gui.getMessageBox()->isAsking());
        answer(gui, 0);
        frame(app);
        EXPECT_EQ(app.getCurrentState(), game);
        EXPECT_TRUE(game->isGameRunning());
        EXPECT_FALSE(gui.getMessageBox()->isShown());

        COstrelController& controller = *game->controller;
        controller.getStorage()->removeBigSegment(CIVector2(0, 0));
        controller.createTerrainSegment(CIVector2(0, 0));
        ASSERT_NE(controller.readTerrainSegment(CIVector2(0, 0)), 0);
        frame(app);
        EXPECT_EQ(app.getCurrentState(), game) << "asked once, at the start";
        EXPECT_EQ(toUtf8(game->getLastPlayerNotice()).rfind("Part of this world could not be read: big segment (0,0).", 0),
                  0u);
        EXPECT_FALSE(gui.getMessageBox()->isAsking());
        game->endGame();
    });
}

// Close Game with a file the save cannot write asks; Retry that fails asks
// again, Retry once the room is there saves and ends the game.
TEST_F(FaultChoices, ASaveThatFailsAtCloseGameAsksAndRetrySavesOnceThereIsRoom)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = installGame(app);
        ASSERT_TRUE(launch(app, *game));
        gui.getMessageBox()->hide();
        const fs::path blocked = fs::path(terrain) / "player.xqel.staged" / "x"; // as a full disk refuses it
        fs::create_directories(blocked);
        ASSERT_TRUE(closeGame(app, gui));
        ASSERT_TRUE(gui.getMessageBox()->isAsking());
        const std::string text = messageText(gui);
        EXPECT_EQ(text.rfind("The world could not be saved: player.xqel could not be written (is the disk full?). The "
                             "previous save is kept whole.",
                             0),
                  0u)
            << text;
        EXPECT_EQ(caption(gui, 0), "Retry");
        EXPECT_EQ(caption(gui, 1), "Quit Without Saving");
        EXPECT_TRUE(game->isGameRunning()) << "the game stays until the player answers";
        EXPECT_TRUE(gui.findButton(CQelString(u"Resume"))->isVisible());

        answer(gui, 0);
        EXPECT_TRUE(closed(app, gui));
        EXPECT_TRUE(gui.getMessageBox()->isAsking()) << "still no room: asked again";
        EXPECT_TRUE(game->isGameRunning());
        EXPECT_FALSE(fs::exists(fs::path(terrain) / "player.xqel"));

        fs::remove_all(blocked.parent_path());
        answer(gui, 0);
        EXPECT_TRUE(closed(app, gui));
        EXPECT_FALSE(gui.getMessageBox()->isShown());
        EXPECT_TRUE(fs::exists(fs::path(terrain) / "player.xqel")) << "saved";
        EXPECT_TRUE(game->controller->getUnsavedFiles().empty());
        EXPECT_EQ(game->session->log.back(), "shutdown");
        EXPECT_FALSE(gui.findButton(CQelString(u"Close Game"))->isVisible()) << "the menus without the game";
    });
}

// Close Game's save runs beside the frames: they go on under the saving
// page, with its share of the files done, and the game ends once the save
// is in place (the session's end then writes the far views alone).
TEST_F(FaultChoices, CloseGameSavesBesideTheFramesUnderTheSavingPageAndEndsOnceItIsInPlace)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = installGame(app);
        ASSERT_TRUE(launch(app, *game));
        gui.getMessageBox()->hide();
        entities->playerValue = 3;
        bool handled = false;
        clickCloseGame(app, gui, &handled);
        ASSERT_TRUE(handled);
        EXPECT_TRUE(gui.isClosingGame()) << "the save runs beside the frames";
        EXPECT_TRUE(game->isGameRunning());
        frame(app);
        canvas->clearJournal();
        gui.paint(canvas.get());
        EXPECT_NE(textsDrawn().find("Saving the world\nThe game closes once its files are written.\n"),
                  std::string::npos)
            << textsDrawn();
        ASSERT_TRUE(closed(app, gui));
        EXPECT_FALSE(game->isGameRunning());
        EXPECT_EQ(game->session->log.back(), "shutdown");
        EXPECT_FALSE(gui.getMessageBox()->isShown()) << messageText(gui);
        canvas->clearJournal();
        gui.paint(canvas.get());
        EXPECT_EQ(textsDrawn().find("Saving the world"), std::string::npos) << "the page goes with the save";
        game->controller = nullptr; // lets the world go
        EXPECT_EQ(savedPlayer(world), "loadPlayer 3");
    });
}

// Run by the test below in a child process: opens the world it names,
// changes the player and clicks Close Game, killed at the stop point named
// (a file staged, or the first file put in place).
TEST_F(FaultChoices, DISABLED_ChildClosesTheGameAndIsKilled)
{
    const char* world = std::getenv("ORB_TEST_CLOSE_WORLD");
    const char* stop = std::getenv("ORB_TEST_CLOSE_STOP");
    if (!world || !stop)
        GTEST_SKIP() << "run by AKillDuringCloseGamesSaveLeavesOneWholeSave";
    static std::string s_stop;
    static bool s_recorded = false;
    s_stop = stop;
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = installGame(app, world);
        ASSERT_TRUE(launch(app, *game));
        gui.getMessageBox()->hide();
        game->controller->setWorldName(CQelString(u"Save 2"));
        entities->playerValue = 2;
        CSaveSet::setStopPoint([](const std::string& path) {
            if (s_stop == "staged" && path.find("player.xqel.staged") != std::string::npos)
                std::raise(SIGKILL);
            if (path.find("save.generation") != std::string::npos)
                s_recorded = true;
            else if (s_stop == "rotated" && s_recorded)
                std::raise(SIGKILL);
        });
        closeGame(app, gui);
        CSaveSet::setStopPoint(nullptr);
        ADD_FAILURE() << "the save was not stopped at " << s_stop;
    });
}

// A program killed inside Close Game's save beside the frames leaves the
// world as one whole save: the one before (killed while staging) or this
// one (killed while it is put in place).
TEST_F(FaultChoices, AKillDuringCloseGamesSaveLeavesOneWholeSave)
{
    std::string pristine;
    run([&](CGameApplication& app, CGUILayer&) {
        auto* game = installGame(app);
        game->controller->setWorldName(CQelString(u"Save 1"));
        entities->playerValue = 1;
        ASSERT_TRUE(game->saveWorldNow());
        pristine = maps + "-pristine";
    });
    ASSERT_FALSE(pristine.empty());
    // Copied once the program has let the world go (its lock with it).
    fs::copy(maps, pristine, fs::copy_options::recursive);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const char* stop : {"staged", "rotated"}) {
        SCOPED_TRACE(stop);
        const fs::path folder = fs::path(pristine).parent_path() / "killed";
        fs::remove_all(folder);
        fs::copy(pristine, folder, fs::copy_options::recursive);
        const std::string killedWorld = (folder / "w.ozemap").string();
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWith(
            {}, {"ORB_TEST_CLOSE_WORLD=" + killedWorld, std::string("ORB_TEST_CLOSE_STOP=") + stop});
        options.timeoutSeconds = 300;
        const testsupport::ProgramRun child = testsupport::runProcess(
            {self, "--gtest_filter=FaultChoices.DISABLED_ChildClosesTheGameAndIsKilled",
             "--gtest_also_run_disabled_tests"},
            options);
        ASSERT_TRUE(child.started);
        ASSERT_FALSE(child.timedOut);
        EXPECT_FALSE(child.exited) << child.output;

        const int32_t cell[2] = {128, 128};
        qel_refptr<COstrelController> controller(new COstrelController(nullptr, entities.get(), nullptr, cell));
        ASSERT_EQ(controller->loadWorld(fromUtf8(killedWorld)), kWorldInfoOk);
        const bool before = std::string(stop) == "staged";
        EXPECT_EQ(toUtf8(controller->getWorldSettings().worldName), before ? "Save 1" : "Save 2");
        EXPECT_EQ(controller->getSaveRecovery().fellBack, before);
        controller = nullptr;
        EXPECT_EQ(savedPlayer(killedWorld), before ? "loadPlayer 1" : "loadPlayer 2");
    }
}

// Quit Without Saving ends the game with the previous save's files as they
// were, and says so.
TEST_F(FaultChoices, QuitWithoutSavingKeepsThePreviousSave)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = installGame(app);
        ASSERT_TRUE(launch(app, *game));
        entities->playerValue = 1;
        ASSERT_TRUE(game->saveWorldNow());
        const auto saved = filesBelow(terrain);
        ASSERT_EQ(saved.count("player.xqel"), 1u);
        entities->playerValue = 2; // this session's progress
        const fs::path blocked = fs::path(terrain) / "player.xqel.staged" / "x";
        fs::create_directories(blocked);
        ASSERT_TRUE(closeGame(app, gui));
        ASSERT_TRUE(gui.getMessageBox()->isAsking());
        answer(gui, 1);
        EXPECT_EQ(game->session->log.back(), "shutdown unsaved");
        EXPECT_FALSE(game->isGameRunning());
        EXPECT_EQ(messageText(gui), toUtf8(CQelString(CGUILayer::kClosedUnsaved)));
        fs::remove_all(blocked.parent_path());
        EXPECT_EQ(filesBelow(terrain), saved) << "the previous save as it was";
    });
}

// Leaving the menus drops a question that was not answered: back in the
// game nothing waits to end it.
TEST_F(FaultChoices, AQuestionLeftOpenIsDroppedWhenTheMenusAreLeft)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        auto* game = installGame(app);
        ASSERT_NO_FATAL_FAILURE(damageHome(*game->controller));
        ASSERT_TRUE(launch(app, *game));
        frame(app);
        ASSERT_TRUE(gui.getMessageBox()->isAsking());
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Resume")), 0, 0, nullptr, &handled);
        frame(app);
        EXPECT_EQ(app.getCurrentState(), game);
        EXPECT_FALSE(gui.getMessageBox()->isShown());
        EXPECT_FALSE(gui.getMessageBox()->isAsking());
        EXPECT_TRUE(game->isGameRunning());
        game->endGame();
    });
}

} // namespace
#endif
