/*
 * Tests how several steering forces are merged into one and how an acceleration becomes movement.
 * The combiner adds its records in list order within a force budget. One applier integrates an
 * acceleration into the walking velocity and turns the entity towards its travel; the other
 * integrates one into the look speed. A modul reads the last stored result of the modul connected
 * to it, so the source has to think before its reader sees anything new. The smoothed travel
 * direction is kept per entity and carries over from tick to tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "io/ClassRegistry.h"
#include "io/ValueText.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "steering/ApplySteering.h"
#include "steering/CombineMovementModul.h"
#include "steering/SeekBehaviours.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/SteeringWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// ------------------------------------------------------------ combiner

struct Record {
    CVector3 force;
    float weight;
    bool on = true;
};

struct CombineCase {
    const char* what;
    float budget; // < -1000: MaxSteeringForce absent
    std::vector<Record> records;
    CVector3 expected;
};

// A marker far below the budgets in the table, so that a negative budget such as -1 can still be
// passed on as a real value.
constexpr float kNoBudget = -1e9f;

struct SteeringCombineTest : ::testing::Test, gametest::SteeringWorld {
    SteeringCombineTest()
    {
        combiner = add<CombineMovementModul>(u"combine");
    }
    // The records of the case, their forces fixed and their On linked to a
    // per-entity source.
    CVector3 run(const CombineCase& c, EntityInstance* walker)
    {
        // The records point into the two vectors, so they are dropped before the vectors are
        // emptied; the other order would leave them with dangling pointers.
        combiner->getInputs().clear();
        forces.clear();
        switches.clear();
        // Without the reserve a growing vector could move its elements and break the addresses
        // already given to earlier records.
        forces.reserve(c.records.size());
        switches.reserve(c.records.size());
        for (const Record& r : c.records) {
            forces.emplace_back(r.force);
            switches.emplace_back(true);
            switches.back().values[walker] = r.on;
            qel_refptr<InputCombineMovement> input(new InputCombineMovement());
            input->setInputForce(&forces.back());
            input->setOn(&switches.back());
            input->setWeight(r.weight);
            combiner->addInput(input.get());
        }
        budget.value = c.budget;
        // A null input stands for the default budget of 128, while a connected one passes its
        // value on, negative ones included.
        combiner->setMaxSteeringForce(c.budget < -1000 ? nullptr : &budget);
        combiner->think(walker, 0.1);
        return combiner->getValue(walker);
    }
    CombineMovementModul* combiner;
    std::vector<gametest::FixedValue<CVector3>> forces;
    std::vector<gametest::ValueByEntity<bool>> switches;
    gametest::FixedValue<float> budget{128};
};

// The remaining budget is the budget minus the length of the sum so far, not minus the lengths
// added. With 10: (6, 0, 0) leaves 4, (0, 8, 0) is cut to (0, 4, 0), and the sum (6, 4, 0) has
// length 7.2111, so 2.7889 of the third force still fits. Adding up lengths would have left 0.
TEST_F(SteeringCombineTest, WeightedForcesWithinTheBudgetInListOrder)
{
    // A cut keeps the direction: (120, 0, 160) has length 200, so the factor is 128 / 200 = 0.64
    // and the result (76.8, 0, 102.4).
    const CombineCase cases[] = {
        {"an empty list", kNoBudget, {}, {0, 0, 0}},
        {"short sums are added", kNoBudget, {{{1, 0, 0}, 1}, {{0, 2, 0}, 0.5f}}, {1, 1, 0}},
        {"a first force beyond the budget is cut, later ones change nothing", kNoBudget,
         {{{120, 0, 160}, 1}, {{0, 50, 0}, 1}},
         {76.8f, 0, 102.4f}},
        {"a cut at an angle leaves budget for the next", 10,
         {{{6, 0, 0}, 1}, {{0, 8, 0}, 1}, {{0, 0, 5}, 1}},
         {6, 4, 2.7888544f}},
        {"a record switched off uses no budget", 3, {{{100, 0, 0}, 1, false}, {{0, 0, 3}, 1}}, {0, 0, 3}},
        {"a weight of 0 adds nothing", kNoBudget, {{{100, 0, 0}, 0}, {{0, 1, 0}, 1}}, {0, 1, 0}},
        {"a negative budget gives nothing", -1, {{{1, 0, 0}, 1}}, {0, 0, 0}},
        {"exactly the budget is added whole", 5, {{{3, 0, 4}, 1}, {{0, 1, 0}, 1}}, {3, 0, 4}},
    };
    EntityInstance* walker = spawnWalker();
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.what);
        gametest::expectNear(run(c, walker), c.expected, 1e-3f);
    }
    // The first force of length 200 under 128 ends with length 128.
    EXPECT_NEAR(run(cases[2], walker).length(), 128.0f, 1e-3f);
}

TEST_F(SteeringCombineTest, SumsBehaviourResultsAndAnswersZeroWhileInactive)
{
    auto* seek = add<SeekModul>(u"seek");
    gametest::FixedValue<CVector3> target{CVector3(0, 0, 10)};
    seek->setTarget(&target);
    qel_refptr<InputCombineMovement> input(new InputCombineMovement());
    input->setInputForce(seek);
    input->setWeight(2);
    combiner->addInput(input.get());
    EntityInstance* walker = spawnWalker();
    // The behaviour's last stored result: nothing before its first think.
    combiner->think(walker, 0.1);
    gametest::expectNear(combiner->getValue(walker), CVector3(0, 0, 0));
    // The behaviour now thinks before the combiner, so its (0, 0, 4) is there to read; the weight
    // of 2 makes it 8.
    seek->think(walker, 0.1);
    combiner->think(walker, 0.1);
    gametest::expectNear(combiner->getValue(walker), CVector3(0, 0, 8));

    gametest::FixedValue<bool> off{false};
    combiner->setActive(&off);
    // No think has run since the input was connected, so activity is judged when the value is
    // read. The think that follows clears the stored sum too.
    gametest::expectNear(combiner->getValue(walker), CVector3(0, 0, 0));
    combiner->think(walker, 0.1);
    gametest::expectNear(combiner->getAcceleration(walker), CVector3(0, 0, 0));
}

TEST(SteeringCombineRecord, TheCreatorZeroFillsWeightWhoseDescribedDefaultIsOne)
{
    // Going through the class registry matters, since the test is about the weight a record has
    // when created this way. 1 is only the described default, so a record made like this adds
    // nothing until its weight is set.
    qel_refptr<ReferenceQelOB> made(dynamic_cast<ReferenceQelOB*>(
        CRTTIManager::getInstance()->createObject(SCode(InputCombineMovement::classNumber), nullptr)));
    auto* record = dynamic_cast<InputCombineMovement*>(made.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getWeight(), 0.0f);
    EXPECT_EQ(gametest::describedKeys(InputCombineMovement::classNumber),
              (std::vector<std::string>{"InputForce", "On", "Weight"}));
    EXPECT_EQ(gametest::describedDefault(InputCombineMovement::classNumber, "Weight"), toUtf8(floatToString(1)));
    EXPECT_EQ(gametest::describedDefault(CombineMovementModul::classNumber, "MaxSteeringForce"),
              toUtf8(floatToString(128)));
    EXPECT_EQ(gametest::describedKeys(CombineMovementModul::classNumber),
              (std::vector<std::string>{"Result", "Active", "Flat", "Input", "MaxSteeringForce"}));
}

// ------------------------------------------------------------ appliers

struct SteeringApplyTest : ::testing::Test, gametest::SteeringWorld {
    SteeringApplyTest()
    {
        apply = add<ApplySteeringMovementModul>(u"apply");
        apply->setAcceleration(&acceleration);
    }
    // One think of the applier from the walking velocity.
    void run(EntityInstance* walker, const CVector3& walking, double dt)
    {
        // Starts each run from a given velocity, because think writes its result back to the same
        // place and runs would otherwise build on each other.
        bodyOf(walker)->setSelfMove(walking);
        apply->think(walker, dt);
    }
    CVector3 walking(EntityInstance* walker) { return bodyOf(walker)->getSelfMove(); }
    // Where the entity's rotation turns its forward axis.
    CVector3 facing(EntityInstance* walker)
    {
        return rotateByEulerAngles(bodyOf(walker)->rotation.angles, CVector3(0, 0, 1));
    }
    ApplySteeringMovementModul* apply;
    gametest::FixedValue<CVector3> acceleration{CVector3(0, 0, 0)};
};

TEST_F(SteeringApplyTest, IntegratesTheAccelerationAndLimitsTheSpeed)
{
    EntityInstance* walker = spawnWalker();
    apply->setMoveDirectionToRotation(false);
    apply->setMaxSpeed(5);
    // Integration: (1, 0, 0) + 0.5 * (0, 0, 4) = (1, 0, 2). Above the limit the whole vector is
    // scaled, (6, 0, 8) of length 10 by 5 / 10, which keeps its direction. In the last row the
    // limit has to come after the integration, or (0.1, 0, 0) would remain, and scaling by -2 / 10
    // would turn the walker round.
    const struct {
        const char* what;
        CVector3 walking, acceleration;
        float maxSpeed;
        double dt;
        CVector3 expected;
    } cases[] = {
        {"the acceleration is integrated", {1, 0, 0}, {0, 0, 4}, 5, 0.5, {1, 0, 2}},
        {"exactly MaxSpeed is not rescaled", {3, 0, 4}, {0, 0, 0}, 5, 0.1, {3, 0, 4}},
        {"above MaxSpeed it is scaled down", {6, 0, 8}, {0, 0, 0}, 5, 0.1, {3, 0, 4}},
        {"a MaxSpeed of 0 stops", {6, 0, 8}, {0, 0, 0}, 0, 0.1, {0, 0, 0}},
        {"a negative MaxSpeed stops, never reverses", {6, 0, 8}, {1, 0, 0}, -2, 0.1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        acceleration.value = c.acceleration;
        apply->setMaxSpeed(c.maxSpeed);
        run(walker, c.walking, c.dt);
        gametest::expectNear(walking(walker), c.expected, 1e-5f);
    }
    // Absent: still limited every tick.
    apply->setAcceleration(nullptr);
    // The last row left a limit of -2, which would stop the walker.
    apply->setMaxSpeed(5);
    run(walker, CVector3(0, 10, 0), 0.1);
    gametest::expectNear(walking(walker), CVector3(0, 5, 0));
    // Covers all the runs above, since they share the walker and its record of rotations.
    EXPECT_TRUE(bodyOf(walker)->rotations.empty()) << "no turning when switched off";
}

TEST_F(SteeringApplyTest, FacesTheDirectionOfTravelWithALimitedPitch)
{
    gametest::FixedValue<float> maxYAngle{0};
    // Limiting the pitch keeps the horizontal heading and the unit length: (2, 2, 0) climbs at 45
    // degrees and becomes (cos 30, sin 30, 0), about (0.866, 0.5, 0).
    const float c30 = std::cos(30 * 0.017453292f), s30 = std::sin(30 * 0.017453292f);
    const struct {
        const char* what;
        CVector3 walking;
        // Tells a connected limit of 0 from an absent one, for which 30 degrees apply.
        bool maxYAngleSet;
        CVector3 rotateBy;
        CVector3 direction; // the settled DirVector, which the entity faces
    } cases[] = {
        {"along +x", {2, 0, 0}, false, {0, 0, 0}, {1, 0, 0}},
        {"a 45 degree climb is limited to 30 degrees", {2, 2, 0}, false, {0, 0, 0}, {c30, s30, 0}},
        {"a 45 degree descent likewise", {0, -2, 2}, false, {0, 0, 0}, {0, -s30, c30}},
        {"a MaxYAngle of 0 keeps it horizontal", {2, 2, 0}, true, {0, 0, 0}, {1, 0, 0}},
        {"RotateDirectionVector (0, 180, 0) faces away", {2, 0, 0}, false, {0, 180, 0}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With a new walker per row, the check for a recorded rotation cannot be met by an earlier
        // row.
        EntityInstance* walker = spawnWalker();
        apply->setMaxYAngle(c.maxYAngleSet ? &maxYAngle : nullptr);
        apply->setRotateDirectionVector(c.rotateBy);
        // A tick of no time takes the new direction whole.
        run(walker, c.walking, 0);
        gametest::expectNear(apply->getDirVector(walker), c.direction, 1e-5f);
        ASSERT_FALSE(bodyOf(walker)->rotations.empty());
        gametest::expectNear(facing(walker), c.direction, 1e-4f);
    }
}

// The blend is f * old + (1 - f) * direction, with f equal to the tick time below 1 s. From
// nothing, 0.25 s towards +z gives 0.75; the next tick towards +x keeps 0.25 * 0.75 = 0.1875 of it
// and adds 0.75 along x.
TEST_F(SteeringApplyTest, SmoothsTheFacingOverTicks)
{
    EntityInstance* walker = spawnWalker();
    // The first turning tick: (1 - f) times the direction.
    run(walker, CVector3(0, 0, 3), 0.25);
    gametest::expectNear(apply->getDirVector(walker), CVector3(0, 0, 0.75f), 1e-6f);
    // The next blends the old vector in.
    run(walker, CVector3(3, 0, 0), 0.25);
    gametest::expectNear(apply->getDirVector(walker), CVector3(0.75f, 0, 0.1875f), 1e-6f);
    // A tick of 1 s or more keeps it and faces along it.
    const size_t turns = bodyOf(walker)->rotations.size();
    run(walker, CVector3(0, 0, -3), 1.0);
    gametest::expectNear(apply->getDirVector(walker), CVector3(0.75f, 0, 0.1875f), 1e-6f);
    ASSERT_EQ(bodyOf(walker)->rotations.size(), turns + 1);
    // The blended vector is shorter than 1, about 0.773, whereas the facing has unit length.
    CVector3 along(0.75f, 0, 0.1875f);
    along.normalize();
    gametest::expectNear(facing(walker), along, 1e-4f);

    // Slow or nearly vertical movement gives no heading to turn to. The first row has a length of
    // about 0.0085; the last has a horizontal part of only 0.0005 despite a speed of 3.
    const struct {
        const char* what;
        CVector3 walking;
    } still[] = {{"below 0.01", {0.006f, 0, 0.006f}}, {"straight up", {0, 3, 0}}, {"nearly straight down", {0.0005f, -3, 0}}};
    for (const auto& c : still) {
        SCOPED_TRACE(c.what);
        run(walker, c.walking, 0.25);
        EXPECT_EQ(bodyOf(walker)->rotations.size(), turns + 1);
        gametest::expectNear(apply->getDirVector(walker), CVector3(0.75f, 0, 0.1875f), 1e-6f);
        // The velocity is set all the same.
        gametest::expectNear(walking(walker), c.walking);
    }
}

TEST_F(SteeringApplyTest, AWalkerSteeredAlongPlusXFacesPlusX)
{
    auto* seek = add<SeekModul>(u"seek");
    gametest::FixedValue<CVector3> target{CVector3(1000, 0, 0)};
    seek->setTarget(&target);
    apply->setAcceleration(seek);
    EntityInstance* walker = spawnWalker();
    // The walker's own movement turns its look by the look speed each tick;
    // the applier's rotation goes through the movement to the world object.
    tick(0.1, 30);
    EXPECT_GT(walking(walker).x, 3.9f);
    const CVector3 forward = walker->getDirection();
    // The product of two vectors is their dot product, here the x part of the look. For a unit
    // vector, above 0.99 means within about 8 degrees of +x.
    EXPECT_GT(forward * CVector3(1, 0, 0), 0.99f) << forward.x << " " << forward.y << " " << forward.z;
}

// The limit works on the look speed as it does on the walking speed: 0.5 s of (0, 10, 0) adds 5,
// and 30 is cut to 16 even with no acceleration connected.
TEST(SteeringRotationApplier, IntegratesTheLookSpeedWithinItsLimit)
{
    gametest::SteeringWorld world;
    auto* turn = world.add<ApplySteeringRotationModul>(u"turn");
    gametest::FixedValue<CVector3> acceleration{CVector3(0, 10, 0)};
    EntityInstance* walker = world.spawnWalker();
    const struct {
        const char* what;
        IValue<CVector3>* acceleration;
        CVector3 lookSpeed;
        float limit;
        CVector3 expected;
    } cases[] = {
        {"integrated", &acceleration, {0, 0, 0}, 16, {0, 5, 0}},
        {"limited with no input", nullptr, {0, 30, 0}, 16, {0, 16, 0}},
        {"a limit of 0 stops", &acceleration, {0, 30, 0}, 0, {0, 0, 0}},
        {"a negative limit stops", nullptr, {3, 0, 4}, -1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The look speed is kept by the movement for this walker, so each row has to set its own
        // start.
        world.movement->setLookSpeed(walker, c.lookSpeed);
        turn->setAcceleration(c.acceleration);
        turn->setMaxAngularSpeed(c.limit);
        turn->think(walker, 0.5);
        gametest::expectNear(world.movement->getLookSpeed(walker), c.expected, 1e-5f);
    }
}

TEST(SteeringAppliers, AnEntityWithoutAIControllerIsLeftAlone)
{
    gametest::SteeringWorld world;
    GameEntity* plain = world.makeGameClass(u"Plain");
    auto* movement = new WalkMovement(plain);
    plain->setMovement(movement);
    auto* apply = new ApplySteeringMovementModul(plain);
    plain->registerModul(apply);
    auto* turn = new ApplySteeringRotationModul(plain);
    plain->registerModul(turn);
    // A push other than zero, so that an applier that did run would leave a trace.
    gametest::FixedValue<CVector3> push{CVector3(5, 0, 0)};
    apply->setAcceleration(&push);
    turn->setAcceleration(&push);
    EntityInstance* stray = world.spawnInWorld(plain);
    apply->think(stray, 0.5);
    turn->think(stray, 0.5);
    // Checks that nothing was written at all, which a comparison of values could not tell from
    // writing zero.
    EXPECT_TRUE(world.bodyOf(stray)->selfMoves.empty());
    EXPECT_TRUE(world.bodyOf(stray)->rotations.empty());
    gametest::expectNear(movement->getLookSpeed(stray), CVector3(0, 0, 0));
}

} // namespace
