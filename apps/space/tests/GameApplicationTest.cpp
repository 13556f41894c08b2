// The game application's start and end in process on the headless
// platform: folders, configuration files, switches, sound, layers, the
// window; and the mod list read against a recording mod runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "ConsoleBindings.h"
#include "ConsoleBindings.h"
#include "GUILayer.h"
#include "canvas/RecordingCanvas.h"
#include "control/Label.h"
#include "menu/SmallDialogs.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "EditorLayer.h"
#include "GameData.h"
#include "InstalledMods.h"
#include "ModControl.h"
#include "ModRuntime.h"
#include "ProgressLayer.h"
#include "console/Console.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "gamedir/GameInstance.h"
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/ObjectFile.h"
#include "platform/HeadlessPlatform.h"
#include "script/CommandLineSystem.h"
#include "settings/EngineData.h"
#include "store/GeneralStore.h"
#include "support/GameStartFixture.h"
#include "support/RecordingModRuntime.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

namespace fs = std::filesystem;

class GameStart : public spacetest::GameStartFixture {
protected:
    void saveSettings(const std::function<void(CEngineData&)>& change)
    {
        fs::create_directories(configFolder());
        qel_refptr<CEngineData> data = new CEngineData();
        change(*data);
        ASSERT_EQ(saveObjectToBinaryFile(fromUtf8(configFile("config.cfg")), data.get()), 0);
    }
};

using testsupport::RecordingModRuntime;
using RuntimeScope = testsupport::ModRuntimeScope;

} // namespace

#ifdef ORB_GAME_DIR
// A settings file that cannot be read is told in the start screen's message
// box, and its bytes stay beside the new file the exit writes.
TEST_F(GameStart, ADamagedSettingsFileIsToldAndKeptBeside)
{
    saveSettings([](CEngineData& data) { data.setScreenWidth(1234); });
    std::string bytes = testsupport::readFile(configFile("config.cfg"));
    bytes.resize(bytes.size() / 2);
    testsupport::writeFile(configFile("config.cfg"), bytes);
    startAndEnd({}, [&](CGameApplication& app) {
        CGUILayer* gui = app.getGUILayer();
        ASSERT_TRUE(gui);
        qel_refptr<testsupport::RecordingCanvas> canvas(new testsupport::RecordingCanvas(800, 600));
        if (!gui->getMessageBox()) { // no window here: the start screen on a canvas of the test's
            gui->setCanvas(canvas.get());
            gui->buildStartScreen();
        }
        ASSERT_TRUE(gui->getMessageBox());
        ASSERT_TRUE(gui->getMessageBox()->isShown());
        EXPECT_EQ(toUtf8(gui->getMessageBox()->getLabel(0)->getText()).rfind("The settings file config.cfg", 0), 0u);
    });
    EXPECT_EQ(testsupport::readFile(configFile("config.cfg.damaged")), bytes);
    EXPECT_TRUE(fs::exists(configFile("config.cfg")));
}

TEST_F(GameStart, FirstStartUsesDefaultsAndTheNextReadsBackWhatTheExitWrote)
{
    startAndEnd({}, [&](CGameApplication& app) {
        // The game folder is the working directory now.
        EXPECT_EQ(fs::current_path(), fs::path(ORB_GAME_DIR));
        EXPECT_EQ(toUtf8(app.m_gamepath), fs::path(ORB_GAME_DIR).string() + "/");
        ASSERT_TRUE(app.m_enginedata);
        ASSERT_TRUE(app.m_gamedata);
        EXPECT_EQ(app.m_enginedata->getScreenWidth(), CEngineData().getScreenWidth());
        EXPECT_TRUE(app.m_gamedata->getPlayerName().isEmpty());
        EXPECT_EQ(app.m_gamedata->getHelpTextCount(), 0);
        app.m_gamedata->setPlayerName(fromUtf8("Zo\xc3\xab"));
        EXPECT_EQ(app.m_gamedata->getHelpText(5)->getUsage(), 0);
        app.m_gamedata->getHelpText(2)->setUsage(1000);
        app.m_enginedata->setMouseSpeed(2.5f);
        for (const char* folder : {"u/orbendal/ombry/maps", "u/orbendal/ombry/saves", "u/orbendal/ombry/screenshots"})
            EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
    });
    for (const char* file : {"config.cfg", "game.cfg", "bitmapprecache.cfg"})
        EXPECT_TRUE(fs::exists(configFile(file))) << file;

    // Six "HelpTexts" entries in the file.
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromBinaryFile(fromUtf8(configFile("game.cfg")), nullptr, &loaded), 0);
    qel_refptr<CGameData> saved(dynamic_cast<CGameData*>(loaded));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getHelpTextCount(), 6);

    startAndEnd({}, [&](CGameApplication& app) {
        EXPECT_EQ(toUtf8(app.m_gamedata->getPlayerName()), "Zo\xc3\xab");
        EXPECT_EQ(app.m_gamedata->getHelpTextCount(), 6);
        EXPECT_EQ(app.m_gamedata->getHelpText(2)->getUsage(), 1000);
        EXPECT_FLOAT_EQ(app.m_enginedata->getMouseSpeed(), 2.5f);
    });
}

// A first start on a renderer that draws on the processor takes the
// multitexture mode and keeps every other default; a graphics card's
// renderer keeps the deferred default; a stored configuration is never
// changed, whatever the renderer.
TEST_F(GameStart, AFirstStartFitsTheRenderModeToTheRendererOnly)
{
    const auto bytesOf = [&](CEngineData& data) {
        const std::string file = (dir / "compare.cfg").string();
        EXPECT_EQ(saveObjectToBinaryFile(fromUtf8(file), &data), 0);
        return testsupport::readFile(file);
    };
    qel_refptr<CEngineData> defaults = new CEngineData();
    const std::string defaultBytes = bytesOf(*defaults);
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "c");
        startAndEnd({}, [&](CGameApplication& app) {
            ASSERT_FALSE(app.hadStoredEngineSettings());
            testsupport::LogCapture log;
            EXPECT_EQ(app.fitFirstStartToRenderer(c.renderer), c.software) << c.renderer;
            EXPECT_EQ(app.m_enginedata->getRenderMode(), c.software ? 1 : 0) << c.renderer;
            EXPECT_EQ(log.countStartingWith("first start: the renderer \"" + std::string(c.renderer) + "\""),
                      c.software ? 1 : 0)
                << c.renderer;
            // Nothing but the render mode moved.
            const int32_t chosen = app.m_enginedata->getRenderMode();
            app.m_enginedata->setRenderMode(defaults->getRenderMode());
            EXPECT_TRUE(bytesOf(*app.m_enginedata) == defaultBytes) << c.renderer << ": another setting moved";
            app.m_enginedata->setRenderMode(chosen);
        });
    }

    // The last choice (llvmpipe's) is stored at exit, and the next start
    // keeps what is stored; so does a start on settings the player chose.
    startAndEnd({}, [&](CGameApplication& app) {
        EXPECT_TRUE(app.hadStoredEngineSettings());
        EXPECT_EQ(app.m_enginedata->getRenderMode(), 1);
        EXPECT_FALSE(app.fitFirstStartToRenderer("NVIDIA GeForce GTX 1080/PCIe/SSE2"));
        EXPECT_EQ(app.m_enginedata->getRenderMode(), 1);
    });
    saveSettings([](CEngineData& data) { data.setMouseSpeed(2.5f); });
    const std::string stored = testsupport::readFile(configFile("config.cfg"));
    startAndEnd({}, [&](CGameApplication& app) {
        testsupport::LogCapture log;
        EXPECT_FALSE(app.fitFirstStartToRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
        EXPECT_EQ(app.m_enginedata->getRenderMode(), 0);
        EXPECT_EQ(log.countStartingWith("first start: "), 0);
    });
    EXPECT_TRUE(testsupport::readFile(configFile("config.cfg")) == stored) << "the stored settings changed";
}

// A configuration folder that goes away during the run: the three failed
// saves at the end are told in one box, and the previous files stay.
TEST_F(GameStart, SavesThatFailAtTheEndAreToldInOneBox)
{
    startAndEnd({});
    testsupport::MessageBoxCapture shown;
    startAndEnd({}, [&](CGameApplication&) {
        EXPECT_EQ(shown.boxes, 0) << "the folders could be written at the start";
        fs::rename(configFolder(), configFolder() + ".away");
        testsupport::writeFile(configFolder(), "a file");
    });
    ASSERT_EQ(shown.boxes, 1);
    EXPECT_EQ(shown.titles[0], "Orbendal");
    EXPECT_EQ(shown.texts[0], "The settings could not be saved in '" + configFolder() +
                                  "/'; the changes of this run are lost.");
    for (const char* file : {"config.cfg", "game.cfg", "bitmapprecache.cfg"})
        EXPECT_TRUE(fs::exists(configFolder() + ".away/" + file)) << file;
}

TEST_F(GameStart, ARelativeGameFolderIsTakenAgainstTheStartFolder)
{
    // Started in the folder above the base folder, with the base folder by name.
    const fs::path base = fs::path(ORB_GAME_DIR).parent_path();
    fs::current_path(base.parent_path());
    gamedir = base.filename().string();
    testsupport::LogCapture log;
    startAndEnd({"--gamedir", "ignored"}, [&](CGameApplication& app) {
        EXPECT_EQ(toUtf8(app.m_gamepath), base.string() + "/ombry/");
        EXPECT_EQ(fs::current_path(), fs::path(ORB_GAME_DIR));
    });
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "Exepath = " + base.parent_path().string() + "/");
    const auto first = std::find(log.lines.begin(), log.lines.end(), "m_gamepath = '" + base.string() + "/ombry/'");
    ASSERT_NE(first, log.lines.end());
    const char* order[] = {"m_gamepath = '", "m_subpath = '", "m_configpath = '", "m_userdatapath = '",
                           "m_usermappath = '", "m_usersavepath = '", "m_userscreenshotpath = '"};
    for (size_t i = 0; i < std::size(order); ++i) {
        ASSERT_LT(first + i, log.lines.end());
        EXPECT_EQ((first + i)->rfind(order[i], 0), 0u) << *(first + i);
    }
}

TEST_F(GameStart, DeveloperModeHoldsOnlyInARunStartedWithDev)
{
    saveSettings([](CEngineData& d) {
        d.setDeveloperMode(true);
        d.setDebugMode(true);
        d.setDebugDrawMode(true);
        d.setShowCollisionBoxes(false);
    });
    startAndEnd({}, [](CGameApplication& app) {
        EXPECT_FALSE(app.m_enginedata->getDeveloperMode());
        EXPECT_FALSE(app.m_enginedata->getDebugMode());
        EXPECT_FALSE(app.m_enginedata->getDebugDrawMode());
        EXPECT_FALSE(app.m_console->getDeveloperMode());
    });
    startAndEnd({"--dev", "--debug", "--debugdraw"}, [](CGameApplication& app) {
        EXPECT_TRUE(app.m_enginedata->getDeveloperMode());
        EXPECT_TRUE(app.m_enginedata->getDebugMode());
        EXPECT_TRUE(app.m_enginedata->getShowCollisionBoxes());
        EXPECT_TRUE(app.m_enginedata->getDebugDrawMode());
        EXPECT_TRUE(app.m_console->getDeveloperMode());
        EXPECT_EQ(toUtf8(app.m_console->getInfoText()), "QelEngine Build 1066");
    });
    // The value of the run is what was saved.
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromBinaryFile(fromUtf8(configFile("config.cfg")), nullptr, &loaded), 0);
    qel_refptr<CEngineData> saved(dynamic_cast<CEngineData*>(loaded));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->getDeveloperMode());
}

TEST_F(GameStart, OnlySoundTypeOneMakesASoundEngine)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        saveSettings([type](CEngineData& d) { d.setSoundType(type); });
        startAndEnd({}, [](CGameApplication& app) { EXPECT_EQ(app.m_soundengine, nullptr); });
    }
    // With openal-soft's null driver (scripts/test.sh) a device opens.
    saveSettings([](CEngineData& d) { d.setSoundType(1); });
    startAndEnd({}, [](CGameApplication& app) {
        if (getenv("ALSOFT_DRIVERS")) {
            EXPECT_NE(app.m_soundengine, nullptr);
        }
    });
}

TEST_F(GameStart, TheWindowFollowsTheScreenSettingsWithTheIcon)
{
    saveSettings([](CEngineData& d) {
        d.setScreenWidth(1024);
        d.setScreenHeight(768);
        d.setColorDepth(32);
        d.setWindow(true);
        d.setNoBorder(true);
        d.setVSync(true);
    });
    startAndEnd({}, [](CGameApplication& app) {
        auto* screen = dynamic_cast<CHeadlessScreen*>(app.getScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(toUtf8(screen->getIcon()), "hud/space32.bmp");
        CHeadlessRenderWindow* window = screen->getWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(app.getRenderWindow(), window);
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_EQ(window->getModeWidth(), 1024);
        EXPECT_EQ(window->getModeHeight(), 768);
        EXPECT_TRUE(window->hasNoBorder());
        EXPECT_TRUE(window->hasVSync());
        EXPECT_EQ(window->getWindowSize(), CIVector2(960, 720));
        // The headless screen offers 1024 x 768 at 24 bit: mode 3, depth kept.
        EXPECT_EQ(app.m_displaymode, 3);
        EXPECT_EQ(app.m_enginedata->getColorDepth(), 32);
        // Layers: the game, the editor, the console, then the start screen,
        // which is current, and the loading page last. The game layer is
        // the console's game target.
        ASSERT_EQ(app.getStateCount(), 5);
        EXPECT_EQ(app.getState(0), app.m_gamelayer);
        EXPECT_NE(app.getGameLayer(), nullptr);
        EXPECT_EQ(getConsoleGameTarget(), app.getGameLayer());
        EXPECT_EQ(app.getState(1), app.m_editorlayer);
        EXPECT_EQ(app.getState(2), app.m_console);
        EXPECT_EQ(app.getState(3), app.m_guilayer);
        EXPECT_NE(app.getGUILayer(), nullptr);
        EXPECT_EQ(app.getState(4), app.m_progresslayer);
        EXPECT_EQ(app.getCurrentIndex(), 3);
        // The editor layer made the game description and gave it to the
        // module store.
        auto* editor = dynamic_cast<CEditorLayer*>(app.m_editorlayer);
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->getGameInstance(), nullptr);
        EXPECT_EQ(QelGame::EntityGeneralStore::getInstance()->getGameInstance(), editor->getGameInstance());
        EXPECT_EQ(editor->getGameInstance()->getSaveFolder(), app.m_userdatapath);
        EXPECT_TRUE(app.m_consolesystem && app.m_consolesystem->isCompiled());
    });
    saveSettings([](CEngineData& d) { d.setWindow(false); });
    startAndEnd({}, [](CGameApplication& app) {
        auto* screen = dynamic_cast<CHeadlessScreen*>(app.getScreen());
        ASSERT_TRUE(screen && screen->getWindow());
        EXPECT_TRUE(screen->getWindow()->isFullScreen());
    });
}

TEST_F(GameStart, WithoutRuntimeOrWithNojavaNoModRuns)
{
    RecordingModRuntime runtime;
    {
        RuntimeScope scope(&runtime);
        startAndEnd({"--nojava"}, [](CGameApplication& app) {
            EXPECT_FALSE(app.m_javaenabled);
            EXPECT_EQ(app.m_mods.getCount(), 0);
        });
    }
    // The Java runtime was not touched, not even at the exit.
    EXPECT_TRUE(runtime.calls.empty());

    // With a runtime it is started (no mods here) and forgets its machine at the exit.
    {
        RuntimeScope scope(&runtime);
        startAndEnd({});
    }
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"start", "clearVM"}));

    testsupport::LogCapture log;
    startAndEnd({}, [](CGameApplication& app) { EXPECT_EQ(app.m_mods.getCount(), 0); });
    EXPECT_TRUE(log.contains("Mods are off: this build has no Java runtime."));
}

TEST_F(GameStart, AModsFaultIsThePlayersMessageWhileTheProgramRuns)
{
    startAndEnd({}, [](CGameApplication& app) {
        auto* game = dynamic_cast<CGameLayer*>(app.m_gamelayer);
        ASSERT_NE(game, nullptr);
        Orbendal::tellModFault(CQelString(u"The mod M ran out of Java memory"));
        EXPECT_EQ(toUtf8(game->getLastPlayerNotice()), "The mod M ran out of Java memory");
    });
    // After the end the text goes to the message box.
    testsupport::MessageBoxCapture shown;
    Orbendal::tellModFault(CQelString(u"after the end"));
    EXPECT_TRUE(shown.contains("after the end"));
}
#endif

TEST(GameApplicationLayers, ListOrderAndCurrentLayer)
{
    CGameApplication app;
    CAppLayer* game = new CAppLayer(&app);
    CAppLayer* editor = new CAppLayer(&app);
    CAppLayer* console = new CAppLayer(&app);
    CAppLayer* gui = new CAppLayer(&app);
    CAppLayer* progress = new CAppLayer(&app);
    // Made in another order than listed.
    app.placeLayers(game, editor, console, gui, progress);
    ASSERT_EQ(app.getStateCount(), 5);
    const CAppLayer* order[] = {game, editor, console, gui, progress};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(app.getState(i), order[i]) << i;
    EXPECT_EQ(app.getCurrentIndex(), 3);
    EXPECT_EQ(getGameApplication(), &app);

    CGameApplication without;
    CAppLayer* onlyConsole = new CAppLayer(&without);
    CAppLayer* last = new CAppLayer(&without);
    without.placeLayers(nullptr, nullptr, onlyConsole, nullptr, last);
    ASSERT_EQ(without.getStateCount(), 2);
    EXPECT_EQ(without.getCurrentIndex(), 0);
}

// The configuration files as the start reads them: another class at the
// root, a truncated file and random bytes all give the defaults.
class GameConfiguration : public testsupport::TempFolderTest {};

TEST_F(GameConfiguration, DamagedOrForeignFilesGiveTheDefaults)
{
    CGameApplication app;
    app.m_configpath = path("") ;
    // Files swapped: a settings object in game.cfg.
    qel_refptr<CEngineData> settings = new CEngineData();
    settings->setScreenWidth(1234);
    ASSERT_EQ(saveObjectToBinaryFile(path("game.cfg"), settings.get()), 0);
    qel_refptr<CGameData> game = new CGameData();
    game->setPlayerName(CQelString(u"Ann"));
    game->getHelpText(3);
    ASSERT_EQ(saveObjectToBinaryFile(path("config.cfg"), game.get()), 0);
    app.loadConfiguration();
    ASSERT_TRUE(app.m_enginedata && app.m_gamedata);
    EXPECT_EQ(app.m_enginedata->getScreenWidth(), CEngineData().getScreenWidth());
    EXPECT_TRUE(app.m_gamedata->getPlayerName().isEmpty());
    EXPECT_EQ(app.m_gamedata->getHelpTextCount(), 0);

    // Truncated good files and random bytes.
    ASSERT_EQ(saveObjectToBinaryFile(path("config.cfg"), settings.get()), 0);
    ASSERT_EQ(saveObjectToBinaryFile(path("game.cfg"), game.get()), 0);
    const std::string good[] = {fileBytes("config.cfg"), fileBytes("game.cfg")};
    std::string noise(700, '\0');
    uint32_t s = 12345;
    for (char& c : noise)
        c = static_cast<char>((s = s * 1103515245u + 12345u) >> 24);
    for (size_t cut : {size_t(1), good[0].size() / 2, good[0].size() - 1}) {
        SCOPED_TRACE(cut);
        putFile("config.cfg", good[0].substr(0, cut));
        putFile("game.cfg", good[1].substr(0, std::min(cut, good[1].size() - 1)));
        app.loadConfiguration();
        EXPECT_EQ(app.m_enginedata->getScreenWidth(), CEngineData().getScreenWidth());
        EXPECT_TRUE(app.m_gamedata->getPlayerName().isEmpty());
    }
    // Every damaged file is kept: each one beside the earlier ones, numbered.
    const auto keptCopies = [&](const std::string& name) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(name + ".damaged", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    const size_t engineCopies = keptCopies("config.cfg").size(), gameCopies = keptCopies("game.cfg").size();
    ASSERT_GE(engineCopies, 2u) << "the damaged loads above";
    const std::string firstKept = fileBytes("config.cfg.damaged");
    putFile("config.cfg", noise);
    putFile("game.cfg", noise);
    app.loadConfiguration();
    EXPECT_EQ(app.m_enginedata->getScreenWidth(), CEngineData().getScreenWidth());
    EXPECT_EQ(app.m_gamedata->getHelpTextCount(), 0);
    // Each reset is told, and the damaged bytes are kept beside the earlier
    // copies, which stay as they were.
    EXPECT_EQ(keptCopies("config.cfg").size(), engineCopies + 1);
    EXPECT_EQ(fileBytes("config.cfg.damaged" + std::to_string(engineCopies + 1)), noise);
    EXPECT_EQ(fileBytes("game.cfg.damaged" + std::to_string(gameCopies + 1)), noise);
    EXPECT_EQ(fileBytes("config.cfg.damaged"), firstKept);
    EXPECT_FALSE(fs::exists(dir / "config.cfg"));
    ASSERT_FALSE(app.getStartNotices().empty());
    EXPECT_EQ(toUtf8(app.getStartNotices().back()),
              "The settings file game.cfg could not be read, so its settings are back to their defaults. The damaged "
              "file is kept as game.cfg.damaged" + std::to_string(gameCopies + 1) + ".");

    // No file at all is no reset.
    CGameApplication fresh;
    fresh.m_configpath = path("none/");
    fresh.loadConfiguration();
    EXPECT_TRUE(fresh.getStartNotices().empty());
}

// A "HelpTexts" entry that a damaged file leaves empty (a reference that
// names nothing, an object of another class) reads as a fresh record in its
// place; the other texts keep their numbers.
TEST_F(GameConfiguration, AHelpTextEntryADamagedFileLeftEmptyIsAFreshRecord)
{
    qel_refptr<CGameData> game = new CGameData();
    for (int i = 0; i < 3; ++i)
        game->getHelpText(i)->setUsage(i + 1);
    ASSERT_EQ(saveObjectToBinaryFile(path("game.cfg"), game.get()), 0);
    qel_refptr<CXQelDocument> file(new CXQelDocument());
    ASSERT_EQ(file->loadFromFile(path("game.cfg")), 0);
    CXNode* list = file->getRoot()->getNodeByName(u"HelpTexts");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getChildCount(), 3);
    list->getChild(0)->setPropBool(u"qelreserved_isreference", true);
    list->getChild(1)->setPropCode(u"qelreserved_typecode", SCode(CAchievementData::kClassId));
    ASSERT_EQ(file->saveToFile(path("game.cfg")), 0);

    CGameApplication app;
    app.m_configpath = path("");
    app.loadConfiguration();
    ASSERT_TRUE(app.m_gamedata);
    ASSERT_EQ(app.m_gamedata->getHelpTextCount(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(app.m_gamedata->getHelpText(i), nullptr) << i;
        EXPECT_EQ(app.m_gamedata->getHelpText(i)->getUsage(), i == 2 ? 3 : 0) << i;
    }
}

TEST(GameDataHelpTexts, RecordsAreMadeUpToTheNumberBelowTheCap)
{
    qel_refptr<CGameData> data = new CGameData();
    CHelpTextData* fifth = data->getHelpText(5);
    EXPECT_EQ(data->getHelpTextCount(), 6);
    EXPECT_EQ(fifth->getUsage(), 0);
    fifth->setUsage(7);
    EXPECT_EQ(data->getHelpText(5)->getUsage(), 7);
    // Outside the range: a record of usage 0 that is not stored.
    for (int n : {-1, CGameData::kHelpTextCap, 1 << 30}) {
        SCOPED_TRACE(n);
        CHelpTextData* scratch = data->getHelpText(n);
        ASSERT_NE(scratch, nullptr);
        EXPECT_EQ(scratch->getUsage(), 0);
        scratch->setUsage(3);
        EXPECT_EQ(data->getHelpTextCount(), 6);
    }
    EXPECT_EQ(data->getHelpText(CGameData::kHelpTextCap - 1)->getUsage(), 0);
    EXPECT_EQ(data->getHelpTextCount(), CGameData::kHelpTextCap);
    // The menu action: twelve dismissed texts; text 12 still shows.
    data->clearHelpTexts();
    for (int i = 0; i < 12; ++i) {
        qel_refptr<CHelpTextData> seen = new CHelpTextData();
        seen->setUsage(1000);
        data->addHelpText(seen.get());
    }
    EXPECT_EQ(data->getHelpText(11)->getUsage(), 1000);
    EXPECT_EQ(data->getHelpText(12)->getUsage(), 0);
}

// The mod list against a recording runtime: a game folder and a user data
// folder, both mounted as the start mounts them.
class GameMods : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_start = fs::current_path();
        fs::create_directories(dir / "game");
        fs::create_directories(dir / "user");
        fs::current_path(dir / "game");
        CFileSystem::getInstance()->addArchive(path("user"), CQelString(u"filesystem"));
        CFileSystem::getInstance()->addArchive(CQelString(u"./"), CQelString(u"filesystem"));
        app.m_gamepath = path("game/");
    }
    void TearDown() override
    {
        CFileSystem::getInstance()->removeArchive(CQelString(u"./"));
        CFileSystem::getInstance()->removeArchive(path("user"));
        fs::current_path(m_start);
    }
    void mod(const std::string& where, const std::string& folder, const std::string& xml)
    {
        putFile(where + "/mods/" + folder + "/modinfo.xml", xml);
    }

    CGameApplication app;
    RecordingModRuntime runtime;

private:
    fs::path m_start;
};

TEST_F(GameMods, ReadInNameOrderOnceEachFromBothFoldersAndHandedToTheRuntime)
{
    mod("game", "b", R"(<mod name="B" version="2" library="b.jar" initclass="b.Init"/>)");
    mod("game", "A", R"(<mod name="First" library="lib/a.jar" ignore="true">
                         <libraryrelativ path="extra/x.jar"/><libraryrelativ/><libraryrelativ path=""/></mod>)");
    mod("game", "a", R"(<mod name="a"/>)");
    // The same folder in both: the user data folder's, mounted first, wins.
    mod("user", "a", R"(<mod name="user copy" library="u.jar"><libraryrelativ path="more.jar"/></mod>)");
    mod("user", "only", R"(<mod name="u" library="only.jar"/>)");  // not in the game folder
    fs::create_directories(dir / "game/mods/empty");                // no description
    RuntimeScope scope(&runtime);
    testsupport::LogCapture log;
    app.readMods();

    ASSERT_EQ(app.m_mods.getCount(), 4);
    const char* names[] = {"First", "user copy", "B", "u"};
    const char* folders[] = {"A", "a", "b", "only"};
    for (int i = 0; i < 4; ++i) {
        CGameMod* m = app.m_mods.get(i);
        EXPECT_EQ(toUtf8(m->getModName()), names[i]);
        EXPECT_EQ(toUtf8(m->getModDir()), folders[i]);
        EXPECT_EQ(toUtf8(m->getDescriptionFile()), std::string("mods/") + folders[i] + "/modinfo.xml");
    }
    EXPECT_TRUE(app.m_mods.get(0)->getIgnore());
    EXPECT_EQ(app.m_mods.get(2)->getVersion(), 2);
    const std::string game = dir.string() + "/game/mods/";
    const std::string user = dir.string() + "/user/mods/";
    // The ignored mod "First" stays listed, but neither its archive nor its
    // further entries reach the runtime; each archive is taken from the
    // folder its description was found in.
    const std::vector<std::string> calls = {"mod " + user + "a/u.jar", "path " + user + "a/more.jar",
                                            "mod " + game + "b/b.jar", "mod " + user + "only/only.jar", "start"};
    EXPECT_EQ(runtime.calls, calls);
    EXPECT_TRUE(log.contains("Mod 'First' is ignored: its code is not loaded."));
    EXPECT_EQ(log.countContaining("Load Mod '"), 4);
    EXPECT_TRUE(log.contains("Load Mod 'mods/only/modinfo.xml'"));
    EXPECT_FALSE(log.contains("mods/./") || log.contains("mods/../"));
    // The folder without a description is told, with its reason.
    EXPECT_TRUE(log.contains("The mod folder 'mods/empty' has no modinfo.xml; it is not loaded."));
    ASSERT_EQ(Orbendal::CInstalledMods::getInstance()->getProblems().size(), 1u);
    Orbendal::CModControl* control = app.getModControl(CQelString(u"mods/A/modinfo.xml"));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->getRuntimeMod(), nullptr);
    EXPECT_EQ(toUtf8(control->getRuntimeMod()->getInitClass()), "");
    EXPECT_EQ(toUtf8(control->getRuntimeMod()->getName()), "First");
    ASSERT_NE(app.getModControl(CQelString(u"mods/only/modinfo.xml")), nullptr);
    EXPECT_EQ(Orbendal::findInstalledMod(CQelString(u"mods/only/modinfo.xml")),
              app.getModControl(CQelString(u"mods/only/modinfo.xml")));
    EXPECT_EQ(app.m_modcontrols.getCount(), 4);
}

// A mod the runtime could not start (its archive missing, its init failed)
// is told with the runtime's reason and is no mod new worlds get; a
// permission element with a typo is told and the mod runs without it.
TEST_F(GameMods, AModThatDidNotStartIsToldAndLeftOutOfNewWorlds)
{
    mod("user", "broken", R"(<mod name="Broken" library="b.jar" initclass="b.Init"/>)");
    mod("user", "typo", R"(<mod name="Typo" library="t.jar" initclass="t.Init"><permission_gu/></mod>)");
    runtime.faults["b.Init"] = "The mod 'Broken' did not start: its init threw java.lang.Error.";
    RuntimeScope scope(&runtime);
    app.readMods();
    ASSERT_EQ(app.m_mods.getCount(), 1);
    EXPECT_EQ(toUtf8(app.m_mods.get(0)->getModName()), "Typo");
    EXPECT_EQ(app.getModControl(CQelString(u"mods/broken/modinfo.xml")), nullptr);
    // A world that lists it finds it installed (it is not told as missing).
    EXPECT_NE(Orbendal::findInstalledMod(CQelString(u"mods/broken/modinfo.xml")), nullptr);
    std::vector<std::string> problems;
    for (const CQelString& problem : Orbendal::CInstalledMods::getInstance()->getProblems())
        problems.push_back(toUtf8(problem));
    const std::vector<std::string> expected = {
        "The mod 'Typo' asks for the unknown permission 'permission_gu'; it is ignored. Check its spelling in the "
        "mod's modinfo.xml.",
        "The mod 'Broken' did not start: its init threw java.lang.Error."};
    EXPECT_EQ(problems, expected);
}

// A description that does not read is refused with its reason (for XML,
// the line), and the mods after it are read on.
TEST_F(GameMods, AnUnreadableDescriptionIsToldWithItsReason)
{
    mod("user", "broken", "<mod name=\"x\">\n<permission_gui>\n</mod>\n");
    mod("user", "locked", R"(<mod name="locked"/>)");
    fs::permissions(dir / "user/mods/locked/modinfo.xml", fs::perms::none);
    mod("game", "good", R"(<mod name="good" library="g.jar"/>)");
    RuntimeScope scope(&runtime);
    testsupport::LogCapture log;
    app.readMods();
    fs::permissions(dir / "user/mods/locked/modinfo.xml", fs::perms::owner_all);
    ASSERT_EQ(app.m_mods.getCount(), geteuid() == 0 ? 2 : 1);
    EXPECT_EQ(toUtf8(app.m_mods.get(0)->getModName()), "good");
    const std::vector<CQelString>& problems = Orbendal::CInstalledMods::getInstance()->getProblems();
    ASSERT_GE(problems.size(), 1u);
    EXPECT_NE(toUtf8(problems[0]).find("The mod 'mods/broken' is not loaded: line 3"), std::string::npos)
        << toUtf8(problems[0]);
    if (geteuid() != 0) {
        ASSERT_EQ(problems.size(), 2u);
        EXPECT_EQ(toUtf8(problems[1]), "The mod 'mods/locked' is not loaded: the file cannot be read.");
    }
    EXPECT_TRUE(log.contains("The mod 'mods/broken' is not loaded: line 3"));
}

TEST_F(GameMods, ARefusedLibraryIsLoggedAndSkipped)
{
    mod("game", "bad", R"(<mod name="bad" library="../x.jar"/>)");
    mod("game", "good", R"(<mod name="good" library="g.jar"/>)");
    RuntimeScope scope(&runtime);
    testsupport::LogCapture log;
    app.readMods();
    ASSERT_EQ(app.m_mods.getCount(), 1);
    EXPECT_EQ(toUtf8(app.m_mods.get(0)->getModName()), "good");
    EXPECT_TRUE(log.contains("mods/bad/modinfo.xml")) << "the refusal names the file";
    EXPECT_EQ(app.getModControl(CQelString(u"mods/bad/modinfo.xml")), nullptr);
}

TEST_F(GameMods, AFailedStartOrNoRuntimeLeavesNoModRunning)
{
    mod("game", "m", R"(<mod name="m" library="m.jar"/>)");
    runtime.starts = false;
    {
        RuntimeScope scope(&runtime);
        app.readMods();
    }
    EXPECT_EQ(runtime.calls.back(), "start");
    EXPECT_EQ(app.m_mods.getCount(), 0);
    EXPECT_EQ(app.m_modcontrols.getCount(), 0);
    EXPECT_EQ(app.getModControl(CQelString(u"mods/m/modinfo.xml")), nullptr);

    testsupport::LogCapture log;
    app.readMods();
    EXPECT_TRUE(log.contains("Load Mod 'mods/m/modinfo.xml'"));
    EXPECT_TRUE(log.contains("Mods are off: this build has no Java runtime."));
    EXPECT_EQ(app.m_mods.getCount(), 0);
    EXPECT_EQ(app.getModControl(CQelString(u"mods/m/modinfo.xml")), nullptr);
}

// findDisplayMode and findScreenModeIndex on a headless screen with the
// modes of each case.
TEST(GameDisplayMode, SettingsAgainstTheOfferedModes)
{
    CGameApplication app;
    ASSERT_NE(createComputer(CQelString(CHeadlessComputer::kName)), nullptr);
    auto* screen = dynamic_cast<CHeadlessScreen*>(getComputer()->getDefaultScreen());
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* name;
        std::vector<TScreenMode> offered;
        TScreenMode settings;
        int32_t index;
        TScreenMode after;
    };
    const Case cases[] = {
        {"32 bit settings take a 24 bit mode", {{640, 480, 24}, {1024, 768, 24}}, {1024, 768, 32}, 1, {1024, 768, 32}},
        {"24 bit settings take a 32 bit mode", {{800, 600, 32}}, {800, 600, 24}, 0, {800, 600, 24}},
        {"16 bit is no 24", {{1024, 768, 16}, {800, 600, 24}}, {1024, 768, 24}, 1, {800, 600, 24}},
        {"not offered: 800 x 600", {{640, 480, 24}, {800, 600, 16}, {800, 600, 32}}, {1234, 567, 24}, 2, {800, 600, 24}},
        {"not even 800 x 600", {{640, 480, 24}, {1024, 768, 24}}, {1234, 567, 24}, 0, {800, 600, 24}},
        {"no modes at all", {}, {1024, 768, 24}, 0, {800, 600, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->setModes(c.offered);
        qel_refptr<CEngineData> settings = new CEngineData();
        settings->setScreenWidth(c.settings.width);
        settings->setScreenHeight(c.settings.height);
        settings->setColorDepth(c.settings.depth);
        EXPECT_EQ(app.findDisplayMode(settings.get()), c.index);
        EXPECT_EQ(settings->getScreenWidth(), c.after.width);
        EXPECT_EQ(settings->getScreenHeight(), c.after.height);
        EXPECT_EQ(settings->getColorDepth(), c.after.depth);
    }

    screen->setModes({{640, 480, 24}, {800, 600, 24}, {800, 600, 32}});
    EXPECT_EQ(findScreenModeIndex(800, 600, 32), 2);
    EXPECT_EQ(findScreenModeIndex(800, 600, 24), 1);
    EXPECT_EQ(findScreenModeIndex(800, 600, -1), 1);
    EXPECT_EQ(findScreenModeIndex(1024, 768, -1), -1);
    screen->setModes({{800, 600, 24}});
    EXPECT_EQ(findScreenModeIndex(800, 600, 32), -1);
    screen->setModes({});
    EXPECT_EQ(findScreenModeIndex(800, 600, -1), -1);

    screen->setModes({{640, 480, 24}, {1280, 1024, 32}});
    qel_refptr<CEngineData> settings = new CEngineData();
    app.applyScreenMode(1, settings.get());
    EXPECT_EQ(settings->getScreenWidth(), 1280);
    EXPECT_EQ(settings->getScreenHeight(), 1024);
    EXPECT_EQ(settings->getColorDepth(), 32);
    destroyComputer();
}

TEST(GameApplicationLayers, TheEditorLayerSetsTheApplicationsGameSpeed)
{
    CGameApplication app;
    CEditorLayer editor(&app);
    QelEditor::CGameEditorHost* host = &editor;
    host->setPaused(true);
    EXPECT_TRUE(app.m_paused);
    EXPECT_TRUE(host->isPaused());
    host->requestSingleStep();
    EXPECT_TRUE(app.m_stepframe);
    host->setTimescale(0.25f);
    EXPECT_EQ(app.m_timescale, 0.25f);
    EXPECT_EQ(host->getTimescale(), 0.25f);
    host->setPaused(false);
    EXPECT_FALSE(app.m_paused);
    EXPECT_EQ(host->getSoundEngine(), nullptr);
    // No game, no player: no view point, so a preview makes nothing.
    CVector3 origin(1, 2, 3), direction;
    EXPECT_FALSE(host->getViewPoint(origin, direction));
    // No canvas: no editor yet.
    EXPECT_EQ(editor.getGameEditor(), nullptr);
}
