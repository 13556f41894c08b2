/*
 * Runs walkers, vehicles and water through their movement modules, with recorders standing for the
 * world objects and the game rules. A test sets ground contact, water, velocity or position on the
 * recorded object and the time on the server, calls the movement, and reads back impulses,
 * self-moves, move types, hurts or fired outputs. The fixture supplies one walker class with its
 * movement; some tests add classes of their own. Effect senders are made before the walker is
 * spawned, because spawning compiles the class.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "effect/EffectSenderModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"
#include "movement/MovementControls.h"
#include "movement/MovementModul.h"
#include "movement/SpecialMovementControl.h"
#include "rules/FirstPersonGameRules.h"
#include "movement/WalkMovement.h"
#include "movement/WaterMovementModul.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RecordingRules.h"

using namespace QelGame;

namespace {

using gametest::RecordingRules;

// A control that records what the user's movement tells it.
class RecordingControl : public SpecialMovementControl {
public:
    explicit RecordingControl(EntityClass* owner) : SpecialMovementControl(owner) {}
    void userEntered(Entity*, Entity* user, int) override { calls.push_back("entered"); lastUser = user; }
    void userLeft(Entity*, Entity*, int) override { calls.push_back("left"); }
    void thinkUser(Entity*, Entity*, double, int) override { calls.push_back("think"); }
    bool allowsOwnMovement(Entity*) override { return ownMovement; }
    std::vector<std::string> calls;
    Entity* lastUser = nullptr;
    bool ownMovement = true;
};

struct CharacterMovementTest : ::testing::Test, gametest::GameFixture {
    CharacterMovementTest()
    {
        walkers = new GameEntity(server.get(), u"Walker");
        classes.emplace_back(walkers);
        movement = new WalkMovement(walkers);
        walkers->setMovement(movement);
        rules = new RecordingRules(walkers);
        walkers->setGameRules(rules);
    }
    // Members go in reverse order, so the log would be destroyed before the instances. Clearing
    // here lets go of the walkers while the log still exists.
    ~CharacterMovementTest() override { instances.clear(); }
    // Compiles the class once and puts a new walker into the world.
    EntityInstance* spawn(GameEntity* cls = nullptr)
    {
        cls = cls ? cls : walkers;
        cls->compile();
        instances.emplace_back(new EntityInstance(server.get(), cls));
        EntityInstance* e = instances.back().get();
        e->create();
        e->setEntityState(esWorld);
        return e;
    }
    // The cast isn't checked: it relies on the fixture's recording net having made the world
    // object.
    entitytest::RecordingNetEntity* netOf(Entity* e) { return static_cast<entitytest::RecordingNetEntity*>(e->getEntity()); }
    template <class T>
    FixedModul<T>* fixed(T value)
    {
        // Gives a constant to feed an input with. It is registered with the walker class, so the
        // test needn't keep the pointer, and writes through such an input are refused.
        auto* m = new FixedModul<T>(walkers);
        m->setValue(value);
        walkers->registerModul(m);
        return m;
    }
    // Effect senders whose effects the effect manager knows; their receive
    // outputs are watched under the given names.
    EffectSenderModul* sender(const char16_t* effect, const std::string& name)
    {
        // The first call builds one effect entity with one ray; later calls reuse both and
        // register another effect name for them.
        if (!effectEntity) {
            EntityClass* effectClass = makeClass(u"Effects");
            ray = new EffectOnceRay(effectClass);
            ray->setName(u"ray");
            effectClass->registerModul(ray);
            effectClass->compile();
            effectEntity = makeEntity(effectClass);
        }
        server->getEffectManager()->registerHandler(effect, u"DEFAULT", effectEntity, ray);
        auto* s = new EffectSenderModul(walkers);
        s->setName(CQelString(effect));
        s->setEffectName(effect);
        walkers->registerModul(s);
        log.watch(s->getReceiveEvent(), s, name);
        return s;
    }

    entitytest::RecordingNetSystem& netSystem = *net;
    GameEntity* walkers;
    WalkMovement* movement;
    RecordingRules* rules;
    std::vector<qel_refptr<EntityInstance>> instances;
    EffectOnceRay* ray = nullptr;
    entitytest::TestEntity* effectEntity = nullptr;
    gametest::FiringLog log;
};

TEST_F(CharacterMovementTest, JumpImpulseFollowsHeightGravityAndMass)
{
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    net->ground.inGroundContact = true;
    server->setGameTime(0.5);
    movement->dojump(e, true);
    ASSERT_EQ(net->impulses.size(), 1u);
    EXPECT_NEAR(net->impulses[0].y, 5.5884f, 1e-3f);

    // Swimming: the water height, without ground.
    net->ground.inGroundContact = false;
    net->water.state = 2;
    // This jump comes 0.5 s after the first, which is past the pause between jumps; with 0.17 s it
    // would be refused.
    server->setGameTime(1);
    movement->dojump(e, true);
    ASSERT_EQ(net->impulses.size(), 2u);
    EXPECT_NEAR(net->impulses[1].y, 9.0224f, 1e-3f);
}

TEST_F(CharacterMovementTest, JumpsWaitForThePauseTheGroundAndTheFall)
{
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    server->setGameTime(10);
    movement->dojump(e, true);
    EXPECT_TRUE(net->impulses.empty()) << "in the air";
    net->ground.inGroundContact = true;
    // The refused try in the air didn't start the pause, since this jump at the same time goes
    // through. 0.17 s later the pause still holds.
    movement->dojump(e, true);
    server->setGameTime(10.17);
    movement->dojump(e, true);
    EXPECT_EQ(net->impulses.size(), 1u) << "two jumps within the pause";
    server->setGameTime(10.5);
    // By 10.5 the pause is over, so the upward speed of 2 alone stops this jump.
    net->velocity = CVector3(0, 2, 0);
    movement->dojump(e, true);
    EXPECT_EQ(net->impulses.size(), 1u) << "still rising";
    net->velocity = CVector3(0, 0, 0);
    server->setGameTime(11);
    movement->dojump(e, true);
    EXPECT_EQ(net->impulses.size(), 2u);
    // After a load the pause is gone.
    movement->afterLoad(e);
    // The clock still stands at 11, but with the last jump back at -1 the pause no longer counts
    // from the jump just made.
    EXPECT_EQ(movement->getLastJump(e), -1.0);
    movement->dojump(e, true);
    EXPECT_EQ(net->impulses.size(), 3u);
}

TEST_F(CharacterMovementTest, LandingsHurtBetweenTheTwoFallSpeeds)
{
    EntityInstance* e = spawn();
    struct Row {
        float speed;
        float damage; // < 0: none
    };
    // The damage grows evenly from 0 at speed 15 to the whole health of 100 at 45: for -30 it is
    // (30 - 15) / (45 - 15) * 100 = 50. It isn't capped, so -60 gives 150. At exactly -15 nothing
    // hurts.
    const Row rows[] = {{-15, -1}, {-14, -1}, {-30, 50}, {-45, 100}, {-60, 150}};
    for (const Row& row : rows) {
        rules->hurts.clear();
        movement->onHit(e, row.speed);
        if (row.damage < 0) {
            EXPECT_TRUE(rules->hurts.empty()) << row.speed;
        } else {
            ASSERT_EQ(rules->hurts.size(), 1u) << row.speed;
            EXPECT_FLOAT_EQ(rules->hurts[0].amount, row.damage);
            EXPECT_EQ(rules->hurts[0].type, MovementModul::damageFall);
        }
    }
    // No range between the speeds: a hurting landing takes the whole health.
    movement->setDeadFallDamage(fixed(10.0f));
    // The end speed of 10 now lies below the start of 15, so no share can be worked out; -16 is
    // past the start and takes 100.
    rules->hurts.clear();
    movement->onHit(e, -16);
    ASSERT_EQ(rules->hurts.size(), 1u);
    EXPECT_FLOAT_EQ(rules->hurts[0].amount, 100);
}

TEST_F(CharacterMovementTest, TheFallEffectNeedsASpeedBelowThree)
{
    // With the start lowered to 1, a landing at -2.5 already hurts but is too slow for the effect.
    // That keeps the two limits apart; -4 also brings the effect.
    movement->setBeginFallDamage(fixed(1.0f));
    movement->setFall(sender(u"fall", "fall"));
    EntityInstance* e = spawn();
    netOf(e)->ground.onGround = true;
    movement->onHit(e, -2.5f);
    EXPECT_EQ(rules->hurts.size(), 1u);
    EXPECT_TRUE(log.firings.empty());
    movement->onHit(e, -4);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"fall"}));
}

TEST_F(CharacterMovementTest, AirRunsOutAfterTheMaximumTimeThenHurtsEverySecond)
{
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    net->water.state = 3;
    int firstHurt = -1;
    for (int tick = 1; tick <= 34; ++tick) {
        const size_t before = rules->hurts.size();
        movement->think(e, 1.0);
        if (rules->hurts.size() > before && firstHurt < 0)
            firstHurt = tick;
    }
    // The ticks last 1 s. Hurts come in ticks 32, 33 and 34, which makes the three counted below.
    EXPECT_EQ(firstHurt, 32);
    ASSERT_EQ(rules->hurts.size(), 3u);
    EXPECT_FLOAT_EQ(rules->hurts[0].amount, 5);
    EXPECT_EQ(rules->hurts[0].type, MovementModul::damageAir);
    net->water.state = 1;
    movement->think(e, 1.0);
    EXPECT_EQ(movement->getUnderWaterTime(e), 0.0);

    // No damage per second: the timer just grows.
    movement->setUnderWaterHurtPerSecond(fixed(0.0f));
    net->water.state = 3;
    for (int tick = 0; tick < 40; ++tick)
        movement->think(e, 1.0);
    EXPECT_EQ(rules->hurts.size(), 3u);
    EXPECT_EQ(movement->getUnderWaterTime(e), 40.0);

    // A harmful fluid hurts over time, at least 0.2 per second.
    net->water.damage = 0.1f;
    // The damage of 0.1 is raised to the floor of 0.2 per second and multiplied by the 2 s of this
    // tick: 0.4. It is reported as damage over time, apart from the hurts.
    movement->think(e, 2.0);
    ASSERT_EQ(rules->overTime.size(), 1u);
    EXPECT_FLOAT_EQ(rules->overTime[0], 0.4f);
}

TEST_F(CharacterMovementTest, LookAnglesAreCorrectedOnceByAFullTurn)
{
    EntityInstance* e = spawn();
    // At most one full turn is taken off: 730 becomes 370, not 10. 360 itself stays, so only
    // angles beyond a full turn change.
    const float rows[][2] = {{370, 10}, {730, 370}, {-370, -10}, {360, 360}};
    for (const auto& row : rows) {
        // addLook() adds to the angle already there, so each row starts from a fresh rotation.
        netOf(e)->rotation = NetRotation();
        movement->addLook(e, 0, row[0]);
        EXPECT_FLOAT_EQ(netOf(e)->rotation.angles.y, row[1]) << row[0];
    }
    // The look speed turns per second; outside the world nothing turns.
    netOf(e)->rotation = NetRotation();
    movement->setLookSpeed(e, CVector3(0, 90, 0));
    movement->think(e, 0.5);
    EXPECT_FLOAT_EQ(netOf(e)->rotation.angles.y, 45);
    e->setEntityState(esInventory);
    movement->addLook(e, 0, 10);
}

TEST_F(CharacterMovementTest, FootstepsFallAtTheStepLengthStartingLeft)
{
    movement->setStep(sender(u"step", "step"));
    movement->setStepLeft(sender(u"left", "left"));
    movement->setStepRight(sender(u"right", "right"));
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    net->ground.onGround = true;
    // The walked distance depends on the walker's own move as well as on its change of place, so a
    // move has to be set first.
    movement->setMove(e, CVector3(1, 0, 0));
    // Each tick goes 1.5 ahead and counts as 1, and each is enough for a step. The general step
    // output fires before that of the foot, and the feet change, starting left.
    for (int i = 1; i <= 3; ++i) {
        net->position = CVector3(1.5f * i, 0, 0);
        movement->think(e, 0.1);
    }
    EXPECT_EQ(log.names(), (std::vector<std::string>{"step", "left", "step", "right", "step", "left"}));
    // The walked distance grows by at most 1 per tick.
    EXPECT_DOUBLE_EQ(movement->getWalkDistance(e), 3.0);
    // The leap from 4.5 to 100 adds 1, just as the 1.5 of the earlier ticks did: 3 becomes 4.
    net->position = CVector3(100, 0, 0);
    movement->think(e, 0.1);
    EXPECT_DOUBLE_EQ(movement->getWalkDistance(e), 4.0);
    // A short self-move walks nothing.
    movement->setMove(e, CVector3(0.05f, 0, 0));
    net->position = CVector3(200, 0, 0);
    movement->think(e, 0.1);
    EXPECT_DOUBLE_EQ(movement->getWalkDistance(e), 4.0);
}

TEST_F(CharacterMovementTest, GettingUpUnderACeilingIsRetriedEveryFifthOfASecond)
{
    movement->setAllowCrouch(true);
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    movement->beginCrouch(e);
    EXPECT_EQ(movement->getCurrentStance(e), MovementModul::stCrouching);
    EXPECT_EQ(net->crouchIndexes, (std::vector<int>{1}));
    // No room to stand: endCrouch() asks once, is refused and stores the time of the next try, 10
    // + 0.2, in the value that getLastCrouch() returns. Once the walker is up, -1 marks that no
    // try is waiting.
    net->crouchFree = false;
    server->setGameTime(10);
    movement->endCrouch(e);
    EXPECT_EQ(movement->getCurrentStance(e), MovementModul::stCrouching);
    EXPECT_NEAR(movement->getLastCrouch(e), 10.2, 1e-9);
    server->setGameTime(10.1);
    // 10.1 lies before 10.2, so no new question is asked; at 10.25 it is, and refused again.
    movement->think(e, 0.1);
    EXPECT_EQ(net->crouchAsks.size(), 1u);
    server->setGameTime(10.25);
    movement->think(e, 0.15);
    EXPECT_EQ(net->crouchAsks.size(), 2u);
    net->crouchFree = true;
    server->setGameTime(10.5);
    movement->think(e, 0.25);
    EXPECT_EQ(movement->getCurrentStance(e), MovementModul::stStanding);
    EXPECT_EQ(movement->getLastCrouch(e), -1.0);

    // Lie and crouch held together.
    movement->beginLie(e);
    movement->beginCrouch(e);
    // Lying wins while both are held. Letting go of crouch changes nothing then, and letting go of
    // lie falls back to the crouch that is still held.
    EXPECT_EQ(movement->getWantedStance(e), MovementModul::stLying);
    movement->endCrouch(e);
    EXPECT_EQ(movement->getWantedStance(e), MovementModul::stLying);
    movement->beginCrouch(e);
    movement->endLie(e);
    EXPECT_EQ(movement->getCurrentStance(e), MovementModul::stCrouching);
}

TEST_F(CharacterMovementTest, BobbingWithoutADistanceIsOff)
{
    EntityInstance* e = spawn();
    // The view is a local, so the walker has to give it up again before the test ends.
    entitytest::RecordingNetPlayer view;
    e->setPlayer(&view);
    movement->setBobbing(fixed(true));
    // After a walk of 1 the eye is expected off its rest height of 0.75; with a bobbing distance
    // of 0 it returns to exactly 0.75.
    movement->setWalkDistance(e, 1.0);
    movement->updateEyePosition(e);
    ASSERT_EQ(view.bobbings.size(), 1u);
    EXPECT_NE(view.eyes.back().y, 0.75f);
    movement->setBobbingDistance(fixed(0.0f));
    movement->updateEyePosition(e);
    EXPECT_EQ(view.eyes.back(), CVector3(0, 0.75f, 0));
    EXPECT_EQ(view.bobbings.back(), CVector3(0, 0, 0));
    e->setPlayer(nullptr);
}

TEST_F(CharacterMovementTest, UsersEnterAndLeaveVehiclesWithoutRings)
{
    auto* boats = new GameEntity(server.get(), u"Boat");
    classes.emplace_back(boats);
    auto* control = new RecordingControl(boats);
    boats->setSpecialMovement(control);
    boats->setMovement(new WalkMovement(boats));
    EntityInstance* boat = spawn(boats);
    EntityInstance* user = spawn();

    movement->enterSpecialMovement(user, user);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), nullptr);
    movement->enterSpecialMovement(user, boat);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), boat);
    EXPECT_EQ(movement->getSpecialMovementControl(user), control);
    EXPECT_EQ(control->lastUser, user);
    // The boat cannot enter its own passenger.
    auto* boatMovement = MovementModul::movementOf(boat);
    ASSERT_NE(boatMovement, nullptr);
    // If this were allowed, boat and user would carry each other, and a walk from vehicle to
    // vehicle would never end.
    boatMovement->enterSpecialMovement(boat, user);
    EXPECT_EQ(boatMovement->getSpecialMovementEntity(boat), nullptr);

    // The control can take the walking.
    control->ownMovement = false;
    movement->setMove(user, CVector3(1, 0, 0));
    EXPECT_EQ(movement->getSelfMove(user), CVector3(0, 0, 0));
    movement->think(user, 0.1);
    control->setUserData(boat, user, &control->calls);
    EXPECT_EQ(control->getUserData(boat, user), &control->calls);

    // Leaving the world leaves the vehicle.
    user->setEntityState(esInventory);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), nullptr);
    // The refused entries left no call; a single think and a single leave followed the one entry.
    EXPECT_EQ(control->calls, (std::vector<std::string>{"entered", "think", "left"}));
}

TEST_F(CharacterMovementTest, ImpulsesOnGroundAreLogged)
{
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    testsupport::LogCapture captured;
    // In the air and out of water nothing is applied and nothing logged. In water of state 2 the
    // impulse goes through without ground, so the log has one line for two calls.
    movement->applyImpulseIfOnGround(e, CVector3(1, 2.5f, 0));
    EXPECT_TRUE(net->impulses.empty());
    net->water.state = 2;
    movement->applyImpulseIfOnGround(e, CVector3(1, 2.5f, 0));
    ASSERT_EQ(net->impulses.size(), 1u);
    ASSERT_EQ(captured.countStartingWith("MovementModul::applyImpulseIfOnGround("), 1);
    EXPECT_TRUE(captured.contains("MovementModul::applyImpulseIfOnGround(1, 2.5, 0)"));
}

} // namespace

namespace {

// The walking movement on the world object.
struct WalkMovementTest : CharacterMovementTest {};

TEST_F(WalkMovementTest, TheMoveIsScaledByFlyStanceAndAJumpInWater)
{
    movement->setAllowCrouch(true);
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    movement->applyMove(e, CVector3(1, 0, 2));
    EXPECT_EQ(net->selfMoves.back(), CVector3(1, 0, 2));
    EXPECT_EQ(net->flyModes.back(), false);
    // Flying multiplies the move by 4, crouching by 0.5 and lying by 0.3, so a z of 2 becomes 8, 1
    // and 0.6. The flags go back to 0 before the stances so that the factors don't mix.
    e->setModifyFlags(QEL_MODIFYFLAGS_FLY);
    movement->applyMove(e, CVector3(1, 0, 2));
    EXPECT_EQ(net->selfMoves.back(), CVector3(4, 0, 8));
    EXPECT_EQ(net->flyModes.back(), true);
    e->setModifyFlags(0);
    movement->setCurrentStance(e, MovementModul::stCrouching);
    movement->applyMove(e, CVector3(1, 0, 2));
    EXPECT_EQ(net->selfMoves.back(), CVector3(0.5f, 0, 1));
    movement->setCurrentStance(e, MovementModul::stLying);
    movement->applyMove(e, CVector3(1, 0, 2));
    EXPECT_NEAR(net->selfMoves.back().z, 0.6f, 1e-6f);
    movement->setCurrentStance(e, MovementModul::stStanding);

    server->setGameTime(10);
    net->water.state = 1;
    // A last jump later than the current time makes the walker climb in water: y becomes the
    // length of the move, 5 for (3, 0, 4). The time is cut to at most 2 s ahead, so 15 becomes 12.
    movement->setLastJump(e, 15);
    movement->applyMove(e, CVector3(3, 0, 4));
    EXPECT_EQ(net->selfMoves.back(), CVector3(3, 5, 4));
    EXPECT_EQ(movement->getLastJump(e), 12.0);
    // The last jump at 12 is still ahead of 10, but in state 3 there is no climb.
    net->water.state = 3;
    movement->applyMove(e, CVector3(3, 0, 4));
    EXPECT_EQ(net->selfMoves.back(), CVector3(3, 0, 4));

    // The pitch is kept between -90 and 90; the yaw passes even beyond a full turn.
    EXPECT_EQ(movement->clampLookAngles(e, CVector3(120, 10, 0)), CVector3(90, 10, 0));
    EXPECT_EQ(movement->clampLookAngles(e, CVector3(-95, 370, 0)), CVector3(-90, 370, 0));
}

TEST_F(WalkMovementTest, NoClimbWithoutAJumpAheadAndNoStanceWithoutCrouching)
{
    struct Row {
        int water;
        double lastJump;
        CVector3 result;
    };
    // At game time 10; a move of (3, 0, 4).
    const Row rows[] = {
        {1, 9.0, CVector3(3, 0, 4)},  // the jump has passed
        {2, 11.0, CVector3(3, 5, 4)}, // swimming, the jump ahead
        {0, 11.0, CVector3(3, 0, 4)}, // out of water
    };
    server->setGameTime(10);
    EntityInstance* e = spawn();
    for (const Row& row : rows) {
        netOf(e)->water.state = row.water;
        movement->setLastJump(e, row.lastJump);
        movement->applyMove(e, CVector3(3, 0, 4));
        EXPECT_EQ(netOf(e)->selfMoves.back(), row.result) << row.water << " " << row.lastJump;
        // 11 is 1 s ahead of 10 and thus under the limit of 2 s, so no row changes its time.
        EXPECT_EQ(movement->getLastJump(e), row.lastJump) << "less than 2 s ahead stays";
    }

    // Without crouching a class's walkers always stand.
    auto* stiff = new GameEntity(server.get(), u"Stiff");
    classes.emplace_back(stiff);
    auto* upright = new WalkMovement(stiff);
    stiff->setMovement(upright);
    EntityInstance* s = spawn(stiff);
    // The stance is set by hand, yet the move isn't halved to (1.5, 0, 2), because this class
    // never allowed crouching.
    upright->setCurrentStance(s, MovementModul::stCrouching);
    upright->applyMove(s, CVector3(3, 0, 4));
    EXPECT_EQ(netOf(s)->selfMoves.back(), CVector3(3, 0, 4));
}

TEST_F(WalkMovementTest, ValuesThatAreNoNumbersNeverReachTheWorldObject)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EntityInstance* e = spawn();
    auto* net = netOf(e);
    movement->applyMove(e, CVector3(nan, 1, inf));
    EXPECT_EQ(net->selfMoves.back(), CVector3(0, 1, 0));
    // A speed factor that overflows the move stops it.
    movement->setSpeedModifier(fixed(inf));
    // 1 times infinity is infinite and 0 times infinity is no number, so all three components end
    // as 0.
    movement->applyMove(e, CVector3(1, 0, 0));
    EXPECT_EQ(net->selfMoves.back(), CVector3(0, 0, 0));

    // A valid rotation comes first, so the test can see that a broken one is dropped as a whole
    // instead of being set to 0.
    NetRotation turned;
    turned.angles = CVector3(0, 90, 0);
    movement->setRotationInfo(e, turned);
    NetRotation broken;
    broken.angles = CVector3(0, nan, 0);
    movement->setRotationInfo(e, broken);
    EXPECT_EQ(net->rotation.angles, CVector3(0, 90, 0)) << "the world object keeps its rotation";
    broken.angles = CVector3(0, 0, 0);
    broken.number = inf;
    movement->setRotationInfo(e, broken);
    EXPECT_EQ(net->rotation.angles, CVector3(0, 90, 0));
    // The look limit keeps its rule: a pitch that is no number passes.
    EXPECT_TRUE(std::isnan(movement->clampLookAngles(e, CVector3(nan, 0, 0)).x));
    EXPECT_EQ(movement->clampLookAngles(e, CVector3(90, 0, 0)), CVector3(90, 0, 0));
}

TEST_F(WalkMovementTest, WaterMovesItsWorldObjectAsWaterUntilItGoes)
{
    for (const bool withSource : {false, true}) {
        auto* lakes = new GameEntity(server.get(), withSource ? u"Sea" : u"Lake");
        classes.emplace_back(lakes);
        auto* water = new WaterMovementModul(lakes);
        lakes->setMovement(water);
        FixedModul<float>* strength = nullptr;
        if (withSource) {
            strength = new FixedModul<float>(lakes);
            strength->setValue(2.5f);
            lakes->registerModul(strength);
            water->setWaterSource(strength);
        }
        EntityInstance* lake = spawn(lakes);
        auto* net = netOf(lake);
        // Entering the world gives the water move type once, with the strength from the source or
        // 1 without a source, and no ordinary move type.
        ASSERT_EQ(net->waterMoveTypes.size(), 1u);
        EXPECT_EQ(net->waterMoveTypes[0], withSource ? 2.5f : 1.0f);
        EXPECT_TRUE(net->moveTypes.empty());
        lake->setEntityState(esNone);
        ASSERT_EQ(net->moveTypes.size(), 1u);
        EXPECT_EQ(net->moveTypes[0].type, 14) << "the empty move type";
        EXPECT_EQ(net->moveTypes[0].data, nullptr);
    }
}

TEST_F(WalkMovementTest, PlayersAndMonstersChooseTheirClientMovement)
{
    struct Row {
        bool onlyY;
        int type;
    };
    for (const Row row : {Row{true, 2}, Row{false, 4}}) {
        auto* players = new GameEntity(server.get(), row.onlyY ? u"Upright" : u"Free");
        classes.emplace_back(players);
        auto* walking = new PlayerMovement(players);
        // Set before the spawn, because the type is already recorded when spawn() returns: 2 with
        // rotation about y only, 4 without.
        walking->setOnlyYRotation(row.onlyY);
        players->setMovement(walking);
        EntityInstance* player = spawn(players);
        ASSERT_EQ(netOf(player)->moveTypes.size(), 1u);
        EXPECT_EQ(netOf(player)->moveTypes[0].type, row.type);
    }
    auto* monsters = new GameEntity(server.get(), u"Monster");
    classes.emplace_back(monsters);
    monsters->setMovement(new MonsterMovement(monsters));
    EntityInstance* monster = spawn(monsters);
    ASSERT_EQ(netOf(monster)->moveTypes.size(), 1u);
    EXPECT_EQ(netOf(monster)->moveTypes[0].type, 3);
    ASSERT_EQ(netOf(monster)->monsterData.size(), 1u);
    EXPECT_FALSE(netOf(monster)->monsterData[0].alignToGround);
    EXPECT_EQ(netOf(monster)->monsterData[0].maxGroundAngle, 30.0f);
}

} // namespace

namespace {

TEST_F(CharacterMovementTest, TheNoneControlFreezesItsUser)
{
    auto* seats = new GameEntity(server.get(), u"Seat");
    classes.emplace_back(seats);
    auto* control = new NoneMovementControl(seats);
    seats->setSpecialMovement(control);
    EntityInstance* seat = spawn(seats);
    EntityInstance* user = spawn();
    movement->enterSpecialMovement(user, seat);
    // All bits are set, so what is left shows the mask itself: only bit 22 gets through.
    uint64_t keys = 0xFFFFFFFFFFFFFFFFull;
    control->filterUserKeys(seat, user, keys);
    EXPECT_EQ(keys, 0x400000ull);
    float dx = 3, dy = -2;
    control->filterUserMouse(seat, user, dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    movement->setMove(user, CVector3(1, 0, 0));
    EXPECT_EQ(movement->getSelfMove(user), CVector3(0, 0, 0));
    // Ground, time and a resting walker would allow a jump, so it is the control that stops it.
    netOf(user)->ground.inGroundContact = true;
    server->setGameTime(3);
    movement->dojump(user, true);
    EXPECT_TRUE(netOf(user)->impulses.empty());
}

} // namespace

namespace {

TEST_F(CharacterMovementTest, ATrainHoldsItsUserWithoutMovingIt)
{
    auto* trains = new GameEntity(server.get(), u"Train");
    classes.emplace_back(trains);
    auto* control = new TrainMovementControl(trains);
    trains->setSpecialMovement(control);
    auto* line = new EntityInstanceIntProperty(trains);
    line->setName(u"line");
    trains->registerModul(line);
    // The property belongs to the class and gives each train its own number; as the control's
    // input it also takes the 7 written below.
    control->setIntInput(line);
    EntityInstance* train = spawn(trains);
    EntityInstance* user = spawn();
    movement->enterSpecialMovement(user, train);
    movement->setMove(user, CVector3(1, 0, 0));
    EXPECT_EQ(movement->getSelfMove(user), CVector3(0, 0, 0));
    netOf(user)->ground.inGroundContact = true;
    server->setGameTime(2);
    movement->dojump(user, true);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), train);
    EXPECT_TRUE(control->writeIntInput(train, 7));
    EXPECT_EQ(control->getIntInputValue(train), 7);

    qel_refptr<RailSegment> segment(new RailSegment());
    qel_refptr<RailState> state(new RailState());
    control->getReferences().pushBack(segment.get());
    // The state was never added, so removing it leaves the list as it is: one entry, the segment
    // at 0.
    control->getReferences().removeValue(state.get());
    EXPECT_EQ(control->getReferences().getCount(), 1);
    EXPECT_EQ(control->getReferences().indexOf(segment.get()), 0);
}

TEST_F(CharacterMovementTest, InputsTakeWritesOnlyThroughInstanceProperties)
{
    auto* length = new EntityInstanceFloatProperty(walkers);
    length->setName(u"steplength");
    walkers->registerModul(length);
    // An instance property stores a value for each entity and so takes 0.75. The jump height comes
    // from a fixed module, so the write returns false and 2 stays.
    movement->setStepLength(length);
    movement->setJumpHeight(fixed(2.0f));
    EntityInstance* e = spawn();
    EXPECT_TRUE(movement->writeStepLength(e, 0.75f));
    EXPECT_EQ(movement->getStepLengthValue(e), 0.75f);
    EXPECT_FALSE(movement->writeJumpHeight(e, 3.0f));
    EXPECT_EQ(movement->getJumpHeightValue(e), 2.0f);
}

} // namespace
