// The action manager: the queue order, preemption, ends that requeue,
// clearing, delayed calls and what is kept of a saved entity.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "action/ActionManager.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "event/EventDeliver.h"
#include "io/NodeItem.h"
#include "io/XmlDocument.h"
#include "server/ServerCore.h"
#include "support/GameFixture.h"
#include "support/RecordingAction.h"

using namespace QelGame;

namespace {

using Log = std::vector<std::string>;

// The log outlives the entities, whose actions report their release.
struct ActionLog {
    Log log;
};

// Bases are destroyed in reverse order of listing, so ActionLog must stand before GameFixture: the
// fixture goes first, and detach lines written while it is torn down still find a living vector.
struct ActionTest : ::testing::Test, ActionLog, gametest::GameFixture {
    // The modules are registered before compile(), and the entity is made from the compiled class.
    // An entity of a class that lacks the manager's items queues nothing, as the last test shows.
    ActionTest()
    {
        manager->setName(u"useitemactionmanager");
        cls->registerModul(manager);
        cls->registerModul(normal);
        cls->registerModul(urgent);
        cls->registerModul(idle);
        cls->compile();
        e = makeEntity(cls);
    }
    // A new action of the module labelled n, started on the entity.
    ActionInstance* start(gametest::RecordingAction* modul, int label, Entity* on = nullptr)
    {
        // The label is set before startAction() because an idle entity starts the action inside
        // that call, and the start hook already logs the label.
        qel_refptr<ActionInstance> a = manager->createInstance(nullptr, nullptr, modul);
        modul->setLabel(a.get(), label);
        manager->startAction(on ? on : e, a.get());
        // The local reference ends here, so the returned pointer is good only while something
        // else, such as the manager or a pending call, still holds the action.
        return a.get();
    }
    // Keeps the log lines of one hook in their order. The space added to the hook makes the whole
    // word match, so "preempt1" does not pick up "preempt2 1".
    Log only(const std::string& hook) const
    {
        Log out;
        for (const std::string& line : log)
            if (line.rfind(hook + " ", 0) == 0)
                out.push_back(line);
        return out;
    }

    // Members are initialised in declaration order, so cls must stay ahead of the manager and
    // modules built from it.
    EntityClass* cls = makeClass(u"Player");
    ActionManager* manager = new ActionManager(cls);
    // The last argument ranks the modules: urgent (2) is taken before normal (1), and idle (0)
    // comes last.
    gametest::RecordingAction* normal = new gametest::RecordingAction(cls, &log, 1);
    gametest::RecordingAction* urgent = new gametest::RecordingAction(cls, &log, 2);
    gametest::RecordingAction* idle = new gametest::RecordingAction(cls, &log, 0);
    entitytest::TestEntity* e = nullptr;
};

TEST_F(ActionTest, ActionsOfOnePriorityRunInTheOrderTheyWereStarted)
{
    EXPECT_TRUE(manager->isIdle(e));
    ActionInstance* a1 = start(normal, 1);
    start(normal, 2);
    start(normal, 3);
    EXPECT_EQ(only("start"), (Log{"start 1"}));
    EXPECT_TRUE(a1->isRunning());
    // The length counts waiting actions only: of three started, one is current and two wait.
    EXPECT_EQ(manager->getQueueLength(e), 2);
    // An action of the same priority does not preempt.
    EXPECT_TRUE(only("preempt1").empty());
    // finish() ends the current action and starts the next within the same call, with no think()
    // between. It also drops the manager's hold on the action, so a1 must not be used from here
    // on.
    manager->getCurrentAction(e)->finish();
    EXPECT_EQ(only("start"), (Log{"start 1", "start 2"}));
    manager->getCurrentAction(e)->finish();
    manager->getCurrentAction(e)->finish();
    EXPECT_EQ(only("start"), (Log{"start 1", "start 2", "start 3"}));
    EXPECT_EQ(only("end"), (Log{"end 1", "end 2", "end 3"}));
    EXPECT_TRUE(manager->isIdle(e));
    EXPECT_EQ(normal->getInstanceCount(), 0);
    EXPECT_EQ(only("detach").size(), 3u);
}

TEST_F(ActionTest, AMoreUrgentActionPreemptsAndStartsAfterTheCurrentEnds)
{
    start(normal, 1);
    start(urgent, 2);
    // The hook is called on the running action, label 1, not on the newcomer. It does not stop the
    // action: label 2 starts only after the finish() below.
    EXPECT_EQ(only("preempt2"), (Log{"preempt2 1"}));
    EXPECT_EQ(only("start"), (Log{"start 1"}));
    ASSERT_EQ(manager->peekAction(e)->getActionModul(), urgent);
    manager->getCurrentAction(e)->finish();
    EXPECT_EQ(only("start"), (Log{"start 1", "start 2"}));
}

TEST_F(ActionTest, AnEndAnsweringFalseRequeuesBehindItsPriority)
{
    normal->endAnswer = [this](ActionInstance* i) { return normal->labelOf(i) != 1; };
    start(normal, 1);
    start(idle, 9);
    start(normal, 2);
    // Refuses to end label 1 once. At its first end, again is true, first turns false and the
    // answer is false; at its second end, the answer is true. The flag lives in the lambda, hence
    // mutable.
    normal->endAnswer = [this, first = true](ActionInstance* i) mutable {
        const bool again = normal->labelOf(i) == 1 && first;
        first = first && !again;
        return !again;
    };
    manager->getCurrentAction(e)->finish(); // 1 goes behind 2, before 9
    manager->getCurrentAction(e)->finish();
    manager->getCurrentAction(e)->finish();
    manager->getCurrentAction(e)->finish();
    // The idle action 9 was started before 2 but has the lower priority, so both 2 and the
    // requeued 1 run ahead of it.
    EXPECT_EQ(only("start"), (Log{"start 1", "start 2", "start 1", "start 9"}));
    EXPECT_TRUE(manager->isIdle(e));
}

TEST_F(ActionTest, ClearingReleasesTheWaitingAndAbortsTheCurrent)
{
    start(normal, 1);
    start(normal, 2);
    start(normal, 3);
    normal->endAnswer = [](ActionInstance*) { return false; }; // ignored by the abort
    // Drops the "start 1" line, so that the checks below see just what clearing causes.
    log.clear();
    manager->clearActions(e);
    // Aborting the current action must not pull the next one from the queue, as an ordinary
    // finish() would.
    EXPECT_EQ(only("start"), Log{});
    // The waiting actions never started, so they are detached without an end hook.
    EXPECT_EQ(only("end"), (Log{"end 1"}));
    EXPECT_TRUE(manager->isIdle(e));
    EXPECT_TRUE(manager->isQueueEmpty(e));
    EXPECT_EQ(manager->getCurrentAction(e), nullptr);
    EXPECT_EQ(normal->getInstanceCount(), 0);
    std::vector<std::string> detached = only("detach");
    // The order in which the actions are released is left open; sorting makes the comparison
    // independent of it.
    std::sort(detached.begin(), detached.end());
    EXPECT_EQ(detached, (Log{"detach 1", "detach 2", "detach 3"}));
}

TEST_F(ActionTest, DestroyingTheEntityClearsItsActions)
{
    start(normal, 1);
    start(normal, 2);
    manager->destroy(e);
    EXPECT_EQ(normal->getInstanceCount(), 0);
    EXPECT_EQ(only("end"), (Log{"end 1"}));
}

TEST_F(ActionTest, IsIdleOnlyWithoutCurrentAndWaitingActions)
{
    ActionInstance* a = start(normal, 1);
    EXPECT_TRUE(manager->isQueueEmpty(e));
    EXPECT_FALSE(manager->isIdle(e)); // running, nothing waits
    // Waiting, nothing running.
    qel_refptr<ActionInstance> keep(a);
    // keep holds the action across this call, which gives up the manager's reference; without it
    // the next line could insert a deleted object.
    manager->endAction(e, a, false);
    // insertAction() just queues. Unlike startAction() it leaves the entity without a current
    // action, which is the state wanted here.
    manager->insertAction(e, a);
    EXPECT_EQ(manager->getCurrentAction(e), nullptr);
    EXPECT_FALSE(manager->isQueueEmpty(e));
    EXPECT_FALSE(manager->isIdle(e));
    EXPECT_EQ(manager->popAction(e).get(), a);
    EXPECT_TRUE(manager->isIdle(e));
    EXPECT_EQ(manager->popAction(e), nullptr);
}

TEST_F(ActionTest, LaterCallsRunAtOnceOrFromTheDelayedQueue)
{
    server->setGameTime(10.0);
    ActionInstance* a = start(normal, 1);
    // A delay of zero calls the hook before callLater() returns; deliverDue() is not involved.
    a->callLater(4, 0.0);
    EXPECT_EQ(only("timer4"), (Log{"timer4 1"}));
    // Due at 10.0 + 0.5 = 10.5. Delivery at 10.4 must do nothing, and delivery at exactly 10.5
    // must run it, so the due time itself counts.
    a->callLater(5, 0.5);
    EXPECT_TRUE(only("timer5").empty());
    server->setGameTime(10.4);
    server->getEventDeliver()->deliverDue();
    EXPECT_TRUE(only("timer5").empty());
    server->setGameTime(10.5);
    server->getEventDeliver()->deliverDue();
    EXPECT_EQ(only("timer5"), (Log{"timer5 1"}));
    // A pending call keeps the action alive after it ended; removing the
    // entity's elements lets it go.
    a->callLater(6, 1.0);
    manager->getCurrentAction(e)->finish();
    EXPECT_EQ(normal->getInstanceCount(), 1);
    server->getEventDeliver()->removeForEntity(e);
    EXPECT_EQ(normal->getInstanceCount(), 0);
}

TEST_F(ActionTest, TheCurrentActionThinksWhenItAsks)
{
    start(normal, 1);
    manager->think(e, 0.1);
    EXPECT_TRUE(only("think").empty());
    normal->thinks = true;
    manager->think(e, 0.1);
    EXPECT_EQ(only("think"), (Log{"think 1"}));
}

TEST_F(ActionTest, AnActionThatEndsItselfOnStartAndRequeuesWaitsForTheNextTick)
{
    normal->endAnswer = [](ActionInstance*) { return false; };
    normal->whenStarted = [](ActionInstance* i) { i->finish(); };
    start(normal, 1);
    // The requeued action is not restarted in the same call. If it were, an action that ends and
    // requeues itself on start would loop without end.
    EXPECT_EQ(only("start"), (Log{"start 1"}));
    EXPECT_FALSE(manager->isIdle(e)); // it waits again
    manager->think(e, 0.1);
    EXPECT_EQ(only("start"), (Log{"start 1", "start 1"}));
    // Once it stops ending itself it stays current.
    normal->whenStarted = nullptr;
    // The first of these ticks starts the action a third time and it stays current; the second
    // finds it running and starts nothing, which makes three starts in all.
    manager->think(e, 0.1);
    manager->think(e, 0.1);
    EXPECT_EQ(only("start").size(), 3u);
    ASSERT_NE(manager->getCurrentAction(e), nullptr);
    EXPECT_TRUE(manager->getCurrentAction(e)->isRunning());
    manager->clearActions(e);
    EXPECT_EQ(normal->getInstanceCount(), 0);
}

TEST_F(ActionTest, TheHeapGivesPriorityThenInsertionOrder)
{
    // A fixed seed gives the same mix of priorities on each run, so a failure can be repeated.
    qelSrand(11);
    std::vector<gametest::RecordingAction*> byPriority{idle, normal, urgent};
    // Pairs sort by their first part, then their second. An urgent action inserted as number 5 is
    // (-2, 5) and comes before a normal one inserted as number 3, (-1, 3).
    std::vector<std::pair<int, int>> expected; // (-priority, insertion)
    std::vector<qel_refptr<ActionInstance>> made;
    for (int n = 0; n < 200; ++n) {
        gametest::RecordingAction* modul = byPriority[static_cast<size_t>(qelRand() % 3)];
        qel_refptr<ActionInstance> a = manager->createInstance(e, nullptr, modul);
        modul->setLabel(a.get(), n);
        manager->insertAction(e, a.get());
        expected.push_back({-modul->getPriority(), n});
        made.push_back(a);
        // Interleave a few takes.
        if (n % 7 == 6) {
            // Takes one action after each seventh insertion, 28 in all, so the heap must keep its
            // order while it both grows and shrinks; 172 actions remain for the loop below.
            std::sort(expected.begin(), expected.end());
            qel_refptr<ActionInstance> top = manager->popAction(e);
            // The entity is new, so its insertion numbers start at 0 and match n.
            ASSERT_EQ(top->getInsertId(), expected.front().second);
            expected.erase(expected.begin());
        }
    }
    std::sort(expected.begin(), expected.end());
    for (const auto& next : expected) {
        qel_refptr<ActionInstance> top = manager->popAction(e);
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->getInsertId(), next.second);
        ASSERT_EQ(top->getPriority(), -next.first);
    }
    EXPECT_TRUE(manager->isQueueEmpty(e));
}

TEST_F(ActionTest, ASavedEntityComesBackIdleWithItsInsertionNumber)
{
    start(normal, 1);
    start(normal, 2);
    qel_refptr<CXMLDocument> doc(new CXMLDocument());
    e->getNode()->xwrite(doc->getRoot(), nullptr);
    entitytest::TestEntity* back = makeEntity(cls);
    back->getNode()->xread(doc->getRoot(), nullptr);
    EXPECT_TRUE(manager->isIdle(back));
    EXPECT_EQ(manager->getQueueLength(back), 0);
    // Read over a busy entity: its actions are let go.
    start(normal, 3, back);
    start(normal, 4, back);
    back->getNode()->xread(doc->getRoot(), nullptr);
    EXPECT_TRUE(manager->isIdle(back));
    // These two are the actions still held by e, labels 1 and 2; labels 3 and 4 were released by
    // the read.
    EXPECT_EQ(normal->getInstanceCount(), 2);
    // The next action still goes behind the ones inserted before the save.
    ActionInstance* later = start(normal, 5, back);
    // On e, labels 1 and 2 took numbers 0 and 1, so the saved counter is 2. Labels 3 and 4 moved
    // the counter of back on to 4, and the second read set it to 2 again.
    EXPECT_EQ(later->getInsertId(), 2);
}

TEST_F(ActionTest, AnEntityWithoutTheManagerItemsQueuesNothing)
{
    EntityClass* loose = makeClass(u"Loose");
    // This manager is never registered with its class, so entities of that class carry no queue
    // for it. The reference pointer owns it here.
    qel_refptr<ActionManager> bare(new ActionManager(loose));
    entitytest::TestEntity* x = makeEntity(loose);
    qel_refptr<ActionInstance> a = bare->createInstance(x, nullptr, normal);
    // Without a queue the start is dropped quietly: the action neither runs nor waits, and
    // clearing afterwards is harmless.
    bare->startAction(x, a.get());
    EXPECT_TRUE(bare->isIdle(x));
    EXPECT_FALSE(a->isRunning());
    bare->clearActions(x);
    EXPECT_EQ(only("attach").size(), 1u);
}

} // namespace
