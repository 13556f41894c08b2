// The first minutes of a new game on the game folder's pregenerated world,
// copied as the menus copy it: no monster whose rules refuse the safe zone
// waits near the player start, and standing there at noon hurts nobody.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bullet/BulletEngine.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/FolderMountScope.h"
#include "manager/LocalEntityManager.h"
#include "rules/FirstPersonGameRules.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/Server.h"
#include "session/LocalClientServer.h"
#include "support/FrameDriver.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"
#include "voxel/storage/VoxelOperations.h"

using namespace QelGame;

namespace {

namespace fs = std::filesystem;

// Plays five minutes of a new game on a copied seed world and checks the player's surroundings and
// the log. SetUp copies the world into the temporary folder and builds the session; the test
// starts it, then a frame driver advances it. Harm is found by counting log lines that start with
// the player's hurt message, while refusingNear names the monsters close by for the failure text.
// TearDown shuts the session down before the engine and world it was given are destroyed.
class SafeStart : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        // Has to come first, because the base class provides the folder the copies go to.
        TempFolderTest::SetUp();
        rememberMainThread();
        const fs::path seeds = fs::path(ORB_GAME_DIR) / "seeds";
        fs::create_directories(dir / "maps");
        // The map and its terrain folder are renamed alike, since the folder's name is the map's
        // file name with a suffix. Working on copies leaves the seeds unchanged for other tests.
        fs::copy_file(seeds / "start.ozemap", dir / "maps" / "W.ozemap");
        fs::copy(seeds / "start.ozemap_ozeterrain", dir / "maps" / "W.ozemap_ozeterrain", fs::copy_options::recursive);
        session = new LocalClientServer(&world, engine.get(), nullptr);
        session->setGame(game.get());
    }
    void TearDown() override
    {
        // The session is null if SetUp threw before creating it, for example because a seed file
        // could not be copied; TearDown runs even then.
        if (session) {
            session->shutdown();
            session->setGame(nullptr);
        }
        session = nullptr;
        // Static data that outlives any one session, so it is released after the session is gone.
        COzeCreateVoxelArray::releaseShared();
    }

    // Members are built in this order and destroyed in reverse: the engine takes the canvas and
    // the world takes the engine, so reordering them would pass on objects that do not exist yet.
    testsupport::FolderMountScope folder{ORB_GAME_DIR};
    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    qel_refptr<testsupport::RecordingCanvas> canvasHolder{new testsupport::RecordingCanvas()};
    qel_refptr<C3DEngine> engine{new C3DEngine(canvasHolder.get())};
    CWorld world{engine.get(), nullptr};
    qel_refptr<NewGame> game{new NewGame()};
    qel_refptr<LocalClientServer> session;
};

// False for a null entity, for a class that is no game entity and for rules of another type, so
// only an explicit refusal counts.
bool refusesSafeZone(Entity* entity)
{
    GameEntity* cls = entity ? asGameEntity(entity->getEntityClass()) : nullptr;
    auto* rules = cls ? dynamic_cast<FirstPersonGameRules*>(cls->getGameRules()) : nullptr;
    return rules && !rules->getAllowInSafeZone();
}

// "Monster_SmallSpider2 at 14.7" for every monster whose rules refuse the
// safe zone within the distance of the place.
std::vector<std::string> refusingNear(Server* server, Entity* player, const CVector3& place, float distance)
{
    std::vector<std::string> out;
    for (int i = 0; i < server->getEntityCount(); ++i) {
        Entity* e = server->getEntity(i);
        // Entity slots can be null, and the player himself is never listed.
        if (!e || e == player || !refusesSafeZone(e))
            continue;
        const float d = e->ei_getPosition().distanceTo(place);
        // Strictly nearer: a monster exactly at the distance is not listed.
        if (d < distance) {
            char at[32];
            std::snprintf(at, sizeof(at), " at %.1f", d);
            out.push_back(toUtf8(e->getEntityClass()->getEntityName()) + at);
        }
    }
    return out;
}

TEST_F(SafeStart, NoMonsterThatRefusesTheSafeZoneWaitsAtTheStartOrHurtsThePlayerStandingThere)
{
    // Capturing starts before the session, so nothing logged during loading is missed.
    testsupport::LogCapture log;
    session->startVoxelSession(fromUtf8((dir / "maps" / "W.ozemap").string()), nullptr);
    ASSERT_TRUE(session->isRunning());
    auto* server = dynamic_cast<Server*>(session->getServer());
    ASSERT_NE(server, nullptr);
    // A world that is not peaceful, at noon.
    server->setPlayerNameAndMode(session->getPlayer(), CQelString(u"Tovak"), false);
    // Seconds since midnight: 12 * 3600 = 43200.
    session->getEntityManager()->setDayTime(43200.0);
    EntityInstance* player = server->getPlayer(0);
    ASSERT_NE(player, nullptr);
    const CVector3 start = player->ei_getPosition();
    // Comparing with an empty list instead of testing a count makes a failure print each monster
    // and its distance.
    EXPECT_EQ(refusingNear(server, player, start, Server::kSafeZoneRadius), std::vector<std::string>{})
        << "placed at the start of a new world";

    // Five minutes of frames of a quarter second, the player standing.
    const std::string hurt = "EntityHurt(" + toUtf8(player->getEntityClass()->getEntityName()) + ")";
    sessiontest::FrameDriver frames(session.get());
    std::vector<std::string> near;
    // 5 * 60 * 4 = 1200 frames of 0.25 s make 300 seconds.
    for (int frame = 0; frame < 5 * 60 * 4; ++frame) {
        frames.frame(0.25);
        // The neighbours are noted in the first frame that finds any after a hurt line, since by
        // the end of the run the monster may have moved on.
        if (near.empty() && log.countStartingWith(hurt) > 0)
            near = refusingNear(server, player, player->ei_getPosition(), 8.0f);
    }
    // Together with the distance check below, this shows that the run really was a player standing
    // at the start by day, so a count of zero means what the test claims.
    EXPECT_TRUE(server->isDay());
    EXPECT_LT(player->ei_getPosition().distanceTo(start), 2.0f) << "the player stood at the start";
    EXPECT_EQ(log.countStartingWith(hurt), 0) << "the player was hurt; monsters beside the player then: "
                                               << ::testing::PrintToString(near);
}

} // namespace
