/*
 * Checks how an event source fires its connections. A test connects modules or target kinds to the
 * source, calls compile() on the fixture, which compiles the class and makes the entity, and then
 * fires; the creator makes an event for each connection that fires, and the event is called at
 * once or waits in the server's delivery queue, depending on the delay. Reload deadlines are kept
 * per entity in its node, so the tests add connections with a reload time before compile(). The
 * creator's record of calls shows who was reached and in what order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "event/EventCompanions.h"
#include "event/EventDeliver.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "store/Accessors.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A module that accepts no event through receiveEvent.
struct DeafModul : EntityModul {
    using EntityModul::EntityModul;
    using EntityModul::receiveEvent;
    // Counts the event and passes it no further, so a call the creator records for this module
    // must have gone around this method.
    void receiveEvent(EntityInterface*, Entity*, Event*) override { ++received; }
    int received = 0;
};

struct FloatValue : IValue<float> {
    float getValue(Entity*) override { return value; }
    float value = 0;
};

struct SourceFixture : ServerFixture {
    SourceFixture()
    {
        cls = makeClass(u"Lamp");
        owner = new EntityModulContainer(cls);
        cls->registerModul(owner);
        target = new CountingModul(cls);
        cls->registerModul(target);
        source = new EventSource(cls, owner);
        source->setName(u"onHit");
        creator = new HitCreator();
    }
    // Separate from the constructor, so that tests can add connections first; entity is null until
    // this has run.
    void compile()
    {
        cls->compile();
        entity = makeEntity(cls);
    }
    EntityClass* cls;
    EntityModulContainer* owner;
    CountingModul* target;
    EventSource* source;
    qel_refptr<HitCreator> creator;
    TestEntity* entity = nullptr;
};

TEST(EventSource, ReloadLetsOneFiringThroughPerPeriod)
{
    SourceFixture f;
    f.source->addEventToModul(f.target, f.creator.get(), 0.0, 2.0);
    f.source->addEventToModul(f.target, f.creator.get(), 0.0, 0.0);
    f.compile();
    EXPECT_EQ(f.cls->getStateDescription()->getItemCount(), 1);
    EXPECT_TRUE(f.cls->getStateDescription()->getItem(0)->getName() == CQelString(u"onHitreloadTime"));
    int withReload = 0;
    for (double t : {10.0, 11.0, 12.0}) {
        f.server->setGameTime(t);
        const size_t before = f.creator->calls.size();
        f.source->sendEvents(f.entity);
        // The connection without reload fires every time; taking away its 1 leaves the other's
        // count: 1 at 10, 0 at 11 because the deadline is 12, and 1 at 12, since the deadline
        // itself lets through.
        withReload += static_cast<int>(f.creator->calls.size() - before) - 1;
    }
    EXPECT_EQ(withReload, 2); // at 10 and 12
    EXPECT_EQ(f.creator->calls.size(), 5u);
}

TEST(EventSource, LoadShiftMovesTheDeadline)
{
    SourceFixture f;
    f.source->addEventToModul(f.target, f.creator.get(), 0.0, 5.0);
    f.compile();
    f.server->setGameTime(100);
    f.source->sendEvents(f.entity); // deadline 105
    f.entity->setLoadTimeShift(40 - 100);
    // The shift of -60 moves the deadline from 105 to 45, so the source is still closed at 44.5
    // and open again at 45.
    f.owner->afterLoad(f.entity);
    f.server->setGameTime(44.5);
    f.source->sendEvents(f.entity);
    EXPECT_EQ(f.creator->calls.size(), 1u);
    f.server->setGameTime(45);
    f.source->sendEvents(f.entity);
    EXPECT_EQ(f.creator->calls.size(), 2u);
}

TEST(EventSource, DelaySourceBelowZeroOrNoNumberDropsButSetsTheDeadline)
{
    SourceFixture f;
    FloatValue delay;
    f.source->addEventWithDelaySource(f.target, f.creator.get(), &delay, 1.0);
    f.compile();
    for (float d : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        delay.value = d;
        // Steps well past the reload of 1.0, so the deadline set in the first round is not what
        // stops the second.
        f.server->setGameTime(f.server->getGameTime() + 10);
        f.source->sendEvents(f.entity);
        EXPECT_TRUE(f.creator->calls.empty());
        EXPECT_EQ(f.server->getEventDeliver()->getCount(), 0);
        auto* slot = f.source->getEvent(0).reloadSlot;
        // The firing counts as spent although no event was sent.
        EXPECT_DOUBLE_EQ(slot->get(f.entity->getNode()), f.server->getGameTime() + 1.0);
    }
    delay.value = 0.5f;
    f.server->setGameTime(f.server->getGameTime() + 10);
    f.source->sendEvents(f.entity);
    EXPECT_EQ(f.server->getEventDeliver()->getCount(), 1);
}

TEST(EventSource, FixedModulZeroDelayCallsDirectlyOtherwiseThroughReceiveEvent)
{
    SourceFixture f;
    auto* deaf = new DeafModul(f.cls);
    f.source->addEventToModul(deaf, f.creator.get(), 0.0, 0.0);
    f.source->addEventToModul(deaf, f.creator.get(), 0.5, 0.0);
    f.compile();
    f.source->sendEvents(f.entity);
    ASSERT_EQ(f.creator->calls.size(), 1u);
    EXPECT_EQ(f.creator->calls[0].modul, deaf);
    EXPECT_EQ(deaf->received, 0);
    f.server->think(0.5);
    // The delayed event arrives through receiveEvent, which does not call it, so the creator's
    // count stays at 1.
    EXPECT_EQ(deaf->received, 1);
    EXPECT_EQ(f.creator->calls.size(), 1u);
}

// Connections made while the source fires: the first connection's creator
// connects four more modules to the same source when it makes its event
// (the entries move to a larger block then), each with its own delay.
TEST(EventSource, ConnectionsMadeDuringAFiringAreMetInThatFiring)
{
    struct ConnectingCreator : HitCreator {
        Event* createEvent(EntityInterface* entity) override
        {
            // All five connections share this creator, so without the check each new event would
            // connect four more modules and the pass would keep growing.
            if (more.empty()) {
                for (int i = 0; i < 4; ++i) {
                    more.push_back(new CountingModul(cls));
                    cls->registerModul(more.back());
                    // Adds to the list the pass is walking: a reference to an entry kept across
                    // createEvent would dangle once the entries move.
                    into->addEventToModul(more.back(), this, i == 3 ? 0.5 : 0.0, 0.0);
                }
            }
            return HitCreator::createEvent(entity);
        }
        EntityClass* cls = nullptr;
        EventSource* into = nullptr;
        std::vector<CountingModul*> more;
    };
    SourceFixture f;
    qel_refptr<ConnectingCreator> creator(new ConnectingCreator());
    creator->cls = f.cls;
    creator->into = f.source;
    f.source->addEventToModul(f.target, creator.get(), 0.0, 0.0);
    f.compile();
    f.source->sendEvents(f.entity);
    ASSERT_EQ(creator->more.size(), 4u);
    EXPECT_EQ(f.source->getEventCount(), 5);
    // The first connection and the three without a delay are called at
    // once, in the order they were made; the last waits for its delay.
    ASSERT_EQ(creator->calls.size(), 4u);
    EXPECT_EQ(creator->calls[0].modul, f.target);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(creator->calls[i].modul, creator->more[i - 1]) << i;
    EXPECT_EQ(f.server->getEventDeliver()->getCount(), 1);
    // The delayed connection's event is made during the firing as well, hence five events for four
    // calls.
    EXPECT_EQ(creator->created, 5);
}

TEST(EventSource, InventoryHolderIsTheOtherEntity)
{
    SourceFixture f;
    SlotClass* holderClass = f.makeSlotClass(u"Holder");
    auto* inventory = new CountingModul(holderClass);
    holderClass->slots[EventSource::tkInventory] = inventory;
    f.source->addEventToTarget(EventSource::tkEntity, f.creator.get(), 0.0, 0.0);
    f.source->addEventToTarget(EventSource::tkInventory, f.creator.get(), 0.0, 0.0);
    holderClass->registerModul(inventory);
    f.compile();
    holderClass->compile();
    TestEntity* holder = f.makeEntity(holderClass);
    // No other entity is passed to sendEvents, so the inventory parent takes that role for both
    // connections.
    f.entity->setInventoryParent(holder);
    f.source->sendEvents(f.entity);
    ASSERT_EQ(f.creator->calls.size(), 2u);
    EXPECT_EQ(f.creator->calls[0].entity, holder);
    EXPECT_EQ(f.creator->calls[0].sender, f.entity);
    EXPECT_EQ(f.creator->calls[1].entity, holder);
    EXPECT_EQ(f.creator->calls[1].modul, inventory);
}

TEST(EventSource, SlotKindWithoutGameEntityEndsThePass)
{
    SourceFixture f;
    f.source->addEventToTarget(EventSource::tkInventory, f.creator.get(), 0.0, 0.0);
    // Could fire by itself. It comes second so that its silence shows that the whole pass ended,
    // and not just the first connection.
    f.source->addEventToModul(f.target, f.creator.get(), 0.0, 0.0);
    f.compile();
    f.source->sendEvents(f.entity); // the entity itself: no game entity
    EXPECT_EQ(f.creator->created, 0);
    EXPECT_TRUE(f.creator->calls.empty());
}

TEST(EventSource, TypedSourcesFireWithTheirParameters)
{
    SourceFixture f;
    auto* typed = new EventSource2P<int, float>(f.cls, f.owner);
    EXPECT_EQ(typed->getParamCount(), 2);
    EXPECT_EQ(typed->getParamSource(3), nullptr);
    EXPECT_EQ(typed->getParamSource(-1), nullptr);
    // A slot of another value type leaves the parameter unbound.
    f.creator->setParamSource(0, typed->getParamSource(1));
    EXPECT_EQ(f.creator->source, nullptr);
    f.creator->setParamSource(0, typed->getParamSource(0));
    ASSERT_NE(f.creator->source, nullptr);
    typed->addEventToModul(f.target, f.creator.get(), 0.0, 0.0);
    f.compile();
    // Firing stores the values in the parameter slots before the events go out, so the bound
    // creator reads 7 from slot 0.
    typed->fire(f.entity, 7, 1.5f);
    EXPECT_EQ(f.creator->lastParam, 7);
    // fireFrom takes one more entity ahead of the parameters, null here; the 9 replaces the 7 in
    // the same slot.
    typed->fireFrom(f.entity, nullptr, 9, 0.0f);
    EXPECT_EQ(f.creator->lastParam, 9);
    EXPECT_EQ(f.creator->getParamName(5).length(), 0);
    EXPECT_EQ(f.creator->getParamType(5), 0);

    EventSource1P<CQelString>* text = new EventSource1P<CQelString>(f.cls, nullptr);
    EXPECT_EQ(text->getParamCount(), 1);
    // The cast succeeds only if the slot holds this value type. Default names count from 1, so
    // index 0 is P1.
    auto* slot = dynamic_cast<ReceiverParam<CQelString>*>(text->getParamSource(0));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->getName() == CQelString(u"P1"));
}

} // namespace

namespace {

TEST(EventSource, ParameterAccessorsReadTheSlots)
{
    SourceFixture f;
    auto* typed = new EventSource2P<int, float>(f.cls, f.owner);
    // With two parameters, 2 is the first index out of range; the plain source has none, so even 0
    // gives no accessor.
    EXPECT_FALSE(typed->getParamSourceAccess(2));
    EXPECT_FALSE(typed->getParamSourceAccess(3));
    EXPECT_FALSE(typed->getParamSourceAccess(-1));
    EXPECT_FALSE(f.source->getParamSourceAccess(0));
    qel_refptr<CUniversalIVarSourceAccess> first = typed->getParamSourceAccess(0);
    qel_refptr<CUniversalIVarSourceAccess> second = typed->getParamSourceAccess(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getValueType(), ptInt);
    EXPECT_EQ(second->getValueType(), ptFloat);
    // Creators bind through the accessor; one of another type binds nothing.
    EXPECT_EQ(valueSourceOf<float>(first.get()), nullptr);
    IValue<int>* source = valueSourceOf<int>(first.get());
    ASSERT_NE(source, nullptr);
    // compile() has not run, so the entity is null, and the source has no connections. Firing
    // still fills the slots, and accessors fetched earlier read the new values.
    typed->fire(f.entity, 42, 0.5f);
    EXPECT_EQ(source->getValue(f.entity), 42);
    EXPECT_EQ(valueSourceOf<float>(second.get())->getValue(f.entity), 0.5f);
}

} // namespace
