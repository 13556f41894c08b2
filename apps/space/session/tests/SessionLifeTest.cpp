// The life of a game on a real voxel world in a temporary folder: the voxel
// start-up (first time and again), the game and map saves and their reading,
// shutdown, the entity control after the session has gone and the voxel
// property pools it leaves empty.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <limits>
#include <map>
#include <memory>
#include <unistd.h>

#include "bullet/BulletEngine.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/SaveSet.h"
#include "system/Console.h"
#include "system/SystemServices.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "io/XmlDocument.h"
#include "manager/LocalEntityManager.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "InstalledMods.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "core/Report.h"
#include "content/VoxelMeshDescription.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "rules/FirstPersonGameRules.h"
#include "scenegraph/Camera.h"
#include "scene/SceneCore.h"
#include "scene/VoxelTree.h"
#include "voxel/far/Root2DInterface.h"
#include "desktop/Desktop.h"
#include "html/Landscape.h"
#include "server/Server.h"
#include "session/SessionProgress.h"
#include "session/LocalAccess.h"
#include "session/LocalClientServer.h"
#include "session/MapInfo.h"
#include "session/NetEntityControl.h"
#include "support/RecordingModRuntime.h"
#include "support/ModelFiles.h"
#include "support/OstrelTablesFixture.h"
#include "support/ProgressRecorder.h"
#include "support/RecordingGame.h"
#include "support/ScriptedTestInterface.h"
#include "server/NetGame.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;

namespace {

// A session whose voxel controller is made with the fixture's tables.
class TableSession : public LocalClientServer {
public:
    TableSession(CWorld* world, C3DEngine* engine, std::function<SOstrelTablesSetup()> setup)
        : LocalClientServer(world, engine, nullptr), m_setup(std::move(setup))
    {
    }

    // Working-set passes the start-up may run (the whole area is far too
    // slow for a unit test; the game runs it to its end).
    int startUpPasses = 2;
    int startUpPassesRun = 0;

protected:
    void runStartUpWork(COstrelController* controller, const CQelString& worldName) override
    {
        for (startUpPassesRun = 0; startUpPassesRun < startUpPasses; ++startUpPassesRun)
            if (!controller->runWorkingSet(false))
                break;
        (void)worldName;
    }
    qel_refptr<COstrelController> createVoxelController(CQelEntityControl* control) override
    {
        static const int32_t cell[2] = {128, 128};
        made = new COstrelController(getWorld(), control, nullptr, cell, m_setup());
        return made;
    }

public:
    qel_refptr<COstrelController> made;
    // The platform's events: counted; the world map's button is pressed
    // (the map closed) at the poll pressAt while the map waits.
    int polls = 0;
    int pressAt = -1;
    bool sawWorldMap = false;
    void processPlatformEvents() override
    {
        ++polls;
        if (getWorldMap()) {
            sawWorldMap = true;
            if (polls == pressAt)
                getWorldMap()->hide();
        }
    }

private:
    std::function<SOstrelTablesSetup()> m_setup;
};

// A server that knows the entity classes a test names.
class ClassServer : public gametest::RecordingServer {
public:
    using RecordingServer::RecordingServer;
    bool hasEntityClass(const CQelString& name) override { return toUtf8(name) != "Unknown"; }
    QelGame::Entity* createEntityFromNetGroup(CQelOB* group) override
    {
        note("server.createEntityFromNetGroup " + toUtf8(static_cast<CGroup*>(group)->getName()));
        return nullptr;
    }
};

class ClassGame : public gametest::RecordingGame {
public:
    using RecordingGame::RecordingGame;
    QelGame::NetServer* createServer(QelGame::NetSystem* system, QelGame::NetServerSystem* serverSystem) override
    {
        RecordingGame::createServer(system, serverSystem);
        delete server;
        server = new ClassServer(m_calls);
        return server;
    }
    void setJournal(gametest::Journal* calls) { m_calls = calls; }

private:
    gametest::Journal* m_calls = nullptr;
};

class SessionLife : public testsupport::OstrelTablesFixture {
protected:
    // One generation for the suite (it takes seconds); each test but the
    // generation's own starts on a copy of the generated world.
    static std::filesystem::path& generatedWorld()
    {
        static std::filesystem::path folder;
        return folder;
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        if (!generatedWorld().empty())
            std::filesystem::remove_all(generatedWorld(), ignored);
        generatedWorld().clear();
    }
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        rememberMainThread();
        game->setJournal(&calls);
        makeSession();
    }
    // Ends the game as the menu does: the session shut down and let go.
    void endGame()
    {
        session->shutdown();
        session->setGame(nullptr);
        session = nullptr;
    }
    // Shuts the running session on a world just generated with startWorld()
    // down and keeps that world for the suite (once).
    void keepGeneratedWorld()
    {
        endGame();
        COzeCreateVoxelArray::releaseShared();
        if (generatedWorld().empty()) {
            generatedWorld() = std::filesystem::temp_directory_path() /
                               ("orb-session-world-" + std::to_string(::getpid()));
            std::filesystem::remove_all(generatedWorld());
            std::filesystem::copy(dir / "maps", generatedWorld(), std::filesystem::copy_options::recursive);
        }
        makeSession();
    }
    // The generated world in this test's folder (generating it once).
    void copyGeneratedWorld()
    {
        if (generatedWorld().empty()) {
            startWorld();
            ASSERT_TRUE(session->isRunning());
            keepGeneratedWorld();
        } else {
            std::filesystem::remove_all(dir / "maps");
            std::filesystem::copy(generatedWorld(), dir / "maps", std::filesystem::copy_options::recursive);
        }
        calls.clear();
        progress.lines.clear();
    }
    void TearDown() override
    {
        if (session) {
            session->shutdown();
            session->setGame(nullptr);
        }
        session = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }
    void makeSession()
    {
        session = new TableSession(&world, engine.get(),
                                   [this] { return tablesSetup(path("lowres") + CQelString(u"/")); });
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
    }
    // Starts the tiny world (2 x 2 big segments) under the temporary folder.
    void startWorld(bool withSettings = true)
    {
        settings.size = 1;
        settings.seed = 7;
        settings.name = CQelString(u"Tiny");
        session->startVoxelSession(path("maps/W.ozemap"), withSettings ? &settings : nullptr);
    }
    // The painted progress pages ("show caption|text|fraction"; every one
    // without the game behind), or the stored ones ("set ...").
    std::vector<std::string> pages(const char* kind = "show ") const
    {
        std::vector<std::string> out;
        for (const std::string& line : progress.lines) {
            if (line.rfind(kind, 0) != 0)
                continue;
            std::string shown = line;
            if (shown.rfind("show ", 0) == 0) {
                shown = shown.substr(0, shown.rfind('|'));
                EXPECT_EQ(shown.substr(shown.rfind('|')), "|nogame") << line;
                shown = shown.substr(0, shown.rfind('|'));
            }
            out.push_back(shown);
        }
        return out;
    }
    bool journalHas(const std::string& line) const
    {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    size_t journalAt(const std::string& line) const
    {
        return size_t(std::find(calls.begin(), calls.end(), line) - calls.begin());
    }

    qel_refptr<testsupport::RecordingCanvas> canvasHolder{new testsupport::RecordingCanvas()};
    qel_refptr<C3DEngine> engine{new C3DEngine(canvasHolder.get())};
    CWorld world{engine.get(), nullptr};
    gametest::Journal calls;
    qel_refptr<ClassGame> game{new ClassGame(&calls)};
    sessiontest::ProgressRecorder progress;
    CMapInfo settings;
    // The game layer's real game, for the tests that need its server.
    qel_refptr<NewGame> realGame;
    qel_refptr<TableSession> session;
};

} // namespace

TEST(SessionLifeRules, ALargerLodSettingKeepsTheFinerLevelsNearerAndSizesGiveHalfExtents)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The presets' values first: Low 3, the default 1, High and Ultra 0.5.
    const struct {
        float setting;
        float scale;
    } lods[] = {{3.0f, 1.0f / 3.0f}, {1.0f, 1.0f}, {0.5f, 2.0f}, {0.2f, 5.0f}, {5.0f, 0.2f},
                {0.0f, 10.0f}, {-3.0f, 10.0f}, {1e30f, 0.1f}, {inf, 1.0f}, {std::nanf(""), 1.0f}};
    for (const auto& c : lods)
        EXPECT_FLOAT_EQ(LocalClientServer::lodScaleOf(c.setting), c.scale) << c.setting;
    const int sizes[][2] = {{0, 8}, {200, 1024}, {5, 40}, {-4, 8}, {128, 1024}};
    for (const auto& s : sizes)
        EXPECT_EQ(CMapInfo::halfExtent(s[0]), s[1]) << s[0];
}


TEST_F(SessionLife, NewWorldGeneratesOnceStartsInOrderAndPlacesThePlayer)
{
    startWorld();
    ASSERT_TRUE(session->isRunning());
    const std::string name = toUtf8(path("maps/W.ozemap"));
    const std::string generation = name + " - World Generation (this is only necessary once)";
    const std::vector<std::string> expected = {
        "show " + name + "|Init|0.00",
        "show " + name + "|Connected|0.10",
        "show " + name + "|Landscape Mesh|0.15",
        "show " + name + "|Landscape Mesh|0.15",
        "show " + generation + "|Complete Jobs|0.00",
        "show " + generation + "|Find Player Start|0.10",
        "show " + generation + "|Save World Info|0.50",
        "show " + generation + "|Finishing (this will take some time)|0.70",
    };
    const std::vector<std::string> shown = pages();
    ASSERT_GE(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << i;
    // The level pages are stored, not painted; the generation's later pages
    // have no tip.
    const std::vector<std::string> levels = pages("set ");
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front().substr(0, levels.front().rfind('|')),
              "set " + generation + "|Landscape Mesh Level 0 Jobs: 256");
    EXPECT_EQ(levels.back().substr(levels.back().rfind('|')), "|1.00");
    for (const std::string& line : progress.lines) {
        if (line.find("|Complete Jobs|") != std::string::npos) {
            EXPECT_EQ(line.back(), '|') << line;
        }
    }
    auto after = std::find(shown.begin(), shown.end(), "show " + generation + "|Save Map/Mesh|0.17");
    ASSERT_NE(after, shown.end());
    const std::vector<std::string> rest = {"show " + name + "|Server Created|0.20",
                                           "show " + name + "|Ostrel Start Up Sequence|0.30",
                                           "show " + name + "|Connecting Player|0.35"};
    auto it = after;
    for (const std::string& page : rest) {
        it = std::find(it, shown.end(), page);
        EXPECT_NE(it, shown.end()) << page;
    }

    // The server's side in its order; a new world always places the player
    // and reads no player file.
    const char* order[] = {"server.create",  "server.loadMaterialIDs", "server.loadVoxelContent",
                           "server.afterLoad", "client.create",          "server.insertPlayer",
                           "server.placePlayerAtStart"};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(journalAt(order[i - 1]), journalAt(order[i])) << order[i];
    // The material ids the content gave are saved with the world once it
    // runs.
    EXPECT_NE(std::find(calls.begin() + long(journalAt("server.placePlayerAtStart")), calls.end(),
                        "server.materialIDFile"),
              calls.end());
    EXPECT_FALSE(journalHas("server.loadPlayer"));

    // The controller is configured and holds the session's entity control.
    COstrelController* controller = session->made.get();
    EXPECT_EQ(session->getEntityManager()->getVoxelController(), controller);
    EXPECT_EQ(controller->getHalfWidth(), 8);
    EXPECT_EQ(controller->getAreaOfInterest(), 2);
    EXPECT_EQ(controller->getViewRangeLevel(), 1);
    EXPECT_EQ(controller->getMeshDetailLevels(), 5);
    EXPECT_EQ(controller->getEntityControl(), session->getEntityControl());
    // The scene: terrain, player start, sun and sky.
    CGroup* root = world.getMainGroup();
    bool start = false;
    for (int i = 0; i < root->getChildCount(); ++i)
        if (auto* g = dynamic_cast<CGroup*>(root->getChild(i)); g && g->getName() == CQelString(u"IPSTART"))
            start = true;
    EXPECT_TRUE(start);
    EXPECT_EQ(session->getTerrain()->getParentGroup(), root);
    ASSERT_NE(world.getSunLight(), nullptr);
    EXPECT_NE(world.getSky(), nullptr) << "no cloud file, still a sky";
    EXPECT_FALSE(world.isLoading());
    EXPECT_NE(session->getPlayer(), nullptr);
    // The world as generated serves the suite's later tests.
    keepGeneratedWorld();
}

// A shutdown asked not to save lets the game go with every file of the
// world as it was (no segment, player file or save record written), and
// the next shutdown saves again.
TEST_F(SessionLife, AShutdownWithoutSavingWritesNoFileOfTheWorld)
{
    copyGeneratedWorld();
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    session->think(42.5);
    const auto files = [&] {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "maps"))
            if (entry.is_regular_file() && entry.path().filename() != "world.lock")
                out[entry.path().string()] = testsupport::readFile(entry.path());
        return out;
    };
    const auto before = files();
    calls.clear();
    session->setSaveAtShutdown(false);
    session->shutdown();
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(journalHas("server.savePlayer"));
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(session->getSaveAtShutdown()) << "for the next game";
}

TEST_F(SessionLife, AGameThatEndsLeavesNoVoxelNodesInThePropertyPools)
{
    // Back in the menu, the next game's world is made of fresh nodes side by
    // side, not of the leftovers of this one spread over the node memory.
    copyGeneratedWorld();
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    session->think(2.0);
    endGame();
    CTraverseHelper* pools = CTraverseHelper::instance();
    EXPECT_EQ(pools->freeProperties(), 0);
    EXPECT_EQ(pools->freeNodes(), 0);
    EXPECT_EQ(pools->freeFinalNodes(), 0);
}

TEST_F(SessionLife, ShutdownSavesThePlayerFileAndAnExistingWorldReadsItBack)
{
    copyGeneratedWorld();
    std::filesystem::path oldPlayer;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename() == "player.xqel")
            oldPlayer = entry.path();
    if (!oldPlayer.empty())
        std::filesystem::remove(oldPlayer);
    startWorld(false);
    EXPECT_TRUE(journalHas("server.placePlayerAtStart")) << "no player file: the player starts at the start";
    ASSERT_TRUE(session->isRunning());
    session->think(42.5);
    progress.lines.clear();
    calls.clear();
    session->shutdown();
    const std::vector<std::string> steps = {"show -|Save Player|0.20", "show -|Disconnect Player|0.30",
                                            "show -|Freeing Game Data|0.40", "show -|Freeing Entites|0.60",
                                            "show -|Destroy Physics|0.80"};
    std::vector<std::string> mine;
    for (const std::string& line : progress.lines)
        if (line.rfind("show -|", 0) == 0)
            mine.push_back(line.substr(0, line.size() - std::string("|nogame|").size()));
    EXPECT_EQ(mine, steps);
    EXPECT_TRUE(journalHas("server.savePlayer"));
    EXPECT_EQ(session->getTerrain(), nullptr);
    EXPECT_EQ(session->getEntityControl(), nullptr);

    // The player file (the controller writes it as a binary node document)
    // holds the time.
    std::string playerFile;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename() == "player.xqel")
            playerFile = entry.path().string();
    ASSERT_FALSE(playerFile.empty()) << "no player file under " << dir;
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    ASSERT_EQ(document->loadFromFile(fromUtf8(playerFile)), 0);
    CXNode* externData = document->getRoot()->getNodeByName(CQelString(u"externdata"));
    ASSERT_NE(externData, nullptr);
    EXPECT_DOUBLE_EQ(externData->getPropDouble(CQelString(u"gametime"), 0), 42.5);

    // A new session on the same world: no generation, the player file is
    // read (the session time with it) and the player stays where it was.
    session->setGame(nullptr);
    session = nullptr;
    COzeCreateVoxelArray::releaseShared();
    makeSession();
    progress.lines.clear();
    calls.clear();
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    for (const std::string& line : pages())
        EXPECT_EQ(line.find("World Generation"), std::string::npos) << line;
    EXPECT_TRUE(journalHas("server.loadPlayer"));
    EXPECT_LT(journalAt("server.insertPlayer"), journalAt("server.loadPlayer"));
    EXPECT_FALSE(journalHas("server.placePlayerAtStart"));
    EXPECT_DOUBLE_EQ(session->getTime(), 42.5);
}

TEST_F(SessionLife, TheEntityControlAnswersNeutrallyAfterTheSessionHasGone)
{
    copyGeneratedWorld();
    startWorld(false);
    ASSERT_TRUE(session->isRunning()) << "a world that did not open has no folder to save into";
    qel_refptr<COstrelController> controller = session->made;
    qel_refptr<CQelEntityControl> control(controller->getEntityControl());
    ASSERT_NE(control.get(), nullptr);
    qel_refptr<COstrelTerrain> terrain(session->getTerrain());
    endGame();
    // The controller and the control outlive the session (the terrain still
    // holds them); every call is neutral.
    std::vector<qel_refptr<ReferenceQelOB>> list;
    control->findEntitiesInBox(CBox(-10, -10, -10, 10, 10, 10), list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(control->electronicChanged(CIVector3(1, 2, 3)), 0);
    EXPECT_EQ(control->createEntityAt(CQelString(u"X"), CVector3(0, 0, 0), CVector3(0, 0, 0)).get(), nullptr);
    control->showProgress(CQelString(u"t"), CQelString(u"x"), 0.5f, false);
    control->wakeUpEntities(CBox(0, 0, 0, 1, 1, 1));
    // The player file the session wrote stays as it was.
    std::string playerFile;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename() == "player.xqel")
            playerFile = entry.path().string();
    ASSERT_FALSE(playerFile.empty());
    const auto written = std::filesystem::last_write_time(playerFile);
    const auto size = std::filesystem::file_size(playerFile);
    EXPECT_EQ(controller->savePlayerFile(), 0);
    EXPECT_EQ(std::filesystem::last_write_time(playerFile), written);
    EXPECT_EQ(std::filesystem::file_size(playerFile), size);
    terrain = nullptr;
    controller = nullptr;
}

TEST_F(SessionLife, MapGroupsBecomeEntitiesButSkiesNever)
{
    copyGeneratedWorld();
    CGroup* root = world.getMainGroup();
    auto add = [&](const char16_t* name, const CVector3& at) {
        auto* g = new CGroup(nullptr, &world);
        g->setName(CQelString(name));
        g->setGroup(root);
        g->setPosition(at);
        return g;
    };
    CGroup* sky1 = add(u"C3DSky", CVector3(1, 2, 3));
    CGroup* sky1b = add(u"C3DSky", CVector3(4, 5, 6));
    CGroup* sky2 = add(u"CSky", CVector3(7, 8, 9));
    CGroup* lamp = add(u"Lamp", CVector3(0, 0, 0));
    CGroup* other = add(u"Unknown", CVector3(0, 0, 0));
    startWorld(false);
    EXPECT_TRUE(journalHas("server.createEntityFromNetGroup Lamp"));
    EXPECT_FALSE(journalHas("server.createEntityFromNetGroup C3DSky"));
    EXPECT_FALSE(journalHas("server.createEntityFromNetGroup CSky"));
    EXPECT_FALSE(journalHas("server.createEntityFromNetGroup Unknown"));
    for (CGroup* g : {sky1, sky1b, sky2, lamp})
        EXPECT_FALSE(g->isVisible());
    EXPECT_TRUE(other->isVisible());
    ASSERT_TRUE(world.hasSkyAnchor(1));
    EXPECT_EQ(world.getSkyAnchor(1).x, 4.0f) << "the later first sky wins";
    EXPECT_EQ(world.getSkyAnchor(2).z, 9.0f);
}

TEST_F(SessionLife, GameSaveWritesExternDataEachTimeAndLoadKeepsTheTimeWithoutIt)
{
    copyGeneratedWorld();
    startWorld(false);
    session->think(3.25);
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    CXNode* node = document->getRoot();
    calls.clear();
    session->saveGame(*node);
    session->saveGame(*node);
    EXPECT_EQ(node->getNodeCount(CQelString(u"externdata")), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "server.savePlayer"), 2);

    qel_refptr<CXMLDocument> empty(new CXMLDocument());
    session->think(1.0);
    calls.clear();
    session->loadGame(*empty->getRoot());
    EXPECT_DOUBLE_EQ(session->getTime(), 4.25);
    EXPECT_TRUE(journalHas("server.loadPlayer"));
    session->loadGame(*node);
    EXPECT_DOUBLE_EQ(session->getTime(), 3.25);
}

namespace {

// A map session on "maps/a.map" of a mounted content folder that also has
// "maps/b.map".
struct MapSaves : ::testing::Test {
    MapSaves()
    {
        content.writeMap("maps/a.map", {});
        content.writeMap("maps/b.map", {});
        session = new LocalClientServer(&world, engine.get(), nullptr);
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
    }
    ~MapSaves() override
    {
        session->shutdown();
        session->setGame(nullptr);
    }
    std::string file(const std::string& name) const { return content.tmp.path() + "/" + name; }
    // A map save naming the map, written by hand.
    std::string saveNaming(const char16_t* map)
    {
        qel_refptr<CXMLDocument> document(new CXMLDocument());
        document->getRoot()->addNode(CQelString(u"mapdata"))->setPropString(CQelString(u"map"), CQelString(map));
        document->getRoot()->addNode(CQelString(u"serverdata"));
        const std::string path = file("hand.xml");
        EXPECT_EQ(document->saveToFile(fromUtf8(path)), 0);
        return path;
    }
    int count(const std::string& line) const { return int(std::count(calls.begin(), calls.end(), line)); }

    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    sessiontest::ContentFolder content;
    qel_refptr<testsupport::RecordingCanvas> canvasHolder{new testsupport::RecordingCanvas()};
    qel_refptr<C3DEngine> engine{new C3DEngine(canvasHolder.get())};
    CWorld world{engine.get(), nullptr};
    gametest::Journal calls;
    qel_refptr<gametest::RecordingGame> game{new gametest::RecordingGame(&calls)};
    sessiontest::ProgressRecorder progress;
    qel_refptr<LocalClientServer> session;
};

} // namespace

TEST_F(MapSaves, AMapSaveIsXmlWithTheMapAndTheServerData)
{
    session->startMapSession(CQelString(u"maps/a.map"), true);
    ASSERT_TRUE(session->canSaveMap());
    calls.clear();
    EXPECT_EQ(session->writeMapSave(fromUtf8(file("save.xml"))), 0);
    EXPECT_EQ(count("server.saveEntities"), 1);
    const std::string check = "python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                              "m = r.find('mapdata'); assert m is not None and r.find('serverdata') is not None; "
                              "print(E.tostring(m).decode())\" '" +
                              file("save.xml") + "' > '" + file("check.txt") + "'";
    ASSERT_EQ(std::system(check.c_str()), 0) << "not XML with mapdata and serverdata";
    std::ifstream in(file("check.txt"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("maps/a.map"), std::string::npos) << text;
    // A folder that does not exist: the failure reaches the caller.
    EXPECT_NE(session->writeMapSave(fromUtf8(file("missing/save.xml"))), 0);
}

TEST_F(MapSaves, LoadingTheCurrentMapOnlyLoadsEntitiesAnotherMapRestartsFirst)
{
    session->startMapSession(CQelString(u"maps/a.map"), true);
    ASSERT_EQ(session->writeMapSave(fromUtf8(file("save.xml"))), 0);
    // The same map, also under other names of the same file.
    for (const char16_t* map : {u"maps/a.map", u"maps/./a.map", u"maps\\a.map"}) {
        const std::string path = std::u16string(map) == u"maps/a.map" ? file("save.xml") : saveNaming(map);
        calls.clear();
        testing::internal::CaptureStdout();
        session->loadMap(fromUtf8(path));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(calls, (gametest::Journal{"server.loadEntities", "server.afterLoad"})) << toUtf8(CQelString(map));
    }
    // Another existing map: the old game ends, a new one starts on it, then
    // the entities come.
    calls.clear();
    testing::internal::CaptureStdout();
    session->loadMap(fromUtf8(saveNaming(u"maps/b.map")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LocalClientServer::load(const CQelString &name) mache true zu false\n");
    EXPECT_EQ(toUtf8(session->getMapFile()), "maps/b.map");
    EXPECT_EQ(count("client.destroy"), 1);
    EXPECT_EQ(count("server.destroy"), 1);
    EXPECT_EQ(count("server.create"), 1);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "server.loadEntities");
    EXPECT_EQ(calls.back(), "server.afterLoad");
}

TEST_F(MapSaves, AStoredMapThatIsNoContentNameOrMissingChangesNothing)
{
    session->startMapSession(CQelString(u"maps/a.map"), true);
    const std::string outside = file("content/maps/a.map"); // an absolute path
    const std::u16string absolute(fromUtf8(outside).getBuffer());
    for (const char16_t* map : {u"../content/maps/b.map", absolute.c_str(), u"maps/none.map", u""}) {
        calls.clear();
        session->loadMap(fromUtf8(saveNaming(map)));
        EXPECT_TRUE(calls.empty()) << toUtf8(CQelString(map));
        EXPECT_EQ(toUtf8(session->getMapFile()), "maps/a.map");
    }
    // A save without its server data, and a file that is no XML.
    qel_refptr<CXMLDocument> partial(new CXMLDocument());
    partial->getRoot()->addNode(CQelString(u"mapdata"))->setPropString(CQelString(u"map"), CQelString(u"maps/b.map"));
    ASSERT_EQ(partial->saveToFile(fromUtf8(file("partial.xml"))), 0);
    std::ofstream(file("junk.xml")) << "\x01\x02 not xml <";
    calls.clear();
    session->loadMap(fromUtf8(file("partial.xml")));
    session->loadMap(fromUtf8(file("junk.xml")));
    session->loadMap(fromUtf8(file("absent.xml")));
    EXPECT_TRUE(calls.empty());
}

TEST_F(MapSaves, ShutdownOfAMapSessionStartsAtDisconnectAndANeverStartedOneOnlyPicksATip)
{
    qel_refptr<LocalClientServer> idle(new LocalClientServer(&world, engine.get(), nullptr));
    sessiontest::ProgressRecorder idleProgress;
    idle->setProgressDisplay(&idleProgress);
    idle->shutdown();
    EXPECT_TRUE(idleProgress.lines.empty());
    EXPECT_FALSE(idle->isRunning());

    session->startMapSession(CQelString(u"maps/a.map"), true);
    progress.lines.clear();
    session->shutdown();
    ASSERT_FALSE(progress.lines.empty());
    EXPECT_EQ(progress.lines.front().rfind("show -|Disconnect Player|0.30|", 0), 0u) << progress.lines.front();
    EXPECT_EQ(progress.lines.size(), 4u);
}

TEST_F(MapSaves, TheRealServerGetsTheTestDriverRightAfterItIsMade)
{
    session->shutdown();
    qel_refptr<NewGame> real(new NewGame());
    gametest::ScriptedTestInterface driver;
    session->setGame(real.get());
    session->setAutomatedTestInterface(&driver);
    session->startMapSession(CQelString(u"maps/a.map"), true);
    auto* core = dynamic_cast<ServerCore*>(session->getServer());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getAutomatedTestInterface(), &driver);
    session->shutdown();
    session->setGame(game.get());
}

namespace {

// A mod whose interface makes a server part and a client part and notes the
// access objects it was given.
struct NotingInterface : Orbendal::CModInterface {
    Orbendal::CModServer* createServer(Orbendal::CServerAccess* access, ReferenceADR*) override
    {
        server = access;
        return new Orbendal::CModServer();
    }
    Orbendal::CModClient* createClient(Orbendal::CClientAccess* access, ReferenceADR*) override
    {
        client = access;
        return new Orbendal::CModClient();
    }
    qel_refptr<Orbendal::CServerAccess> server;
    qel_refptr<Orbendal::CClientAccess> client;
};

} // namespace

TEST_F(SessionLife, WorldModsGetTheirPartsAndAMissingModIsToldAndSkipped)
{
    // The mods are installed as the program's start-up installs them: a
    // mod folder read through a file system and started by the runtime,
    // whose init registers the interface.
    putFile("installed/mods/found/modinfo.xml", R"(<mod name="Found" library="found.jar" initclass="test.Found"/>)");
    CFileSystem files;
    ASSERT_NE(files.addArchive(path("installed"), CQelString(u"filesystem")), nullptr);
    qel_refptr<NotingInterface> modInterface(new NotingInterface());
    testsupport::RecordingModRuntime runtime;
    runtime.interfaces["test.Found"] = modInterface.get();
    Orbendal::CInstalledMods* installed = Orbendal::CInstalledMods::getInstance();
    installed->read(&files, &runtime, CQelString());
    ASSERT_EQ(installed->getMods().size(), 1u);
    Orbendal::CModControl* found = installed->find(CQelString(u"mods/found/modinfo.xml"));
    ASSERT_NE(found, nullptr);

    // A new world: its mods are those of the settings (an existing world's
    // are those it stored). A mod that is not installed is told once, as
    // the player's message too, and no assertion report comes.
    std::vector<std::string> boxes;
    QelMessageBoxHandler previous =
        qelSetMessageBoxHandler([&](const CQelString& text, const CQelString&) { boxes.push_back(toUtf8(text)); });
    settings.mods = {CQelString(u"mods/missing/modinfo.xml"), CQelString(u"mods/found/modinfo.xml"),
                     CQelString(u"mods/missing/modinfo.xml")};
    testsupport::LogCapture log;
    startWorld();
    qelSetMessageBoxHandler(previous);
    ASSERT_TRUE(session->isRunning());

    EXPECT_TRUE(boxes.empty()) << boxes[0];
    const std::string told = "Mod mods/missing/modinfo.xml of this world is not installed; the world starts without it, "
                             "and what it made is kept aside until it is installed again.";
    EXPECT_EQ(log.countContaining(told), 1) << "told once in the log";
    ASSERT_NE(session->getModControl(), nullptr);
    ASSERT_EQ(session->getModControl()->getModCount(), 1);
    EXPECT_EQ(session->getModControl()->getMod(0), found);
    // Each part got the session's access objects.
    ASSERT_EQ(modInterface->server.get(), session->getServerAccess());
    ASSERT_EQ(modInterface->client.get(), session->getClientAccess());
    EXPECT_EQ(modInterface->server->getNetSystem(), session->getEntityManager());
    EXPECT_EQ(modInterface->client->getCanvas(), session->getCanvas());

    // The game ends: the accesses a mod kept answer nothing.
    session->shutdown();
    EXPECT_TRUE(modInterface->server->isDetached());
    EXPECT_EQ(modInterface->server->getNetSystem(), nullptr);
    EXPECT_EQ(modInterface->client->getCanvas(), nullptr);
    EXPECT_EQ(session->getServerAccess(), nullptr);
    installed->clear();
}

TEST_F(MapSaves, TheAccessObjectsForwardToTheRealServerAndAnswerNothingWithoutIt)
{
    session->shutdown();
    qel_refptr<NewGame> real(new NewGame());
    session->setGame(real.get());
    session->startMapSession(CQelString(u"maps/a.map"), true);
    qel_refptr<CLocalServerAccess> server(new CLocalServerAccess(session.get()));
    qel_refptr<CLocalClientAccess> client(new CLocalClientAccess(session.get()));
    ASSERT_NE(server->getServer(), nullptr);
    EXPECT_EQ(server->getServer(), dynamic_cast<Server*>(session->getServer()));
    EXPECT_EQ(server->getNetSystem(), session->getEntityManager());

    // Entities made through the access exist once and the queries see them.
    Entity* made = server->createEntity(CQelString(u"Info"), CVector3(1, 2, 3), NetRotation());
    const int count = server->getEntityCount();
    EXPECT_EQ(count, server->getServer()->getEntityCount());
    // Indices outside the lists are refused.
    for (int index : {-1, count, count + 100, std::numeric_limits<int>::max()}) {
        EXPECT_EQ(server->getEntity(index), nullptr) << index;
        EXPECT_EQ(server->getPlayer(index), nullptr) << index;
    }
    // The caller's entries stay first.
    auto* marker = reinterpret_cast<Entity*>(uintptr_t(0x10));
    std::vector<Entity*> list{marker};
    server->getEntitiesInSphere(nullptr, false, CVector3(1, 2, 3), 1000.0f, nullptr, &list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), marker);
    std::vector<Entity*> boxed{marker};
    server->getEntitiesInBox(nullptr, CBox(-1000, -1000, -1000, 1000, 1000, 1000), nullptr, &boxed);
    EXPECT_EQ(boxed.front(), marker);
    if (made) {
        EXPECT_NE(std::find(list.begin(), list.end(), made), list.end());
        EXPECT_NE(std::find(boxed.begin(), boxed.end(), made), boxed.end());
    }
    EXPECT_DOUBLE_EQ(server->getDayTime(), server->getServer()->getDayTime());
    EXPECT_EQ(server->isDay(), server->getServer()->isDay());
    EXPECT_EQ(server->isNight(), !server->isDay());

    // The camera the client access reads is the scene world's.
    ASSERT_NE(world.getCamera(), nullptr);
    EXPECT_EQ(client->getCameraPosition(), world.getCamera()->getPosition());
    EXPECT_EQ(client->getCanvas(), session->getCanvas());

    // Without the game, and once detached, everything answers nothing.
    session->shutdown();
    EXPECT_EQ(server->getServer(), nullptr);
    EXPECT_EQ(server->getEntityCount(), 0);
    EXPECT_EQ(server->getEntity(0), nullptr);
    EXPECT_EQ(server->getMinPlayerDistance(CVector3(0, 0, 0)), 1e10f);
    EXPECT_EQ(client->getGameTime(), 0.0);
    server->detach();
    client->detach();
    EXPECT_EQ(server->getNetSystem(), nullptr);
    EXPECT_EQ(client->getCanvas(), nullptr);
    EXPECT_EQ(client->getCameraPosition(), CVector3(0, 0, 0));
    session->setGame(game.get());
}

TEST_F(MapSaves, TheItemAndObjectBuildersReachTheRealServerAndNothingAfterTheGame)
{
    session->shutdown();
    qel_refptr<NewGame> real(new NewGame());
    session->setGame(real.get());
    session->startMapSession(CQelString(u"maps/a.map"), true);
    qel_refptr<CLocalServerAccess> access(new CLocalServerAccess(session.get()));
    Server* server = access->getServer();
    ASSERT_NE(server, nullptr);
    const CVector3 none(0, 0, 0);
    qel_refptr<CVoxelMeshDescription> object(new CVoxelMeshDescription());
    object->setMode(CVoxelMeshDescription::vmmNone);
    object->setName(CQelString(u"Mod_Crate"));
    object->setItemName(CQelString(u"Crate"));
    object->setWorldMesh(CQelString(u"models/items/voxelentitiesB.qel3d$TEST"));
    auto build = [&] {
        return std::vector<std::pair<std::string, GameEntity*>>{
            {"Mod_Apple",
             access->createSimpleInventoryItem(u"Mod_Apple", u"Apple", u"", u"", 4, u"", 0.2f, 1, 5, nullptr)},
            {"Mod_Book", access->createBookItem(u"Mod_Book", u"Book", u"", u"", 4, u"", 1, 1, u"Text", nullptr)},
            {"Mod_Manual", access->finishedBookItem(u"Mod_Manual", u"Manual", u"", u"", 4, u"", 1, 1, u"Text", nullptr)},
            {"Mod_Sword", access->createSimpleHandTool(u"Mod_Sword", u"Sword", u"", u"Sword", 4,
                                                       u"models/items/handtoolsworld.qel3d$SWORD",
                                                       u"models/items/handtools.qel3d$SWORD", none, none,
                                                       CVector3(1, 1, 1), u"!SWORD", 1, 1, 5, 1, 0.1f, 2, none, 0,
                                                       nullptr)},
            {"Mod_Bolt", access->createSimpleBullet(u"Mod_Bolt", u"Bolt", u"", u"", 4, u"", 1, 4, 12, 8, 0, 1, nullptr)},
            {"Mod_Pouch", access->createInventoryEntity(u"Mod_Pouch", u"", u"Pouch", u"", nullptr, 0, nullptr)},
            {"Mod_Crate", access->createVoxelMeshEntity(object.get())},
        };
    };
    for (const auto& [name, cls] : build()) {
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(toUtf8(cls->getEntityName()), name);
    }
    // The server's own refusals come through: a taken name, a food whose
    // health is no number, an object without description.
    testsupport::LogCapture log;
    EXPECT_EQ(access->createSimpleInventoryItem(u"Mod_Apple", u"Apple", u"", u"", 4, u"", 0.2f, 1, 5, nullptr),
              nullptr);
    EXPECT_EQ(access->createSimpleInventoryItem(u"Mod_Pear", u"Pear", u"", u"", 4, u"", 0.2f, 1,
                                                std::numeric_limits<float>::quiet_NaN(), nullptr),
              nullptr);
    EXPECT_EQ(access->createVoxelMeshEntity(nullptr), nullptr);
    EXPECT_GE(log.lines.size(), 3u);
    // A classic map has no voxel world to bind plant nodes to.
    EXPECT_EQ(access->ostrel_createSmallPlantInfo(), nullptr);
    EXPECT_EQ(access->ostrel_createLeaf2Info(), nullptr);

    // Once the game is gone every builder answers null (the names are free
    // again, so only the missing server refuses them).
    session->shutdown();
    object->setName(CQelString(u"Mod_Crate2"));
    for (const auto& [name, cls] : build())
        EXPECT_EQ(cls, nullptr) << name;
    session->setGame(game.get());
}

namespace {

using Voxels = Array3DYContainer<TOstrelData>;

// A voxel under the player's start, up from the middle height of the world
// (the start itself lies at the top until the player finds the ground).
CIVector3 voxelAbove(COstrelController* controller, int up)
{
    const CVector3 start = controller->getPlayerStart();
    const float size = controller->getVoxelSize();
    return CIVector3(int(std::floor(start.x / size)), controller->getWorldVoxelHeight() / 2 + up,
                     int(std::floor(start.z / size)));
}

// One voxel of the block type written as a building job writes (mode 5),
// its area loaded first.
void putVoxel(LocalEntityManager* manager, const CIVector3& at, uint32_t type)
{
    const CVector3 p = manager->voxelToPosition(at);
    manager->loadVoxelArea(CBox(p.x - 1, p.y - 1, p.z - 1, p.x + 2, p.y + 2, p.z + 2), 1);
    qel_refptr<Voxels> one(new Voxels());
    one->m_origin = at;
    one->m_array.setSize(CIVector3(1, 1, 1));
    one->setData(at, TOstrelData(type, 0, 0));
    manager->setVoxelArray(at, CIVector3(), *one, 5);
}

uint32_t typeAt(LocalEntityManager* manager, const CIVector3& at)
{
    const CVector3 p = manager->voxelToPosition(at);
    manager->loadVoxelArea(CBox(p.x - 1, p.y - 1, p.z - 1, p.x + 2, p.y + 2, p.z + 2), 1);
    return manager->getVoxel(at).getType();
}

double playerFileTime(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == "player.xqel") {
            qel_refptr<CXQelDocument> document(new CXQelDocument());
            if (document->loadFromFile(fromUtf8(entry.path().string())) != 0)
                return -1;
            CXNode* extern_ = document->getRoot()->getNodeByName(CQelString(u"externdata"));
            return extern_ ? extern_->getPropDouble(CQelString(u"gametime"), -2) : -3;
        }
    return -4;
}

constexpr const char* kKilledWorld = "ORB_SESSION_KILLED_WORLD";

} // namespace

TEST_F(SessionLife, AGameKilledAfterItsAutosaveComesBackExactlyAsSaved)
{
    // The child of the death test runs this body again: it finds the world
    // the parent prepared through the environment.
    std::string folder = std::getenv(kKilledWorld) ? std::getenv(kKilledWorld) : "";
    if (folder.empty()) {
        copyGeneratedWorld();
        folder = (dir / "maps").string();
    }
    const CQelString worldFile = fromUtf8(folder + "/W.ozemap");
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv(kKilledWorld, folder.c_str(), 1);
    EXPECT_EXIT(
        {
            session->startVoxelSession(worldFile, nullptr);
            if (!session->isRunning())
                std::_Exit(3);
            COstrelController* controller = session->made.get();
            LocalEntityManager* manager = session->getEntityManager();
            session->think(10.0);
            putVoxel(manager, voxelAbove(controller, 6), 5);
            // The autosave of the game layer.
            controller->writeAllSegments(false, true, false);
            if (controller->savePlayerFile() != 0)
                std::_Exit(4);
            // Changes nobody saves, then the kill (the parent learns what
            // the second voxel held).
            std::ofstream(folder + "/second.txt") << typeAt(manager, voxelAbove(controller, 9));
            session->think(100.0);
            putVoxel(manager, voxelAbove(controller, 6), 6);
            putVoxel(manager, voxelAbove(controller, 9), 6);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ::unsetenv(kKilledWorld);
    GTEST_FLAG_SET(death_test_style, style);

    // The player file and its backups read; the new session finds exactly
    // the saved state.
    EXPECT_DOUBLE_EQ(playerFileTime(folder), 10.0);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("player.xqel", 0) == 0) {
            qel_refptr<CXQelDocument> document(new CXQelDocument());
            EXPECT_EQ(document->loadFromFile(fromUtf8(entry.path().string())), 0) << entry.path();
        }
    session->startVoxelSession(worldFile, nullptr);
    ASSERT_TRUE(session->isRunning());
    EXPECT_DOUBLE_EQ(session->getTime(), 10.0);
    EXPECT_EQ(typeAt(session->getEntityManager(), voxelAbove(session->made.get(), 6)), 5u);
    uint32_t second = 99;
    std::ifstream(folder + "/second.txt") >> second;
    ASSERT_NE(second, 99u);
    ASSERT_NE(second, 6u);
    EXPECT_EQ(typeAt(session->getEntityManager(), voxelAbove(session->made.get(), 9)), second);
}


namespace {

// Every file of the world's folders and its bytes, but the lock a running
// game holds.
std::map<std::string, std::string> worldFiles(const std::filesystem::path& maps)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(maps))
        if (entry.is_regular_file() && entry.path().filename() != "world.lock")
            files[std::filesystem::relative(entry.path(), maps).string()] = testsupport::readFile(entry.path());
    return files;
}

void halve(const std::filesystem::path& file)
{
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

// The last of the messages the start of a world hands the program to tell
// the player ("" when none).
std::string lastStartMessage(LocalClientServer& session)
{
    const std::vector<CQelString> messages = session.takeStartMessages();
    return messages.empty() ? std::string() : toUtf8(messages.back());
}

} // namespace

// The start of a world tells the player, as the HUD's message and beside it
// in the log, what it could not take as it was saved, and changes no file.
TEST_F(SessionLife, ADamagedPlayerFileIsToldAndNothingOfTheWorldIsChanged)
{
    const std::string older = "Your player file in this world could not be read, so its previous version was "
                              "taken: your position and inventory are as they were one save before. The damaged "
                              "file is kept as it is.";
    const std::string reset = "Your player file in this world could not be read: you start at the world's start "
                              "with a new inventory. The damaged file is kept as it is.";
    const struct {
        std::vector<const char*> damaged;
        const std::string& told;
        bool placedAtStart;
    } cases[] = {{{"player.xqel"}, older, false}, {{"player.xqel", "player.xqelold1", "player.xqelold2"}, reset, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged.size());
        // Two sessions save the player file: it has its current version
        // and a backup, as the game writes them.
        copyGeneratedWorld();
        for (int i = 0; i < 2; ++i) {
            startWorld(false);
            ASSERT_TRUE(session->isRunning());
            session->think(5.0);
            endGame();
            COzeCreateVoxelArray::releaseShared();
            makeSession();
        }
        const std::filesystem::path terrain = dir / "maps" / "W.ozemap_ozeterrain";
        for (const char* name : c.damaged) {
            ASSERT_TRUE(std::filesystem::exists(terrain / name)) << name;
            halve(terrain / name);
        }
        const auto before = worldFiles(dir / "maps");
        calls.clear();
        startWorld(false);
        ASSERT_TRUE(session->isRunning());
        EXPECT_EQ(toUtf8(session->getStartNotice()), c.told);
        EXPECT_EQ(lastStartMessage(*session), c.told) << "the player's message";
        EXPECT_EQ(journalHas("server.loadPlayer"), !c.placedAtStart);
        EXPECT_EQ(journalHas("server.placePlayerAtStart"), c.placedAtStart);
        EXPECT_EQ(worldFiles(dir / "maps"), before) << "the start changes no file";
        endGame();
        COzeCreateVoxelArray::releaseShared();
        makeSession();
    }
}

TEST_F(SessionLife, ASaveThatDidNotFinishIsDroppedAndTheStartSaysTheWorldIsAsItWasSavedBefore)
{
    copyGeneratedWorld();
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    session->think(5.0);
    endGame();
    COzeCreateVoxelArray::releaseShared();
    makeSession();

    // A save cut short before its record: the game's own writers staged a
    // new player file and world document beside the saved ones.
    const std::filesystem::path maps = dir / "maps";
    const auto saved = worldFiles(maps);
    {
        CSaveSet cut(path("maps/W.ozemap_ozeterrain"));
        for (const char* name : {"maps/W.ozemap_ozeterrain/player.xqel", "maps/W.ozemap"}) {
            qel_refptr<CMemoryStream> bytes(new CMemoryStream);
            ASSERT_EQ(bytes->loadFromFile(path(name)), 0);
            bytes->write("changed", 7);
            ASSERT_EQ(cut.stage(path(name), *bytes), 0);
        }
    }
    ASSERT_TRUE(std::filesystem::exists(maps / "W.ozemap.staged"));
    testsupport::LogCapture log;
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    const std::string told = "The last save of this world did not finish. The world is as it was at the save before.";
    EXPECT_EQ(toUtf8(session->getStartNotice()), told);
    EXPECT_EQ(lastStartMessage(*session), told) << "the player's message";
    EXPECT_TRUE(log.contains("did not finish; the world is as it was saved before"));
    EXPECT_DOUBLE_EQ(session->getTime(), 5.0) << "the saved player file is read";
    EXPECT_EQ(worldFiles(maps), saved) << "the staged files go, the saved ones stay as they were";
    endGame();
    COzeCreateVoxelArray::releaseShared();
    makeSession();

    // A save killed inside the first file it staged: only that file's
    // temporary is there, and the start says the same.
    const std::string partial = "maps/W.ozemap_ozeterrain/player.xqel.staged.tmp" +
                                std::to_string(testsupport::endedProcessId()) + "_1";
    testsupport::writeFile(dir / partial, "half a player fi");
    const auto savedAgain = worldFiles(maps);
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    EXPECT_EQ(toUtf8(session->getStartNotice()), told);
    EXPECT_EQ(lastStartMessage(*session), told) << "the player's message";
    EXPECT_FALSE(std::filesystem::exists(dir / partial)) << "the temporary goes";
    EXPECT_EQ(worldFiles(maps).size(), savedAgain.size() - 1) << "only the temporary goes";
}

// A world whose player file is a link out of its folder is not opened: the
// player is told why, and nothing of the world changes.
TEST_F(SessionLife, AWorldFileLinkedOutOfItsFolderIsRefusedAndThePlayerIsToldWhy)
{
    copyGeneratedWorld();
    const std::filesystem::path player = dir / "maps/W.ozemap_ozeterrain/player.xqel", outside = dir / "player.xqel";
    std::filesystem::rename(player, outside);
    std::filesystem::create_symlink(outside, player);
    const auto before = worldFiles(dir / "maps");
    startWorld(false);
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(toUtf8(session->getStartRefusal()),
              "A file of this world is a link to a place outside the world's folder, so the world was not opened. "
              "Nothing of it was read or changed; put the file itself in place of the link.");
    EXPECT_EQ(worldFiles(dir / "maps"), before);
    EXPECT_TRUE(std::filesystem::is_symlink(player));
}

TEST_F(SessionLife, AGenerationWaitsForTheWorldMapsButtonAndTheSceneGetsItsVoxelTree)
{
    auto scene = std::make_unique<scenemanager::SceneCore>(nullptr, nullptr);
    world.setSceneManager(scene.get());
    settings.waitForMap = true;
    session->pressAt = 1000000; // set below, once the levels are polled
    // The levels poll too; the button is pressed 5 polls into the wait.
    // While the world is made, the world map's tiles are dropped as the map
    // lets them go.
    struct Pressing : CSessionProgress {
        TableSession* session = nullptr;
        sessiontest::ProgressRecorder* inner = nullptr;
        bool tilesFreed = false;
        static bool freesTiles(COstrelController* controller)
        {
            C2DResourceController* map = controller ? controller->getFarViewController(0) : nullptr;
            auto* tiles = map ? dynamic_cast<COzeRoot2DInterface*>(map->getInterface()) : nullptr;
            return tiles && tiles->getFreeOnRelease();
        }
        void showProgress(CQelCanvas* c, const CQelString& caption, const CQelString& detail, float f, bool g,
                          const CQelString& tip) override
        {
            inner->showProgress(c, caption, detail, f, g, tip);
            if (toUtf8(detail) == "Finishing (this will take some time)") {
                session->pressAt = session->polls + 5;
                tilesFreed = freesTiles(session->made.get());
            }
        }
        void setProgress(CQelCanvas* c, const CQelString& caption, const CQelString& detail, float f) override
        {
            inner->setProgress(c, caption, detail, f);
        }
    } pressing;
    pressing.session = session.get();
    pressing.inner = &progress;
    session->setProgressDisplay(&pressing);
    startWorld();
    ASSERT_TRUE(session->isRunning());
    EXPECT_TRUE(session->sawWorldMap);
    EXPECT_EQ(session->polls, session->pressAt) << "the wait ends at the press";
    EXPECT_TRUE(pressing.tilesFreed) << "the generation's world map keeps every tile it let go";
    EXPECT_FALSE(Pressing::freesTiles(session->made.get())) << "the game's own map region keeps its tiles";
    EXPECT_EQ(session->getWorldMap(), nullptr) << "the map goes before the terrain is built";
    EXPECT_EQ(session->getDesktop()->painter.get(), nullptr) << "no cloud background after the generation";
    EXPECT_TRUE(world.searchFolders().empty());
    EXPECT_EQ(session->getCloudModel(), nullptr) << "no cloud file here";

    auto* tree = dynamic_cast<scenemanager::VoxelTreeStructure*>(scene->getStructure());
    ASSERT_NE(tree, nullptr);
    COstrelController* controller = session->made.get();
    const float voxel = controller->getVoxelSize();
    EXPECT_FLOAT_EQ(tree->getCellExtent().x, 16 * voxel * 128);
    EXPECT_FLOAT_EQ(tree->getCellExtent().y, 16 * float(controller->getWorldVoxelHeight()) * voxel * 0.0625f);
    session->shutdown();
    world.setSceneManager(nullptr);
}

TEST_F(SessionLife, AnOrderlyShutdownKeepsTheTimeAndAVoxelEditForTheNextSession)
{
    copyGeneratedWorld();
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    session->think(12.5);
    const CIVector3 at = voxelAbove(session->made.get(), 3);
    putVoxel(session->getEntityManager(), at, 5);
    ASSERT_EQ(session->getEntityManager()->getVoxel(at).getType(), 5u);
    endGame();
    COzeCreateVoxelArray::releaseShared();

    makeSession();
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    EXPECT_DOUBLE_EQ(session->getTime(), 12.5) << "the session time comes from \"gametime\"";
    EXPECT_EQ(typeAt(session->getEntityManager(), at), 5u);
}

TEST_F(SessionLife, TheRealGameKeepsThePlayersPlaceItemsAndHealthAndAPlacedEntityOnceAcrossAShutdown)
{
    copyGeneratedWorld();
    realGame = new NewGame();
    session->setGame(realGame.get());
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    qel_refptr<CLocalServerAccess> access(new CLocalServerAccess(session.get()));
    Server* server = access->getServer();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->getPlayersCount(), 1);
    session->think(3.0);
    // The node types of a mod's plants bind to this world's controller.
    {
        std::unique_ptr<CSmallPlantInfo> plant(access->ostrel_createSmallPlantInfo());
        std::unique_ptr<CLeaf2NodeInfo> leaf(access->ostrel_createLeaf2Info());
        EXPECT_NE(plant, nullptr);
        EXPECT_NE(leaf, nullptr);
    }

    EntityInstance* player = server->getPlayer(0);
    GameEntity* playerClass = gameClassOf(player);
    ASSERT_NE(playerClass, nullptr);
    InventoryModul* bag = playerClass->getInventory();
    auto* rules = dynamic_cast<FirstPersonGameRules*>(playerClass->getGameRules());
    ASSERT_TRUE(bag && rules);
    EntityClass* ammo = server->getAmmoClass();
    ASSERT_NE(ammo, nullptr);
    const int ammoBefore = bag->getItemCount(player, ammo, true);
    bag->addItems(player, ammo, 7, false);
    const int ammoCarried = bag->getItemCount(player, ammo, true);
    ASSERT_EQ(ammoCarried, ammoBefore + 7);
    rules->setHealth(player, 37.0f);
    const CVector3 place = session->made->getPlayerStart() + CVector3(2.0f, -3.0f, 1.5f);
    player->ei_setPosition(place);
    // An entity placed beside the player, in a loaded segment.
    const CVector3 crateAt = place + CVector3(3.0f, 0.0f, 0.0f);
    Entity* crate = access->createEntity(CQelString(u"Item_Apple"), crateAt, NetRotation());
    ASSERT_NE(crate, nullptr);
    ASSERT_LT(crate->ei_getPosition().distanceTo(crateAt), 0.01f);
    auto placedNear = [&](Server* s) {
        int n = 0;
        for (int i = 0; i < s->getEntityCount(); ++i)
            if (Entity* e = s->getEntity(i))
                if (e != s->getPlayer(0) && e->ei_getPosition().distanceTo(crateAt) < 0.5f)
                    ++n;
        return n;
    };
    ASSERT_EQ(placedNear(server), 1);
    const CIVector3 at = voxelAbove(session->made.get(), 4);
    putVoxel(session->getEntityManager(), at, 5);
    LocalEntityManager* manager = session->getEntityManager();
    ASSERT_NE(manager->getSky(), nullptr);
    manager->setDayTime(30000.0);
    manager->setCurrentDay(3);
    const double time = session->getTime();
    endGame();
    access = nullptr;
    COzeCreateVoxelArray::releaseShared();

    testsupport::LogCapture log;
    makeSession();
    realGame = new NewGame();
    session->setGame(realGame.get());
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    server = dynamic_cast<Server*>(session->getServer());
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->getPlayersCount(), 1);
    EXPECT_DOUBLE_EQ(session->getTime(), time) << "the session time comes from \"gametime\"";
    player = server->getPlayer(0);
    playerClass = gameClassOf(player);
    ASSERT_NE(playerClass, nullptr);
    EXPECT_LT(player->ei_getPosition().distanceTo(place), 0.01f);
    EXPECT_EQ(playerClass->getInventory()->getItemCount(player, server->getAmmoClass(), true), ammoCarried);
    EXPECT_FLOAT_EQ(dynamic_cast<FirstPersonGameRules*>(playerClass->getGameRules())->getHealth(player), 37.0f);
    EXPECT_EQ(typeAt(session->getEntityManager(), at), 5u);
    EXPECT_DOUBLE_EQ(session->getEntityManager()->getDayTime(), 30000.0);
    EXPECT_EQ(session->getEntityManager()->getCurrentDay(), 3);
    EXPECT_EQ(placedNear(server), 1) << "the apple comes back exactly once";
    EXPECT_EQ(log.countContaining("Double Entity!"), 0);
    session->shutdown();
    session->setGame(game.get());
}

namespace {

// Renames every stored entity of one class in a binary document file (the
// player file); the number renamed.
int renameStoredClass(const std::filesystem::path& file, const char16_t* from, const char16_t* to)
{
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    EXPECT_EQ(document->loadFromFile(fromUtf8(file.string())), 0);
    int renamed = 0;
    const std::function<void(CXNode&)> walk = [&](CXNode& node) {
        if (node.getPropString(u"entityclass", CQelString()) == CQelString(from, false)) {
            node.setPropString(u"entityclass", CQelString(to, false));
            ++renamed;
        }
        for (int i = 0; i < node.getChildCount(); ++i)
            walk(*node.getChild(i));
    };
    walk(*document->getRoot());
    EXPECT_EQ(document->saveToFile(fromUtf8(file.string())), 0);
    return renamed;
}

} // namespace

// The player's items of a class that is not there this time (a mod's, say)
// are kept aside: the start tells which, the save of that game keeps them in
// the player file, and once the class is there again they are back.
TEST_F(SessionLife, ThePlayersItemsOfAClassThatIsNotThereAreToldKeptAsideAndComeBackWithIt)
{
    copyGeneratedWorld();
    realGame = new NewGame();
    session->setGame(realGame.get());
    const auto carried = [&](const char16_t* name) {
        auto* server = dynamic_cast<Server*>(session->getServer());
        EntityInstance* player = server ? server->getPlayer(0) : nullptr;
        EntityClass* cls = server ? server->getEntityClassByName(CQelString(name, false)) : nullptr;
        return player && cls ? int(gameClassOf(player)->getInventory()->getItemCount(player, cls, true)) : -1;
    };
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    const int before = carried(u"Item_Apple");
    {
        auto* server = dynamic_cast<Server*>(session->getServer());
        EntityInstance* player = server->getPlayer(0);
        gameClassOf(player)->getInventory()->addItems(player, server->getEntityClassByName(u"Item_Apple"), 5);
    }
    endGame();
    COzeCreateVoxelArray::releaseShared();
    const std::filesystem::path playerFile = dir / "maps/W.ozemap_ozeterrain/player.xqel";
    const int entries = renameStoredClass(playerFile, u"Item_Apple", u"Own_Gem");
    ASSERT_GE(entries, 1);

    makeSession();
    realGame = new NewGame();
    session->setGame(realGame.get());
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    const std::string told =
        "Kept aside in your inventory until their mod is installed again: " + std::to_string(before + 5) + " Own_Gem.";
    EXPECT_EQ(toUtf8(session->getStartNotice()), told);
    EXPECT_EQ(lastStartMessage(*session), told) << "the player's message";
    EXPECT_EQ(carried(u"Item_Apple"), 0);
    endGame();
    COzeCreateVoxelArray::releaseShared();
    EXPECT_EQ(renameStoredClass(playerFile, u"Own_Gem", u"Item_Apple"), entries) << "the save kept them";

    makeSession();
    realGame = new NewGame();
    session->setGame(realGame.get());
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    EXPECT_EQ(carried(u"Item_Apple"), before + 5) << "back with their class";
    EXPECT_TRUE(session->getStartNotice().isEmpty());
    session->shutdown();
    session->setGame(game.get());
}

namespace {

// What the kill test below saves of the real game: the ammunition the player
// carries, the time of day and a voxel above the start.
struct SavedGame {
    int ammo = -1;
    double dayTime = -1;
    uint32_t voxel = 0;
    bool operator==(const SavedGame&) const = default;
};

SavedGame readGame(LocalClientServer* session, COstrelController* controller)
{
    SavedGame state;
    auto* server = dynamic_cast<Server*>(session->getServer());
    EntityInstance* player = server ? server->getPlayer(0) : nullptr;
    GameEntity* playerClass = player ? gameClassOf(player) : nullptr;
    if (!playerClass || !playerClass->getInventory())
        return state;
    state.ammo = playerClass->getInventory()->getItemCount(player, server->getAmmoClass(), true);
    state.dayTime = session->getEntityManager()->getDayTime();
    state.voxel = typeAt(session->getEntityManager(), voxelAbove(controller, 4));
    return state;
}

// Adds ammunition, sets the time of day and the voxel: the state after.
SavedGame changeGame(LocalClientServer* session, COstrelController* controller, int ammo, double dayTime,
                     uint32_t voxel)
{
    auto* server = dynamic_cast<Server*>(session->getServer());
    EntityInstance* player = server ? server->getPlayer(0) : nullptr;
    GameEntity* playerClass = player ? gameClassOf(player) : nullptr;
    if (!playerClass || !playerClass->getInventory())
        return SavedGame();
    playerClass->getInventory()->addItems(player, server->getAmmoClass(), ammo, false);
    session->getEntityManager()->setDayTime(dayTime);
    putVoxel(session->getEntityManager(), voxelAbove(controller, 4), voxel);
    return readGame(session, controller);
}

constexpr const char* kSaveWorld = "ORB_SESSION_SAVE_WORLD";
constexpr const char* kSaveStop = "ORB_SESSION_SAVE_STOP";
std::string g_saveStop;
bool g_recorded = false;

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The save's stop points: "staged" kills once the player file is staged
// (the record not yet written), "rotated" after the first step of putting
// the files in place (the record written). Every stop point in turn is the
// controller's own test (scenemanager_tests.WorldSaveTest); this one
// checks the real game's player file and inventory on both sides.
void stopTheSave(const std::string& path)
{
    if (g_saveStop == "staged" && endsWith(path, "player.xqel.staged"))
        std::raise(SIGKILL);
    if (endsWith(path, "save.generation"))
        g_recorded = true;
    else if (g_saveStop == "rotated" && g_recorded)
        std::raise(SIGKILL);
}

// A suite of its own: its five game starts run beside the other suites.
class SessionKilledSave : public SessionLife {};

} // namespace

// Run by the test below in a child process: starts the real game on the
// world it names, changes the game and saves, killed at the stop point named.
TEST_F(SessionKilledSave, DISABLED_ChildSavesTheRealGameAndIsKilled)
{
    const char* world = std::getenv(kSaveWorld);
    const char* stop = std::getenv(kSaveStop);
    if (!world || !stop)
        GTEST_SKIP() << "run by ARealGameKilledInItsSaveComesBackAsOneWholeSave";
    realGame = new NewGame();
    session->setGame(realGame.get());
    session->startVoxelSession(fromUtf8(world), nullptr);
    ASSERT_TRUE(session->isRunning());
    changeGame(session.get(), session->made.get(), 5, 50000.0, 6);
    g_saveStop = stop;
    CSaveSet::setStopPoint(stopTheSave);
    session->made->saveWorld(false, true, false);
    CSaveSet::setStopPoint(nullptr);
    ADD_FAILURE() << "the save was not stopped at " << stop;
}

TEST_F(SessionKilledSave, ARealGameKilledInItsSaveComesBackAsOneWholeSave)
{
    copyGeneratedWorld();
    auto startRealGame = [&] {
        realGame = new NewGame();
        session->setGame(realGame.get());
        startWorld(false);
    };
    auto endRealGame = [&] {
        endGame();
        COzeCreateVoxelArray::releaseShared();
        makeSession();
    };
    // Save A: the game as a shutdown saves it.
    startRealGame();
    ASSERT_TRUE(session->isRunning());
    const SavedGame saveA = changeGame(session.get(), session->made.get(), 7, 30000.0, 5);
    ASSERT_GE(saveA.ammo, 7);
    endRealGame();
    const std::filesystem::path maps = dir / "maps", pristine = dir / "pristine";
    std::filesystem::copy(maps, pristine, std::filesystem::copy_options::recursive);
    const SavedGame saveB{saveA.ammo + 5, 50000.0, 6};

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* stop : {"staged", "rotated"}) {
        SCOPED_TRACE(stop);
        std::filesystem::remove_all(maps);
        std::filesystem::copy(pristine, maps, std::filesystem::copy_options::recursive);
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWith(
            {}, {std::string(kSaveWorld) + "=" + toUtf8(path("maps/W.ozemap")), std::string(kSaveStop) + "=" + stop});
        options.timeoutSeconds = 300;
        const testsupport::ProgramRun run = testsupport::runProcess(
            {self, "--gtest_filter=SessionKilledSave.DISABLED_ChildSavesTheRealGameAndIsKilled",
             "--gtest_also_run_disabled_tests"},
            options);
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        EXPECT_FALSE(run.exited) << run.output;

        startRealGame();
        ASSERT_TRUE(session->isRunning());
        const SavedGame loaded = readGame(session.get(), session->made.get());
        const bool before = std::string(stop) == "staged";
        EXPECT_TRUE(loaded == (before ? saveA : saveB))
            << "ammo " << loaded.ammo << ", time " << loaded.dayTime << ", voxel " << loaded.voxel;
        EXPECT_EQ(session->made->getSaveRecovery().fellBack, before);
        EXPECT_EQ(lastStartMessage(*session) == "The last save of this world did not finish. The world is as it was at "
                                       "the save before.",
                  before);
        endRealGame();
    }
}

TEST_F(SessionLife, TheRealGameKeepsThePlayersHeadingAndPitchAcrossAShutdownAndTheCameraLooksThatWay)
{
    copyGeneratedWorld();
    realGame = new NewGame();
    session->setGame(realGame.get());
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    Server* server = dynamic_cast<Server*>(session->getServer());
    ASSERT_NE(server, nullptr);
    session->think(1.0);
    EntityInstance* player = server->getPlayer(0);
    ASSERT_NE(player, nullptr);
    NetRotation turned;
    turned.angles = CVector3(30.0f, 125.0f, 0.0f);
    player->ei_setRotation(turned);
    // Then the mouse turns it further, as the game layer hands it on.
    for (int i = 0; i < 3; ++i) {
        NetMouseEvent look;
        look.fx = 4.0f;
        look.fy = 3.0f;
        session->mousePosition(look);
        session->think(0.05);
        session->updateView(0.05);
    }
    const CVector3 saved = player->ei_getRotation().angles;
    ASSERT_GT(std::fabs(saved.y - 125.0f) + std::fabs(saved.x - 30.0f), 1.0f) << "the mouse turns the player";
    ASSERT_NE(world.getCamera(), nullptr);
    const CVector3 cameraBefore = world.getCamera()->getRotation();
    endGame();
    COzeCreateVoxelArray::releaseShared();

    makeSession();
    realGame = new NewGame();
    session->setGame(realGame.get());
    startWorld(false);
    ASSERT_TRUE(session->isRunning());
    server = dynamic_cast<Server*>(session->getServer());
    ASSERT_NE(server, nullptr);
    for (int i = 0; i < 5; ++i) {
        session->think(0.05);
        session->updateView(0.05);
    }
    const CVector3 loaded = server->getPlayer(0)->ei_getRotation().angles;
    EXPECT_NEAR(loaded.x, saved.x, 0.1f);
    EXPECT_NEAR(loaded.y, saved.y, 0.1f);
    const CVector3 cameraAfter = world.getCamera()->getRotation();
    EXPECT_NEAR(cameraAfter.x, cameraBefore.x, 0.1f);
    EXPECT_NEAR(cameraAfter.y, cameraBefore.y, 0.1f);
    session->shutdown();
    session->setGame(game.get());
}
