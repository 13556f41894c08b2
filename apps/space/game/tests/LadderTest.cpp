/*
 * Walkers are put on ladders through WalkMovement, which hands them to the ladder class's
 * LadderMovementControl, and the outcome is read from the joints and impulses that a recording net
 * keeps. Entering makes a slider joint, moveUser sets its velocity, and think decides whether a
 * climber stays, is let go or passes to the next block. Neighbouring blocks are found through the
 * server's voxel structure, so a block has to be filed there before a climber can pass to it. One
 * control serves all ladders of a test, so its user count is a total over them, and the list of
 * joints grows with each entry.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "movement/MovementControls.h"
#include "movement/WalkMovement.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// Voxel boxes the test gives each block.
class PlacedVoxelMesh : public VoxelMeshModul {
public:
    explicit PlacedVoxelMesh(EntityClass* owner) : VoxelMeshModul(owner) {}
    // Indexing adds a default box for an entity that has none yet, so ladders made by spawn()
    // alone can be asked for theirs too.
    CIntBox getVoxelBox(Entity* entity) override { return boxes[entity]; }
    std::map<Entity*, CIntBox> boxes;
};

struct LadderTest : ::testing::Test, gametest::GameFixture {
    LadderTest()
    {
        ladders = new GameEntity(server.get(), u"Ladder");
        classes.emplace_back(ladders);
        control = new LadderMovementControl(ladders);
        ladders->setSpecialMovement(control);
        mesh = new PlacedVoxelMesh(ladders);
        ladders->setVoxelMeshModul(mesh);
        ladders->compile();
        walkers = new GameEntity(server.get(), u"Walker");
        classes.emplace_back(walkers);
        movement = new WalkMovement(walkers);
        walkers->setMovement(movement);
        walkers->compile();
    }
    // The test's references go first, while the classes, their modules and the quiet log still
    // stand.
    ~LadderTest() override { instances.clear(); }
    EntityInstance* spawn(GameEntity* cls, const CVector3& at)
    {
        instances.emplace_back(new EntityInstance(server.get(), cls));
        EntityInstance* e = instances.back().get();
        e->create();
        e->setEntityState(esWorld);
        // The position is written straight into the recording net entity, so a test can put a
        // climber at any height without moving it there.
        netOf(e)->position = at;
        return e;
    }
    // A ladder block filed in the server's voxel boxes with its box.
    EntityInstance* block(const CIntBox& box)
    {
        EntityInstance* e = spawn(ladders, CVector3(static_cast<float>(box.m_min.x), static_cast<float>(box.m_min.y),
                                                    static_cast<float>(box.m_min.z)));
        // The mesh module and the server's structure get the same box, so both tell the same story
        // about where the block is. The entity itself stands at the box's lower corner: a box from
        // (0, 1, 0) to (1, 2, 1) puts it at (0, 1, 0).
        mesh->boxes[e] = box;
        gameServer()->ostrel_addToVoxelStructure(e, box);
        return e;
    }
    // The cast is unchecked and holds only because the fixture's server runs on the recording net.
    entitytest::RecordingNetEntity* netOf(Entity* e) { return static_cast<entitytest::RecordingNetEntity*>(e->getEntity()); }

    testsupport::QuietLog quiet; // the "move_connect" lines
    entitytest::RecordingNetSystem& netSystem = *net;
    GameEntity* ladders;
    LadderMovementControl* control;
    PlacedVoxelMesh* mesh;
    GameEntity* walkers;
    WalkMovement* movement;
    std::vector<qel_refptr<EntityInstance>> instances;
};

TEST_F(LadderTest, EnteringSetsTheSliderUpInOrder)
{
    EntityInstance* ladder = spawn(ladders, CVector3(0, 0, 0));
    EntityInstance* user = spawn(walkers, CVector3(0, 0.5f, 0));
    testsupport::LogCapture log;
    movement->enterSpecialMovement(user, ladder);
    ASSERT_EQ(netSystem.joints.size(), 1u);
    auto* joint = netSystem.joints[0].get();
    EXPECT_EQ(joint->entity1, user->getEntity());
    // The whole list is compared, so a call that is added, dropped or moved fails the test, even
    // if the joint would end up with the same values.
    EXPECT_EQ(joint->calls, (std::vector<std::string>{"entity1", "entity1position 0 0 0", "type 1", "anchor 0 0 0",
                                                      "axis1 0 1 0", "lowstop 0 -5", "highstop 0 6", "force 0 15",
                                                      "velocity 0 0"}));
    EXPECT_EQ(log.countStartingWith("move_connect(start: ("), 1);
    EXPECT_EQ(control->getUserCount(), 1);

    // Walking toward the view climbs when looking up and descends looking down.
    netOf(user)->viewTurn = [](const CVector3&) { return CVector3(0, 0.7f, 0.7f); };
    // The sign comes from the view's height and the size from the input: the turned view has y =
    // 0.7, yet the speed is the full 2 and not 1.4. Looking down flips it to -2, and walking
    // backward while looking down flips it again to 2.
    control->moveUser(ladder, user, CVector3(0, 0, 2), CVector3(), 0);
    EXPECT_EQ(joint->velocity, 2);
    netOf(user)->viewTurn = [](const CVector3&) { return CVector3(0, -0.7f, 0.7f); };
    control->moveUser(ladder, user, CVector3(0, 0, 2), CVector3(), 0);
    EXPECT_EQ(joint->velocity, -2);
    control->moveUser(ladder, user, CVector3(0, 0, -2), CVector3(), 0);
    EXPECT_EQ(joint->velocity, 2);

    // A jump lets go; the joint goes once.
    netOf(user)->ground.inGroundContact = true;
    server->setGameTime(5);
    movement->dojump(user, true);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), nullptr);
    EXPECT_EQ(joint->destroys, 1);
    EXPECT_EQ(control->getUserCount(), 0);
    EXPECT_EQ(netOf(user)->impulses.size(), 1u);
}

TEST_F(LadderTest, AUserIsLetGoBeyondTheEndsAndPushedOffTheTop)
{
    struct Row {
        float height;
        bool stays;
    };
    // Every row spawns a fresh user, so one that stays on does not disturb the next. The limits
    // lie between -0.4 and -0.6 below and between 1.9 and 2.1 above. The last row shows that the
    // ladder still takes users after others were let go.
    const Row rows[] = {{-0.4f, true}, {-0.6f, false}, {1.5f, true}, {1.9f, true}, {2.1f, false}, {0.5f, true}};
    EntityInstance* ladder = spawn(ladders, CVector3(0, 0, 0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.height);
        EntityInstance* user = spawn(walkers, CVector3(0, row.height, 0));
        movement->enterSpecialMovement(user, ladder);
        movement->think(user, 0.1);
        EXPECT_EQ(movement->getSpecialMovementEntity(user) == ladder, row.stays);
        // Only the upper end gives a push. The user at -0.6 is let go as well but gets no impulse.
        if (row.height > 2)
            EXPECT_EQ(netOf(user)->impulses, (std::vector<CVector3>{CVector3(0, 0.390625f, 0)}));
        else
            EXPECT_TRUE(netOf(user)->impulses.empty());
    }
}

TEST_F(LadderTest, ExactlyStackedBlocksPassAClimberOnAndOffsetOnesDoNot)
{
    EntityInstance* lower = block(CIntBox(CIVector3(0, 0, 0), CIVector3(1, 1, 1)));
    EntityInstance* upper = block(CIntBox(CIVector3(0, 1, 0), CIVector3(1, 2, 1)));
    // 1.3 is past the lower block's top at 1, but a ladder without a neighbour would keep a user
    // at that height, as the row with 1.5 shows. It is the block above that takes the climber.
    EntityInstance* user = spawn(walkers, CVector3(0, 1.3f, 0));
    movement->enterSpecialMovement(user, lower);
    movement->think(user, 0.1);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), upper);
    EXPECT_EQ(netSystem.joints.at(0)->destroys, 1);
    // Passing on is a leave and an enter: the first joint is destroyed and the count comes back to
    // one.
    EXPECT_EQ(control->getUserCount(), 1);
    // And down again.
    netOf(user)->position = CVector3(0, 0.6f, 0);
    movement->think(user, 0.1);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), lower);

    // A block above shifted by one in x: the user stays on its ladder.
    gameServer()->ostrel_removeFromVoxelStructure(upper);
    // The upper block had to be taken out of the structure first, or it would still be found here.
    // The new box runs from x = -1 to 1 and so still covers the lower block's 0 to 1: overlapping
    // is not enough, the sides have to match.
    block(CIntBox(CIVector3(-1, 1, 0), CIVector3(1, 2, 1)));
    netOf(user)->position = CVector3(0, 1.3f, 0);
    movement->think(user, 0.1);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), lower);
}

TEST_F(LadderTest, ALadderThatGoesLetsEveryUserGoOnce)
{
    EntityInstance* ladder = spawn(ladders, CVector3(0, 0, 0));
    EntityInstance* first = spawn(walkers, CVector3(0, 0.2f, 0));
    EntityInstance* second = spawn(walkers, CVector3(0, 0.8f, 0));
    movement->enterSpecialMovement(first, ladder);
    movement->enterSpecialMovement(second, ladder);
    EXPECT_EQ(control->getUserCount(), 2);
    // Moving the ladder out of the world is what ends both climbs. The users are not touched.
    ladder->setEntityState(esInventory);
    EXPECT_EQ(movement->getSpecialMovementEntity(first), nullptr);
    EXPECT_EQ(movement->getSpecialMovementEntity(second), nullptr);
    ASSERT_EQ(netSystem.joints.size(), 2u);
    EXPECT_EQ(netSystem.joints[0]->destroys, 1);
    EXPECT_EQ(netSystem.joints[1]->destroys, 1);
    EXPECT_EQ(control->getUserCount(), 0);

    // A user that goes while on a ladder leaves it first.
    EntityInstance* other = spawn(ladders, CVector3(0, 0, 0));
    movement->enterSpecialMovement(first, other);
    // Entry 1 is the first walker. Dropping it here leaves the world's reference as the last, so
    // the pointer must not be used after the next line. What follows reads only the joint, which
    // the net system keeps, and the count.
    instances.erase(instances.begin() + 1);
    first->setEntityState(esNone); // the world's reference was the last
    EXPECT_EQ(netSystem.joints.at(2)->destroys, 1);
    EXPECT_EQ(control->getUserCount(), 0);
}

} // namespace
