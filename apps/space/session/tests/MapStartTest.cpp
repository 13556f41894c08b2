// The map session's start-up on classic maps written by the scene world's
// own writer: the main group's static body, sky markers, placeholders, the
// "World" mark of the map's materials, the order of the game's parts and a
// second start on a running session.
#include <gtest/gtest.h>

#include <algorithm>

#include "body/Body.h"
#include "bullet/BulletEngine.h"
#include "canvas/RecordingCanvas.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "manager/LocalEntityManager.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "session/LocalClientServer.h"
#include "support/ModelFiles.h"
#include "support/ProgressRecorder.h"
#include "support/RecordingGame.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A server that knows the entity class "Lamp" (and "Ground", which the
// main group is named in one map).
class LampServer : public gametest::RecordingServer {
public:
    using RecordingServer::RecordingServer;
    bool hasEntityClass(const CQelString& name) override
    {
        return name == CQelString(u"Lamp") || name == CQelString(u"Ground");
    }
    QelGame::Entity* createEntityFromNetGroup(CQelOB* group) override
    {
        note("server.createEntityFromNetGroup " + toUtf8(static_cast<CGroup*>(group)->getName()));
        return nullptr;
    }
};

class LampGame : public gametest::RecordingGame {
public:
    explicit LampGame(gametest::Journal* calls) : RecordingGame(calls), m_calls(calls) {}
    QelGame::NetServer* createServer(QelGame::NetSystem* system, QelGame::NetServerSystem* serverSystem) override
    {
        RecordingGame::createServer(system, serverSystem);
        delete server;
        server = new LampServer(m_calls);
        return server;
    }

private:
    gametest::Journal* m_calls;
};

struct MapStart : ::testing::Test {
    MapStart()
    {
        session = new LocalClientServer(&world, engine.get(), nullptr);
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
    }
    ~MapStart() override
    {
        session->shutdown();
        session->setGame(nullptr);
    }
    CGroup* child(int i) const { return dynamic_cast<CGroup*>(world.getMainGroup()->getChild(i)); }
    CGroup* named(const char16_t* name) const
    {
        CGroup* root = world.getMainGroup();
        for (int i = 0; i < root->getChildCount(); ++i)
            if (CGroup* g = child(i); g && g->getName() == CQelString(name))
                return g;
        return nullptr;
    }
    size_t at(const std::string& line) const
    {
        return size_t(std::find(calls.begin(), calls.end(), line) - calls.begin());
    }
    bool has(const std::string& line) const { return at(line) < calls.size(); }

    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    sessiontest::ContentFolder content;
    qel_refptr<testsupport::RecordingCanvas> canvasHolder{new testsupport::RecordingCanvas()};
    qel_refptr<C3DEngine> engine{new C3DEngine(canvasHolder.get())};
    CWorld world{engine.get(), nullptr};
    gametest::Journal calls;
    qel_refptr<LampGame> game{new LampGame(&calls)};
    sessiontest::ProgressRecorder progress;
    qel_refptr<LocalClientServer> session;
};

} // namespace

TEST_F(MapStart, TheMainGroupGetsTheStaticBodyAndTheGameStartsInOrder)
{
    content.writeMap("maps/m.map", {{u"C3DSky", CVector3(1, 2, 3)},
                                    {u"C3DSky", CVector3(4, 5, 6)},
                                    {u"CSky", CVector3(7, 8, 9)},
                                    {u"Lamp", CVector3(0, 1, 0)},
                                    {u"Rock", CVector3(2, 0, 2)}});
    session->startMapSession(CQelString(u"maps/m.map"), true);
    ASSERT_TRUE(session->isRunning());
    EXPECT_EQ(toUtf8(session->getMapFile()), "maps/m.map");

    CGroup* main = child(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getName(), CQelString(u"Ground"));
    EXPECT_EQ(world.getMapRootGroup(), main);
    CQelPHBody* body = main->getPhysicsBody();
    ASSERT_NE(body, nullptr) << "the main group is the map's static body";
    EXPECT_EQ(body->getFlags() & QELPH_BODY_STATIC, QELPH_BODY_STATIC);
    EXPECT_EQ(body->getUserData(), nullptr);
    EXPECT_NE(session->getEntityManager()->getPhysicsWorld(), nullptr);

    // Sky markers and the placeholder are hidden; the later first sky wins;
    // plain scenery stays as it is.
    ASSERT_TRUE(world.hasSkyAnchor(1));
    EXPECT_EQ(world.getSkyAnchor(1), CVector3(4, 5, 6));
    EXPECT_EQ(world.getSkyAnchor(2), CVector3(7, 8, 9));
    EXPECT_FALSE(named(u"Lamp")->isVisible());
    EXPECT_FALSE(named(u"Lamp")->isPickable());
    EXPECT_FALSE(named(u"CSky")->isVisible());
    EXPECT_TRUE(named(u"Rock")->isVisible());
    EXPECT_TRUE(main->isVisible());

    // The map's material carries the mark.
    bool marked = false;
    for (CMaterial* m : engine->materials())
        marked = marked || m->getName() == CQelString(u"rockWorld");
    EXPECT_TRUE(marked);

    const char* order[] = {"server.create", "server.createEntityFromNetGroup Lamp", "server.afterLoad",
                           "client.create", "server.insertPlayer"};
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_TRUE(has(order[i])) << order[i];
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i];
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "server.createEntityFromNetGroup Lamp"), 1);
    EXPECT_NE(session->getPlayer(), nullptr);

    // Shutdown leaves no body behind.
    session->shutdown();
    EXPECT_EQ(main->getPhysicsBody(), nullptr);
    EXPECT_EQ(session->getPlayer(), nullptr);
}

TEST_F(MapStart, TheFirstChildIsAlwaysTheMainGroupAndPlaceholdersWithoutEntitiesOnlyHide)
{
    // The main group bears an entity class's name: still the main group.
    content.writeMap("maps/n.map", {{u"Lamp", CVector3(0, 1, 0)}}, {u"rock"}, u"Ground");
    calls.clear();
    session->startMapSession(CQelString(u"maps/n.map"), false);
    CGroup* main = child(0);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_NE(main->getPhysicsBody(), nullptr);
    EXPECT_FALSE(named(u"Lamp")->isVisible());
    for (const std::string& line : calls)
        EXPECT_EQ(line.find("createEntityFromNetGroup"), std::string::npos) << line;
}

TEST_F(MapStart, AMissingMapRunsWithoutAGameAndASecondStartEndsTheFirstGame)
{
    session->startMapSession(CQelString(u"maps/none.map"), true);
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(session->getServer(), nullptr);
    EXPECT_EQ(session->getClient(), nullptr);
    EXPECT_EQ(session->getPlayer(), nullptr);
    session->updateView(0.1);
    EXPECT_TRUE(calls.empty());

    content.writeMap("maps/one.map", {{u"OneSky", CVector3(0, 0, 0)}}, {u"rock"}, u"One");
    content.writeMap("maps/two.map", {}, {u"sand"}, u"Two");
    session->startMapSession(CQelString(u"maps/one.map"), true);
    CGroup* first = child(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getPhysicsBody(), nullptr);
    calls.clear();
    session->startMapSession(CQelString(u"maps/two.map"), true);
    // The old game went first: one server and one client each.
    EXPECT_LT(at("server.disconnectPlayer"), at("server.create"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "server.destroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "client.destroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "server.create"), 1);
    EXPECT_EQ(toUtf8(session->getMapFile()), "maps/two.map");
    EXPECT_NE(session->getPlayer(), nullptr);
    // The first map left the scene: the second one's main group is first
    // and has the body; nothing of the first map stays.
    ASSERT_NE(child(0), nullptr);
    EXPECT_EQ(child(0)->getName(), CQelString(u"Two"));
    EXPECT_NE(child(0)->getPhysicsBody(), nullptr);
    EXPECT_EQ(named(u"One"), nullptr);
    EXPECT_EQ(named(u"OneSky"), nullptr);
    EXPECT_EQ(world.getMapRootGroup(), child(0));
    // The first map's materials keep their one mark.
    int rocks = 0;
    for (CMaterial* m : engine->materials())
        if (m->getName() == CQelString(u"rockWorldWorld"))
            ++rocks;
    EXPECT_EQ(rocks, 0);
}
