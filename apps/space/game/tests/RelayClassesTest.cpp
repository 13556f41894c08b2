// The invisible logic classes, placed and wired as a map does: counters,
// relays, the AND gate, case and swap relays, published properties, the
// start event and the start point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/DeliverParam.h"
#include "logic/AndModul.h"
#include "property/GameBoolProperty.h"
#include "server/EntityFactory.h"
#include "property/IntInstanceProperty.h"
#include "support/MapWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Places logic entities in a small map world, sends them text commands of the form "name.event"
// and checks what reaches "probe", the receiver most targets are wired to. A test gives an entity
// its properties as strings, then sends events to it by name; what the entity passes on is added
// to the heard record. That record grows until clearHeard, so later expectations in a test are
// running totals. Where a command cannot express a case, the test fetches the class's module and
// calls it with the instance.
struct RelayTest : ::testing::Test {
    void send(const std::u16string& commands) { world.send(commands.c_str()); }
    // Declared before world, so it is constructed first and destroyed last and spans the world's
    // whole life.
    testsupport::QuietLog quiet;
    gametest::MapWorld world;
};

TEST_F(RelayTest, ACounterSendsEachTimeACountReachesZero)
{
    // heardAfterEach holds the running total of hits after the event at the same index, so both
    // lists need the same length.
    struct Case {
        const char16_t* initial;
        std::vector<const char16_t*> events;
        std::vector<int> heardAfterEach;
    };
    // In the first case 3 goes to 2, 1, 0 and the third "dec" sends. The fourth goes to -1 in
    // silence, and "inc" comes back to 0 and sends again, so zero counts from either side.
    const Case cases[] = {
        {u"3", {u"dec", u"dec", u"dec", u"dec", u"inc"}, {0, 0, 1, 1, 2}},
        {u"0", {u"inc", u"dec"}, {0, 1}},
        // "reset" goes back to the initial value without sending.
        {u"2", {u"dec", u"reset", u"dec", u"dec"}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // The cases share one world; without this the second case would start at the 2 hits of the
        // first.
        world.clearHeard();
        // Each case its own counter: "c3", "c0", "c2".
        const std::u16string name = u"c" + std::u16string(c.initial);
        world.place(u"CounterClass",
                    {{u"name", name.c_str()}, {u"initial", c.initial}, {u"reachZero", u"probe.hit"}});
        std::vector<int> heard;
        for (const char16_t* event : c.events) {
            send(name + u"." + event);
            heard.push_back(world.heardCount("hit"));
        }
        EXPECT_EQ(heard, c.heardAfterEach) << toUtf8(CQelString(c.initial, false));
    }
}

TEST_F(RelayTest, TheAndGateSendsWhenItsElementsAreAllSetWithIndicesTakenModulo32)
{
    // No elementcount is given; the gate then completes with elements 0 and 1.
    world.place(u"And", {{u"name", u"and"}, {u"target", u"probe.hit"}});
    world.send(u"and.setTrue(0)");
    EXPECT_EQ(world.heardCount("hit"), 0);
    world.send(u"and.setTrue(1)");
    EXPECT_EQ(world.heardCount("hit"), 1);
    // Element 1 is already set, so nothing changes and the complete gate does not send a second
    // time.
    world.send(u"and.setTrue(1)");
    EXPECT_EQ(world.heardCount("hit"), 1);
    // The first swap clears element 1, the second sets it and completes the gate again: one more
    // hit, not two.
    world.send(u"and.swap(1)");
    world.send(u"and.swap(1)");
    EXPECT_EQ(world.heardCount("hit"), 2);
    // 33 modulo 32 is 1, so setTrue(33) sets the element cleared here and brings the third hit.
    world.send(u"and.setFalse(1)");
    world.send(u"and.setTrue(33)");
    EXPECT_EQ(world.heardCount("hit"), 3);

    // A negative index (map commands cannot write one; other senders can)
    // is element 31, not a shift by a negative count.
    world.clearHeard();
    EntityInstance* wide =
        world.place(u"And", {{u"name", u"wide"}, {u"elementcount", u"32"}, {u"target", u"probe.hit"}});
    // Sets elements 0 to 30, which leaves 31 as the one missing element; the call with -1 can
    // complete the gate only by landing there.
    for (int i = 0; i < 31; ++i)
        send(u"wide.setTrue(" + std::u16string(fromUtf8(std::to_string(i)).c_str()) + u")");
    EXPECT_EQ(world.heardCount("hit"), 0);
    // The module belongs to the class and is told the instance on each call, so "and" and "wide"
    // share it while keeping separate elements.
    auto* gate = dynamic_cast<AndModul*>(world.mapClass(u"And")->getEntityModulByName(u"andm"));
    ASSERT_NE(gate, nullptr);
    gate->setTrue(wide, -1);
    EXPECT_EQ(world.heardCount("hit"), 1);
    EXPECT_TRUE(gate->isInputSet(wide, 31));
}

TEST_F(RelayTest, ARelayPassesActivateOnlyWhileEnabled)
{
    // Without "enabled" a relay starts switched off, so the first activate is swallowed.
    world.place(u"Relay", {{u"name", u"r"}, {u"target", u"probe.hit"}});
    world.send(u"r.activate");
    EXPECT_EQ(world.heardCount("hit"), 0);
    world.send(u"r.setTrue");
    world.send(u"r.activate");
    EXPECT_EQ(world.heardCount("hit"), 1);
    world.send(u"r.swap");
    world.send(u"r.activate");
    EXPECT_EQ(world.heardCount("hit"), 1);
    // This swap switches the relay on again: the next activate is the second hit, and the one
    // after setFalse is lost.
    world.send(u"r.swap");
    world.send(u"r.activate");
    world.send(u"r.setFalse");
    world.send(u"r.activate");
    EXPECT_EQ(world.heardCount("hit"), 2);
    // Enabled from the map.
    world.place(u"Relay", {{u"name", u"on"}, {u"enabled", u"1"}, {u"target", u"probe.hit"}});
    world.send(u"on.activate");
    EXPECT_EQ(world.heardCount("hit"), 3);
}

TEST_F(RelayTest, RelaysSendingToThemselvesOrEachOtherAtOnceEndThroughTheEventGuard)
{
    testsupport::LogCapture log;
    // The target is the relay's own activate, which would recurse without end. One log line shows
    // that the chain is cut the first time it returns.
    world.place(u"Relay", {{u"name", u"self"}, {u"enabled", u"1"}, {u"target", u"self.activate"}});
    world.send(u"self.activate");
    EXPECT_EQ(log.countContaining("Relay_target come back to their entity"), 1);
    world.place(u"Relay", {{u"name", u"a"}, {u"enabled", u"1"}, {u"target", u"b.activate"}});
    // Relay a already names b as its target before b exists, so the name has to be resolved after
    // a was placed. The ring a, b, a adds one message, not one per relay.
    world.place(u"Relay", {{u"name", u"b"}, {u"enabled", u"1"}, {u"target", u"a.activate"}});
    world.send(u"a.activate");
    EXPECT_EQ(log.countContaining("Relay_target come back to their entity"), 2);
    // Nothing is left queued: the next tick is quiet.
    world.tick(1.0);
    EXPECT_EQ(log.countContaining("Relay_target come back to their entity"), 2);
}

TEST_F(RelayTest, ACaseRelaySendsTheTargetOfItsCaseValueAndNothingOutsideZeroToSeven)
{
    // The plain target and target0 are wired to other events, so a wrong choice would show up as
    // "off" or "on" in the heard list.
    world.place(u"CaseRelay", {{u"name", u"three"}, {u"casevalue", u"3"}, {u"target", u"probe.off"},
                               {u"target3", u"probe.hit"}, {u"target0", u"probe.on"}});
    // 8 is neither wrapped to case 0, which would send "on", nor answered with the plain target,
    // which would send "off".
    world.place(u"CaseRelay", {{u"name", u"eight"}, {u"casevalue", u"8"}, {u"target", u"probe.off"},
                               {u"target0", u"probe.on"}});
    // With no casevalue the relay behaves as case 0.
    world.place(u"CaseRelay", {{u"name", u"zero"}, {u"target0", u"probe.on"}});
    world.send(u"three.activate");
    world.send(u"eight.activate");
    EXPECT_EQ(world.heard(), std::vector<std::string>{"hit"});
    world.send(u"zero.activate");
    EXPECT_EQ(world.heard(), (std::vector<std::string>{"hit", "on"}));
}

TEST_F(RelayTest, ASwapRelaySendsItsStartStateAtInitialisationAndFlipsOnActivate)
{
    const gametest::MapProperties wires{{u"switchon", u"probe.on"}, {u"switchoff", u"probe.off"}};
    // Placed and initialised as the map's loading does.
    auto placed = [&](const char16_t* name, gametest::MapProperties more) {
        more.insert(wires.begin(), wires.end());
        more[u"name"] = name;
        // The start state is sent by init, so it is heard before any activate.
        world.place(u"SwapRelay", more)->init();
    };
    // With neither starton nor sendstartevent given, the relay starts on and says so.
    placed(u"plain", {});
    EXPECT_EQ(world.heard(), std::vector<std::string>{"on"});
    world.send(u"plain.activate");
    world.send(u"plain.activate");
    EXPECT_EQ(world.heard(), (std::vector<std::string>{"on", "off", "on"}));

    world.clearHeard();
    // This relay starts on without sending, so the single "off" below comes from the other one.
    // Its later activate sends "off", which shows that the unsent start state was kept.
    placed(u"quiet", {{u"sendstartevent", u"0"}});
    placed(u"off", {{u"starton", u"0"}});
    EXPECT_EQ(world.heard(), std::vector<std::string>{"off"});
    world.send(u"quiet.activate");
    EXPECT_EQ(world.heard(), (std::vector<std::string>{"off", "off"}));
}

TEST_F(RelayTest, ARelayPropertyPassesOnlyWhileTheBoolPropertyOfItsSourceIsTrue)
{
    // The flag starts false, so the gate's first activate does not pass.
    world.place(u"BoolProperty", {{u"name", u"flag"}});
    world.place(u"RelayProperty", {{u"name", u"gate"}, {u"source", u"flag"}, {u"target", u"probe.hit"}});
    // No entity is called "nobody". If a missing source counted as true, "off" would join the list
    // below.
    world.place(u"RelayProperty", {{u"name", u"lost"}, {u"source", u"nobody"}, {u"target", u"probe.off"}});
    world.send(u"gate.activate");
    EXPECT_EQ(world.heardCount("hit"), 0);
    world.send(u"flag.setTrue");
    world.send(u"gate.activate");
    world.send(u"lost.activate");
    EXPECT_EQ(world.heard(), std::vector<std::string>{"hit"});
    world.send(u"flag.swap");
    world.send(u"gate.activate");
    EXPECT_EQ(world.heardCount("hit"), 1);
}

TEST_F(RelayTest, TheIntPropertyPublishesItsValueUnderIdOne)
{
    EntityInstance* number = world.place(u"IntProperty", {});
    auto* prop = dynamic_cast<IntInstanceProperty*>(world.mapClass(u"IntProperty")->getEntityModulByName(u"prop"));
    ASSERT_NE(prop, nullptr);
    prop->setEntityValue(number, 7);
    // Starts at -1, which differs from the value set, so a property id that nobody answers can be
    // told from an answer.
    DeliverParam<int> asked(-1);
    number->getEntityClass()->getPublicProperty(number, 1, &asked);
    EXPECT_EQ(asked.value, 7);
    DeliverParam<int> other(-1);
    number->getEntityClass()->getPublicProperty(number, 0, &other);
    EXPECT_EQ(other.value, -1);
}

TEST_F(RelayTest, TriggerAutoSendsItsTargetOnceWhenInitialised)
{
    world.place(u"TriggerAuto", {{u"target", u"probe.hit"}});
    EXPECT_EQ(world.heardCount("hit"), 0);
    // Placing alone sends nothing; the target goes out in afterLoad, and the tick below does not
    // repeat it.
    world.server->afterLoad();
    EXPECT_EQ(world.heardCount("hit"), 1);
    world.tick(1.0);
    EXPECT_EQ(world.heardCount("hit"), 1);
}

TEST_F(RelayTest, TheStartPointKeepsItsFindGroundFlagForThePlayerPlacement)
{
    EntityInstance* low = world.place(u"IPSTART", {});
    EntityInstance* high = world.place(u"IPSTART", {{u"FindGround", u"1"}});
    // One property object serves all start points and is asked with the instance, so the two flags
    // stay apart.
    GameBoolProperty* findGround = world.server->getStartPointFindGround();
    ASSERT_NE(findGround, nullptr);
    EXPECT_FALSE(findGround->getValue(low));
    EXPECT_TRUE(findGround->getValue(high));
    EXPECT_FALSE(world.mapClass(u"IPSTART")->getSerialize());
}

TEST_F(RelayTest, TheServerRegistersItsMapClassesByNameAndClassNameWithTheirDeclarations)
{
    EntityFactory* factory = world.server->getEntityFactory();
    for (const char16_t* name :
         {u"Button", u"Rotator", u"Wall", u"Illusionary", u"Invisible", u"WallToggle", u"Hurt", u"Once",
          u"Multiple", u"Teleport", u"IPSTART", u"TriggerAuto", u"CounterClass", u"Relay", u"And", u"Door",
          u"BreakAbleEntity", u"BreakAble", u"PushAble", u"HingeJoint", u"SliderJoint", u"BallJoint",
          u"UprightJoint", u"SoundSource", u"Shake"}) {
        EntityClass* cls = factory->findEntityClass(name);
        ASSERT_NE(cls, nullptr) << toUtf8(CQelString(name, false));
        // Both lookups must lead to the same class object, not merely to two classes of equal
        // name.
        EXPECT_EQ(factory->findEntityClassByClassName(name), cls);
        EXPECT_TRUE(cls->isCompiled());
    }
    // The frog, the player, the map classes, the ammunition and the clip
    // (24), the items and food (36), the hand tools, the bolt and the pistol
    // (20), the fish, the four shipped building patterns and the start
    // point; the joints are the editor creator's, the monsters the monster
    // list's.
    EXPECT_EQ(world.server->getBuiltInClassCount(), 86);
    EXPECT_NE(factory->findEntityClass(u"Player"), nullptr);
    // Each class is declared in the order its modules were registered.
    const std::string text = toUtf8(world.server->getEditorDeclarationText());
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("//Editordeklaration\n\n", 0), 0u);
    EXPECT_NE(text.find("class Relay\n{\npublic:\nstring name;\nevent target;\nbool enabled=false;\n};\n"),
              std::string::npos);
    EXPECT_NE(text.find("class CounterClass\n{\npublic:\nstring name;\nevent reachZero;\nint initial=0;\n};\n"),
              std::string::npos);
    EXPECT_LT(text.find("class Door\n"), text.find("class Button\n"));
    // The class groups: "Player" under "Monster" under "DamageAble".
    GameClassDescription* player = world.server->getClassGroup(Server::groupPlayer);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->hasParent(world.server->getClassGroup(Server::groupMonster)));
    // hasParent also finds indirect parents: DamageAble is reached through Monster.
    EXPECT_TRUE(player->hasParent(world.server->getClassGroup(Server::groupDamageAble)));
    EXPECT_FALSE(world.server->getClassGroup(Server::groupInfo)->hasParent(world.server->getClassGroup(Server::groupDamageAble)));
}

} // namespace
