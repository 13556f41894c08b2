// The life of a game on a real voxel world in a temporary folder: the voxel
// start-up (first time and again), the game and map saves and their reading,
// shutdown, and the entity control after the session has gone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <limits>

#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "io/XmlDocument.h"
#include "manager/LocalEntityManager.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "session/LocalClientServer.h"
#include "session/MapInfo.h"
#include "session/NetEntityControl.h"
#include "support/OstrelTablesFixture.h"
#include "support/ProgressRecorder.h"
#include "support/RecordingGame.h"
#include "text/TextConvert.h"
#include "voxel/mesh/OstrelTerrain.h"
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

protected:
    qel_refptr<COstrelController> createVoxelController(CQelEntityControl* control) override
    {
        static const int32_t cell[2] = {128, 128};
        made = new COstrelController(getWorld(), control, nullptr, cell, m_setup());
        return made;
    }

public:
    qel_refptr<COstrelController> made;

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
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        rememberMainThread();
        game->setJournal(&calls);
        makeSession();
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
    qel_refptr<TableSession> session;
};

} // namespace

TEST(SessionLifeRules, LodScaleIsClampedBeforeItIsTruncatedAndSizesGiveHalfExtents)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float setting;
        int scale;
    } lods[] = {{1.9f, 1}, {2.0f, 2}, {0.0f, 0}, {-3.0f, 0}, {1e30f, LocalClientServer::kMaxLodScale},
                {inf, 1}, {std::nanf(""), 1}};
    for (const auto& c : lods)
        EXPECT_EQ(LocalClientServer::lodScaleOf(c.setting), c.scale) << c.setting;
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
    for (const std::string& line : progress.lines)
        if (line.find("|Complete Jobs|") != std::string::npos)
            EXPECT_EQ(line.back(), '|') << line;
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
                           "server.placePlayerAtStart", "server.saveMaterialIDs"};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(journalAt(order[i - 1]), journalAt(order[i])) << order[i];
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
}

TEST_F(SessionLife, ShutdownSavesThePlayerFileAndAnExistingWorldReadsItBack)
{
    startWorld();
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

    // The player file is XML an independent parser reads, with the time.
    std::string playerFile;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename() == "player.xqel")
            playerFile = entry.path().string();
    ASSERT_FALSE(playerFile.empty()) << "no player file under " << dir;
    EXPECT_EQ(std::system(("xmllint --noout '" + playerFile + "'").c_str()), 0);
    qel_refptr<CXMLDocument> document(new CXMLDocument());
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
    startWorld();
    qel_refptr<COstrelController> controller = session->made;
    qel_refptr<CQelEntityControl> control(controller->getEntityControl());
    ASSERT_NE(control.get(), nullptr);
    qel_refptr<COstrelTerrain> terrain(session->getTerrain());
    session->shutdown();
    session->setGame(nullptr);
    session = nullptr;
    // The controller and the control outlive the session (the terrain still
    // holds them); every call is neutral.
    std::vector<qel_refptr<ReferenceQelOB>> list;
    control->findEntitiesInBox(CBox(-10, -10, -10, 10, 10, 10), list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(control->electronicChanged(CIVector3(1, 2, 3)), 0);
    EXPECT_EQ(control->createEntityAt(CQelString(u"X"), CVector3(0, 0, 0), CVector3(0, 0, 0)).get(), nullptr);
    control->showProgress(CQelString(u"t"), CQelString(u"x"), 0.5f, false);
    control->wakeUpEntities(CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(controller->savePlayerFile(), 0);
    terrain = nullptr;
    controller = nullptr;
}

TEST_F(SessionLife, MapGroupsBecomeEntitiesButSkiesNever)
{
    CGroup* root = world.getMainGroup();
    auto add = [&](const char16_t* name, const CVector3& at) {
        auto* g = new CGroup(root, &world);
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
    startWorld();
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
    startWorld();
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
