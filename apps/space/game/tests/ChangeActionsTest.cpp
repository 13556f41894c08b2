/*
 * Checks when a change record lets a state machine move on. The first test builds conditions over
 * shared inputs and asks one record directly, with the number of the handled event or -1 for a
 * plain think. Others compare freshly made objects and described properties with their expected
 * defaults. The last tests put records and transitions into real states, spawn a monster and watch
 * which child of the root is current as events arrive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/ChangeActions.h"
#include "ai/StateMachine.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "store/Descriptions.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/StateWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

// The conditions hold pointers to these inputs, so they live as long as the program.
// intCondition() and floatCondition() overwrite the value on every call: two int conditions in one
// record would both read the later one.
FixedValue<int> s_intInput(0);
FixedValue<float> s_floatInput(0);
FixedValue<bool> s_trueInput(true);

qel_refptr<ActionCondition> intCondition(int compare, int value, int input)
{
    s_intInput.value = input;
    qel_refptr<ActionIntCondition> c(new ActionIntCondition());
    c->setCompare(compare);
    c->setValue(value);
    c->setInput(&s_intInput);
    // The base pointer takes its own reference before c gives up its one, so the object outlives
    // this function.
    return qel_refptr<ActionCondition>(c.get());
}

qel_refptr<ActionCondition> floatCondition(int compare, float value, float input)
{
    s_floatInput.value = input;
    qel_refptr<ActionFloatCondition> c(new ActionFloatCondition());
    c->setCompare(compare);
    c->setValue(value);
    c->setInput(&s_floatInput);
    return qel_refptr<ActionCondition>(c.get());
}

qel_refptr<ActionCondition> boolCondition(bool value, IValue<bool>* input)
{
    qel_refptr<ActionBoolCondition> c(new ActionBoolCondition());
    c->setValue(value);
    c->setInput(input);
    return qel_refptr<ActionCondition>(c.get());
}

qel_refptr<ActionCondition> triggerCondition(int id)
{
    qel_refptr<ActionTriggerCondition> c(new ActionTriggerCondition());
    c->setAIEvent(id);
    return qel_refptr<ActionCondition>(c.get());
}

// Conditions start inactive and check() passes over inactive ones, so a condition that is to count
// has to be switched on here.
qel_refptr<ActionCondition> active(qel_refptr<ActionCondition> c, bool on = true)
{
    c->setActive(on);
    return c;
}

struct CheckCase {
    const char* what;
    // A function instead of finished conditions: it runs just before the check and sets the shared
    // inputs then. Finished conditions would all read the value left by the last row.
    std::function<std::vector<qel_refptr<ActionCondition>>()> conditions;
    int id;
    bool fires;
};

TEST(ChangeActions, ARecordFiresWhenEveryActiveConditionHolds)
{
    // Both comparisons are strict, with the input on the left: cmGreater 5 holds for 6 and fails
    // for 5. A missing bool input reads as false. A trigger holds only for its own id, so 2005
    // fails for -1 and 2006. Inactive conditions are skipped, but at least one must be active for
    // the record to fire.
    const CheckCase cases[] = {
        {"cmGreater 5 for 6", [] { return std::vector{active(intCondition(cmGreater, 5, 6))}; }, -1, true},
        {"cmGreater 5 for 5", [] { return std::vector{active(intCondition(cmGreater, 5, 5))}; }, -1, false},
        {"cmLess 5 for 4", [] { return std::vector{active(intCondition(cmLess, 5, 4))}; }, -1, true},
        {"cmLess 5 for 5", [] { return std::vector{active(intCondition(cmLess, 5, 5))}; }, -1, false},
        {"float cmGreater 0.5 for 0.5", [] { return std::vector{active(floatCondition(cmGreater, 0.5f, 0.5f))}; },
         -1, false},
        {"float cmLess 0.5 for 0.25", [] { return std::vector{active(floatCondition(cmLess, 0.5f, 0.25f))}; }, -1,
         true},
        {"float Compare 7 always", [] { return std::vector{active(floatCondition(7, 5, -100))}; }, -1, true},
        {"int Compare 7 always", [] { return std::vector{active(intCondition(7, 5, -100))}; }, -1, true},
        {"bool Value true without input", [] { return std::vector{active(boolCondition(true, nullptr))}; }, -1,
         false},
        {"bool Value false without input", [] { return std::vector{active(boolCondition(false, nullptr))}; }, -1,
         true},
        {"trigger 2005 during think",
         [] { return std::vector{active(triggerCondition(2005)), active(boolCondition(true, &s_trueInput))}; }, -1,
         false},
        {"trigger 2005 while 2005 is handled",
         [] { return std::vector{active(triggerCondition(2005)), active(boolCondition(true, &s_trueInput))}; },
         2005, true},
        {"trigger 2005 while 2006 is handled", [] { return std::vector{active(triggerCondition(2005))}; }, 2006,
         false},
        {"an inactive failing and an active holding",
         [] { return std::vector{active(intCondition(cmLess, 0, 9), false), active(boolCondition(false, nullptr))}; },
         -1, true},
        {"only inactive conditions", [] { return std::vector{active(boolCondition(false, nullptr), false)}; }, -1,
         false},
        {"no condition", [] { return std::vector<qel_refptr<ActionCondition>>(); }, -1, false},
        {"an active base condition", [] { return std::vector{active(new ActionCondition())}; }, -1, true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        qel_refptr<ConditionsChangeAction> action(new ConditionsChangeAction());
        for (const qel_refptr<ActionCondition>& condition : c.conditions())
            action->addCondition(condition.get());
        // The vector of conditions is gone by now, so the record lives from its own references. No
        // entity is needed because the inputs are fixed values.
        EXPECT_EQ(action->check(nullptr, c.id), c.fires);
    }
}

TEST(ChangeActions, RecordsMadeByTheirCreatorsStartEmpty)
{
    // These are the values of the bare object, which differ from the described defaults in the
    // next test: ExitTime is false here and 1 there, and a new condition is inactive although
    // Active is described as 1.
    qel_refptr<ConditionsChangeAction> action(new ConditionsChangeAction());
    EXPECT_FALSE(action->getExitTime());
    EXPECT_EQ(action->getTransitionTime(), nullptr);
    EXPECT_EQ(action->getNextState(), nullptr);
    EXPECT_EQ(action->getCachedIndex(), 0);
    qel_refptr<ActionCondition> condition(new ActionIntCondition());
    EXPECT_FALSE(condition->getActive());
}

TEST(ChangeActions, TheDescriptionsKeepTheirDefaultTexts)
{
    using gametest::describedDefault;
    EXPECT_EQ(describedDefault(ConditionsChangeAction::classNumber, "ExitTime"), "1");
    EXPECT_EQ(describedDefault(ConditionsChangeAction::classNumber, "TransitionTime"), "0.250000");
    // The comparison covers the order of the keys as well as their names.
    EXPECT_EQ(gametest::describedKeys(ConditionsChangeAction::classNumber),
              (std::vector<std::string>{"ExitTime", "TransitionTime", "NextState", "Condition"}));
    auto* list = dynamic_cast<EntityModulListPropertyDesc*>(
        gametest::describedClass(ConditionsChangeAction::classNumber)->findProperty(u"Condition"));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> types;
    for (int i = 0; i < list->getTypes().getCount(); ++i)
        types.push_back(toUtf8(list->getTypes().get(i)->getType()));
    EXPECT_EQ(types, (std::vector<std::string>{"ActionIntCondition", "ActionFloatCondition", "ActionBoolCondition",
                                               "ActionTriggerCondition"}));

    EXPECT_EQ(describedDefault(ActionCondition::classNumber, "Active"), "1");
    EXPECT_EQ(describedDefault(ActionBoolCondition::classNumber, "Value"), "1");
    EXPECT_EQ(describedDefault(ActionBoolCondition::classNumber, "Input"), "0");
    EXPECT_EQ(describedDefault(ActionTriggerCondition::classNumber, "AIEvent"), "0");
    EXPECT_EQ(describedDefault(ActionFloatCondition::classNumber, "Value"), "0.000000");
    EXPECT_EQ(describedDefault(ActionIntCondition::classNumber, "Compare"), "0");
    EXPECT_EQ(gametest::describedKeys(ActionFloatCondition::classNumber),
              (std::vector<std::string>{"Active", "Value", "Compare", "Input"}));

    EXPECT_EQ(describedDefault(StateMachineModul::classNumber, "ResetOnEnter"), "0");
    EXPECT_EQ(gametest::describedKeys(StateMachineModul::classNumber),
              (std::vector<std::string>{"EnterEvent", "ExitEvent", "NotifyEvent", "ChangeAction", "StartState",
                                        "DieState", "ResetOnEnter"}));
}

struct ChangeActionStates : gametest::StateWorld, ::testing::Test {};

// A trigger condition fires only while its id is handled by its state.
TEST_F(ChangeActionStates, ATriggerConditionFiresOnlyWhileItsIdIsHandled)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    qel_refptr<ConditionsChangeAction> action(new ConditionsChangeAction());
    action->addCondition(active(triggerCondition(2005)).get());
    action->addCondition(active(boolCondition(true, &s_trueInput)).get());
    action->setNextState(b);
    a->addChangeAction(action.get());
    EntityInstance* monster = spawnMonster();
    // A think handles no event, so the trigger fails although the bool condition holds. 2006 fails
    // in the same way, and 2005 makes both hold and moves to B.
    server->think(0.1);
    EXPECT_EQ(root->getCurrentChild(monster), a);
    root->trigger_notifyEvent(monster, 2006);
    EXPECT_EQ(root->getCurrentChild(monster), a);
    root->trigger_notifyEvent(monster, 2005);
    EXPECT_EQ(root->getCurrentChild(monster), b);
    // The resolved index stays in the record.
    EXPECT_EQ(action->getCachedIndex(), 4);
}

TEST_F(ChangeActionStates, AddTransitionSwitchesTheParentAndTheFirstStays)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    auto* c = addState(root, "C");
    // 4 is the index of B and 5 that of C. Both transitions wait for 2002 and the one added first
    // wins. The event goes to A, but the switch shows in root, the parent that keeps the current
    // child.
    a->addTransition(2002, 4);
    a->addTransition(2002, 5);
    EntityInstance* monster = spawnMonster();
    a->notify(monster, 2002);
    EXPECT_EQ(root->getCurrentChild(monster), b);
    EXPECT_NE(root->getCurrentChild(monster), c);
}

} // namespace
