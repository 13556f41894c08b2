// The case and condition modules and their events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "server/ServerCore.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

// Holds one class with a case module and a condition module, both registered but not yet compiled,
// so a test can still add outputs before it calls entity().
struct CaseTest : ::testing::Test, gametest::GameFixture {
    CaseTest()
    {
        cls = makeClass(u"Switch");
        cases = new EventCaseModul(cls);
        cases->setName(u"Case");
        cls->registerModul(cases);
        condition = new EventIf(cls);
        cls->registerModul(condition);
    }
    // Compiles the class and makes its entity.
    entitytest::TestEntity* entity()
    {
        cls->compile();
        return makeEntity(cls);
    }
    // Records each firing of the output under the given name; an output that isn't watched leaves
    // no trace in the log.
    void watch(EventSource* output, const std::string& name) { log.watch(output, cases, name); }

    EntityClass* cls;
    EventCaseModul* cases;
    EventIf* condition;
    gametest::FiringLog log;
};

using Names = std::vector<std::string>;

TEST_F(CaseTest, ANumberWithoutOutputFallsBackToTheDefaultCase)
{
    // Numbers 0 to 3 get an output. 7 has none, so it falls to the default case, which starts as
    // -100000 and has no output either: nothing fires.
    for (int n = 0; n < 4; ++n)
        watch(cases->addCase(n), "case " + std::to_string(n));
    entitytest::TestEntity* e = entity();
    EXPECT_EQ(cases->getDefaultCase(), -100000);
    cases->activateID(e, 7);
    EXPECT_TRUE(log.firings.empty());
    cases->activateID(e, 3);
    cases->setDefaultCase(2);
    cases->activateID(e, 7);
    // -100000 has no special meaning here: it is a number without output like 7, so with the
    // default set to 2 both end in case 2.
    cases->activateID(e, -100000);
    EXPECT_EQ(log.names(), (Names{"case 3", "case 2", "case 2"}));
    EXPECT_EQ(log.firings[0].entity, e);
    // A default case without output of its own fires nothing either.
    cases->setDefaultCase(9);
    cases->activateID(e, 7);
    EXPECT_EQ(log.firings.size(), 3u);
}

TEST_F(CaseTest, ANumberKeepsItsFirstOutput)
{
    EventSource* first = cases->addCase(5);
    // A repeated number still gives a new output that belongs to the module, but findCase() keeps
    // answering with the first one.
    EventSource* second = cases->addCase(5);
    EXPECT_NE(first, second);
    EXPECT_EQ(cases->findCase(5), first);
    EXPECT_GE(cases->getIndexOfModul(second), 0);

    // The repeated 1 does no harm, 1 and 2 lead to the shared output, and 5 stays with the output
    // it got above.
    EventSource* shared = cases->addCases({1, 1, 2, 5});
    EXPECT_EQ(cases->findCase(1), shared);
    EXPECT_EQ(cases->findCase(2), shared);
    EXPECT_EQ(cases->findCase(5), first);
    // An empty list still gives an output that is registered with the module, but it is not found
    // under 0.
    EventSource* none = cases->addCases({});
    EXPECT_GE(cases->getIndexOfModul(none), 0);
    EXPECT_EQ(cases->findCase(0), nullptr);

    watch(shared, "shared");
    watch(second, "second");
    entitytest::TestEntity* e = entity();
    cases->activateID(e, 1);
    cases->activateID(e, 2);
    // 5 goes to the first output, which isn't watched. An entry named second would show that the
    // later output had taken over.
    cases->activateID(e, 5);
    EXPECT_EQ(log.names(), (Names{"shared", "shared"}));
}

TEST_F(CaseTest, ActivateTakesTheCaseInputAndZeroWithoutOne)
{
    watch(cases->addCase(0), "zero");
    watch(cases->addCase(-3), "minus three");
    entitytest::TestEntity* e = entity();
    cases->activate(e);
    FixedValue<int> input(-3);
    cases->setCaseInput(&input);
    cases->activate(e);
    EXPECT_EQ(log.names(), (Names{"zero", "minus three"}));
    EXPECT_EQ(toUtf8(cases->getClassName()), "EventCaseModul");
}

TEST_F(CaseTest, TheConditionChoosesThenOrElse)
{
    log.watch(condition->getThenSource(), condition, "then");
    log.watch(condition->getElseSource(), condition, "else");
    entitytest::TestEntity* e = entity();
    // Without a condition the module goes the then way. The condition is read anew at each
    // activate, so changing holds.value is enough to turn else into then.
    condition->activate(e);
    FixedValue<bool> holds(false);
    condition->setCondition(&holds);
    condition->activate(e);
    holds.value = true;
    condition->activate(e);
    EXPECT_EQ(log.names(), (Names{"then", "else", "then"}));
    EXPECT_EQ(toUtf8(condition->getClassName()), "EntityModul");
}

TEST_F(CaseTest, TheEventsCallTheirModulesOnly)
{
    gametest::expectRegisteredEvent(2001, "Event_EventIf_activate");
    gametest::expectRegisteredEvent(2003, "Event_EventCaseModul_activate");
    gametest::expectRegisteredEvent(2004, "Event_EventCaseModul_activateID");
    watch(cases->addCase(0), "zero");
    watch(cases->addCase(4), "four");
    log.watch(condition->getThenSource(), condition, "then");
    entitytest::TestEntity* e = entity();

    qel_refptr<Event_EventCaseModul_activateIDCreator> creator(new Event_EventCaseModul_activateIDCreator());
    ASSERT_EQ(creator->getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "id");
    EXPECT_EQ(toUtf8(creator->getParamName(1)), "");
    EXPECT_EQ(creator->getParamType(0), 0);
    qel_refptr<Event> unbound(creator->createEvent(e));
    EXPECT_EQ(static_cast<Event_EventCaseModul_activateID*>(unbound.get())->id, 0);
    qel_refptr<FixedModul<int>> four(new FixedModul<int>(nullptr));
    four->setValue(4);
    // createEvent() writes the source's value into the event's id. The unbound event was made
    // before the source was set and keeps 0, the bound one carries 4.
    creator->setParamSource(0, four.get());
    qel_refptr<Event> bound(creator->createEvent(e));
    EXPECT_EQ(static_cast<Event_EventCaseModul_activateID*>(bound.get())->id, 4);

    qel_refptr<Event> ifEvent(new Event_EventIf_activate());
    qel_refptr<Event> caseEvent(new Event_EventCaseModul_activate());
    EXPECT_TRUE(bound->isDirectCaller(e, cases));
    EXPECT_FALSE(bound->isDirectCaller(e, condition));
    EXPECT_FALSE(bound->isDirectCaller(e, nullptr));
    EXPECT_FALSE(ifEvent->isDirectCaller(e, cases));
    EXPECT_TRUE(ifEvent->isDirectCaller(e, condition));
    EXPECT_FALSE(caseEvent->isDirectCaller(e, condition));
    // In order: id 4 fires four, id 0 fires zero, activate without a case input also takes 0, and
    // the condition module without a condition fires then.
    bound->directCall(e, e, cases);
    unbound->directCall(e, e, cases);
    caseEvent->directCall(e, e, cases);
    ifEvent->directCall(e, e, condition);
    bound->directCall(e, e, condition); // refused
    EXPECT_EQ(log.names(), (Names{"four", "zero", "zero", "then"}));
}

TEST_F(CaseTest, ACaseWiredBackIntoItsOwnModuleEndsAtTheDeliveryDepthBound)
{
    EventSource* loop = cases->addCase(0);
    watch(loop, "loop");
    // Each firing of case 0 activates the module again, and without a case input that is case 0
    // once more, so only the depth bound ends the loop.
    loop->addEventToModul(cases, new Event_EventCaseModul_activateCreator(), 0, 0);
    entitytest::TestEntity* e = entity();
    testsupport::LogCapture capture;
    cases->activate(e);
    EXPECT_EQ(capture.countContaining("Event nesting too deep, not delivered: Event_EventCaseModul_activate"), 1);
    // The first firing comes from the direct call and each delivery up to maxDepth adds one; the
    // next delivery is refused and logged once.
    EXPECT_EQ(log.firings.size(), static_cast<size_t>(Event::maxDepth) + 1);

    // The server goes on: the clock runs and the module answers again.
    server->think(0.5);
    EXPECT_DOUBLE_EQ(server->getGameTime(), 0.5);
    log.firings.clear();
    // The same count again shows that the depth is back at its start after the refused delivery.
    cases->activate(e);
    EXPECT_EQ(log.firings.size(), static_cast<size_t>(Event::maxDepth) + 1);
}

} // namespace
