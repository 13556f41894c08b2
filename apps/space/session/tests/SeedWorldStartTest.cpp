// The first minutes of a new game on the game folder's pregenerated world,
// copied as the menus copy it: no monster whose rules refuse the safe zone
// waits near the player start, standing there at noon hurts nobody, the
// world's creatures come out and wander near the start, its fish swim in
// the lake, a held
// block places the size the HUD shows, the inventory's recipe list shows
// the recipes of the station in use out of all a new player holds, one
// click on "Craft" crafts the chosen recipe, a player holding forward
// walks on through the forest ahead and down into the lake, holding Space
// lifts him and lets him down again, the stored grass distance reaches
// the world's block meshing and the stored far resolution its far meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>
#include <filesystem>
#include <memory>
#include <string>
#include <map>
#include <vector>

#include "bitmap/BitmapFile.h"
#include "bullet/BulletEngine.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/FileSystem.h"
#include "engine/Engine3D.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/FolderMountScope.h"
#include "key/NetKeys.h"
#include "client/Client.h"
#include "content/items/RecipeTable.h"
#include "hud/HUDInventory.h"
#include "hudbridge/InventoryBridges.h"
#include "hudbridge/BaseHUDBridge.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryModul.h"
#include "io/ObjectFile.h"
#include "item/ItemModul.h"
#include "rules/PlayerCommandMenuControl.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "player/LocalPlayer.h"
#include "movement/MovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "scenegraph/World.h"
#include "settings/EngineData.h"
#include "server/NetGame.h"
#include "server/Server.h"
#include "session/LocalClientServer.h"
#include "support/FrameDriver.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelToolPenState.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/mesh/MeshDataJob.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "window/Window.h"
#include "desktop/Desktop.h"

using namespace QelGame;

namespace {

namespace fs = std::filesystem;

class SeedWorldStart : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        rememberMainThread();
        const fs::path seeds = fs::path(ORB_GAME_DIR) / "seeds";
        fs::create_directories(dir / "maps");
        fs::copy_file(seeds / "start.ozemap", dir / "maps" / "W.ozemap");
        fs::copy(seeds / "start.ozemap_ozeterrain", dir / "maps" / "W.ozemap_ozeterrain", fs::copy_options::recursive);
        session = new LocalClientServer(&world, engine.get(), nullptr);
        session->setGame(game.get());
        frames = std::make_unique<sessiontest::FrameDriver>(session.get());
    }
    // The new world started, as not peaceful, at noon.
    Server* start()
    {
        session->startVoxelSession(fromUtf8((dir / "maps" / "W.ozemap").string()), nullptr);
        auto* server = dynamic_cast<Server*>(session->getServer());
        if (!session->isRunning() || !server || !server->getPlayer(0))
            return nullptr;
        server->setPlayerNameAndMode(session->getPlayer(), CQelString(u"Tovak"), false);
        session->getEntityManager()->setDayTime(43200.0);
        return server;
    }
    // The started world's player with his client side and his movement;
    // null members when a part is missing.
    struct Walker {
        EntityInstance* player = nullptr;
        LocalPlayer* local = nullptr;
        MovementModul* movement = nullptr;
        explicit operator bool() const { return player && local && local->getLocalEntity() && movement; }
    };
    Walker startWalker()
    {
        Walker w;
        if (Server* server = start()) {
            w.player = server->getPlayer(0);
            w.local = dynamic_cast<LocalPlayer*>(session->getPlayer());
            w.movement = MovementModul::movementOf(w.player);
        }
        return w;
    }
    // Frames of a tenth of a second for the time.
    void run(double seconds)
    {
        for (double t = 0; t < seconds; t += 0.1)
            frames->frame(0.1);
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

    testsupport::FolderMountScope folder{ORB_GAME_DIR};
    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    qel_refptr<testsupport::RecordingCanvas> canvasHolder{new testsupport::RecordingCanvas()};
    qel_refptr<C3DEngine> engine{new C3DEngine(canvasHolder.get())};
    CWorld world{engine.get(), nullptr};
    qel_refptr<NewGame> game{new NewGame()};
    qel_refptr<LocalClientServer> session;
    std::unique_ptr<sessiontest::FrameDriver> frames;
};

// The first module of the kind in the class.
template <class M>
M* modulOf(EntityClass* cls)
{
    for (int i = 0; cls && i < cls->getEntityModulCount(); ++i)
        if (auto* m = dynamic_cast<M*>(cls->getEntityModulByIndex(i)))
            return m;
    return nullptr;
}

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
        if (!e || e == player || !refusesSafeZone(e))
            continue;
        const float d = e->ei_getPosition().distanceTo(place);
        if (d < distance) {
            char at[32];
            std::snprintf(at, sizeof(at), " at %.1f", d);
            out.push_back(toUtf8(e->getEntityClass()->getEntityName()) + at);
        }
    }
    return out;
}

// The map pictures the seed world is shipped with are coloured by the
// materials' preview colours, as the game's own far-map pictures are: every
// segment of the world reads in colour (a grey relief has no chroma), and
// the start segment shows its meadows green and its lake blue.
TEST_F(SeedWorldStart, TheShippedMapPicturesAreInTheMaterialsColours)
{
    const fs::path terrain = dir / "maps" / "W.ozemap_ozeterrain";
    for (const char* segment : {"n1xn1", "n1xp0", "p0xn1", "p0xp0"}) {
        SCOPED_TRACE(segment);
        Array2D<CVector4> picture;
        const fs::path file = terrain / (std::string("fardata") + segment + "_map.jpg");
        ASSERT_TRUE(loadArrayVecFromFile(CQelString(kDiskPathMark) + fromUtf8(file.string()), picture));
        ASSERT_GT(picture.width(), 0);
        double chroma = 0;
        int green = 0, blue = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const CVector4 p = picture.get(x, y);
                chroma += std::max({p.x, p.y, p.z}) - std::min({p.x, p.y, p.z});
                green += p.y > p.x + 0.08f && p.y > p.z + 0.08f;
                blue += p.z > p.x + 0.15f && p.z > p.y + 0.05f;
            }
        const double pixels = double(picture.width()) * picture.height();
        EXPECT_GT(chroma / pixels, 0.12) << "mean chroma";
        if (std::string(segment) == "p0xp0") {
            EXPECT_GT(green / pixels, 0.25) << "meadow share";
            EXPECT_GT(blue / pixels, 0.05) << "lake share";
        }
    }
}

// Whether the entity is one of the server's creatures: a built-in monster
// or the default frog.
bool isCreature(Server* server, Entity* entity)
{
    EntityClass* cls = entity ? entity->getEntityClass() : nullptr;
    for (int slot = 0; cls && slot < Server::kMonsterClassCount; ++slot)
        if (cls == server->getMonsterClass(slot))
            return true;
    return cls && cls == server->getDefaultFrogClass();
}

// Five minutes of the new world at noon, the player standing at the start
// (one run for both, each minute of it costs seconds): no monster whose
// rules refuse the safe zone waits there and none hurts him; over the
// first four minutes the creatures the generation placed come out as their
// area is restored, dropped onto the ground, and wander, and those whose
// rules refuse the safe zone stay out of it all the time.
TEST_F(SeedWorldStart, NoMonsterThatRefusesTheSafeZoneWaitsOrHurtsAndCreaturesComeOutAndWanderNearTheStart)
{
    testsupport::LogCapture log;
    Server* server = start();
    ASSERT_NE(server, nullptr);
    EntityInstance* player = server->getPlayer(0);
    const CVector3 start = player->ei_getPosition();
    EXPECT_EQ(refusingNear(server, player, start, Server::kSafeZoneRadius), std::vector<std::string>{})
        << "placed at the start of a new world";

    const std::string hurt = "EntityHurt(" + toUtf8(player->getEntityClass()->getEntityName()) + ")";
    std::vector<std::string> near;
    std::map<Entity*, CVector3> firstSeen;
    float farthestWalk = 0;
    std::vector<std::string> inside;
    int creaturesNear = 0, shown = 0;
    std::string kinds;
    const int wanderFrames = 4 * 60 * 4;
    // Frames of a quarter second.
    for (int frame = 0; frame < 5 * 60 * 4; ++frame) {
        frames->frame(0.25);
        if (near.empty() && log.countStartingWith(hurt) > 0)
            near = refusingNear(server, player, player->ei_getPosition(), 8.0f);
        if (frame < wanderFrames && frame % 20 == 0) {
            for (int i = 0; i < server->getEntityCount(); ++i) {
                Entity* e = server->getEntity(i);
                if (!isCreature(server, e))
                    continue;
                const CVector3 at = e->ei_getPosition();
                const auto seen = firstSeen.emplace(e, at).first;
                farthestWalk = std::max(farthestWalk, at.distanceTo(seen->second));
            }
            if (inside.empty())
                inside = refusingNear(server, player, start, Server::kSafeZoneRadius);
        }
        if (frame + 1 == wanderFrames)
            for (int i = 0; i < server->getEntityCount(); ++i) {
                Entity* e = server->getEntity(i);
                if (isCreature(server, e) && e->ei_getPosition().distanceTo(player->ei_getPosition()) < 64.0f) {
                    ++creaturesNear;
                    kinds += " " + toUtf8(e->getEntityClass()->getEntityName());
                    // Mirrored on the client with its model in the scene.
                    auto* mirrored = dynamic_cast<LocalEntity*>(e->getEntity());
                    shown += mirrored && mirrored->getVisualModel() && mirrored->getNode();
                }
            }
    }
    EXPECT_EQ(shown, creaturesNear) << "creatures near the player without a model in the scene:" << kinds;
    EXPECT_GE(creaturesNear, 2) << "creatures within 64 units of the player after four minutes:" << kinds;
    EXPECT_GT(farthestWalk, 1.0f) << "no creature walked from where it came out";
    EXPECT_EQ(inside, std::vector<std::string>{}) << "inside the safe zone";
    EXPECT_EQ(log.countContaining("has no voxel placement"), 0) << "a creature kept its generated place";
    EXPECT_EQ(log.countContaining("readEntity: no entity class registered"), 0)
        << "a creature was placed for a class nobody registered";

    EXPECT_TRUE(server->isDay());
    EXPECT_LT(player->ei_getPosition().distanceTo(start), 2.0f) << "the player stood at the start";
    EXPECT_EQ(log.countStartingWith(hurt), 0) << "the player was hurt; monsters beside the player then: "
                                               << ::testing::PrintToString(near);
}

// Whether a voxel of water lies at the point or within the distance of it
// up, down or to a side (a fish swimming along the bottom has its middle in
// the ground's last voxel).
bool waterWithin(LocalEntityManager* manager, const CVector3& at, float distance)
{
    const CVector3 offsets[] = {{0, 0, 0},         {0, distance, 0}, {0, -distance, 0}, {distance, 0, 0},
                                {-distance, 0, 0}, {0, 0, distance}, {0, 0, -distance}};
    for (const CVector3& offset : offsets)
        if (manager->isInWater(at + offset))
            return true;
    return false;
}

// Three minutes of the new world, the player standing on the lake's shore
// 90 m north of the start, where the generation placed fish: they come out
// with their area and swim about in the lake's water. Each is looked at
// every five seconds: there is water at its middle or within 0.4 m of it,
// it is alive (a fish that stays at the surface or out of the water runs
// out of air and dies), and it swam away from where it came out.
TEST_F(SeedWorldStart, FishComeOutInTheLakeAndSwimAboutInItsWater)
{
    Server* server = start();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(server->getBasicFishClass(), nullptr);
    EntityInstance* player = server->getPlayer(0);
    const CVector3 shore(218.0f, 140.0f, 45.0f);
    player->ei_setPosition(shore);
    server->findStartPoint(player, true, 1.2f, 1.2f, true, shore, true);
    LocalEntityManager* water = session->getEntityManager();
    struct Seen {
        CVector3 first;
        float farthest = 0;
        int dry = 0;
        int looks = 0;
    };
    std::map<Entity*, Seen> fish;
    int dead = 0;
    for (int frame = 0; frame < 3 * 60 * 4; ++frame) {
        frames->frame(0.25);
        if (frame % 20 != 19)
            continue;
        for (int i = 0; i < server->getEntityCount(); ++i) {
            Entity* e = server->getEntity(i);
            if (!e || e->getEntityClass() != server->getBasicFishClass())
                continue;
            const CVector3 at = e->ei_getPosition();
            Seen& seen = fish.emplace(e, Seen{at}).first->second;
            seen.farthest = std::max(seen.farthest, at.distanceTo(seen.first));
            ++seen.looks;
            seen.dry += !waterWithin(water, at, 0.4f);
            auto* cls = asGameEntity(e->getEntityClass());
            auto* target = dynamic_cast<EntityInterface*>(e);
            dead += cls && cls->getGameRules() && target && cls->getGameRules()->isDead(target);
        }
    }
    int swam = 0, dry = 0, looks = 0;
    for (const auto& [e, seen] : fish) {
        swam += seen.farthest > 2.0f;
        dry += seen.dry;
        looks += seen.looks;
        std::printf("fish first at (%.1f, %.1f, %.1f), farthest %.1f m, %d of %d looks out of water\n", seen.first.x,
                    seen.first.y, seen.first.z, seen.farthest, seen.dry, seen.looks);
    }
    EXPECT_GE(fish.size(), 2u) << "fish seen in three minutes";
    // A fish turning at the surface may show above it for a look (1 of 72
    // seen once); one that swims level at the surface or lies on the shore
    // is out of the water at most of them.
    EXPECT_LE(dry * 20, looks) << "looks at a fish out of the water: " << dry << " of " << looks;
    EXPECT_EQ(dead, 0) << "looks at a dead fish";
    EXPECT_GE(swam * 4, int(fish.size()) * 3) << swam << " of " << fish.size() << " fish swam more than 2 m";
}

// The settings file as the dialog's presets leave it ("Low" 0, the
// default 2), read back and given to the world as the game layer gives it:
// the world's voxel controller, whose small plants the block meshing draws,
// takes the stored grass distance (its own default draws them everywhere).
TEST_F(SeedWorldStart, TheStoredGrassDistanceReachesTheBlockMeshing)
{
    for (const int32_t stored : {0, 2}) {
        qel_refptr<CEngineData> written(new CEngineData());
        written->setLODGrassSegments(stored);
        const CQelString file = fromUtf8((dir / "config.cfg").string());
        ASSERT_EQ(saveObjectToBinaryFile(file, written.get()), 0);
        CQelOB* loaded = nullptr;
        ASSERT_EQ(loadObjectFromBinaryFile(file, nullptr, &loaded), 0);
        qel_refptr<CEngineData> settings(dynamic_cast<CEngineData*>(loaded));
        if (!settings)
            delete loaded;
        ASSERT_NE(settings, nullptr);
        world.setEngineSettings(settings.get());
        ASSERT_NE(start(), nullptr);
        COstrelController* controller = session->getEntityManager()->getVoxelController();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->getGrassSegments(), stored);
        EXPECT_EQ(controller->drawsSmallPlantsAt(0), stored > 0);
        session->shutdown();
        world.setEngineSettings(nullptr);
    }
}

// A far data of the started world that can make its far mesh job now (its
// mesh texture loaded, no job at work), or null.
COzeFarData* farDataReadyForItsMesh(COstrelController* controller)
{
    auto* storage = controller ? dynamic_cast<COzeVoxelStorage*>(controller->getStorage()) : nullptr;
    COzeRootNode* root = storage ? storage->getRoot() : nullptr;
    if (!root)
        return nullptr;
    const CIVector2 o = root->getGridOrigin();
    for (int z = o.y; z < o.y + root->getGridDepth(); ++z)
        for (int x = o.x; x < o.x + root->getGridWidth(); ++x)
            if (COzeFarData* far = root->getFarDataEntry(CIVector2(x, z)))
                if (far->m_meshTexturePresent && far->m_meshTexture && !far->isBusy())
                    return far;
    return nullptr;
}

// The stored "Far Resolution" (the Low preset's 5, the default 3, the
// finest 1) decides which levels the far meshes of the started world get:
// 3 the two coarsest (64 and 32 cells a side), 1 all four from 256 cells a
// side, and 5 the coarsest alone: with no level at all the view past the
// loaded blocks would show the sky below the horizon. The job is the one
// the world's far data makes for the far view, reading the detail through
// its root's controller.
TEST_F(SeedWorldStart, TheStoredFarResolutionDecidesTheFarMeshLevels)
{
    struct Row {
        int32_t stored;
        std::vector<int> cells; // per built level, finest first
    };
    for (const Row& row : {Row{5, {32}}, Row{3, {64, 32}}, Row{1, {256, 128, 64, 32}}}) {
        SCOPED_TRACE("Far Resolution " + std::to_string(row.stored));
        qel_refptr<CEngineData> settings(new CEngineData());
        settings->setLODMinFarTerrainLOD(row.stored);
        world.setEngineSettings(settings.get());
        ASSERT_NE(start(), nullptr);
        COstrelController* controller = session->getEntityManager()->getVoxelController();
        ASSERT_NE(controller, nullptr);
        COzeFarData* far = nullptr;
        for (int i = 0; i < 300 && !far; ++i) {
            frames->frame(0.1);
            far = farDataReadyForItsMesh(controller);
        }
        ASSERT_NE(far, nullptr) << "no far data had its mesh texture within 30 s of frames";
        qel_refptr<COzeCreateMeshJob> job(far->createMeshJob(nullptr));
        ASSERT_NE(job, nullptr);
        job->executeJob(0, 0);
        std::vector<int> cells;
        for (const auto& level : job->getLevels())
            cells.push_back(level->m_cells);
        EXPECT_EQ(cells, row.cells);
        job = nullptr;
        session->shutdown();
        world.setEngineSettings(nullptr);
    }
}

// "LOD Scal" of the presets: Low (3) keeps the near blocks' finer levels a
// third as far as the default (1), High and Ultra (0.5) twice as far.
TEST_F(SeedWorldStart, TheStoredLodScalDividesTheNearBlocksLevelDistances)
{
    for (const float stored : {3.0f, 1.0f, 0.5f}) {
        SCOPED_TRACE("LOD Scal " + std::to_string(stored));
        qel_refptr<CEngineData> settings(new CEngineData());
        settings->setLODNearTerrainLODScal(stored);
        world.setEngineSettings(settings.get());
        ASSERT_NE(start(), nullptr);
        COstrelController* controller = session->getEntityManager()->getVoxelController();
        ASSERT_NE(controller, nullptr);
        const float f = controller->getLodDistanceScale();
        EXPECT_FLOAT_EQ(CQel3DMeshDataJob::switchDistance(0, f), 16.0f / stored);
        EXPECT_FLOAT_EQ(CQel3DMeshDataJob::switchDistance(3, f), 125.0f / stored);
        session->shutdown();
        world.setEngineSettings(nullptr);
    }
}

// The edited boxes of the log lines "markVoxelUpdates: voxels edited in
// (x, y, z) - (x, y, z)" (the maximum exclusive).
std::vector<CIntBox> editedBoxes(const testsupport::LogCapture& log)
{
    std::vector<CIntBox> out;
    for (const std::string& line : log.lines) {
        CIntBox b;
        if (std::sscanf(line.c_str(), "markVoxelUpdates: voxels edited in (%d, %d, %d) - (%d, %d, %d)", &b.m_min.x,
                        &b.m_min.y, &b.m_min.z, &b.m_max.x, &b.m_max.y, &b.m_max.z) == 6)
            out.push_back(b);
    }
    return out;
}

TEST_F(SeedWorldStart, AHeldBlockPlacesTheSizeTheHUDShows)
{
    Server* server = start();
    ASSERT_NE(server, nullptr);
    EntityInstance* player = server->getPlayer(0);
    GameEntity* playerClass = gameClassOf(player);
    ASSERT_NE(playerClass, nullptr);
    UseItemModul* hand = playerClass->getUseItemModul();
    auto* look = dynamic_cast<MovementModul*>(playerClass->getMovement());
    EntityClass* dirt = server->getEntityClassByName(u"Dirt");
    ASSERT_TRUE(hand && look && dirt);
    run(2.0);

    // Dug dirt in the bag, taken into the hand; the view down at the ground
    // a step ahead.
    playerClass->getInventory()->addItems(player, dirt, 64, false);
    hand->useByEntityClass(player, dirt);
    look->addLook(player, 50.0f, 0.0f);
    run(2.0);
    Entity* held = hand->getCurrentItem(player);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->getEntityClass(), dirt);
    auto* pen = modulOf<ReadForeignPropertyInt_VoxelTool>(dirt);
    ASSERT_NE(pen, nullptr);
    // The secondary button steps the size up until the HUD says "2x2x1".
    for (int press = 0; press < 9 && toUtf8(VoxelModul::brushName(pen->getValue(held))) != "2x2x1"; ++press) {
        hand->command(player, 1);
        run(0.2);
        hand->upcommand(player, 1);
        run(0.4);
    }
    ASSERT_EQ(toUtf8(VoxelModul::brushName(pen->getValue(held))), "2x2x1");

    // One press of the primary button. The voxels around the player before
    // it: the bag pays for those the block fills.
    LocalEntityManager* manager = session->getEntityManager();
    const CVector3 at = player->ei_getPosition() * 4.0f;
    const CIntBox near(int(at.x) - 16, int(at.y) - 16, int(at.z) - 16, int(at.x) + 16, int(at.y) + 16,
                       int(at.z) + 16);
    std::map<std::tuple<int, int, int>, uint32_t> was;
    for (int x = near.m_min.x; x < near.m_max.x; ++x)
        for (int y = near.m_min.y; y < near.m_max.y; ++y)
            for (int z = near.m_min.z; z < near.m_max.z; ++z)
                was[{x, y, z}] = manager->getVoxel(CIVector3(x, y, z)).getType();
    testsupport::LogCapture log;
    const int before = playerClass->getInventory()->getItemCount(player, dirt, true);
    const float weightBefore = playerClass->getInventory()->getCarriedWeight(player);
    hand->command(player, 0);
    run(0.2);
    hand->upcommand(player, 0);
    run(1.0);
    const std::vector<CIntBox> edits = editedBoxes(log);
    ASSERT_EQ(edits.size(), 1u) << "one press, one edit";
    const CIntBox& box = edits[0];
    EXPECT_EQ(box.width(), 2);
    EXPECT_EQ(box.height(), 2);
    EXPECT_EQ(box.depth(), 1);
    // The voxels the world stores there are the held block's, and the bag
    // paid one for each voxel that was empty; its weight went down by what
    // those weigh.
    const uint32_t type = manager->getVoxel(box.m_min).getType();
    int dirtVoxels = 0, filled = 0;
    for (int x = box.m_min.x; x < box.m_max.x; ++x)
        for (int y = box.m_min.y; y < box.m_max.y; ++y)
            for (int z = box.m_min.z; z < box.m_max.z; ++z) {
                const bool now = manager->getVoxel(CIVector3(x, y, z)).getType() == type;
                dirtVoxels += now;
                ASSERT_TRUE(was.count({x, y, z})) << "the edit lies outside the voxels read before it";
                filled += now && was[{x, y, z}] == 0;
            }
    EXPECT_EQ(dirtVoxels, 4);
    EXPECT_NE(type, 0u);
    const int paid = before - playerClass->getInventory()->getItemCount(player, dirt, true);
    EXPECT_GT(filled, 0);
    EXPECT_EQ(paid, filled);
    GameEntity* dirtClass = dynamic_cast<GameEntity*>(dirt);
    const float unitWeight = dirtClass && dirtClass->getItemModul() ? dirtClass->getItemModul()->getWeight() : 0.0f;
    EXPECT_GT(unitWeight, 0.0f);
    EXPECT_NEAR(weightBefore - playerClass->getInventory()->getCarriedWeight(player), float(paid) * unitWeight, 1e-4f);
}

// The lake east of the start: a player whose eyes are below its surface gets
// the water view (the physics' water state on the player's body reaches the
// view update, which then sets the water fog and raises the frame's blur),
// and back on the shore the view is clear again.
TEST_F(SeedWorldStart, APlayerInTheLakeSeesTheWaterViewAndNotOnTheShore)
{
    Server* server = start();
    ASSERT_NE(server, nullptr);
    EntityInstance* player = server->getPlayer(0);
    auto* local = dynamic_cast<LocalPlayer*>(session->getPlayer());
    ASSERT_TRUE(player && local && local->getLocalEntity());
    const CVector3 shore = player->ei_getPosition();
    run(1.0);
    auto teleport = [&](const CVector3& to) {
        player->ei_setPosition(to);
        server->findStartPoint(player, true, 1.2f, 1.2f, true, to, true);
    };
    const float surface = 96.0f;
    // Frames of a tenth of a second; per frame whether the view was under
    // water, the eye's height and the water state of the player's body.
    struct Seen {
        int underWater = 0, clear = 0, wrong = 0, wet = 0;
    };
    auto watch = [&](double seconds) {
        Seen seen;
        for (double t = 0; t < seconds; t += 0.1) {
            frames->frame(0.1);
            const bool blurred = local->isUnderWater();
            const float eye = local->getEyePoint().y;
            seen.wet += local->getLocalEntity()->getWaterLevel().state >= 1;
            (blurred ? seen.underWater : seen.clear)++;
            // Well away from the surface the view must match the eye.
            if ((eye < surface - 0.5f && !blurred) || (eye > surface + 0.5f && blurred))
                seen.wrong++;
        }
        return seen;
    };

    teleport(CVector3(247.5f, 100.0f, -53.3f));
    const Seen lake = watch(4.0);
    EXPECT_GT(lake.wet, 0) << "the player's body in the lake has a water state";
    EXPECT_GT(lake.underWater, 0) << "frames with the eyes under the surface";
    EXPECT_EQ(lake.wrong, 0);

    teleport(shore);
    run(1.0);
    const Seen dry = watch(2.0);
    EXPECT_EQ(dry.wet, 0);
    EXPECT_EQ(dry.underWater, 0);
    EXPECT_EQ(dry.wrong, 0);
}

// The bridge of the HUD element of that name under the bridge.
BaseHUDBridge* bridgeOf(BaseHUDBridge* bridge, const char16_t* name)
{
    if (!bridge)
        return nullptr;
    if (bridge->getElement() && bridge->getElement()->getName() == CQelString(name))
        return bridge;
    for (int i = 0; i < bridge->getChildCount(); ++i)
        if (BaseHUDBridge* found = bridgeOf(bridge->getChild(i), name))
            return found;
    return nullptr;
}
InventoryHUDBridge* inventoryBridgeOf(BaseHUDBridge* bridge, const char16_t* name)
{
    return dynamic_cast<InventoryHUDBridge*>(bridgeOf(bridge, name));
}

TEST_F(SeedWorldStart, TheRecipeListShowsTheRecipesOfTheStationInUseOutOfAllANewPlayerHolds)
{
    Server* server = start();
    ASSERT_NE(server, nullptr);
    EntityInstance* player = server->getPlayer(0);
    GameEntity* playerClass = gameClassOf(player);
    ASSERT_NE(playerClass, nullptr);
    auto* menus = modulOf<PlayerCommandMenuControl>(playerClass);
    auto* client = dynamic_cast<Client*>(session->getClient());
    ASSERT_TRUE(menus && client);
    run(1.0);

    // The bag holds the recipe item of every built-in recipe but those of
    // arrows, bolts and the hand torch.
    InventoryModul* bag = playerClass->getInventory();
    int recipesHeld = 0;
    std::vector<std::string> notHeld;
    for (const SRecipeRow& row : recipeTable()) {
        const CQelString name = row.recipeItemName ? CQelString(row.recipeItemName) : row.result + CQelString(u"_Recipe");
        EntityClass* cls = server->getEntityClassByName(name);
        ASSERT_NE(cls, nullptr) << toUtf8(name);
        if (bag->getItemCount(player, cls, true) == 1)
            ++recipesHeld;
        else
            notHeld.push_back(toUtf8(name));
    }
    EXPECT_EQ(recipesHeld, 124);
    EXPECT_EQ(notHeld, (std::vector<std::string>{"Item_Arrow_Recipe", "Item_Bolt_Recipe", "Item_Torch_Recipe"}));

    // The inventory window on its "Recipes" tab.
    menus->openInventory(player);
    run(1.0);
    InventoryHUDBridge* bridge = inventoryBridgeOf(client->getRootBridge(), u"maininventory");
    ASSERT_NE(bridge, nullptr);
    auto* box = dynamic_cast<CEInventoryBox*>(bridge->getWidget());
    ASSERT_NE(box, nullptr);
    box->setFilter(1);
    auto recipesShown = [&] {
        std::vector<std::string> out;
        for (int index : box->getDisplayOrder())
            if (auto* e = dynamic_cast<CEInventoryBoxString*>(box->getElement(index)))
                out.push_back(toUtf8(e->key));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Away from a station: the three recipes made anywhere.
    EXPECT_EQ(recipesShown(), (std::vector<std::string>{"Item_Stick_Recipe", "Planks_Recipe",
                                                        "Voxel_Construction_Set_Recipe"}));

    // At a construction set its own recipes join them; those of the other
    // stations stay hidden.
    auto* hud = dynamic_cast<HUDInventory*>(bridge->getElement());
    ASSERT_NE(hud, nullptr);
    hud->applyCraftingTool(player, CQelString(u"CONSTRUCTIONSET"));
    run(0.5);
    const std::vector<std::string> atSet = recipesShown();
    for (const char* name : {"Item_Stick_Recipe", "Planks_Recipe", "Voxel_Construction_Set_Recipe",
                             "CobbleStone_Recipe", "Voxel_Chest_Recipe", "Item_PickaxeNew_Recipe"})
        EXPECT_TRUE(std::binary_search(atSet.begin(), atSet.end(), std::string(name))) << name;
    for (const char* name : {"Electronic_Wire_Recipe", "Item_Bread_Recipe", "Item_Meat_Recipe", "Item_Arrow_Recipe"})
        EXPECT_FALSE(std::binary_search(atSet.begin(), atSet.end(), std::string(name))) << name;
    EXPECT_GT(atSet.size(), 90u);
}

// A press and release of the primary button at a desktop point, as the game
// layer hands the platform's mouse events to the session.
void clickAt(LocalClientServer* session, const CIVector2& at)
{
    NetMouseEvent event;
    event.x = at.x;
    event.y = at.y;
    event.button = GuiButtonLeft;
    session->mousePosition(event);
    session->mouseDown(event);
    session->mouseUp(event);
}

// The desktop point in the middle of the cell that shows the entry of the
// key in the box; (-1, -1) when no cell shows it.
CIVector2 cellOf(CEInventoryBox* box, const char* key)
{
    int index = -1;
    for (int i = 0; i < box->getElementCount(); ++i)
        if (auto* e = dynamic_cast<CEInventoryBoxString*>(box->getElement(i)))
            if (toUtf8(e->key) == key)
                index = i;
    long sx = 0, sy = 0, n = 0;
    const int top = box->getFixedRows() * box->getCellSize();
    for (int y = top; index >= 0 && y < box->height(); y += 2)
        for (int x = 0; x < box->width(); x += 2)
            if (box->elementAt(x, y - top) == index) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0)
        return CIVector2(-1, -1);
    return box->getAbsolutePosition() + CIVector2(int(sx / n), int(sy / n));
}

// A log of wood in the bag, the inventory opened, the planks' recipe chosen
// and "Craft" clicked once, both with the mouse through the client's
// desktop: the planks come with that one click, and not before it.
TEST_F(SeedWorldStart, OneClickOnCraftCraftsTheChosenRecipe)
{
    Server* server = start();
    ASSERT_NE(server, nullptr);
    EntityInstance* player = server->getPlayer(0);
    GameEntity* playerClass = gameClassOf(player);
    ASSERT_NE(playerClass, nullptr);
    auto* menus = modulOf<PlayerCommandMenuControl>(playerClass);
    auto* client = dynamic_cast<Client*>(session->getClient());
    InventoryModul* bag = playerClass->getInventory();
    EntityClass* wood = server->getEntityClassByName(u"WoodUser");
    EntityClass* planks = server->getEntityClassByName(u"Planks");
    ASSERT_TRUE(menus && client && bag && wood && planks);
    run(1.0);
    bag->addItems(player, wood, 1, false);
    menus->openInventory(player);
    run(1.0);

    InventoryHUDBridge* inventory = inventoryBridgeOf(client->getRootBridge(), u"maininventory");
    BaseHUDBridge* craft = bridgeOf(client->getRootBridge(), u"CraftSingle");
    ASSERT_TRUE(inventory && craft && craft->getWidget());
    auto* box = dynamic_cast<CEInventoryBox*>(inventory->getWidget());
    ASSERT_NE(box, nullptr);
    box->setFilter(1);
    // The form opens with its animation on the desktop's clock, which
    // follows the time of the frames it paints.
    CEBaseWindow* button = craft->getWidget();
    const auto buttonMiddle = [&] {
        return button->getAbsolutePosition() + CIVector2(button->width() / 2, button->height() / 2);
    };
    for (int frame = 0; frame < 100 && client->getDesktop()->windowAt(buttonMiddle()) != button; ++frame) {
        frames->frame(0.05, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(client->getDesktop()->windowAt(buttonMiddle()), button) << "the inventory form never opened";
    const CIVector2 recipe = cellOf(box, "Planks_Recipe");
    ASSERT_GE(recipe.x, 0) << "no cell shows the planks' recipe";
    clickAt(session.get(), recipe);
    run(0.5);
    auto* hud = dynamic_cast<HUDInventory*>(inventory->getElement());
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(toUtf8(hud->getSelectionClass(player)), "Planks_Recipe") << "a click on the recipe chose it";
    const int planksBefore = bag->getItemCount(player, planks, true);
    EXPECT_EQ(bag->getItemCount(player, wood, true), 1) << "choosing the recipe crafted";

    clickAt(session.get(), buttonMiddle());
    run(0.5);
    EXPECT_EQ(bag->getItemCount(player, planks, true), planksBefore + 3) << "one click on \"Craft\"";
    EXPECT_EQ(bag->getItemCount(player, wood, true), 0);
}

// Holding forward from the start (the key a player holds, nothing else):
// the walk leads through a young fir, whose branches are drawn but must not
// stop anybody, and over the edge of a block that is still loading when the
// player gets there; its stand-in box must not stay a wall once the block's
// ground is in. A player who first stands a while meets the fir again after
// the world has packed the sub-trees around the start that nobody used: its
// branches read back from that packed form must still let the player through.
class SeedWorldStartWalk : public SeedWorldStart, public testing::WithParamInterface<double> {};

TEST_P(SeedWorldStartWalk, APlayerHoldingForwardFromTheStartWalksOnThroughTheForest)
{
    Server* server = start();
    ASSERT_NE(server, nullptr);
    EntityInstance* player = server->getPlayer(0);
    ASSERT_NE(player, nullptr);
    run(GetParam());
    const CVector3 from = player->ei_getPosition();
    auto walked = [&] {
        const CVector3 at = player->ei_getPosition();
        return std::hypot(at.x - from.x, at.z - from.z);
    };
    // The blocks ahead load on the working set's threads: the walk may wait
    // at a block's edge for as long as the machine takes, so the bound is on
    // the wall clock, not on game time.
    constexpr float kMetres = 30.0f;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (walked() < kMetres && std::chrono::steady_clock::now() < until) {
        session->sendKeys(uint32_t(NetKey::FORWARD), 0);
        frames->frame(0.1);
    }
    const CVector3 at = player->ei_getPosition();
    EXPECT_GE(walked(), kMetres) << "the player stopped at (" << at.x << ", " << at.y << ", " << at.z << ")";
}

// Seconds the player stands before the walk.
INSTANTIATE_TEST_SUITE_P(StandingFirst, SeedWorldStartWalk, testing::Values(1.0, 35.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return "Seconds" + std::to_string(int(info.param));
                         });

// While the inventory is closed, the class of its first entry is taken out
// and given again: the entries after it move up one place and back (their
// order is that of list positions and then of the classes' addresses). The
// selection stays with its entry when the form shows again, and the box, the
// HUD's selected class and the index it stores agree.
TEST_F(SeedWorldStart, ItemsTakenOrGivenWhileTheInventoryIsClosedLeaveTheSelectionWithItsEntry)
{
    Server* server = start();
    ASSERT_NE(server, nullptr);
    EntityInstance* player = server->getPlayer(0);
    GameEntity* playerClass = gameClassOf(player);
    auto* menus = modulOf<PlayerCommandMenuControl>(playerClass);
    auto* client = dynamic_cast<Client*>(session->getClient());
    InventoryModul* bag = playerClass ? playerClass->getInventory() : nullptr;
    ASSERT_TRUE(menus && client && bag);
    for (const char16_t* name : {u"WoodUser", u"Planks", u"Dirt", u"Item_Stick", u"Item_Meat"})
        if (EntityClass* cls = server->getEntityClassByName(name))
            bag->addItems(player, cls, 5, false);
    run(1.0);
    menus->openInventory(player);
    run(1.0);
    InventoryHUDBridge* inventory = inventoryBridgeOf(client->getRootBridge(), u"maininventory");
    ASSERT_NE(inventory, nullptr);
    auto* box = dynamic_cast<CEInventoryBox*>(inventory->getWidget());
    auto* hud = dynamic_cast<HUDInventory*>(inventory->getElement());
    ASSERT_TRUE(box && hud);
    ASSERT_GT(box->getElementCount(), 2);
    const auto keyAt = [&](int index) {
        auto* e = dynamic_cast<CEInventoryBoxString*>(box->getElement(index));
        return e ? toUtf8(e->key) : std::string("-");
    };
    // The last entry chosen, as a click on it chooses it.
    box->setSelected(box->getElementCount() - 1);
    inventory->selectItem(box->getElementCount() - 1);
    run(0.3);
    const std::string chosen = keyAt(box->getSelected());
    const int place = box->getSelected();
    EntityClass* first = server->getEntityClassByName(fromUtf8(keyAt(0)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(keyAt(0), chosen);
    const int held = bag->getItemCount(player, first, false);

    const struct {
        const char* what;
        int count;
        int expectedPlace;
    } steps[] = {{"taken", -held, place - 1}, {"given back", held, place}};
    for (const auto& step : steps) {
        menus->hideAll(player);
        run(0.3);
        if (step.count < 0)
            bag->deleteItems(player, first, -step.count);
        else
            bag->addItems(player, first, step.count, false);
        run(0.3);
        menus->openInventory(player);
        run(0.3);
        EXPECT_EQ(box->getSelected(), step.expectedPlace) << "first class " << step.what;
        EXPECT_EQ(keyAt(box->getSelected()), chosen) << "first class " << step.what;
        EXPECT_EQ(toUtf8(hud->getSelectionClass(player)), chosen) << "first class " << step.what;
        EXPECT_EQ(hud->getValue(player), box->getSelected()) << "first class " << step.what;
    }
}


// Frames of the game's pace with the keys held; per frame the eye's height
// and whether the player's body stands on ground.
struct HeldFrame {
    float eye;
    bool standing;
};

// Holding Space lifts the player within half a second and lets
// him down again, wherever he stands: at the start after standing a
// while, after a walk down the slope towards the lake, and
// while walking up the slope ahead with W held. (The jump's impulse is the
// body's mass times the take-off speed; a mirror that answered no mass made
// it nothing.)
TEST_F(SeedWorldStart, HoldingJumpLiftsThePlayerAndLetsHimDownAgain)
{
    const Walker w = startWalker();
    ASSERT_TRUE(w);
    EntityInstance* player = w.player;
    LocalPlayer* local = w.local;
    MovementModul* movement = w.movement;
    constexpr double kFrame = 0.05;
    auto hold = [&](uint64_t keys, double seconds) {
        std::vector<HeldFrame> seen;
        for (double t = 0; t < seconds - 1e-9; t += kFrame) {
            session->sendKeys(uint32_t(keys), 0);
            frames->frame(kFrame);
            seen.push_back({local->getEyePoint().y, local->getLocalEntity()->getGround().inGroundContact});
        }
        return seen;
    };
    struct Case {
        const char* what;
        float turn;         // degrees of yaw before the case
        uint64_t before;    // keys held for two and a half seconds, then none for one
        uint64_t withJump;  // held with Space
    };
    const Case cases[] = {
        {"standing at the start", 0.0f, 0, 0},
        {"after a walk down the slope towards the lake", 90.0f, NetKey::FORWARD, 0},
        {"walking up the slope ahead", -90.0f, 0, NetKey::FORWARD},
    };
    hold(0, 3.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        movement->addLook(player, 0, c.turn);
        hold(c.before, 2.5);
        hold(0, 1.0);
        const float eye = local->getEyePoint().y;
        // Space for a third of a second, as a tap; then nothing.
        std::vector<HeldFrame> jump = hold(NetKey::JUMP | c.withJump, 0.3);
        const std::vector<HeldFrame> after = hold(c.withJump, 2.0);
        jump.insert(jump.end(), after.begin(), after.end());
        const auto top = std::max_element(jump.begin(), jump.end(),
                                          [](const HeldFrame& a, const HeldFrame& b) { return a.eye < b.eye; });
        const size_t topFrame = size_t(top - jump.begin());
        // Held, the jump is tried again every 0.2 s while the body has no
        // ground contact (on a slope it may lose it for a step).
        EXPECT_GT(jump[9].eye - eye, 0.8f) << "half a second after the key";
        EXPECT_GT(top->eye - eye, 1.2f) << "the top of the jump";
        EXPECT_LT(double(topFrame) * kFrame, 0.9) << "the top reached";
        EXPECT_FALSE(jump[topFrame].standing) << "in the air at the top";
        EXPECT_TRUE(jump.back().standing) << "on the ground again";
        EXPECT_LT(jump.back().eye, top->eye - 1.0f) << "down again";
        if (c.withJump == 0) {
            EXPECT_NEAR(jump.back().eye, eye, 0.3f) << "where he jumped";
        }
    }
}

// Holding forward from the start towards the lake for a minute of game
// time, at the slowest frames the game runs (a quarter second): the walk
// waits at the edge of a block that is still loading, pressed against its
// stand-in box, for longer than the physics lets a body rest before it
// sleeps. His body must stay awake (asleep, it waits for whatever wakes it
// next, while the walk it was given stays the same), and once the block's
// ground is in he walks on down the slope and into the lake.
TEST_F(SeedWorldStart, APlayerHoldingForwardTowardsTheLakeWalksIntoIt)
{
    const Walker w = startWalker();
    ASSERT_TRUE(w);
    EntityInstance* player = w.player;
    LocalPlayer* local = w.local;
    MovementModul* movement = w.movement;
    run(1.0);
    // The lake lies east of the start; its deep water south of due east
    // (due east the walk reaches the world's edge in a finger of the lake
    // too shallow to swim in).
    movement->addLook(player, 0, 97.0f);
    const float startX = player->ei_getPosition().x;
    constexpr double kFrame = 0.25;
    // The longest time the player stood within a decimetre of one place
    // before he swam.
    double longestStand = 0, standSince = 0, time = 0;
    CVector3 standAt = player->ei_getPosition();
    bool swum = false;
    // Frames in which the player's body slept with forward held.
    int asleep = 0;
    CQelPHBody* body = local->getLocalEntity()->getMoveModel()->getBody();
    ASSERT_NE(body, nullptr);
    // A minute of game time; the block ahead loads on the working set's
    // threads, so a slow machine gets more time on the wall clock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (time < 60.0 || (!swum && std::chrono::steady_clock::now() < until)) {
        session->sendKeys(uint32_t(NetKey::FORWARD), 0);
        frames->frame(kFrame);
        time += kFrame;
        swum = swum || local->getLocalEntity()->getWaterLevel().state >= 2;
        asleep += body->isSleeping();
        const CVector3 at = player->ei_getPosition();
        if (at.distanceTo(standAt) > 0.1f) {
            standAt = at;
            standSince = time;
        }
        if (!swum)
            longestStand = std::max(longestStand, time - standSince);
    }
    const CVector3 at = player->ei_getPosition();
    std::printf("the longest stand with forward held: %.2f s of game time\n", longestStand);
    EXPECT_EQ(asleep, 0) << "frames with the body asleep";
    EXPECT_TRUE(swum) << "the player stopped at (" << at.x << ", " << at.y << ", " << at.z << ") after "
                      << at.x - startX << " m, standing at most " << longestStand << " s";
}

} // namespace
