/*
 * Runs the player's modifiers against freshly spawned targets and checks both what they offer and
 * what they do. A test builds a ray result with a chosen distance and calls modify with the user,
 * the target, a flag and that ray. With the flag true the call only answers whether the action is
 * possible, with false it carries it out. The effects are then read back from the recording net
 * objects, the HUD inventory, the user's think count or a log of fired outputs. Entering and
 * leaving a boat has its own smaller fixture at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "hud/HUDInventory.h"
#include "inventory/ComplexInventoryModul.h"
#include "item/ItemModul.h"
#include "logic/EntityModifiers.h"
#include "logic/PickUpModifierEvents.h"
#include "movement/MovementControls.h"
#include "movement/PushableMovement.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "server/NetInterfaces.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/HUDInventoryWorld.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "terminal/CommandTerminalModul.h"
#include "terminal/PropertyWindowModul.h"

using namespace QelGame;

namespace {

// The position lies on the z axis at height 1, so hitAt(1.5) gives distance 1.5 and position (0,
// 1, 1.5). The argument is narrowed to float: 2.0 stays exact, while 2.01 becomes the nearest
// float, which is still above 2, so the pair can probe both sides of a limit.
NetRayResult hitAt(double distance)
{
    NetRayResult hit;
    hit.distance = static_cast<float>(distance);
    hit.position = CVector3(0, 1, static_cast<float>(distance));
    return hit;
}

// The player with the nine modifiers as the game assembles it, and one
// target class for each of them.
struct EntityModifiersTest : ::testing::Test, gametest::HUDInventoryWorld {
    // The modules are registered on the player class first and the user is spawned after them, so
    // the user is made from a class that already has every modifier. The target classes follow;
    // their entities are spawned by the tests themselves through place.
    EntityModifiersTest()
    {
        pickUp = add<PickUpModifier>(u"pickupmodifier");
        pickUp->setUseItemModul(useItem);
        drag = add<GravityModifier>(u"gravitymodifier");
        // The modifier gets the address of a fixture member, not a number. A test that changes
        // such a member therefore changes what the modules read on their next call, without
        // setting them up again.
        drag->setStrength(&strength);
        drag->setHoldPoint(&holdPoint);
        push = add<PushModifier>(u"pushmodifier");
        crafting = add<SpecialInventoryMode>(u"specialinventorymode");
        crafting->setHUDInventory(mine);
        trade = add<TradeModifier>(u"trademodifier");
        trade->setHUDInventory(mine);
        use = add<UseModifier>(u"usemodifier");
        command = add<CommandModifier>(u"commandmodifier");
        // The terminal that receives the target is itself a module of the player class, and it
        // remembers the foreign entity for each user. The panels below carry a terminal of the
        // same type, which is what qualifies them as targets.
        command->setForeignCommandTerminal(add<ForeignCommandTerminalModul>(u"foreignterminal"));
        property = add<PropertyModifier>(u"propertymodifier");
        property->setForeignPropertyWindow(add<ForeignPropertyWindowModul>(u"foreignwindow"));
        user = spawnPlayer();

        panels = makeGameClass(u"Panel");
        panels->setCommandTerminalModul(new ForeignCommandTerminalModul(panels));
        panels->setPropertyWindowModul(new ForeignPropertyWindowModul(panels));

        // Crates and balls share the pushable movement and gravity level 1. They differ in their
        // flags: a crate allows pick-up and has no push source, a ball has a push source and no
        // pick-up source. That difference sends the first to dragging and the second to pushing.
        crates = makeGameClass(u"Crate");
        crates->setMovement(new PushableMovement(crates));
        auto* crateItem = new ItemModul(crates);
        crateItem->setAllowPickUp(&yes);
        crateItem->setGravityModifierLevel(&levelOne);
        crates->setItemModul(crateItem);
        balls = makeGameClass(u"Ball");
        balls->setMovement(new PushableMovement(balls));
        auto* ballItem = new ItemModul(balls);
        ballItem->setDoPush(&yes);
        ballItem->setGravityModifierLevel(&levelOne);
        ballItem->setPushImpulse(&impulse);
        balls->setItemModul(ballItem);
        // A bench has an item module with a tool but no movement module and no pick-up source. It
        // is the target for crafting and, for the same reason, the counter-example for dragging,
        // pushing and picking up.
        benches = makeGameClass(u"Bench");
        auto* benchItem = new ItemModul(benches);
        benchItem->setInventoryTool(u"workbench");
        benches->setItemModul(benchItem);
        levers = makeGameClass(u"Lever");
        leverRules = new FirstPersonGameRules(levers);
        leverRules->setUseAble(&yes);
        levers->setGameRules(leverRules);
        // The chests share the same flag as pick-up, push and use, so setting yes.value to false
        // withdraws all of these conditions at once. A test that does so should have finished with
        // the other modifiers first.
        chests->getInventory()->setForeignAccess(&yes);
    }

    // The module type appears only in the return type, so callers must spell it out, as in
    // add<PushModifier>. The name is set before the module is registered, and the returned pointer
    // is kept by the fixture without being deleted here.
    template <class M>
    M* add(const char16_t* name)
    {
        auto* m = new M(player);
        m->setName(CQelString(name, false));
        player->registerModul(m);
        return m;
    }
    EntityInstance* place(GameEntity* cls) { return spawnItem(cls); }
    // The cast is unchecked. It holds because the world objects of this fixture come from the
    // recording net system; for an entity without a world object the result is null.
    entitytest::RecordingNetEntity* netOf(Entity* e)
    {
        return static_cast<entitytest::RecordingNetEntity*>(e->getEntity());
    }
    // Gives the joint made last, or null when none was made. Joints stay in the list after they
    // are destroyed, which is why tests can still read the destroys count once a drag has ended.
    // After a second drag this is a different joint with its own count.
    entitytest::RecordingNetJoint* lastJoint() { return net->joints.empty() ? nullptr : net->joints.back().get(); }

    // Default member initialisers run before the constructor body, so these sources already hold
    // their values when their addresses are handed to the modules.
    gametest::FixedValue<bool> yes{true};
    gametest::FixedValue<int> levelOne{1};
    gametest::FixedValue<float> impulse{50};
    gametest::FixedValue<float> strength{100};
    gametest::FixedValue<CVector3> holdPoint{CVector3(0, 1.3f, 2)};
    PickUpModifier* pickUp;
    GravityModifier* drag;
    PushModifier* push;
    SpecialInventoryMode* crafting;
    TradeModifier* trade;
    UseModifier* use;
    CommandModifier* command;
    PropertyModifier* property;
    EntityInstance* user;
    GameEntity* panels;
    GameEntity* crates;
    GameEntity* balls;
    GameEntity* benches;
    GameEntity* levers;
    FirstPersonGameRules* leverRules;
};

TEST_F(EntityModifiersTest, ATargetTwoAwayIsInReachAndOneAtTwoPointZeroOneIsNot)
{
    struct Case {
        const char* what;
        IModifier* modifier;
        GameEntity* cls;
    };
    // One row for each modifier with a reach of 2, paired with a class that meets its other
    // conditions, so that distance is the only thing left to decide. The modifier for special
    // movement is absent because its reach comes from the control being entered.
    const Case cases[] = {
        {"pick up", pickUp, crates}, {"drag", drag, crates},   {"push", push, balls},
        {"crafting", crafting, benches}, {"trade", trade, chests}, {"use", use, levers},
        {"command", command, panels}, {"property", property, panels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntityInstance* target = place(c.cls);
        NetRayResult near = hitAt(2.0), far = hitAt(2.01);
        // The limit is inclusive: exactly 2.0 is accepted. These calls only ask, so no drag starts
        // and nothing is picked up, and each row begins with the user in the same state.
        EXPECT_TRUE(c.modifier->modify(user, target, true, &near));
        EXPECT_FALSE(c.modifier->modify(user, target, true, &far));
        EXPECT_FALSE(c.modifier->modify(user, nullptr, true, &near));
        // The user is never its own target.
        EXPECT_FALSE(c.modifier->modify(user, user, true, &near));
    }
}

TEST_F(EntityModifiersTest, PushableItemsArePushedAndTheOthersDraggedWhenTheLevelSuffices)
{
    NetRayResult near = hitAt(1);
    EntityInstance* ball = place(balls);
    EntityInstance* crate = place(crates);
    EXPECT_TRUE(push->modify(user, ball, true, &near));
    // The ball has the same gravity level as the crate, so this refusal does not come from the
    // level. For one target, dragging and pushing exclude each other.
    EXPECT_FALSE(drag->modify(user, ball, true, &near));
    EXPECT_TRUE(drag->modify(user, crate, true, &near));
    EXPECT_FALSE(push->modify(user, crate, true, &near));
    // Both classes read this source, and the modifier asks it again at each call, so the crate
    // accepted above is refused at once.
    levelOne.value = 0;
    EXPECT_FALSE(drag->modify(user, crate, true, &near));
    crates->getItemModul()->setGravityModifierLevel(nullptr); // 0 without a source
    EXPECT_FALSE(drag->modify(user, crate, true, &near));
    // Items without a movement module are neither dragged nor pushed.
    EntityInstance* bench = place(benches);
    EXPECT_FALSE(drag->modify(user, bench, true, &near));
    EXPECT_FALSE(push->modify(user, bench, true, &near));
}

TEST_F(EntityModifiersTest, ADragHoldsTheTargetOnASpringJointUntilDraggingAgainLetsGo)
{
    NetRayResult near = hitAt(1.5), far = hitAt(50);
    EntityInstance* crate = place(crates);
    // The baseline is taken before the drag starts. The later comparisons are relative to it, so
    // think requests the user already has for other reasons don't matter.
    const int thinks = user->getThinkCount();
    ASSERT_TRUE(drag->modify(user, crate, false, &near));
    entitytest::RecordingNetJoint* joint = lastJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->entity1, crate->getEntity());
    // The joint is set up in this order, with the dragged crate as its first entity and the spring
    // rate taken from the strength source, here 100.
    EXPECT_EQ(joint->calls, (std::vector<std::string>{"type 7", "entity1", "springrate 100"}));
    EXPECT_TRUE(drag->isHolding(user));
    EXPECT_TRUE(drag->getConnectedToEntitySource()->getValue(user));
    // A drag holds exactly one think request on the user. It keeps the user thinking, which the
    // next step relies on to move the joint's target.
    EXPECT_EQ(user->getThinkCount(), thinks + 1);

    // One think step moves the joint's target to the hold point and reads the strength anew. Only
    // the last two calls are compared, because the three from the setup still stand before them.
    server->think(0.1);
    EXPECT_EQ(std::vector<std::string>(joint->calls.end() - 2, joint->calls.end()),
              (std::vector<std::string>{"target 0 1.3 2", "springrate 100"}));

    // While dragging the key lets go: offered for any target, however far,
    // but not without one; applied, it releases whatever the target.
    EntityInstance* ball = place(balls);
    // The same call would fail without a drag: the target is 50 away and a ball can't be dragged.
    // While something is held, neither reach nor kind of target counts.
    EXPECT_TRUE(drag->modify(user, ball, true, &far));
    EXPECT_FALSE(drag->modify(user, nullptr, true, &far));
    // Applying is more lenient than asking: with neither target nor ray result the drag still
    // ends, so the modifier must not touch the ray while it holds something.
    EXPECT_TRUE(drag->modify(user, nullptr, false, nullptr));
    EXPECT_FALSE(drag->isHolding(user));
    EXPECT_EQ(joint->destroys, 1);
    EXPECT_EQ(user->getThinkCount(), thinks);
    // Nothing more to let go: no second destroy, no think request given back.
    drag->release(user);
    // Release and destroyEntity must be harmless when nothing is held. A second decrement would
    // take the think count below the baseline and so use up a request that belongs to something
    // else.
    drag->destroyEntity(user);
    EXPECT_EQ(joint->destroys, 1);
    EXPECT_EQ(user->getThinkCount(), thinks);
}

TEST_F(EntityModifiersTest, ADraggedEntityLeavingTheWorldOrTheUsersDeathEndTheDrag)
{
    NetRayResult near = hitAt(1);
    EntityInstance* crate = place(crates);
    ASSERT_TRUE(drag->modify(user, crate, false, &near));
    // Picking the crate up takes it out of the world but doesn't tell the drag. The drag therefore
    // still counts as holding here and notices the loss in the next think step.
    ASSERT_TRUE(pickUp->modify(user, crate, false, &near)); // picked up by someone
    EXPECT_TRUE(drag->isHolding(user));
    server->think(0.1);
    EXPECT_FALSE(drag->isHolding(user));
    EXPECT_EQ(lastJoint()->destroys, 1);

    EntityInstance* other = place(crates);
    ASSERT_TRUE(drag->modify(user, other, false, &near));
    // Death ends the drag within this call, with no think step in between. The last joint is now
    // the one made for the second crate, so its single destroy is counted apart from the first.
    drag->notifyAll(user, 0, nullptr); // died
    EXPECT_FALSE(drag->isHolding(user));
    EXPECT_EQ(lastJoint()->destroys, 1);
}

TEST_F(EntityModifiersTest, AfterLoadingADragIsDroppedWithoutGivingBackAThinkRequest)
{
    NetRayResult near = hitAt(1);
    EntityInstance* crate = place(crates);
    ASSERT_TRUE(drag->modify(user, crate, false, &near));
    entitytest::RecordingNetJoint* joint = lastJoint();
    // Taken after the drag began, so the count includes the drag's own request. If loading gave
    // that request back, the count would drop by one and the check below would fail.
    const int thinks = user->getThinkCount();
    // As a loaded user: the items are filled but no request was taken here.
    drag->afterLoad(user);
    EXPECT_FALSE(drag->isHolding(user));
    EXPECT_EQ(user->getThinkCount(), thinks);
    EXPECT_EQ(joint->destroys, 0); // the handle is not this process's to destroy
    // Loading only forgot the joint and the request, so the test clears up both itself: it
    // destroys the joint, drops the reference the modifier had held and returns the think request
    // of the drag.
    joint->Destroy(); // (as the process that made it would)
    joint->decRef();
    user->decThink("GravityModifier::modify_entity");
}

TEST_F(EntityModifiersTest, APushGivesTheImpulseAlongTheUsersForwardDirectionAtTheHitPoint)
{
    NetRayResult near = hitAt(1);
    EntityInstance* ball = place(balls);
    // Stands in for the user's rotation and turns local forward (0, 0, 1) into (3, 0, 0). The
    // length 3 is deliberate for the check: the impulse must come out as (50, 0, 0) and not (150,
    // 0, 0), so the direction has to be normalised before it is scaled.
    netOf(user)->turn = [](const CVector3& v) { return CVector3(v.z * 3, 0, 0); };
    ASSERT_TRUE(push->modify(user, ball, false, &near));
    ASSERT_EQ(netOf(ball)->impulsesAtPos.size(), 1u);
    gametest::expectNear(netOf(ball)->impulsesAtPos[0].position, near.position);
    gametest::expectNear(netOf(ball)->impulsesAtPos[0].impulse, CVector3(50, 0, 0));
    // No forward direction: no impulse.
    netOf(user)->turn = [](const CVector3&) { return CVector3(0, 0, 0); };
    // The push still succeeds and a second impulse is recorded, only with zero strength. A
    // direction of length zero can't be normalised, and the helper called below must return zero
    // for it instead of dividing.
    ASSERT_TRUE(push->modify(user, ball, false, &near));
    gametest::expectNear(netOf(ball)->impulsesAtPos[1].impulse, CVector3(0, 0, 0));
    gametest::expectNear(PushModifier::pushImpulse(CVector3(0, 0, 0), 100), CVector3(0, 0, 0));
}

TEST_F(EntityModifiersTest, TheHUDModifiersOpenTheHUDAndFireTheirOutput)
{
    NetRayResult near = hitAt(1);
    gametest::FiringLog fired;
    fired.watch(trade->getEventSource(), trade, "trade");
    fired.watch(crafting->getEventSource(), crafting, "crafting");
    EntityInstance* chest = place(chests);
    // Starts from a mode other than 0, so that the 0 expected after the trade shows that opening
    // it resets the mode.
    mine->setTradeModus(user, 3);
    ASSERT_TRUE(trade->modify(user, chest, false, &near));
    EXPECT_EQ(mine->getForeignEntity(user), chest);
    EXPECT_EQ(mine->getTradeModus(user), 0);
    ASSERT_TRUE(crafting->modify(user, place(benches), false, &near));
    EXPECT_EQ(mine->getCraftingTool(user), CQelString(u"workbench"));
    // The order follows the two calls, and each output fires once. The entity reported with the
    // firing is the user, not the chest.
    EXPECT_EQ(fired.names(), (std::vector<std::string>{"trade", "crafting"}));
    EXPECT_EQ(fired.firings[0].entity, user);
    // No foreign access: no trade.
    yes.value = false;
    EXPECT_FALSE(trade->modify(user, chest, true, &near));
}

TEST_F(EntityModifiersTest, TheTerminalModifiersHandTheTargetToTheUsersForeignTerminals)
{
    NetRayResult near = hitAt(1);
    gametest::FiringLog fired;
    fired.watch(command->getEventSource(), command, "command");
    fired.watch(property->getEventSource(), property, "property");
    EntityInstance* panel = place(panels);
    // One panel serves both modifiers because its class has both a terminal and a property window.
    // Each modifier stores it in its own module on the player's side, under the user.
    ASSERT_TRUE(command->modify(user, panel, false, &near));
    ASSERT_TRUE(property->modify(user, panel, false, &near));
    EXPECT_EQ(command->getForeignCommandTerminal()->getForeignEntity(user), panel);
    EXPECT_EQ(property->getForeignPropertyWindow()->getForeignEntity(user), panel);
    EXPECT_EQ(fired.names(), (std::vector<std::string>{"command", "property"}));
    EXPECT_FALSE(command->modify(user, place(crates), true, &near)); // no terminal
}

TEST_F(EntityModifiersTest, UsingFiresTheRulesUseOutputForTheTarget)
{
    NetRayResult near = hitAt(2);
    gametest::FiringLog fired;
    fired.watch(leverRules->getUseEventSource(), leverRules, "use");
    EntityInstance* lever = place(levers);
    ASSERT_TRUE(use->modify(user, lever, false, &near));
    ASSERT_EQ(fired.names(), std::vector<std::string>{"use"});
    // Here the firing reports the lever, unlike the trade output, which reports the user. The
    // output belongs to the rules of the target's class.
    EXPECT_EQ(fired.firings[0].entity, lever);
}

TEST_F(EntityModifiersTest, PickingUpHonoursTheConditionAndTheClassFilter)
{
    NetRayResult near = hitAt(1);
    EntityInstance* crate = place(crates);
    // The bench has an item module, but a missing pick-up source counts as not allowed.
    EXPECT_FALSE(pickUp->modify(user, place(benches), true, &near)); // no pick-up source
    qel_refptr<GameClassDescription> other(new GameClassDescription(u"other"));
    pickUp->setClassFilter(other.get());
    // The crate passes every other condition, as the call after the filter is cleared shows, so
    // the refusal comes from the class filter alone. A null filter lets any class through.
    EXPECT_FALSE(pickUp->modify(user, crate, true, &near));
    pickUp->setClassFilter(nullptr);
    ASSERT_TRUE(pickUp->modify(user, crate, false, &near));
    EXPECT_NE(crate->getEntityState(), esWorld);
}

TEST_F(EntityModifiersTest, ThePickUpEventMeasuresTheDistanceBetweenItsEntities)
{
    gametest::expectRegisteredEvent(4523, "Event_PickUpModifier_modify_entity");
    EntityInstance* nearCrate = place(crates);
    EntityInstance* farCrate = place(crates);
    nearCrate->ei_setPosition(CVector3(0, 0, 2));
    farCrate->ei_setPosition(CVector3(0, 0, 2.01f));
    user->ei_setPosition(CVector3(0, 0, 0));
    // Without a ray result the reach is measured between the positions of the two entities: from
    // (0, 0, 0) to (0, 0, 2.01) is just beyond 2.
    EXPECT_FALSE(pickUp->modify(user, farCrate, true, nullptr));
    Event_PickUpModifier_modify_entity event;
    event.e.set(nearCrate);
    event.checkonly = false;
    // The event is given a target and the flag but no ray result, so this call depends on the
    // measured distance too. At exactly 2 the crate is still in reach and leaves the world.
    event.directCall(user, user, pickUp);
    EXPECT_NE(nearCrate->getEntityState(), esWorld);
}

// A walking user and a boat: entering goes by the control's use distance
// (3 for a boat), and a user in the boat is offered leaving without any
// target.
struct EnterModifierTest : ::testing::Test, gametest::GameFixture {
    // The modifier is registered on the walker class alone; the boat class gets the control that
    // can be entered. Both entities are spawned after their classes are set up.
    EnterModifierTest()
    {
        boats = makeGameClass(u"Boat");
        boats->setSpecialMovement(new BoatMovementControl(boats));
        walkers = makeGameClass(u"Walker");
        walkers->setMovement(new WalkMovement(walkers));
        enter = new SpecialMovementModifier(walkers);
        enter->setName(u"specialmovement");
        walkers->registerModul(enter);
        boat = spawnInWorld(boats);
        user = spawnInWorld(walkers);
    }
    GameEntity* boats;
    GameEntity* walkers;
    SpecialMovementModifier* enter;
    EntityInstance* boat;
    EntityInstance* user;
};

TEST_F(EnterModifierTest, AUserEntersWithinTheUseDistanceAndLeavesWithoutATarget)
{
    NetRayResult near = hitAt(3.0), far = hitAt(3.01);
    // The limit of 3 is inclusive as well: 3.01 is refused here and 3.0 accepted two calls later.
    // The target is the same, so the reach is what differs.
    EXPECT_FALSE(enter->modify(user, boat, true, &far));
    EXPECT_FALSE(enter->modify(user, nullptr, true, nullptr));
    ASSERT_TRUE(enter->modify(user, boat, false, &near));
    MovementModul* movement = MovementModul::movementOf(user);
    EXPECT_EQ(movement->getSpecialMovementEntity(user), boat);
    // The same question was answered with false before the user entered. Being in the boat is what
    // turns a call without target and ray into an offer to leave, and applying it clears the
    // stored boat.
    EXPECT_TRUE(enter->modify(user, nullptr, true, nullptr));
    EXPECT_TRUE(enter->modify(user, nullptr, false, nullptr));
    EXPECT_EQ(movement->getSpecialMovementEntity(user), nullptr);
    // A boat is no walker: its "user" has no walking movement.
    EXPECT_FALSE(enter->modify(boat, user, true, &near));
}

} // namespace
