/*
 * Checks the queue that holds delayed elements and events until the game time reaches them. The
 * tests take the queue from the fixture's server and drive it in two ways: think() moves the game
 * time forward and delivers what has come due, deliverDue() runs one pass at the time as it
 * stands. Elements write their tags to a vector owned by the test, so delivery order can be
 * compared as a list, while hit events count their calls and destroys. An element that a test
 * reads after the queue may have let go of it is held in a qel_refptr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <tuple>

#include "core/LogCapture.h"
#include "event/EventDeliver.h"
#include "event/EventEntityParam.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Records the order in which elements are delivered.
struct TaggedElement : DeliverElement {
    TaggedElement(std::vector<int>* log, int tag) : log(log), tag(tag) {}
    void deliver() override
    {
        log->push_back(tag);
        if (onDeliver)
            onDeliver();
    }
    void discard() override { ++discards; }
    std::vector<int>* log;
    int tag;
    int discards = 0;
    std::function<void()> onDeliver;
};

struct QueueFixture : ServerFixture {
    QueueFixture()
    {
        cls = makeClass(u"C");
        modul = new CountingModul(cls);
        cls->registerModul(modul);
        cls->compile();
        queue = server->getEventDeliver();
    }
    EntityClass* cls;
    CountingModul* modul;
    EventDeliver* queue;
};

TEST(EventDeliver, OrderByTimeThenSendingOrder)
{
    QueueFixture f;
    std::vector<int> order;
    f.queue->addElementIn(new TaggedElement(&order, 1), 2.0);
    f.queue->addElementIn(new TaggedElement(&order, 2), 2.0);
    f.queue->addElementIn(new TaggedElement(&order, 3), 1.0);
    f.server->think(1.5);
    EXPECT_EQ(order, (std::vector<int>{3}));
    f.server->think(1.0);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
    EXPECT_DOUBLE_EQ(f.queue->getNextDueTime(), 2.5 + 1000.0);
}

TEST(EventDeliver, ElementsQueuedDuringAPassArriveInThatPass)
{
    QueueFixture f;
    std::vector<int> order;
    auto* first = new TaggedElement(&order, 1);
    first->onDeliver = [&] {
        f.queue->addElementIn(new TaggedElement(&order, 2), 0.0);
        // The negative delay is not raised to zero: element 3 gets an earlier time than element 2
        // and overtakes it, although it was queued later.
        f.queue->addElementIn(new TaggedElement(&order, 3), -5.0);
        f.queue->addElementIn(new TaggedElement(&order, 4), 0.1);
    };
    f.queue->addElementIn(first, 0.0);
    f.queue->deliverDue();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(f.queue->getCount(), 1);
}

TEST(EventDeliver, RequeueLoopEndsThePassWithALogLine)
{
    QueueFixture f;
    std::vector<int> order;
    std::function<void()> again;
    again = [&] {
        auto* next = new TaggedElement(&order, 0);
        // Each element carries a copy of the function that queues its successor, already due, so
        // without a bound the pass would not end.
        next->onDeliver = again;
        f.queue->addElementIn(next, -1.0);
    };
    again();
    testsupport::LogCapture log;
    f.queue->deliverDue();
    // One element was due when the pass began; the others were added by deliveries and count
    // against the bound. The last one delivered has queued its successor too, which is the 1 still
    // in the queue below.
    EXPECT_EQ(static_cast<int>(order.size()), 1 + EventDeliver::maxExtraPerPass);
    EXPECT_TRUE(log.contains("Event queue pass stopped"));
    EXPECT_EQ(f.queue->getCount(), 1);
    f.queue->clear();
}

TEST(EventDeliver, TimeThatIsNoNumberNeverEntersTheQueue)
{
    QueueFixture f;
    std::vector<int> order;
    testsupport::QuietLog quiet;
    // Every ordered comparison with NaN is false, so an element with such a time would have no
    // defined place among the others.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    qel_refptr<TaggedElement> bad(new TaggedElement(&order, 1));
    f.queue->addElementIn(bad.get(), nan);
    EXPECT_EQ(f.queue->getCount(), 0);
    EXPECT_EQ(bad->discards, 1);
    qel_refptr<TaggedElement> loaded(new TaggedElement(&order, 2));
    loaded->time = 3;
    // The stored time 3 is a valid number, but the shift is added to it and 3 + NaN is NaN, so the
    // check has to look at the sum.
    f.queue->loadElements({qel_refptr<DeliverElement>(loaded.get())}, nan);
    EXPECT_EQ(f.queue->getCount(), 0);
}

TEST(EventDeliver, LoadShiftsTimesAndMovesTheNextIndex)
{
    QueueFixture f;
    std::vector<int> order;
    f.queue->setNextIndex(5);
    qel_refptr<TaggedElement> a(new TaggedElement(&order, 1)), b(new TaggedElement(&order, 2));
    a->index = 7;
    b->index = 3;
    f.queue->loadElements({qel_refptr<DeliverElement>(a.get()), qel_refptr<DeliverElement>(b.get())}, 0);
    // The next index becomes one more than the largest loaded index, 7 + 1 = 8, so elements queued
    // later sort behind loaded ones of equal time.
    EXPECT_EQ(f.queue->getNextIndex(), 8);

    // Saved at 100 with an event due at 103, loaded at 40: due at 43.
    TestEntity* e = f.makeEntity(f.cls);
    f.server->setGameTime(100);
    qel_refptr<HitEvent> ev(new HitEvent());
    f.queue->addEventIn(ev.get(), e, e, nullptr, 3.0);
    std::vector<qel_refptr<DeliverElement>> saved;
    f.queue->collectForEntity(e, saved);
    ASSERT_EQ(saved.size(), 1u);
    f.queue->removeForEntity(e);
    f.server->setGameTime(40);
    f.queue->loadElements(saved, 40 - 100);
    // A null entity matches nothing, not even the two tagged elements, which name no entity. They
    // and the reloaded event make up the 3.
    f.queue->removeForEntity(nullptr);
    EXPECT_EQ(f.queue->getCount(), 3);
    std::vector<qel_refptr<DeliverElement>> again;
    f.queue->collectForEntity(e, again);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_DOUBLE_EQ(again[0]->time, 43.0);

    // An index of the largest int cannot overflow the next index.
    qel_refptr<TaggedElement> big(new TaggedElement(&order, 3));
    big->index = std::numeric_limits<int>::max();
    f.queue->loadElements({qel_refptr<DeliverElement>(big.get())}, 0);
    EXPECT_EQ(f.queue->getNextIndex(), std::numeric_limits<int>::max());
    f.queue->clear();
}

TEST(EventDeliver, LoadedEventElementsAreChecked)
{
    QueueFixture f;
    TestEntity* e = f.makeEntity(f.cls);
    EntityClass* otherClass = f.makeClass(u"Other");
    auto* foreign = new CountingModul(otherClass);
    struct Row {
        Entity* destination;
        EntityModul* modul;
        const char* logged; // null: queued
    };
    // A null module is accepted as long as there is an entity. A null entity is refused with or
    // without a module, and a module must belong to the class of the entity it comes with.
    const Row rows[] = {
        {e, f.modul, nullptr},
        {e, nullptr, nullptr},
        {nullptr, nullptr, "no destination entity"},
        {nullptr, f.modul, "no destination entity"},
        {e, foreign, "destination module not of the destination entity's class"},
    };
    for (const Row& r : rows) {
        qel_refptr<EventDeliverElement> element(new EventDeliverElement());
        element->destination = r.destination;
        element->destinationModul = r.modul;
        element->event = new HitEvent();
        testsupport::LogCapture log;
        const int before = f.queue->getCount();
        f.queue->loadElements({qel_refptr<DeliverElement>(element.get())}, 0);
        if (r.logged) {
            EXPECT_EQ(f.queue->getCount(), before);
            EXPECT_TRUE(log.contains(std::string("Loaded EventDeliverElement dropped: ") + r.logged)) << r.logged;
        } else {
            EXPECT_EQ(f.queue->getCount(), before + 1);
        }
    }
    f.queue->clear();
}

TEST(EventDeliver, DeletedEntityDropsItsEventsWithoutDestroy)
{
    QueueFixture f;
    TestEntity* target = f.makeEntity(f.cls);
    TestEntity* sender = f.makeEntity(f.cls);
    qel_refptr<HitEvent> toTarget(new HitEvent()), fromTarget(new HitEvent());
    toTarget->sendToEntityDelayed(sender, target, 1.0);
    // Here the target is only the sender, so deleting it must not cancel the delivery to the other
    // entity.
    fromTarget->sendToModulDelayed(target, sender, f.modul, 1.0);
    EXPECT_EQ(f.queue->getCount(), 2);
    f.entities.erase(f.entities.begin()); // the target goes
    EXPECT_EQ(f.queue->getCount(), 1);
    // The event is dropped without destroy, unlike the pending events of a queue that is itself
    // destroyed.
    EXPECT_EQ(toTarget->destroys, 0);
    f.server->think(1.0);
    EXPECT_EQ(toTarget->calls, 0);
    // Sent by the deleted entity: delivered with a null sender.
    EXPECT_EQ(fromTarget->calls, 1);
    EXPECT_EQ(fromTarget->lastSender, nullptr);
    EXPECT_EQ(fromTarget->lastEntity, sender);
}

TEST(EventDeliver, QueuedEntityArgumentsOfDeletedEntitiesReadNull)
{
    QueueFixture f;
    TestEntity* target = f.makeEntity(f.cls);
    TestEntity* argument = f.makeEntity(f.cls);
    EventEntityParam param(argument);
    // Starts out non-null, so a null at the end can only have been read during the call.
    Entity* seen = argument;
    qel_refptr<HitEvent> ev(new HitEvent());
    ev->onCall = [&](EntityInterface*, Entity*, EntityModul*) { seen = param.get(); };
    EXPECT_EQ(param.get(), argument);
    ev->sendToModulDelayed(target, target, f.modul, 1.0);
    // Deletes the argument, the second entity made; the target lives on and the event is still
    // delivered.
    f.entities.erase(f.entities.begin() + 1);
    f.server->think(1.0);
    EXPECT_EQ(ev->calls, 1);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(EventEntityParam(nullptr).get(), nullptr);
}

TEST(EventDeliver, DestroyingTheQueueDestroysPendingEvents)
{
    qel_refptr<HitEvent> ev(new HitEvent());
    {
        QueueFixture f;
        f.queue->addEventIn(ev.get(), nullptr, nullptr, nullptr, 5.0);
        f.queue->addEventIn(ev.get(), nullptr, nullptr, f.modul, 6.0);
    }
    // One destroy for each pending element, although both hold the same event.
    EXPECT_EQ(ev->destroys, 2);
    EXPECT_EQ(ev->calls, 0);
}

TEST(EventDeliver, OrderMatchesAReferencePriorityQueue)
{
    QueueFixture f;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> slot(0, 40);
    std::vector<int> order;
    using Key = std::tuple<double, int, int>; // time, index, tag
    // std::greater puts the smallest key on top. The index is unique, so it settles equal times
    // and the tag never decides.
    std::priority_queue<Key, std::vector<Key>, std::greater<Key>> reference;
    int tag = 0;
    auto queueOne = [&](double delay) {
        auto* e = new TaggedElement(&order, tag);
        const int index = f.queue->getNextIndex();
        f.queue->addElementIn(e, delay);
        reference.emplace(e->time, index, tag);
        ++tag;
        return e;
    };
    for (int i = 0; i < 10000; ++i) {
        // There are 41 possible times from 0 to 10 for 10000 elements. Multiples of 0.25 are exact
        // in a double, so equal times are really equal.
        TaggedElement* e = queueOne(slot(rng) * 0.25); // many equal times
        if (i % 97 == 0)
            e->onDeliver = [&] { queueOne(slot(rng) % 3 == 0 ? 0.0 : 0.25); };
    }
    std::vector<int> expected;
    // 60 steps of 0.25 reach 15, beyond the last delay of 10 and the follow-ups queued by hooks.
    for (int step = 0; step < 60; ++step) {
        f.server->think(0.25);
        const double now = f.server->getGameTime();
        // The reference is drained after think(), when the hooks have already entered their
        // follow-ups in it. An element due exactly now counts as due.
        while (!reference.empty() && !(std::get<0>(reference.top()) > now)) {
            expected.push_back(std::get<2>(reference.top()));
            reference.pop();
        }
        ASSERT_EQ(order, expected) << "step " << step;
    }
    EXPECT_TRUE(reference.empty());
}

} // namespace

namespace {

// Belongs to an entity only through its own answer, not through the entity
// it names for the queue's files.
struct OwnAnswerElement : DeliverElement {
    explicit OwnAnswerElement(Entity* owner) : owner(owner) {}
    bool refersTo(Entity* entity) override { return entity && entity == owner; }
    Entity* owner;
};

TEST(EventDeliver, EntityElementsAreFoundFiledOrNot)
{
    QueueFixture f;
    TestEntity* a = f.makeEntity(f.cls);
    TestEntity* b = f.makeEntity(f.cls);
    std::mt19937 random(5);
    for (int i = 0; i < 300; ++i) {
        TestEntity* to = random() % 2 ? a : b;
        if (i % 3 == 0)
            f.queue->addElementIn(new OwnAnswerElement(to), static_cast<double>(random() % 50));
        else
            f.queue->addEventIn(new HitEvent(), nullptr, to, nullptr, static_cast<double>(random() % 50));
    }
    std::vector<qel_refptr<DeliverElement>> ofA, ofB;
    f.queue->collectForEntity(a, ofA);
    f.queue->collectForEntity(b, ofB);
    // Each element belongs to exactly one of the two entities, so the two lists together must hold
    // all 300: 100 found by their own answer, 200 events.
    EXPECT_EQ(ofA.size() + ofB.size(), 300u);
    for (size_t i = 1; i < ofA.size(); ++i) {
        // Strictly increasing by time, then index: the two kinds must come back merged in delivery
        // order, not one kind after the other.
        const bool ordered = ofA[i - 1]->time < ofA[i]->time ||
                             (ofA[i - 1]->time == ofA[i]->time && ofA[i - 1]->index < ofA[i]->index);
        EXPECT_TRUE(ordered) << i;
    }
    f.queue->removeForEntity(a);
    EXPECT_EQ(f.queue->getCount(), static_cast<int>(ofB.size()));
    std::vector<qel_refptr<DeliverElement>> left;
    f.queue->collectForEntity(a, left);
    EXPECT_TRUE(left.empty());
    // What is left comes out in order.
    double last = -1;
    while (f.queue->getCount() > 0) {
        const double due = f.queue->getNextDueTime();
        EXPECT_GE(due, last);
        last = due;
        f.queue->popTop();
    }
}

} // namespace
