// The game server's players: insertion under the start point with the
// ground search, flags and values, keys, start items and all blocks, the
// box between the building markers, and the operations without a player.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "key/KeyToEventModul.h"
#include "math/Box.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/ListInventory.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// The voxel a marker stands in is the cell of its position.
class CellMesh : public VoxelMeshModul {
public:
    using VoxelMeshModul::VoxelMeshModul;
    // Returns a box of a single cell. Rounding uses floor because a plain cast goes towards zero:
    // -0.5 lies in cell -1, but the cast would give 0.
    CIntBox getVoxelBox(Entity* entity) override
    {
        const CVector3 p = entity->ei_getPosition();
        const CIVector3 cell(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)),
                             static_cast<int>(std::floor(p.z)));
        return CIntBox(cell, cell);
    }
};

struct ServerPlayersTest : ::testing::Test, gametest::ServerWorld {
    // A player class with a list inventory and a key module, and a stand-in
    // start point class.
    ServerPlayersTest()
    {
        registerClass(u"Player", u"", nullptr, nullptr, [this](GameEntity* cls) {
            // The fixture keeps this plain pointer to count and add items, while the module itself
            // is handed to the class.
            inventory = new gametest::ListInventory(cls);
            cls->setInventory(inventory);
            cls->setKeyModul(new KeyToEventModul(cls));
        });
        registerClass(u"IPSTART");
        // A known text, so the greeting can be told from the name of its page.
        server->setHelpText(Server::helpStartGame, CQelString(u"<p>Welcome</p>"));
    }
    // An item class (group-able or not) a player can hold.
    GameEntity* itemClass(const char16_t* name, bool groupAble)
    {
        // The item module is set while the class is being registered, so the class has it before
        // any entity is made.
        return registerClass(name, u"", nullptr, nullptr, [groupAble](GameEntity* cls) {
            auto* item = new ItemModul(cls);
            item->setGroupAble(groupAble);
            cls->setItemModul(item);
        });
    }
    // Makes a new network player on each call, and the player field then names the newest one.
    // Earlier players stay in the game, so a test with two of them must keep the first entity
    // itself.
    EntityInstance* insert(bool dropToGround = true)
    {
        player = netPlayer();
        server->insertPlayer(player, dropToGround);
        return server->getPlayerByNet(player);
    }
    int carried(EntityInstance* p, EntityClass* cls) { return inventory->getItemCount(p, cls, true); }

    gametest::ListInventory* inventory = nullptr;
    entitytest::RecordingNetPlayer* player = nullptr;
};

TEST_F(ServerPlayersTest, APlayerIsInsertedOnTheGroundUnderTheStartPointAndGreeted)
{
    qel_refptr<gametest::RecordingModServer> mod(new gametest::RecordingModServer());
    server->addModServer(mod.get());
    EntityInstance* start = spawn(u"IPSTART", CVector3(4, 10, 6));
    // A quarter turn that the inserted player must take over from the start point.
    NetRotation turned;
    turned.angles = CVector3(0, 90, 0);
    start->ei_setRotation(turned);
    // Solid below the floor height.
    struct Row {
        float floor;
        bool drop;
        float y;
        float within;
    };
    // A player comes to rest with its position 1.5 above the floor: 1.5 on floor 0 and 6.5 on
    // floor 5. The last row asks for no drop, so the start point's height of 10 must be met
    // exactly.
    const Row rows[] = {{0, true, 1.5f, 0.25f}, {5, true, 6.5f, 0.25f}, {0, false, 10, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE("floor " + std::to_string(row.floor));
        // Plays the part of the world's collision: a box is free as long as its lowest point is
        // not below the floor. The floor is copied into the function, which outlives this pass of
        // the loop.
        net->freeBox = [floor = row.floor](const CBox& box) { return box.m_min.y >= floor; };
        // The net goes on recording across the rows, so the list is emptied before each insertion.
        net->boxTests.clear();
        EntityInstance* p = insert(row.drop);
        ASSERT_NE(p, nullptr);
        const CVector3 at = p->ei_getPosition();
        EXPECT_EQ(at.x, 4);
        EXPECT_EQ(at.z, 6);
        // The ground search is allowed to stop up to a quarter unit away from the exact height.
        EXPECT_NEAR(at.y, row.y, row.within);
        EXPECT_EQ(p->ei_getRotation().angles.y, 90);
        // A search was made exactly when a drop was asked for.
        EXPECT_EQ(net->boxTests.empty(), !row.drop);
        for (const auto& test : net->boxTests)
            EXPECT_EQ(test.groupMask, Server::kStartPointMask);
        EXPECT_EQ(p->getPlayer(), player);
        EXPECT_EQ(player->boundEntity(), p);
        // One update and one message are enough for every row, since insert makes a fresh network
        // player each time.
        EXPECT_EQ(player->positionUpdates, 1);
        ASSERT_EQ(player->messages.size(), 1u);
        EXPECT_EQ(player->messages[0].kind, 2);
        // The start page's text, not its name; help number 0 shows at once.
        EXPECT_EQ(player->messages[0].value, 0);
        EXPECT_EQ(player->messages[0].text, CQelString(u"<p>Welcome</p>"));
        EXPECT_EQ(mod->inserted.back(), p);
    }
    // Each row's player stayed in the game; a new one does not replace the last.
    EXPECT_EQ(server->getPlayersCount(), 3);
}

TEST_F(ServerPlayersTest, WithoutAStartPointThePlayerStandsAtTheDefaultPlace)
{
    // The drop is asked for here by default, yet no box is tested: the ground search belongs to a
    // start point that was found.
    EntityInstance* p = insert();
    const CVector3 at = p->ei_getPosition();
    EXPECT_EQ(at.x, 3);
    EXPECT_EQ(at.y, 2);
    EXPECT_EQ(at.z, 0);
    EXPECT_TRUE(net->boxTests.empty());
    // A given position is taken as it is.
    server->findStartPoint(p, false, 1.2f, 1.2f, true, CVector3(7, 8, 9), true);
    EXPECT_EQ(p->ei_getPosition().y, 8);
    ASSERT_EQ(net->voxelAreas.size(), 1u);
    // The voxel area asked for surrounds the given position: its lower edge is 8 - 1.5 = 6.5 and
    // its side reaches 7 + 1 = 8.
    EXPECT_EQ(net->voxelAreas[0].box.m_min.y, 6.5f);
    EXPECT_EQ(net->voxelAreas[0].box.m_max.x, 8);
}

TEST_F(ServerPlayersTest, StartItemsTopTheInventoryUpAndNeverTakeAway)
{
    GameEntity* a = itemClass(u"Stone", true);
    GameEntity* b = itemClass(u"Torch", false);
    server->addOnGameStart(a, 5);
    server->addOnGameStart(b, 1);
    EntityInstance* p = insert();
    // Seven is more than the five of the start list, so the surplus must survive the top-up. The
    // other item starts from nothing and gets its one.
    inventory->addItems(p, a, 7);
    server->giveStartItems(p);
    EXPECT_EQ(carried(p, a), 7);
    EXPECT_EQ(carried(p, b), 1);
    // A second call changes nothing, because the list gives amounts to reach and not amounts to
    // add.
    server->giveStartItems(p);
    EXPECT_EQ(carried(p, a), 7);
    EXPECT_EQ(carried(p, b), 1);
}

TEST_F(ServerPlayersTest, AllBlocksFillGroupAbleClassesTo128AndGiveOneOfTheOthers)
{
    GameEntity* dirt = itemClass(u"Block_Dirt", true);
    GameEntity* lamp = itemClass(u"Lamp", false);
    GameEntity* saw = itemClass(u"Saw", false);
    // A class without an item module cannot be carried, so its count stays 0 below.
    GameEntity* bare = registerClass(u"Bare");
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (EntityClass* cls : {static_cast<EntityClass*>(dirt), static_cast<EntityClass*>(lamp),
                             static_cast<EntityClass*>(saw), static_cast<EntityClass*>(bare)})
        EXPECT_EQ(server->addUserEntityClasses(cls), cls);
    EntityInstance* p = insert();
    inventory->addItems(p, dirt, 100);
    inventory->addItems(p, lamp, 1);
    server->giveAllBlocks(p);
    // Filled up from 100, so 28 were added; giving a full 128 on top would have made 228.
    EXPECT_EQ(carried(p, dirt), 128);
    EXPECT_EQ(carried(p, lamp), 1);
    EXPECT_EQ(carried(p, saw), 1);
    EXPECT_EQ(carried(p, bare), 0);

    // Build mode gives them when it is switched on, not when it goes off;
    // the creative mode sets its flags without giving any.
    inventory->addItems(p, dirt, 5);
    // Bool 20 is the build mode. Switching it off leaves the 128 + 5 = 133 as they are.
    server->setPlayerBool(player, 20, false);
    EXPECT_EQ(carried(p, dirt), 133);
    // The player field now names this second one, so the calls below no longer touch p.
    EntityInstance* other = insert();
    server->setPlayerNameAndMode(player, u"Ana", true);
    EXPECT_EQ(other->getModifyFlags(), QEL_MODIFYFLAGS_GOD_MODE | QEL_MODIFYFLAGS_BUILD_MODE |
                                           QEL_MODIFYFLAGS_NOTARGET);
    EXPECT_EQ(carried(other, dirt), 0);
    // The build flag is already set by the creative mode, but switching it on by this call still
    // gives the blocks.
    server->setPlayerBool(player, 20, true);
    EXPECT_EQ(carried(other, dirt), 128);
    server->setPlayerNameAndMode(player, u"Ana", false);
    EXPECT_EQ(other->getModifyFlags(), 0);
}

TEST_F(ServerPlayersTest, PlayerBoolsAreTheFlagBitsAndGravityIsPlayerFloat13)
{
    EntityInstance* p = insert();
    struct Row {
        int id;
        int bit;
    };
    // The ids are not the bits: id 2 sets bit 4 and id 6 sets bit 2. Ids without a flag, such as 3
    // and 5001, change nothing and read as false.
    const Row rows[] = {{1, 1}, {2, 4}, {6, 2}, {20, 8}, {3, 0}, {5001, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Starting from no flags makes the whole value comparable with the one bit of the row.
        p->setModifyFlags(0);
        server->setPlayerBool(player, row.id, true);
        EXPECT_EQ(p->getModifyFlags(), row.bit);
        EXPECT_EQ(server->getPlayerBool(player, row.id), row.bit != 0);
        server->setPlayerBool(player, row.id, false);
        EXPECT_EQ(p->getModifyFlags(), 0);
    }
    // Player 0's own flags.
    server->setGodMode(true);
    server->setFlyMode(true);
    server->setNoTarget(true);
    // The three bits together: 1 + 2 + 4 = 7. Taking the fly bit of 2 away below leaves 5.
    EXPECT_EQ(p->getModifyFlags(), 7);
    EXPECT_TRUE(server->getGodMode() && server->getFlyMode() && server->getNoTarget());
    server->setFlyMode(false);
    EXPECT_FALSE(server->getFlyMode());
    EXPECT_EQ(p->getModifyFlags(), 5);

    server->setPlayerFloat(player, 13, 4.5f);
    // The value is given as a pull downwards, so it reaches the net with its sign turned.
    EXPECT_EQ(net->gravity.y, -4.5f);
    // Gravity belongs to the world and not to one player, so it can be read without naming any.
    EXPECT_EQ(server->getPlayerFloat(nullptr, 13), 4.5f);
    // A number without a meaning here is ignored: it reads back as 0 and leaves gravity alone.
    server->setPlayerFloat(player, 12, 1);
    EXPECT_EQ(server->getPlayerFloat(player, 12), 0);
    EXPECT_EQ(net->gravity.y, -4.5f);
}

TEST_F(ServerPlayersTest, KeysReachThePlayersKeyModule)
{
    EntityInstance* p = insert();
    // The keys travel as bits of one number, here the first and the third, and must arrive
    // unchanged.
    server->sendPlayerKeys(player, 0x5);
    EXPECT_EQ(KeyToEventModul::keyModulOf(p)->getCurrentKeys(p), 0x5u);
}

TEST_F(ServerPlayersTest, WithoutPlayersTheOperationsDoNothingAndSaySo)
{
    testsupport::LogCapture log;
    // Never inserted, so the server knows no entity for it.
    qel_refptr<entitytest::RecordingNetPlayer> stranger(new entitytest::RecordingNetPlayer());
    server->placePlayerAtStart();
    server->setGodMode(true);
    EXPECT_FALSE(server->getGodMode());
    server->sendPlayerKeys(stranger.get(), 1);
    server->setPlayerBool(stranger.get(), 1, true);
    EXPECT_FALSE(server->getPlayerBool(stranger.get(), 1));
    server->setPlayerNameAndMode(stranger.get(), u"Ana", true);
    server->setPlayerValueBool(stranger.get(), 1, true);
    // Placing at the start, setting the god mode and reading it each address player 0. The five
    // other calls name the stranger and are counted by the next line.
    EXPECT_EQ(log.countContaining("there is no player 0; nothing done"), 3);
    EXPECT_EQ(log.countContaining("the network player has no entity; nothing done"), 5);
    EXPECT_EQ(server->getPlayersCount(), 0);

    // Without a player class nobody is inserted.
    server->getEntityFactory()->removeEntityClass(u"Player");
    log.clear();
    server->insertPlayer(stranger.get(), true);
    EXPECT_TRUE(log.contains("no player class"));
    // The refused insertion leaves no half-made entity in the world.
    EXPECT_EQ(server->getEntityCount(), 0);
}

TEST_F(ServerPlayersTest, TheMarkerBoxLeavesOutTheMarkersColumns)
{
    const auto marker = [](GameEntity* cls) { cls->setVoxelMeshModul(new CellMesh(cls)); };
    registerClass(u"Voxel_Origin", u"", nullptr, nullptr, marker);
    registerClass(u"Voxel_Target", u"", nullptr, nullptr, marker);
    // The server's messages are read from a player at the end, so one has to be there.
    insert();
    CIntBox box(CIVector3(-1, -1, -1), CIVector3(-1, -1, -1));
    EXPECT_FALSE(server->getVoxelOriginTargetBox(box));
    spawn(u"Voxel_Origin", CVector3(10.5f, 5.5f, 10.5f));
    EXPECT_FALSE(server->getVoxelOriginTargetBox(box));
    spawn(u"Voxel_Target", CVector3(4.5f, 9.5f, 20.5f));
    // The markers stand in cells (10, 5, 10) and (4, 9, 20). The lower edges in x and z move up by
    // one, from 4 to 5 and from 10 to 11, while y stays 5 to 9. This leaves out the origin's
    // column by its z and the target's by its x.
    ASSERT_TRUE(server->getVoxelOriginTargetBox(box));
    EXPECT_EQ(box.m_min.x, 5);
    EXPECT_EQ(box.m_max.x, 10);
    EXPECT_EQ(box.m_min.y, 5);
    EXPECT_EQ(box.m_max.y, 9);
    EXPECT_EQ(box.m_min.z, 11);
    EXPECT_EQ(box.m_max.z, 20);
    const CIntBox found = box;
    // A second origin makes the box ambiguous, so the call fails and leaves the caller's box as it
    // was.
    spawn(u"Voxel_Origin", CVector3(0, 0, 0));
    EXPECT_FALSE(server->getVoxelOriginTargetBox(box));
    EXPECT_EQ(box.m_min.z, found.m_min.z);
    spawn(u"Voxel_Target", CVector3(0, 0, 0));
    // Origins are checked first: with two of each, the message is still the one about origins.
    EXPECT_FALSE(server->getVoxelOriginTargetBox(box));

    std::vector<CQelString> texts;
    // The greeting sent on insertion has another kind and is filtered out. Four texts remain for
    // the four failed calls, as the successful one says nothing.
    for (const auto& m : player->messages)
        if (m.kind == 0)
            texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<CQelString>{u"No origin found. Place a Voxel_Origin object.",
                                              u"No target found. Place a Voxel_Target object.",
                                              u"More than one origin found. ", u"More than one origin found. "}));
}

} // namespace
