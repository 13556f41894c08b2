// The AND gate, the activator base and its modifiers, the value generators.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "event/Event.h"
#include "io/ClassRegistry.h"
#include "logic/AktuatorModul.h"
#include "logic/AndModul.h"
#include "logic/LogicEvents.h"
#include "logic/StaticEventModifier.h"
#include "logic/ValueGenerators.h"
#include "modul/Value.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingModifier.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// One log serves all the gates a test makes, so fired() counts their firings together; Google Test
// builds a fresh fixture for each test, which starts the count at 0.
struct LogicTest : ::testing::Test, gametest::GameFixture {
    // A compiled class holding an AND gate whose output is watched.
    AndModul* makeGate(IValue<int>* count = nullptr)
    {
        EntityClass* cls = makeClass(u"Gates");
        auto* gate = new AndModul(cls);
        gate->setName(u"Gate");
        // A null count leaves the gate at its own default of two counted inputs: input 0 alone
        // does not fire it, inputs 0 and 1 together do.
        gate->setInputCount(count);
        // The gate keeps its inputs in items of each entity, and an entity has them only if the
        // gate is registered with its class. Left out here, the gate would ignore every set
        // without an error, as AnEntityWithoutTheGateItemsKeepsNoInputs shows.
        cls->registerModul(gate);
        cls->compile();
        log.watch(gate->getOutput(), gate, "all");
        return gate;
    }
    // Callers hold the returned reference in a local for the whole test, because makeGate and the
    // gate are handed only the bare pointer from get().
    qel_refptr<FixedModul<int>> fixedInt(int value)
    {
        qel_refptr<FixedModul<int>> fixed(new FixedModul<int>(nullptr));
        fixed->setValue(value);
        return fixed;
    }
    // The cast to int lets EXPECT_EQ compare with plain int literals without mixing signed and
    // unsigned values.
    int fired() const { return static_cast<int>(log.firings.size()); }
    gametest::FiringLog log;
};

// A firing needs two things at once: the call changed an input, and afterwards inputs 0 and 1 are
// both true. The repeated setTrue 1 fails the first condition and setFalse 0 fails the second, so
// both leave the count at 1.
TEST_F(LogicTest, TheGateFiresOnEveryChangeThatLeavesTheCountedInputsTrue)
{
    AndModul* gate = makeGate();
    entitytest::TestEntity* e = makeEntity(gate->getEntityClass());
    struct Step {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing; the
        // gate and the entity come in as arguments.
        void (*apply)(AndModul*, EntityInterface*);
        // A running total and not the firings of this one step.
        int firedAfter;
    };
    const Step steps[] = {
        {"setTrue 0", [](AndModul* g, EntityInterface* x) { g->setTrue(x, 0); }, 0},
        {"setTrue 1", [](AndModul* g, EntityInterface* x) { g->setTrue(x, 1); }, 1},
        {"setTrue 1 again", [](AndModul* g, EntityInterface* x) { g->setTrue(x, 1); }, 1},
        {"setFalse 0", [](AndModul* g, EntityInterface* x) { g->setFalse(x, 0); }, 1},
        {"swap 0", [](AndModul* g, EntityInterface* x) { g->swap(x, 0); }, 2},
        // An input beyond the count fires again while the counted ones stay true.
        {"swap 5", [](AndModul* g, EntityInterface* x) { g->swap(x, 5); }, 3},
        {"setFalse 5", [](AndModul* g, EntityInterface* x) { g->setFalse(x, 5); }, 4},
    };
    // All steps work on the same entity and build on the inputs left by the step before, so rows
    // can't be reordered or removed without new totals.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(gate, e);
        EXPECT_EQ(fired(), step.firedAfter);
    }
    // Fired towards the entity itself.
    EXPECT_EQ(log.firings.back().entity, e);
    // Entities keep their own inputs.
    entitytest::TestEntity* other = makeEntity(gate->getEntityClass());
    // The second entity shares the gate but starts with cleared inputs, although input 0 of the
    // first one is set at this point.
    EXPECT_FALSE(gate->isInputSet(other, 0));
    EXPECT_TRUE(gate->isInputSet(e, 0));
}

// An index is reduced to its low five bits, so it wraps in both directions: 33 becomes 1, -32
// becomes 0 and -1 becomes 31. No index is out of range.
TEST_F(LogicTest, InputIndicesMapIntoThe32Inputs)
{
    AndModul* gate = makeGate();
    entitytest::TestEntity* e = makeEntity(gate->getEntityClass());
    gate->setTrue(e, 33);
    EXPECT_TRUE(gate->isInputSet(e, 1));
    gate->setTrue(e, -32); // input 0
    EXPECT_TRUE(gate->isInputSet(e, 0));
    // The one firing comes from the call with -32: input 1 was already set through 33, and input 0
    // completed the pair.
    EXPECT_EQ(fired(), 1);
    gate->setTrue(e, -1);
    EXPECT_TRUE(gate->isInputSet(e, 31));
    // setInput returns whether the input changed. Input 31 is already true, so setting it again
    // gives false, and clearing it gives true.
    EXPECT_FALSE(gate->setInput(e, 31, true));
    EXPECT_TRUE(gate->setInput(e, 31, false));
}

// With no counted inputs there is nothing that could be false, so the gate's condition is met all
// the time and only the kind of call decides about firing.
TEST_F(LogicTest, ACountSourceOfZeroFiresOnEveryChangeButASetOfASetInput)
{
    qel_refptr<FixedModul<int>> zero = fixedInt(0);
    AndModul* gate = makeGate(zero.get());
    entitytest::TestEntity* e = makeEntity(gate->getEntityClass());
    // Input 3 was never set, yet clearing it fires. Only setting an input that is already set
    // stays silent, so the two directions are not symmetrical.
    gate->setFalse(e, 3);
    gate->swap(e, 4);
    gate->setTrue(e, 7);
    EXPECT_EQ(fired(), 3);
    // Inputs 7 and 4 are both true by now, the latter through the swap, so neither of these calls
    // fires.
    gate->setTrue(e, 7);
    gate->set(e, 4, true);
    EXPECT_EQ(fired(), 3);
    // This swap clears input 4, which is a change, and brings the fourth firing.
    gate->swap(e, 4);
    EXPECT_EQ(fired(), 4);
}

// The count is cut to the 32 inputs there are. Taken literally, 40 could never be reached and the
// gate would never fire.
TEST_F(LogicTest, ACountAbove32CountsAll32Inputs)
{
    qel_refptr<FixedModul<int>> many = fixedInt(40);
    AndModul* gate = makeGate(many.get());
    entitytest::TestEntity* e = makeEntity(gate->getEntityClass());
    // Sets inputs 0 to 30, which is 31 of the 32, so the gate must still be silent.
    for (int i = 0; i < 31; ++i)
        gate->setTrue(e, i);
    EXPECT_EQ(fired(), 0);
    gate->setTrue(e, 31);
    EXPECT_EQ(fired(), 1);
}

// The gate knows the class but is not registered with it, so the entity has no place for its
// inputs. Setting one must then do nothing, and reading one must give false.
TEST_F(LogicTest, AnEntityWithoutTheGateItemsKeepsNoInputs)
{
    EntityClass* cls = makeClass(u"Loose");
    qel_refptr<AndModul> gate(new AndModul(cls));
    entitytest::TestEntity* e = makeEntity(cls);
    gate->setTrue(e, 0);
    EXPECT_FALSE(gate->isInputSet(e, 0));
}

TEST_F(LogicTest, TheGateEventsCallItsMethods)
{
    AndModul* gate = makeGate();
    entitytest::TestEntity* e = makeEntity(gate->getEntityClass());
    // Applied in turn: set 1, setTrue 0 (fires), setFalse 1, swap 1 (fires), set 0 false.
    qel_refptr<Event_AndModul_set> set(new Event_AndModul_set());
    // Only the index is given; b keeps its default of true, so this event sets input 1.
    set->i = 1;
    set->directCall(e, e, gate);
    // This one is made through the registry by its number and its index is left alone. It acts on
    // the default input 0, which completes the pair with input 1 and fires.
    qel_refptr<Event> setTrue(EventRegistry::getInstance()->createEventById(2029));
    setTrue->directCall(e, e, gate);
    EXPECT_EQ(fired(), 1);
    qel_refptr<Event_AndModul_setFalse> setFalse(new Event_AndModul_setFalse());
    setFalse->i = 1;
    setFalse->directCall(e, e, gate);
    EXPECT_FALSE(gate->isInputSet(e, 1));
    qel_refptr<Event_AndModul_swap> swap(new Event_AndModul_swap());
    // The event passes its index through the same wrapping as a direct call: 33 is input 1, which
    // setFalse has just cleared, so the swap sets it again and the gate fires a second time.
    swap->i = 33;
    swap->directCall(e, e, gate);
    EXPECT_EQ(fired(), 2);
    // The same event object is used again with new values, so directCall reads its fields at the
    // time of the call.
    set->i = 0;
    set->b = false;
    set->directCall(e, e, gate);
    EXPECT_FALSE(gate->isInputSet(e, 0));
}

// Ids and names are the registry's keys for these events, so a changed number or spelling here
// means that lookups by the old one fail.
TEST(LogicEvents, AreRegisteredWithTheirIdsNamesAndUntypedParameters)
{
    struct Row {
        int id;
        const char* name;
    };
    const Row rows[] = {{2029, "Event_AndModul_setTrue"},       {2030, "Event_AndModul_setFalse"},
                        {2031, "Event_AndModul_swap"},          {2032, "Event_AndModul_set"},
                        {130, "Event_AktuatorModul_activate"}, {6383, "Event_AktuatorModul_activateIndex"}};
    for (const Row& row : rows)
        gametest::expectRegisteredEvent(row.id, row.name);
    qel_refptr<Event_AndModul_setCreator> creator(new Event_AndModul_setCreator());
    ASSERT_EQ(creator->getParamCount(), 2);
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "i");
    EXPECT_EQ(toUtf8(creator->getParamName(1)), "b");
    EXPECT_EQ(creator->getParamType(0), 0);
    EXPECT_EQ(creator->getParamType(1), 0);
    // createEvent returns a bare pointer that the test owns. With no parameter source the fields
    // hold their defaults, index 0 and value true, which the gate event test relies on.
    std::unique_ptr<Event> unbound(creator->createEvent(nullptr));
    EXPECT_EQ(static_cast<Event_AndModul_set*>(unbound.get())->i, 0);
    EXPECT_TRUE(static_cast<Event_AndModul_set*>(unbound.get())->b);
    qel_refptr<Event_AktuatorModul_activateIndexCreator> index(new Event_AktuatorModul_activateIndexCreator());
    EXPECT_EQ(index->getParamCount(), 1);
    qel_refptr<Event_AktuatorModul_activateCreator> none(new Event_AktuatorModul_activateCreator());
    EXPECT_EQ(none->getParamCount(), 0);
}

// An activator whose every activation aims at one fixed target, with the
// index as skip count.
class FixedTargetAktuator : public AktuatorModul {
public:
    using AktuatorModul::AktuatorModul;
    // activate() ends up here too, with index 0, so overriding this one method redirects both ways
    // of activation. The address of hit is passed on so that a test can recognise it in the
    // recorded calls.
    void activateIndex(EntityInterface* entity, int index) override { activateTargets(entity, target, &hit, index); }
    Entity* target = nullptr;
    NetRayResult hit;
};

// T1 refuses every call while T2 and T3 accept, so the tests can tell a target that is passed over
// from one that is applied. Members are initialised in the order they are declared: the class
// comes first because the activator and both entities are made from it.
struct AktuatorTest : LogicTest {
    AktuatorTest()
    {
        aktuator->setStopAtFirst(true);
        // The order of adding is the order in which the activator walks its targets, and the
        // expected counts depend on it.
        for (auto* t : {&t1, &t2, &t3})
            aktuator->addTarget(t, CQelString(u"Use"));
        aktuator->target = target;
    }
    EntityClass* cls = makeClass(u"Users");
    qel_refptr<FixedTargetAktuator> aktuator{new FixedTargetAktuator(cls)};
    entitytest::TestEntity* user = makeEntity(cls);
    entitytest::TestEntity* target = makeEntity(cls);
    // The second argument is the answer the modifier gives when it is asked to modify.
    gametest::RecordingModifier t1{"T1", false}, t2{"T2", true}, t3{"T3", true};
};

// The index counts only targets that accept. T1 refuses and uses up none of it: index 0 gives T2,
// index 1 skips T2 and gives T3, and index 2 skips both, so nothing is applied.
TEST_F(AktuatorTest, StopAtFirstAppliesTheIndexedApplicableTarget)
{
    struct Row {
        int index;
        int appliedT2, appliedT3;
    };
    const Row rows[] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // The recorders collect calls over the whole test, so they are emptied to make each row's
        // counts its own.
        t1.calls.clear();
        t2.calls.clear();
        t3.calls.clear();
        // Index 0 goes through activate() to show that it does the same as activateIndex with 0.
        if (row.index == 0)
            aktuator->activate(user);
        else
            aktuator->activateIndex(user, row.index);
        EXPECT_EQ(t2.applied(), row.appliedT2);
        EXPECT_EQ(t3.applied(), row.appliedT3);
    }
    // activate: T1 is asked to apply and refuses, T2 applies, T3 is not asked.
    t1.calls.clear();
    t3.calls.clear();
    aktuator->activate(user);
    ASSERT_EQ(t1.calls.size(), 1u);
    // With nothing to skip, T1 is asked to apply straight away, with no test call before it.
    EXPECT_FALSE(t1.calls[0].testOnly);
    EXPECT_EQ(t1.calls[0].user, user);
    EXPECT_EQ(t1.calls[0].target, target);
    EXPECT_EQ(t1.calls[0].hit, &aktuator->hit);
    EXPECT_TRUE(t3.calls.empty());
}

// Without the flag the index has no effect: index 2 skips no target, a refusal by T1 doesn't end
// the walk, and no target is asked with a test call first.
TEST_F(AktuatorTest, WithoutTheFlagEveryTargetIsApplied)
{
    aktuator->setStopAtFirst(false);
    aktuator->activateIndex(user, 2);
    EXPECT_EQ(t1.applied(), 1);
    EXPECT_EQ(t2.applied(), 1);
    EXPECT_EQ(t3.applied(), 1);
    EXPECT_EQ(t1.tested() + t2.tested() + t3.tested(), 0);
}

// Four targets are needed for this activation to have a result. T2 and T3 use up the index of 2,
// so only the late target can be applied; a walk that fixed the count of 3 at its start would
// apply nothing, as in the row for index 2 above.
TEST_F(AktuatorTest, TargetsAddedWhileWalkingAreSeen)
{
    gametest::RecordingModifier late{"late", true};
    t1.onModify = [&] {
        // Keeps the late target from being added again if T1 is asked more than once; it must stay
        // the fourth, at position 3.
        if (aktuator->getTargetCount() < 4)
            aktuator->addTarget(&late, CQelString(u"Late"));
    };
    aktuator->activateIndex(user, 2);
    EXPECT_EQ(late.applied(), 1);
    EXPECT_EQ(toUtf8(aktuator->getLabel(3)), "Late");
}

TEST_F(AktuatorTest, ItsEventsActivate)
{
    qel_refptr<Event> activate(EventRegistry::getInstance()->createEventById(130));
    // The event checks that the module is of a kind it can call before directCall is used on it.
    ASSERT_TRUE(activate->isDirectCaller(user, aktuator.get()));
    activate->directCall(user, user, aktuator.get());
    EXPECT_EQ(t2.applied(), 1);
    qel_refptr<Event_AktuatorModul_activateIndex> index(new Event_AktuatorModul_activateIndex());
    // Index 1 skips T2, so T3 is applied, the same result as a direct activateIndex.
    index->index = 1;
    index->directCall(user, user, aktuator.get());
    EXPECT_EQ(t3.applied(), 1);
    qel_refptr<SelfAktuator> self(new SelfAktuator(cls));
    // The derived activator reports the class name of its base.
    EXPECT_EQ(toUtf8(self->getClassName()), "AktuatorModul");
    EXPECT_EQ(self->getModulCount(), 1); // the activation output
    EXPECT_FALSE(self->getStopAtFirst());
}

TEST_F(LogicTest, TheStaticEventModifierFiresTowardsItsTarget)
{
    EntityClass* cls = makeClass(u"Users");
    qel_refptr<StaticEventModifier> modifier(new StaticEventModifier(cls));
    log.watch(modifier->getEventSource(), modifier.get(), "static");
    entitytest::TestEntity* user = makeEntity(cls);
    entitytest::TestEntity* target = makeEntity(cls);
    IModifier* asModifier = modifier.get();
    // Without a target the answer is false both for a test and for a real call, and neither of
    // them fires.
    EXPECT_FALSE(asModifier->modify(user, nullptr, true, nullptr));
    EXPECT_FALSE(asModifier->modify(user, nullptr, false, nullptr));
    // A test call answers true but must have no effect, hence the count of 0 after it. Only the
    // real call below fires.
    EXPECT_TRUE(asModifier->modify(user, target, true, nullptr));
    EXPECT_EQ(fired(), 0);
    EXPECT_TRUE(asModifier->modify(user, target, false, nullptr));
    ASSERT_EQ(fired(), 1);
    EXPECT_EQ(log.firings[0].entity, user);
}

TEST(RandomIntTest, GivesValuesFromMinBelowMax)
{
    // A fixed seed makes the draws the same in every run, so the test can't fail by chance.
    qelSrand(7);
    qel_refptr<RandomInt> dice(new RandomInt(nullptr));
    dice->min = 0;
    dice->max = 6;
    std::set<int> seen;
    // With six values and 600 draws, the chance of missing one of them is negligible.
    for (int i = 0; i < 600; ++i)
        seen.insert(dice->getValue(nullptr));
    // The whole set is compared, which checks both ends: 0 does occur and 6, the max, does not.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5}));
    dice->min = 10;
    dice->max = 11;
    EXPECT_EQ(dice->getValue(nullptr), 10);
}

// Min is returned whenever max is not above it, so callers need not check their range first.
TEST(RandomIntTest, AnEmptyOrReversedRangeGivesMin)
{
    qel_refptr<RandomInt> dice(new RandomInt(nullptr));
    const int ranges[][2] = {{3, 3}, {5, -2}, {INT_MIN, INT_MIN}};
    for (const auto& r : ranges) {
        dice->min = r[0];
        dice->max = r[1];
        EXPECT_EQ(dice->getValue(nullptr), r[0]);
    }
    // A range wider than an int still stays inside it.
    dice->min = INT_MIN;
    dice->max = INT_MAX;
    for (int i = 0; i < 20; ++i) {
        // INT_MAX - INT_MIN is 4294967295, more than an int holds, so the width must be worked out
        // in a wider or unsigned type. Only the upper end is tested, since no int lies below
        // INT_MIN.
        const int v = dice->getValue(nullptr);
        EXPECT_LT(v, INT_MAX);
    }
}

// The function reads its settings through these sources at each call, so a test changes a source
// and not the function. Blend and factor stay unset here to show their defaults.
struct FloatFunctionTest : LogicTest {
    FloatFunctionTest()
    {
        fn->kind = kindSource.get();
        fn->period = periodSource.get();
        fn->top = topSource.get();
        fn->bottom = bottomSource.get();
        topSource->setValue(3.0f);
        bottomSource->setValue(1.0f);
        periodSource->setValue(2.0f);
    }
    // Sets both the clock and the kind before reading, so a result doesn't depend on what an
    // earlier call left behind.
    float at(double time, int kind)
    {
        server->setGameTime(time);
        kindSource->setValue(kind);
        return fn->getValue(e);
    }
    EntityClass* cls = makeClass(u"Sounds");
    entitytest::TestEntity* e = makeEntity(cls);
    qel_refptr<FloatFunction> fn{new FloatFunction(cls)};
    qel_refptr<FixedModul<int>> kindSource{new FixedModul<int>(nullptr)};
    qel_refptr<FixedModul<float>> periodSource{new FixedModul<float>(nullptr)};
    qel_refptr<FixedModul<float>> topSource{new FixedModul<float>(nullptr)};
    qel_refptr<FixedModul<float>> bottomSource{new FixedModul<float>(nullptr)};
};

// The position in the period is the fractional part of time / period, and the result lies between
// bottom and top. For the ramp at 0.5 s it is 0.25, giving 1 + 0.25 * 2 = 1.5. Kind 5 holds bottom
// up to and including the half, so 1.0 gives 1 and 1.01 gives 3. An unknown kind gives 0 and not
// bottom.
TEST_F(FloatFunctionTest, FollowsTheGameTimeByKind)
{
    struct Row {
        int kind;
        double time;
        float value;
    };
    // Period 2, bottom 1, top 3.
    const Row rows[] = {
        {0, 0.7, 3.0f},  {1, 0.7, 1.0f},
        {2, 0.0, 1.0f},  {2, 1.0, 3.0f},  {2, 4.0, 1.0f}, {2, 5.0, 3.0f}, // half sine arch
        {3, 0.5, 1.5f},  {3, 3.0, 2.0f},                                // ramp
        {5, 0.0, 1.0f},  {5, 1.0, 1.0f},  {5, 1.01, 3.0f}, {5, 1.99, 3.0f}, {5, 2.5, 1.0f}, {5, 3.5, 3.0f},
        {6, 0.3, 1.0f},  {7, 0.3, 1.0f}, // blend 0 without input, factor 1
        {8, 1.0, 0.0f},  {-1, 1.0, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " at " << row.time);
        EXPECT_NEAR(at(row.time, row.kind), row.value, 1e-5f);
    }
}

TEST_F(FloatFunctionTest, BlendsAndScales)
{
    qel_refptr<FixedModul<float>> blend(new FixedModul<float>(nullptr));
    qel_refptr<FixedModul<float>> factor(new FixedModul<float>(nullptr));
    blend->setValue(0.25f);
    factor->setValue(4.0f);
    fn->blend = blend.get();
    fn->factor = factor.get();
    // Bottom plus a quarter of the span of 2 is 1.5. Kind 6 ignores the factor, although it is set
    // to 4; kind 7 multiplies the same value by it and gives 6.
    EXPECT_NEAR(at(0.0, 6), 1.5f, 1e-6f);
    EXPECT_NEAR(at(0.0, 7), 6.0f, 1e-6f);
    // The test fixes no value for this kind and asks only for a finite one.
    const float noise = at(1.3, 4);
    EXPECT_TRUE(std::isfinite(noise));
}

// A period that is zero, negative or not finite can't divide the time, so the position counts as
// 0. At 1.7 s the normal period of 2 would put the ramp at 2.7; here it stays at bottom, which is
// 1.
TEST_F(FloatFunctionTest, ABadPeriodUsesTheStartOfAPeriod)
{
    for (float period : {0.0f, -1.0f, NAN, INFINITY}) {
        SCOPED_TRACE(period);
        periodSource->setValue(period);
        EXPECT_NEAR(at(1.7, 3), 1.0f, 1e-6f); // ramp at its start
        EXPECT_NEAR(at(1.7, 2), 1.0f, 1e-6f);
        EXPECT_TRUE(std::isfinite(at(1.7, 4)));
    }
    // Without inputs: period 1, top 1, bottom 0.
    qel_refptr<FloatFunction> bare(new FloatFunction(cls));
    server->setGameTime(2.25);
    // A missing kind source counts as kind 0, which gives top. The time is chosen to show this: at
    // 2.25 s with period 1 the ramp would give 0.25.
    EXPECT_NEAR(bare->getValue(e), 1.0f, 1e-6f);
}

} // namespace
