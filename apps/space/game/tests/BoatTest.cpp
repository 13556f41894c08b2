/*
 * Exercises a boat that is steered by the walking entity using it. Look input goes from the user's
 * WalkMovement to the BoatMovementControl of the boat's class, which turns it into a motor record
 * that the recording net entity stores for the checks. A user has to enter the special movement
 * before input reaches the boat, and leaves it by distance, by a jump or by an explicit call. The
 * control serves the class, while motor speed and usage are asked for per boat instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "modul/Value.h"
#include "movement/MovementControls.h"
#include "movement/WalkMovement.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

struct BoatTest : ::testing::Test, gametest::GameFixture {
    BoatTest()
    {
        boats = new GameEntity(server.get(), u"Boat");
        classes.emplace_back(boats);
        // The control is attached before compile(), as is the movement of the walker class below,
        // so both classes are complete when their instances are spawned.
        control = new BoatMovementControl(boats);
        boats->setSpecialMovement(control);
        boats->compile();
        walkers = new GameEntity(server.get(), u"Walker");
        classes.emplace_back(walkers);
        movement = new WalkMovement(walkers);
        walkers->setMovement(movement);
        walkers->compile();
        boat = spawn(boats, CVector3(0, 0, 0));
        user = spawn(walkers, CVector3(1, 0, 0));
    }
    // Lets go of the instances before anything else is torn down, while the classes and the server
    // they were made from still exist.
    ~BoatTest() override { instances.clear(); }
    EntityInstance* spawn(GameEntity* cls, const CVector3& at)
    {
        instances.emplace_back(new EntityInstance(server.get(), cls));
        EntityInstance* e = instances.back().get();
        e->create();
        e->setEntityState(esWorld);
        // The position is written straight into the recorded net entity, and only after the
        // instance has been created and put into the world state.
        netOf(e)->position = at;
        return e;
    }
    // The unchecked cast relies on the fixture's net system creating recording entities. It must
    // not be used on an entity whose net entity has been released.
    entitytest::RecordingNetEntity* netOf(Entity* e) { return static_cast<entitytest::RecordingNetEntity*>(e->getEntity()); }
    // Needs at least one record. Entering the boat sends the first one, so call this only after
    // that.
    const TSelfMoveInfo& lastMotor() { return netOf(boat)->selfMoveInfos.back(); }

    entitytest::RecordingNetSystem& netSystem = *net;
    GameEntity* boats;
    BoatMovementControl* control;
    GameEntity* walkers;
    WalkMovement* movement;
    std::vector<qel_refptr<EntityInstance>> instances;
    EntityInstance* boat;
    EntityInstance* user;
};

TEST_F(BoatTest, TheUsersInputSteersTheMotor)
{
    movement->enterSpecialMovement(user, boat);
    ASSERT_EQ(netOf(boat)->selfMoveInfos.size(), 1u);
    EXPECT_EQ(lastMotor().type, 1);
    struct Row {
        CVector3 input;
        CVector3 drive;
        float motorSpeed;
    };
    // The rows run in order on the same boat and build on each other: row two keeps the speed 1
    // that row one set. Forward input 4 gives 8 but backward -4 only -2, and the turn for x = 4 is
    // 30 when going forward and -30 otherwise.
    const Row rows[] = {
        {CVector3(0, 0, 0.5f), CVector3(0, 0, 1), 1},
        {CVector3(0, 0, 0.4f), CVector3(0, 0, 0), 1}, // too short: the speed stays
        {CVector3(4, 0, -4), CVector3(-30, 0, -2), -2},
        {CVector3(4, 0, 0), CVector3(-30, 0, 0), 0},
        {CVector3(4, 0, 4), CVector3(30, 0, 8), 8},
    };
    for (const Row& row : rows) {
        movement->setLookMovement(user, row.input);
        EXPECT_EQ(lastMotor().type, 1);
        EXPECT_EQ(lastMotor().selfMove, row.drive) << row.input.x << " " << row.input.z;
        EXPECT_EQ(control->getMotorSpeed(boat), row.motorSpeed);
        EXPECT_EQ(control->getMotorSpeedSource()->getValue(boat), row.motorSpeed);
    }
    // The user's own walking stops.
    EXPECT_EQ(netOf(user)->selfMoves.back(), CVector3(0, 0, 0));
}

TEST_F(BoatTest, ASpeedOfZeroOrNoNumberGivesAZeroDrive)
{
    movement->enterSpecialMovement(user, boat);
    auto* zero = new FixedModul<float>(boats);
    zero->setValue(0);
    boats->registerModul(zero);
    // The speed source replaces the built-in speed, so full forward input now has to give a zero
    // drive.
    control->setPlayerSpeed(zero);
    movement->setLookMovement(user, CVector3(0, 0, 4));
    EXPECT_EQ(lastMotor().selfMove, CVector3(0, 0, 0));
    // Removing the source brings the built-in speed back. The zero drive expected next is then due
    // to the NaN and not to a speed of zero.
    control->setPlayerSpeed(nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Called directly on the control, so the NaN arrives there without passing through the user's
    // movement first. One bad component clears the whole drive, including the valid 4 in z.
    control->moveUser(boat, user, CVector3(), CVector3(nan, 0, 4), 0);
    EXPECT_EQ(lastMotor().selfMove, CVector3(0, 0, 0));

    // A boat without world object is sent nothing.
    boat->releaseNetEntity();
    // There is nothing left to record into, so the check is that the call returns without touching
    // the missing object.
    control->moveUser(boat, user, CVector3(), CVector3(0, 0, 4), 0);
}

TEST_F(BoatTest, UsersLeaveBeyondTheDistanceOrByJumping)
{
    movement->enterSpecialMovement(user, boat);
    // The limit is inclusive: at exactly 4 units from the boat the user stays, at 4.01 the next
    // think() ends the use. That is one unit more than the use distance of 3 checked at the end.
    netOf(user)->position = CVector3(4, 0, 0);
    movement->think(user, 0.1);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), boat);
    netOf(user)->position = CVector3(4.01f, 0, 0);
    movement->think(user, 0.1);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), nullptr);
    EXPECT_EQ(lastMotor().type, 0);
    EXPECT_FALSE(control->isActive(boat));

    // Two entries and one exit: not active any more.
    EntityInstance* second = spawn(walkers, CVector3(0, 0, 1));
    // Brought back near the boat first, since the position from the distance check is still beyond
    // the limit.
    netOf(user)->position = CVector3(1, 0, 0);
    movement->enterSpecialMovement(user, boat);
    movement->enterSpecialMovement(second, boat);
    EXPECT_EQ(control->getUsageCount(boat), 2);
    EXPECT_TRUE(control->getActiveSource()->getValue(boat));
    movement->leaveSpecialMovement(second);
    EXPECT_FALSE(control->getActiveSource()->getValue(boat));

    // A jump sends the all-zero record twice.
    const size_t before = netOf(boat)->selfMoveInfos.size();
    // Ground contact and game time are set before the jump, so that it is carried out and not
    // refused for lack of footing.
    netOf(user)->ground.inGroundContact = true;
    server->setGameTime(3);
    movement->dojump(user, true);
    ASSERT_EQ(netOf(boat)->selfMoveInfos.size(), before + 2);
    for (size_t i = before; i < before + 2; ++i) {
        EXPECT_EQ(netOf(boat)->selfMoveInfos[i].type, 0);
        EXPECT_EQ(netOf(boat)->selfMoveInfos[i].selfMove, CVector3(0, 0, 0));
    }
    EXPECT_EQ(movement->getSpecialMovementEntity(user), nullptr);

    // The boat's speed is its world object's, also while it drifts.
    netOf(boat)->velocity = CVector3(3, 0, 4);
    // The speed is the length of the velocity: sqrt(3 * 3 + 4 * 4) = 5. Nobody is steering any
    // more at this point, so the motor plays no part in it.
    EXPECT_EQ(control->getBoatSpeedSource()->getValue(boat), 5);
    EXPECT_EQ(control->getUseDistance(), 3.0);
}

} // namespace
