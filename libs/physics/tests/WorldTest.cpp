/*
 * Checks the world's clock, its table of colliding groups, and the lifetimes that tie engine,
 * world and bodies together. think adds a frame's time to a running total and takes fixed steps
 * until the simulated time trails by at most one step; each step runs the bodies of list 4. The
 * lifetime tests end an engine, a world or a body while others live on, and check that the
 * survivors have let go of it.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "control/ForceField.h"
#include "core/LogCapture.h"
#include "support/PhysicsDoubles.h"

using phystest::HandBody;
using phystest::HandEngine;

namespace {

class CountingWorld : public CQelPHWorld {
public:
    using CQelPHWorld::CQelPHWorld;
    // Counts, then calls the base, which does the step itself; without that call the simulated
    // time would not advance.
    void stepOnce() override
    {
        ++steps;
        CQelPHWorld::stepOnce();
    }
    void postStep() override
    {
        ++postSteps;
        CQelPHWorld::postStep();
    }
    int steps = 0;
    int postSteps = 0;
};

struct SteppingCase {
    const char* name;
    std::vector<double> frames;
    std::vector<int> steps;  // steps taken by each call
};

// The float is about 9e-10 larger than 1/60 in double. That decides the ExactSixtieths row, whose
// first frame falls just short of a step.
constexpr double kStep = 0.01666666753590107;  // the float 1/60 widened
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class WorldStepping : public testing::TestWithParam<SteppingCase> {};

TEST_P(WorldStepping, TakesTheFixedStepsOfEachFrame)
{
    HandEngine engine;
    engine.incRef();
    CountingWorld world(&engine);
    const SteppingCase& c = GetParam();
    int total = 0;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        const int before = world.steps;
        const bool result = world.think(c.frames[i]);
        const int taken = world.steps - before;
        total += taken;
        EXPECT_EQ(taken, c.steps[i]) << "frame " << i;
        EXPECT_EQ(result, taken > 0) << "frame " << i;
        EXPECT_EQ(world.postSteps, static_cast<int>(i) + 1) << "postStep runs on every frame";
        EXPECT_DOUBLE_EQ(world.getSimulatedTime(), total * kStep);
        const double backlog = world.getAccumulatedTime() - world.getSimulatedTime();
        EXPECT_LE(backlog, kStep) << "the simulation trails by at most one step";
        // A NaN or an infinity added once would stay in the total and spoil the frames after it.
        EXPECT_TRUE(std::isfinite(world.getAccumulatedTime()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WorldStepping,
    testing::Values(SteppingCase{"TwoShortFrames", {0.01, 0.01}, {0, 1}},
                    SteppingCase{"ExactSixtieths", {1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0}, {0, 1, 1, 1, 1}},
                    SteppingCase{"LongFramesClamped", {10.0, 0.25, 0.25}, {14, 15, 15}},
                    SteppingCase{"ReachingOneStepExactly", {kStep, 1e-9}, {0, 1}},
                    SteppingCase{"ZeroFrame", {0.0, 0.0}, {0, 0}},
                    SteppingCase{"NaNCountsAsNothing", {kNaN, 0.25, 0.25}, {0, 14, 15}},
                    SteppingCase{"InfinityCountsAsNothing", {kInf, 0.25}, {0, 14}},
                    SteppingCase{"NegativeCountsAsNothing", {-1.0, 0.25}, {0, 14}}),
    [](const testing::TestParamInfo<SteppingCase>& i) { return std::string(i.param.name); });

TEST(PhysicsWorld, InterpolationFactorIsTheBacklogInSeconds)
{
    HandEngine engine;
    engine.incRef();
    CQelPHWorld world(&engine);
    world.think(0.01);
    world.think(0.01);
    // Seconds, not a fraction: two frames of 0.01 less one step leave 0.0033, where a fraction of
    // the step would be 0.2.
    EXPECT_NEAR(world.getInterpolationFactor(), 0.02 - kStep, 1e-6);
    EXPECT_NEAR(world.getInterpolationFactor(), 0.0033, 1e-4);
}

TEST(PhysicsWorld, StepsBodiesOfListFourAndRefusesBadGroups)
{
    HandEngine engine;
    engine.incRef();
    CQelPHWorld world(&engine);
    EXPECT_EQ(world.getFixedTimeStep(), 0.016666668f);
    EXPECT_EQ(world.getGravity(), CVector3(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(world.getWorldBounds().m_min, CVector3(-8.0f, -8.0f, -8.0f));

    // A new world: only (0, 0) collides.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            ASSERT_EQ(world.doGroupsCollide(a, b), a == 0 && b == 0) << a << "," << b;
    // The table is symmetric, so either order of the two groups sets and clears the same pair.
    world.setGroupsCollide(3, 5, true);
    EXPECT_TRUE(world.doGroupsCollide(3, 5));
    EXPECT_TRUE(world.doGroupsCollide(5, 3));
    world.setGroupsCollide(5, 3, false);
    EXPECT_FALSE(world.doGroupsCollide(3, 5));

    testsupport::LogCapture log;
    world.setGroupsCollide(32, 0, true);
    world.setGroupsCollide(-1, 0, true);
    EXPECT_EQ(log.countContaining("collision groups"), 2);
    EXPECT_FALSE(world.doGroupsCollide(32, 0));
    // A row is a bit mask with one bit per group: 1 is bit 0, the pair (0, 0), so the refused
    // calls changed nothing here. Row 40 does not exist and reads as 0.
    EXPECT_EQ(world.getCollisionRow(0), 1u);
    EXPECT_EQ(world.getCollisionRow(40), 0u);

    HandBody stepped(&world), resting(&world);
    stepped.moveToList(4);
    resting.moveToList(1);
    // Three float steps make 0.0500000026, just over 0.05, so only two are taken.
    world.think(0.05);
    EXPECT_EQ(stepped.steps, 2);
    EXPECT_EQ(resting.steps, 0);
}

TEST(PhysicsEngine, IsCurrentWhileItLivesAndKeepsOneDefaultMaterial)
{
    {
        HandEngine engine;
        engine.incRef();
        EXPECT_EQ(getPhysicEngine(), &engine);
        CQelPHMaterial* m = engine.getDefaultMaterial();
        EXPECT_EQ(engine.getDefaultMaterial(), m);
        EXPECT_EQ(m->getStaticFriction(), 0.5f);
        EXPECT_EQ(m->getDynamicFriction(), 0.5f);
        EXPECT_EQ(m->getRestitution(), 0.2f);
        EXPECT_EQ(m->getFourthCoefficient(), 1.0f);
        EXPECT_EQ(m->getMaterial(), 0);
    }
    EXPECT_EQ(getPhysicEngine(), nullptr);
}

TEST(PhysicsObjects, BuildOnlyWhenAskedAndEnsureBuiltOnce)
{
    struct Counting : CQelPHPhysicObject {
        void rebuild() override { ++builds; }
        int builds = 0;
    } object;
    EXPECT_FALSE(object.isBuilt());
    // The override sets no flag: the base records that the object is built, which lets the second
    // call do nothing. A null object is accepted as well.
    ensureBuilt(&object);
    ensureBuilt(&object);
    ensureBuilt(nullptr);
    EXPECT_TRUE(object.isBuilt());
    EXPECT_EQ(object.builds, 1);
    object.forceRebuild();
    EXPECT_EQ(object.builds, 2);

    CPaintPhysic painter;
    EXPECT_EQ(painter.canvas, nullptr);
    EXPECT_EQ(painter.colour, CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(painter.drawGeometries && painter.drawAxes && painter.drawWaterSpheres);
    EXPECT_EQ(painter.axisLength, 0.25f);
    EXPECT_EQ(painter.waterColour, CVector3(0.0f, 0.0f, 1.0f));
}

// The world may go first: its bodies forget it and stay usable.
TEST(PhysicsWorld, DestroyingTheWorldDetachesItsBodies)
{
    HandEngine engine;
    engine.incRef();
    // On the heap and counted, so that decRef below destroys it at a chosen point while the bodies
    // live on. The bodies hold no counted reference to their world, or that call would not end it.
    auto* world = new CountingWorld(&engine);
    world->incRef();
    qel_refptr<HandBody> a = new HandBody(world);
    qel_refptr<HandBody> b = new HandBody(world);
    a->moveToList(1);
    b->moveToList(4);
    EXPECT_EQ(world->getBodyCount(), 2);
    EXPECT_EQ(world->getChainCount(), 2);
    world->decRef();

    for (HandBody* body : {a.get(), b.get()}) {
        EXPECT_EQ(body->getWorld(), nullptr);
        EXPECT_EQ(body->getCurrentList(), 0);
        EXPECT_EQ(body->getListIndex(), -1);
        EXPECT_FALSE(body->isLinked());
        body->moveToList(1);  // no world: nothing to join
        body->notifyContactBegin(0, nullptr);
        body->applyWorldWater();
    }
    a = nullptr;  // destructors of detached bodies touch no world (ASan)
    b = nullptr;
}

TEST(PhysicsWorld, BodiesChainInOrderAndUnchainWhenDestroyed)
{
    HandEngine engine;
    engine.incRef();
    CQelPHWorld world(&engine);
    qel_refptr<HandBody> a = new HandBody(&world);
    qel_refptr<HandBody> b = new HandBody(&world);
    qel_refptr<HandBody> c = new HandBody(&world);
    b->moveToList(2);
    c->moveToList(2);
    // b is the middle of the chain and the first entry of list 2. Its destructor links a directly
    // to c and lets c move from slot 1 to slot 0.
    b = nullptr;
    EXPECT_EQ(world.getBodyCount(), 2);
    EXPECT_EQ(world.getFirstBody(), a.get());
    EXPECT_EQ(a->getNextLink(), c.get());
    EXPECT_EQ(c->getPreviousLink(), a.get());
    EXPECT_EQ(world.getList(2)->getCount(), 1);
    EXPECT_EQ(world.getList(2)->get(0), c.get());
    EXPECT_EQ(c->getListIndex(), 0);

    // clear resets the bodies' side as well: c reports list 0 and can join a list again.
    world.clear();
    EXPECT_EQ(world.getList(2)->getCount(), 0);
    EXPECT_EQ(c->getCurrentList(), 0);
    c->moveToList(2);
    EXPECT_EQ(world.getList(2)->getCount(), 1);
}

TEST(PhysicsWorld, HoldsTheWaterCalculatorByReference)
{
    struct Calc : CQelPHWaterDepthCalculator {
        void getWaterDepth(const CVector3&, float, SQelPHWaterInfo*) override {}
        bool isUnderWater(const CVector3&) override { return false; }
    };
    HandEngine engine;
    engine.incRef();
    qel_refptr<Calc> calc = new Calc;
    {
        // The inner scope ends the world first. The count then falls from 2 to 1, so the world has
        // released its reference and the test's own remains.
        CQelPHWorld world(&engine);
        world.setWaterDepthCalculator(calc.get());
        EXPECT_EQ(calc->getRefCount(), 2);
    }
    EXPECT_EQ(calc->getRefCount(), 1);
}

} // namespace
