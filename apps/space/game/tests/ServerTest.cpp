// The game server object: construction, the global server, the mod servers
// and their hooks, destruction order, after-load, the operations that
// forward to the world and the game factory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "event/EventDeliver.h"
#include "item/ItemsController.h"
#include "sense/SenseManager.h"
#include "server/AutomaticMonsterSpawn.h"
#include "server/NetGame.h"
#include "server/ResurrectionServer.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;

namespace {

// Each test gets a fresh instance, and with it its own server, net and the registerClass and spawn
// helpers of ServerWorld. A test may therefore reset server, replace it by one of its own, or hang
// a voxel controller on net without touching the other tests.
struct ServerTest : ::testing::Test, gametest::ServerWorld {};

TEST_F(ServerTest, NewServerIsGlobalWithTwoTriggerClassesEmptyBlockTablesAndFirstGenerationIds)
{
    EXPECT_EQ(getGlobalServer(), server.get());
    // Every call uses up an id, so the two expectations depend on their order: the first call
    // answers 10000 and the next one 10001.
    EXPECT_EQ(server->ostrel_getGenerationID(), 10000);
    EXPECT_EQ(server->ostrel_getGenerationID(), 10001);

    ASSERT_NE(server->getAudioTriggerClass(), nullptr);
    // The lookup by name has to answer the very object the getter holds, not an equal one; a name
    // without a trigger class answers null.
    EXPECT_EQ(server->getTriggerClassByName(u"AudioEvent"), server->getAudioTriggerClass());
    EXPECT_EQ(server->getTriggerClassByName(u"HumanEvent"), server->getHumanTriggerClass());
    EXPECT_NE(server->getAudioTriggerClass(), server->getHumanTriggerClass());
    EXPECT_EQ(server->getTriggerClassByName(u"Footsteps"), nullptr);

    // The capture starts just before the loop, so that only lines logged from here on are counted
    // below.
    testsupport::LogCapture log;
    for (int type = 0; type < Server::kBlockTypeCount; ++type) {
        EXPECT_EQ(server->getBlockEntityClass(type), nullptr);
        EXPECT_EQ(server->getVoxelBlock(type), nullptr);
    }
    // Both getters log one line for an empty slot as well as answering null, which makes two lines
    // for each block type.
    EXPECT_EQ(log.countStartingWith("BlockType not found: "), 2 * Server::kBlockTypeCount);
    ASSERT_NE(server->getItemsController(), nullptr);
    EXPECT_EQ(server->getItemsController()->getRecipeCount(), 0);
    // Game type 0 (what the constructor sets) brings no spawn rules.
    ASSERT_NE(server->getSpawnSystem(), nullptr);
    EXPECT_EQ(server->getSpawnSystem()->getEntityClassesCount(), 0);
    EXPECT_EQ(server->getSpawnSystem()->getNextSpawnTime(), 10.0);
    ASSERT_NE(server->getResurrectionServer(), nullptr);
    EXPECT_EQ(server->getResurrectionServer()->getElementCount(), 0);
    EXPECT_EQ(server->getPrimarySlotIndex(), -1);
    EXPECT_EQ(server->getShapeSlotIndex(), -1);
    EXPECT_EQ(server->getEditorDeclarationText(), CQelString(u"//Editordeklaration\n\n"));
}

TEST_F(ServerTest, BlockTablesRefuseTypesOutsideThemWithTheLogLine)
{
    auto* cls = registerClass(u"Block_Dirt");
    // The tables are as large as the controller's (1024 types).
    server->setBlockEntityClass(1023, cls);
    EXPECT_EQ(server->getBlockEntityClass(1023), cls);
    testsupport::LogCapture log;
    // The numbers lie just below the table, just past its last index 1023 and far beyond it. The
    // setter has to refuse them too, since a write by such an index would land outside the table.
    for (int type : {-1, 1024, 1 << 30}) {
        server->setBlockEntityClass(type, cls);
        EXPECT_EQ(server->getBlockEntityClass(type), nullptr);
        EXPECT_EQ(server->getVoxelBlock(type), nullptr);
        EXPECT_TRUE(log.contains("BlockType not found: " + std::to_string(type)));
    }
}

TEST_F(ServerTest, PenValuesKeepTheFirstValueOfABlockType)
{
    server->addBlockPenValue(210, 14);
    server->addBlockPenValue(18, 3);
    // The second value for type 210 is dropped, so 14 stays. The 2 given here is a value and not a
    // type, which is why looking up type 2 below answers -1.
    server->addBlockPenValue(210, 2);
    EXPECT_EQ(server->findBlockPenValue(210), 14);
    EXPECT_EQ(server->findBlockPenValue(18), 3);
    EXPECT_EQ(server->findBlockPenValue(2), -1);
}

TEST_F(ServerTest, ModServersAreListedAndInitialisedPerAddButHaveTheirContentHooksOnce)
{
    // A null mod server is ignored and takes no place in the list.
    server->addModServer(nullptr);
    EXPECT_EQ(server->getModServerCount(), 0);

    qel_refptr<gametest::RecordingModServer> early(new gametest::RecordingModServer());
    server->addModServer(early.get());
    // The same object is added twice on purpose: the list keeps both entries and each add calls
    // init, while the other hooks are remembered per object and not repeated.
    server->addModServer(early.get());
    EXPECT_EQ(server->getModServerCount(), 2);
    EXPECT_EQ(early->count("init"), 2);
    // The classes are built: the class hook is caught up at once, the voxel
    // content hooks wait for the content.
    EXPECT_EQ(early->count("loadNormalEntities"), 1);
    EXPECT_EQ(early->count("loadOzeEntities"), 0);

    server->loadVoxelContent();
    // The second load must not run the content hooks again; the expected list below holds each of
    // them once.
    server->loadVoxelContent();
    const std::vector<std::string> expected{"init", "loadNormalEntities", "init", "loadGlobalMaterials",
                                            "loadOzeEntities", "loadGenerateEntities"};
    // The second init stands after loadNormalEntities because both adds happened before the
    // content was loaded; the three content hooks follow in the order of the load.
    EXPECT_EQ(early->hooks, expected);

    // Added after the content: every missed hook once, after its init.
    qel_refptr<gametest::RecordingModServer> late(new gametest::RecordingModServer());
    server->addModServer(late.get());
    // The second add finds nothing left to catch up on, so it contributes only the init at the end
    // of the expected list.
    server->addModServer(late.get());
    const std::vector<std::string> lateExpected{"init", "loadNormalEntities", "loadGlobalMaterials",
                                                "loadOzeEntities", "loadGenerateEntities", "init"};
    EXPECT_EQ(late->hooks, lateExpected);
    // Adding another mod server does not initialise those already listed.
    EXPECT_EQ(early->count("init"), 2);
}

TEST_F(ServerTest, DestructionTakesEntitiesOutWhileManagersLiveAndTellsModsAroundTheGlobal)
{
    gametest::WatchModul* watch = nullptr;
    registerClass(u"Crate", u"", nullptr, &watch);
    spawn(u"Crate", CVector3(1, 0, 0));
    spawn(u"Crate", CVector3(2, 0, 0));
    // This reference keeps the third entity alive beyond the server, so that its state can still
    // be read in the afterDestroy hook and after the reset.
    qel_refptr<EntityInstance> kept(spawn(u"Crate", CVector3(3, 0, 0)));
    ASSERT_EQ(server->getEntityCount(), 3);

    std::vector<std::string> order;
    int leftWithManagers = 0;
    // Runs as each entity leaves. The counter goes up only if the entity still reaches a server
    // that is being destroyed and still has its event and sense managers; leaving code may need
    // both.
    watch->onLeave = [&](EntityInterface* entity) {
        ServerCore* core = entity->getServer();
        if (core && core->isDestroying() && core->getEventDeliver() && core->getSenseManager())
            ++leftWithManagers;
        order.push_back("leave");
    };
    qel_refptr<gametest::RecordingModServer> mod(new gametest::RecordingModServer());
    // The address is taken beforehand because the hooks run inside server.reset(). It is only
    // compared with the global server, never followed.
    Server* raw = server.get();
    mod->onHook = [&](const std::string& hook) {
        // The other hooks, such as the init from addModServer, are left out so that order holds
        // nothing but the destruction.
        if (hook == "beforeDestroy" || hook == "afterDestroy")
            order.push_back(hook + (getGlobalServer() == raw ? " global" : " no global"));
        // By this hook the entities have to be out already, even one that somebody else still
        // holds.
        if (hook == "afterDestroy") {
            EXPECT_EQ(kept->getEntityState(), esNone);
        }
    };
    server->addModServer(mod.get());
    // The pointer is given up before the reset, and nothing below uses it; the callback set above
    // stays with the object it was set on.
    watch = nullptr;
    server.reset();

    // The global still names the server in beforeDestroy, so mods can reach it there, and is
    // cleared by afterDestroy. The three leaves lie between the two hooks.
    const std::vector<std::string> expected{"beforeDestroy global", "leave", "leave", "leave",
                                            "afterDestroy no global"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(leftWithManagers, 3);
    EXPECT_EQ(kept->getEntityState(), esNone);
    // An entity that outlives its server must not keep an index into a world that is gone; -1
    // stands for no place.
    EXPECT_EQ(kept->getWorldIndex(), -1);
    EXPECT_EQ(getGlobalServer(), nullptr);
}

TEST_F(ServerTest, DestructionDropsTheSenseQueueUndelivered)
{
    auto* cls = registerClass(u"Crate");
    ASSERT_NE(cls, nullptr);
    EventDeliver* senses = server->getSenseDeliver();
    ASSERT_NE(senses, nullptr);
    int delivered = 0;
    struct Counting : DeliverElement {
        explicit Counting(int* count) : count(count) {}
        void deliver() override { ++*count; }
        int* count;
    };
    // A delay of 0.0 makes the element due at once, but no tick runs before the reset. Had the
    // destructor flushed the queue, the count would be 1. The counter is a local that outlives the
    // server, so a late delivery would still be seen.
    senses->addElementIn(new Counting(&delivered), 0.0);
    server.reset();
    EXPECT_EQ(delivered, 0);
}

TEST_F(ServerTest, TheGlobalServerGoesOnlyWithTheServerItNames)
{
    // Constructing a server makes it the global one, even while an older one is alive.
    auto second = std::make_unique<Server>(net.get(), nullptr);
    EXPECT_EQ(getGlobalServer(), second.get());
    // The older server goes first. Its destructor may clear the global only if the global names
    // it; otherwise the living second server would be lost.
    server.reset();
    EXPECT_EQ(getGlobalServer(), second.get());
    second.reset();
    EXPECT_EQ(getGlobalServer(), nullptr);
}

TEST_F(ServerTest, GameFactoryMakesServersAndIgnoresNull)
{
    qel_refptr<NetGame> game(new NewGame());
    // Destroying null does nothing, for servers here and for clients below.
    game->destroyServer(nullptr);
    NetServer* a = game->createServer(net.get(), nullptr);
    NetServer* b = game->createServer(net.get(), nullptr);
    EXPECT_NE(a, b);
    // The global server is cast to the base the factory returns, so that two pointers of one type
    // are compared.
    EXPECT_EQ(static_cast<NetServer*>(getGlobalServer()), b);
    // The game client, also without a client system.
    NetClient* client = game->createClient(net.get(), nullptr);
    EXPECT_NE(client, nullptr);
    game->destroyClient(client);
    game->destroyClient(nullptr);
    // The newer server goes first, which clears the global. It is not handed back to an older
    // server: a, and the fixture's own server, are still alive at this point.
    game->destroyServer(b);
    game->destroyServer(a);
    EXPECT_EQ(getGlobalServer(), nullptr);
}

TEST_F(ServerTest, AfterLoadInitsTheWorldAndRestoresMovementOnlyOfEntitiesStillAlive)
{
    gametest::WatchModul* watch = nullptr;
    registerClass(u"Crate", u"", nullptr, &watch);
    EntityInstance* stays = spawn(u"Crate", CVector3(0, 0, 0));
    EntityInstance* goes = spawn(u"Crate", CVector3(5, 0, 0));
    // The test holds both net entities itself, so goneNet can be questioned after the entity that
    // used it has ended.
    qel_refptr<entitytest::RecordingNetEntity> stayNet(new entitytest::RecordingNetEntity(CVector3(0, 0, 0)));
    qel_refptr<entitytest::RecordingNetEntity> goneNet(new entitytest::RecordingNetEntity(CVector3(5, 0, 0)));
    stays->setEntity(stayNet.get());
    goes->setEntity(goneNet.get());
    NetPositionData data;
    data.position = CVector3(7, 8, 9);
    // Both restores are queued while both entities live; the queue has to cope with one of them
    // ending before afterLoad.
    server->queueMovementRestore(stays, data);
    server->queueMovementRestore(goes, data);
    // From here on goes points to an ended entity and must not be used; the checks go through
    // goneNet instead.
    server->removeEntityFromWorld(goes); // the world held it last: it ends

    server->afterLoad();
    EXPECT_EQ(watch->inits[stays], 1);
    EXPECT_EQ(stayNet->positionDataSets, 1);
    EXPECT_FLOAT_EQ(stayNet->data.position.z, 9.0f);
    EXPECT_EQ(goneNet->positionDataSets, 0);
    // The queue is emptied whether or not an entry could be applied.
    EXPECT_EQ(server->getMovementRestoreCount(), 0);

    // A second call inits the world's entities again, but finds no queued movement: inits rises to
    // 2 while positionDataSets stays at 1.
    server->afterLoad();
    EXPECT_EQ(watch->inits[stays], 2);
    EXPECT_EQ(stayNet->positionDataSets, 1);
}

TEST_F(ServerTest, WakeUpHandsTheBoxCentreSizeAndWakeMask)
{
    // The box runs from (-2, 0, 4) to (6, 10, 8). The centre is half the sum of the corners, for x
    // (-2 + 6) / 2 = 2, and the size is their difference, for x 6 - -2 = 8. The full size is
    // handed on, not the half extents.
    server->wakeUpEntities(CBox(-2, 0, 4, 6, 10, 8));
    ASSERT_EQ(net->wakes.size(), 1u);
    const auto& wake = net->wakes[0];
    EXPECT_FLOAT_EQ(wake.centre.x, 2.0f);
    EXPECT_FLOAT_EQ(wake.centre.y, 5.0f);
    EXPECT_FLOAT_EQ(wake.centre.z, 6.0f);
    EXPECT_FLOAT_EQ(wake.size.x, 8.0f);
    EXPECT_FLOAT_EQ(wake.size.y, 10.0f);
    EXPECT_FLOAT_EQ(wake.size.z, 4.0f);
    EXPECT_FLOAT_EQ(wake.velocity.length(), 0.0f);
    EXPECT_EQ(wake.mask, 1052);
}

TEST_F(ServerTest, WorldForwardersWithoutVoxelWorldAnswerDefaultsAndLog)
{
    // Answers a fixed id, so that the results below depend on the forwarding and not on how ids
    // are assigned.
    struct NamedMaterials : Server {
        using Server::Server;
        int getMaterialID(const CQelString&) override { return 7; }
    };
    server.reset();
    NamedMaterials materials(net.get(), nullptr);
    testsupport::LogCapture log;
    TOstrelMaterialInfo info;
    info.uniqueMaterialName = u"grass";
    // The id is still answered when there is no voxel world to define the material in.
    EXPECT_EQ(materials.ostrel_createMaterial(&info), 7);
    EXPECT_EQ(materials.ostrel_createMaterial(nullptr), -1);
    TOstrelGlobalMaterialInfo* noGlobal = nullptr;
    EXPECT_EQ(materials.ostrel_createGlobalMaterial(noGlobal), -1);
    materials.ostrel_addEntity(nullptr);
    // Four calls were made, and exactly three of them log this line.
    EXPECT_EQ(log.countContaining("has no voxel world"), 3);
}

TEST_F(ServerTest, MaterialsAreDefinedAtTheVoxelWorldByTheirType)
{
    struct NamedMaterials : Server {
        using Server::Server;
        int getMaterialID(const CQelString& name) override { return name == u"unknown" ? -1 : 7; }
    };
    server.reset();
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    // The controller has to be in place before the server is constructed, because the constructor
    // registers the server with it.
    net->voxels = voxels.get();
    {
        NamedMaterials materials(net.get(), nullptr);
        EXPECT_EQ(voxels->getUpdateServer(), &materials);
        TOstrelMaterialInfo info;
        info.uniqueMaterialName = u"dirt";
        info.globalMaterial = 2;
        info.xmlName = u"dirt.xml";
        info.type = 2;
        // The id comes from the name alone, so 7 is answered although type 2 defines nothing.
        EXPECT_EQ(materials.ostrel_createMaterial(&info), 7);
        EXPECT_FALSE(voxels->getMaterialInfo(7)->defined) << "no material of type 2";
        info.type = 0;
        info.priority = 9;
        // The same info under the same id now defines the material, as type 0 is one the forwarder
        // knows.
        EXPECT_EQ(materials.ostrel_createMaterial(&info), 7);
        EXPECT_TRUE(voxels->getMaterialInfo(7)->defined);
        EXPECT_EQ(voxels->getMaterialInfo(7)->priority, 9);
        info.type = 1;
        info.xmlGrassName = u"grass.xml";
        EXPECT_EQ(materials.ostrel_createMaterial(&info), 7);
        EXPECT_EQ(voxels->getMaterialInfo(7)->topTexture, 1) << "a grass material";
        // A name without an id ends in -1 and a log line, even though type and file names are
        // filled in.
        info.uniqueMaterialName = u"unknown";
        testsupport::LogCapture log;
        EXPECT_EQ(materials.ostrel_createMaterial(&info), -1);
        EXPECT_TRUE(log.contains("has no material id"));
    }
    EXPECT_EQ(voxels->getUpdateServer(), nullptr) << "the controller forgets the server that went";
    // The net system outlives this test body, so it lets go of the controller before the local
    // reference ends.
    net->voxels = nullptr;
}

TEST_F(ServerTest, OperationsWithoutBehaviourAnswerDefaults)
{
    qel_refptr<entitytest::RecordingNetPlayer> player(new entitytest::RecordingNetPlayer());
    EXPECT_TRUE(server->isServerRunning(0));
    EXPECT_TRUE(server->isServerRunning(-5));
    EXPECT_EQ(server->getPlayerString(player.get(), 1), CQelString());
    EXPECT_EQ(server->getPlayerValueString(player.get(), 1), CQelString());
    EXPECT_EQ(server->getPlayerInt(player.get(), 1), 0);
    EXPECT_EQ(server->getPlayerValueInt(player.get(), 1), 0);
    EXPECT_FALSE(server->getPlayerValueBool(player.get(), 1));
    EXPECT_EQ(server->getPlayerValueFloat(player.get(), 1), 0.0f);
    // Neither number asks for the current position, and the second call passes a null player,
    // which is accepted here.
    for (const CVector3& v : {server->getPlayerVector(player.get(), 2), server->getPlayerValueVector(nullptr, 3)})
        EXPECT_EQ(v.length(), 0.0f);
}

} // namespace

// Builds its own ServerWorld instead of using the fixture, because it needs a player with a
// spawned entity. Number 22 answers the place the player was spawned at.
TEST(ServerPlayerVector, TheCurrentPositionIsThePlayersAndOtherNumbersAnswerZero)
{
    gametest::ServerWorld world;
    world.registerClass(u"Walker");
    entitytest::RecordingNetPlayer* player = world.netPlayer();
    world.spawnPlayer(u"Walker", player, CVector3(12.5f, 260.0f, -3.25f));
    const CVector3 at = world.server->getPlayerVector(player, 22);
    EXPECT_FLOAT_EQ(at.x, 12.5f);
    EXPECT_FLOAT_EQ(at.y, 260.0f);
    EXPECT_FLOAT_EQ(at.z, -3.25f);
    // The neighbouring number 21 shows that the position belongs to 22 alone, even for a player
    // who has an entity.
    EXPECT_EQ(world.server->getPlayerVector(player, 21).length(), 0.0f);
    // This netPlayer call makes another player for whom nothing was spawned, so 22 has no entity
    // to read and answers the zero vector.
    EXPECT_EQ(world.server->getPlayerVector(world.netPlayer(), 22).length(), 0.0f) << "a player without an entity";
}
