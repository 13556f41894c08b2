/*
 * Checks the modules that pass events on through event sources: one relays by event id, one fires
 * towards the entity's holder, and one answers objects entering or leaving a sensor. Each test
 * builds a class from the fixture, connects the module's sources to hit creators, makes entities
 * and then sends events or calls the module directly. The creators count the events they build
 * apart from the calls that arrive, so a test can tell an event that was built from one that was
 * delivered.
 */
#include <gtest/gtest.h>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "event/EventSource.h"
#include "event/FrameworkEvents.h"
#include "relay/RelayModuls.h"
#include "support/EntityFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::CountingModul;
using entitytest::HitCreator;
using entitytest::ServerFixture;

namespace {

TEST(RelayModuls, AReceiverRelaysAnIdToTheFirstSenderMadeForIt)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Relay");
    auto* target = new CountingModul(cls);
    cls->registerModul(target);
    auto* receiver = new EventReceiverModul(cls);
    cls->registerModul(receiver);
    // Asking for the same id again makes a second sender with its own source instead of returning
    // the first. Both count as senders and as child modules, but an event with id 5 goes to the
    // first one alone.
    EventSender* first = receiver->addEventSender(5);
    EventSender* second = receiver->addEventSender(5);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->getEventId(), 5);
    EXPECT_NE(first->getEventSource(), second->getEventSource());
    EXPECT_EQ(receiver->getEventSenderCount(), 2);
    // Each source is a child of the module.
    EXPECT_EQ(receiver->getModulCount(), 2);
    // Child modules keep the order in which the senders were added, so the second source has index
    // 1.
    EXPECT_EQ(receiver->getIndexOfModul(second->getEventSource()), 1);
    qel_refptr<HitCreator> fromFirst(new HitCreator());
    qel_refptr<HitCreator> fromSecond(new HitCreator());
    first->getEventSource()->addEventToModul(target, fromFirst.get(), 0, 0);
    second->getEventSource()->addEventToModul(target, fromSecond.get(), 0, 0);
    cls->compile();
    entitytest::TestEntity* entity = f.makeEntity(cls);

    // Any event class: relayed by its id, whether a module takes it or not.
    qel_refptr<Event> five(new EventWithId<5>());
    entity->receiveEvent(nullptr, five.get());
    EXPECT_EQ(fromFirst->created, 1);
    EXPECT_EQ(fromSecond->created, 0);
    ASSERT_EQ(fromFirst->calls.size(), 1u);
    // The relayed event runs on the entity that received the original one.
    EXPECT_EQ(fromFirst->calls[0].entity, entity);

    // The base event (-1) and other ids reach no sender.
    qel_refptr<Event> plain(new Event());
    entity->receiveEvent(nullptr, plain.get());
    qel_refptr<Event> six(new EventWithId<6>());
    entity->receiveEvent(nullptr, six.get());
    // The count is still 1 from the event with id 5, so neither the base event nor id 6 was
    // relayed.
    EXPECT_EQ(fromFirst->created, 1);

    // With a sender for -1 the base event is relayed.
    EntityClass* other = f.makeClass(u"BaseRelay");
    auto* otherTarget = new CountingModul(other);
    other->registerModul(otherTarget);
    auto* otherReceiver = new EventReceiverModul(other);
    other->registerModul(otherReceiver);
    qel_refptr<HitCreator> fromBase(new HitCreator());
    // For the receiver -1 is an id like any other: it relays the base event once a sender asks for
    // it. The same event object that had no effect on the first class is sent again here.
    otherReceiver->addEventSender(-1)->getEventSource()->addEventToModul(otherTarget, fromBase.get(), 0, 0);
    other->compile();
    f.makeEntity(other)->receiveEvent(nullptr, plain.get());
    EXPECT_EQ(fromBase->created, 1);
}

TEST(RelayModuls, ADistributorFiresItsSourceTowardsTheHolder)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Fan");
    auto* distributor = new EventDistributorModul(cls);
    cls->registerModul(distributor);
    EXPECT_EQ(toUtf8(distributor->getClassName()), "EntityModul");
    EXPECT_EQ(distributor->getModulCount(), 1);
    // The distributor has a single child, its event source, and connections are made on that
    // source.
    EXPECT_EQ(distributor->getModul(0), distributor->getEventSource());
    cls->compile();
    entitytest::TestEntity* entity = f.makeEntity(cls);
    // No connection: nothing happens.
    distributor->activate(entity);

    ServerFixture::CountingClass holderClass = f.makeCountingClass(u"Holder");
    entitytest::TestEntity* holder = f.makeEntity(holderClass.cls);
    qel_refptr<HitCreator> toOther(new HitCreator());
    distributor->getEventSource()->addEventToTarget(EventSource::tkEntity, toOther.get(), 0, 0);
    // The connection names a kind of target and no entity. The source looks for the holder when it
    // fires, so the parent can be set after the connection was made.
    entity->setInventoryParent(holder);
    // The distributor's own event calls activate.
    qel_refptr<Event> activate(new Event_EventDistributorModul_activate());
    // The path is: the entity receives the event, the event calls activate on the distributor, the
    // source builds the connected event, and that event goes to the inventory parent. The recorded
    // entity is therefore the holder and not the entity that was activated.
    entity->receiveEvent(nullptr, activate.get());
    ASSERT_EQ(toOther->calls.size(), 1u);
    EXPECT_EQ(toOther->calls[0].entity, holder);
    EXPECT_EQ(toOther->calls[0].modul, holderClass.modul);
    entity->setInventoryParent(nullptr);
    distributor->activate(entity);
    ASSERT_EQ(toOther->calls.size(), 1u);
    // Without a parent the source still builds the event, so created rises to 2, but there is no
    // entity to deliver it to and calls stays at 1.
    EXPECT_EQ(toOther->created, 2);
    // The event reaches no other module class.
    EXPECT_FALSE(activate->isDirectCaller(entity, holderClass.modul));
}

TEST(RelayModuls, ASensorEventModulSendsToTheObjectThatEntersOrLeaves)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Sensor");
    auto* sensor = new SensorEventModul(cls);
    cls->registerModul(sensor);
    EXPECT_EQ(toUtf8(sensor->getClassName()), "SensorReceiverModul");
    // The two children are the sources for entering and leaving.
    EXPECT_EQ(sensor->getModulCount(), 2);
    EXPECT_EQ(sensor->getSensorMovementModul(), nullptr);
    qel_refptr<HitCreator> onEnter(new HitCreator());
    qel_refptr<HitCreator> onExit(new HitCreator());
    sensor->getEnterEvent()->addEventToTarget(EventSource::tkEntity, onEnter.get(), 0, 0);
    sensor->getExitEvent()->addEventToTarget(EventSource::tkEntity, onExit.get(), 0, 0);
    cls->compile();
    entitytest::TestEntity* volume = f.makeEntity(cls);
    ServerFixture::CountingClass walker = f.makeCountingClass(u"Walker");
    entitytest::TestEntity* a = f.makeEntity(walker.cls);
    entitytest::TestEntity* b = f.makeEntity(walker.cls);

    // Reads the entity held in the first parameter slot of a source. A slot that is absent or of
    // another type gives the pointer value -1, so it cannot be mistaken for a slot that holds
    // null, which is what the first check expects.
    auto p1 = [](EventSource* source) {
        auto* slot = dynamic_cast<ReceiverParam<Entity*>*>(source->getParamSource(0));
        return slot ? slot->getValue(nullptr) : reinterpret_cast<Entity*>(-1);
    };
    EXPECT_EQ(p1(sensor->getEnterEvent()), nullptr);
    EXPECT_EQ(toUtf8(dynamic_cast<ReceiverParam<Entity*>*>(sensor->getEnterEvent()->getParamSource(0))->getName()),
              "P1");

    // The calls go through the base type. That they still fire the sources shows the notifications
    // are virtual, while the plain base object further down does nothing for the same calls.
    SensorReceiverModul* asReceiver = sensor;
    asReceiver->enterObject(volume, a);
    ASSERT_EQ(onEnter->calls.size(), 1u);
    // The object that enters is the target, and the volume is the sender. The same object is also
    // put into P1, where it can still be read after the call has returned.
    EXPECT_EQ(onEnter->calls[0].entity, a);
    EXPECT_EQ(onEnter->calls[0].sender, volume);
    EXPECT_EQ(p1(sensor->getEnterEvent()), a);
    EXPECT_TRUE(onExit->calls.empty());
    // Leaving uses another entity than entering did, so a mix-up of the two sources or their slots
    // would show.
    asReceiver->leaveObject(volume, b);
    ASSERT_EQ(onExit->calls.size(), 1u);
    EXPECT_EQ(onExit->calls[0].entity, b);
    EXPECT_EQ(p1(sensor->getExitEvent()), b);

    // The base notifications do nothing.
    auto* plain = new SensorReceiverModul(cls); // the class holds it
    plain->enterObject(volume, a);
    plain->leaveObject(volume, a);
    // Still 1 from the first entry: the plain module did not reach the sources of the sensor on
    // the same class.
    EXPECT_EQ(onEnter->calls.size(), 1u);
    EXPECT_EQ(toUtf8(plain->getClassName()), "SensorReceiverModul");
}

} // namespace
