// The invisible logic classes with which maps connect their buttons,
// triggers and doors: the start point, the event sent at start, the
// counter, relays, the AND gate, the case and swap relays and the public
// bool and int values other entities read.
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "logic/AndModul.h"
#include "logic/CaseEvents.h"
#include "logic/Counter.h"
#include "logic/CounterEvents.h"
#include "logic/DefaultEventSender.h"
#include "logic/EventCaseModul.h"
#include "logic/LogicEvents.h"
#include "mapclass/MapClassKit.h"
#include "mapclass/MapWiring.h"
#include "property/EntitySource.h"
#include "property/GameBoolPropertyEvents.h"
#include "property/IntInstanceProperty.h"
#include "property/PublicProperties.h"
#include "server/Server.h"

namespace QelGame {

using namespace mapwiring;

namespace {

// The public-property ids the bool and int property classes publish under.
constexpr int kPublicBoolId = 0;
// Differs from the bool id so that the two kinds of published value stay apart. The bool id is
// used by both the publishing class and the relay that reads it, and must be the same in both.
constexpr int kPublicIntId = 1;
// The cases run from 0 to 7. The target names are built with a single digit, so a count above 10
// would need another way to form them.
constexpr int kCaseRelayTargets = 8;

// "setTrue", "setFalse" and "swap" of the receiver set, clear and flip the
// property.
void wireBoolEvents(RemoteEventReceiver* receiver, GameBoolProperty* prop)
{
    connect<Event_GameBoolProperty_setTrue>(remoteEvent(receiver, u"setTrue"), prop);
    connect<Event_GameBoolProperty_setFalse>(remoteEvent(receiver, u"setFalse"), prop);
    connect<Event_GameBoolProperty_swap>(remoteEvent(receiver, u"swap"), prop);
}

// A remote event whose int parameter "i" becomes the element index of the
// gate's event E.
template <class E>
void wireIndexedEvent(RemoteEventReceiver* receiver, const char16_t* name, AndModul* gate)
{
    // The event object itself is needed here to attach the parameter, so this does not go through
    // remoteEvent, which answers just the source.
    RemoteEvent* event = receiver->addRemoteEvent(CQelString(name, false));
    auto* index = new ReceiverParam<int>(CQelString(u"i"), 0);
    event->addParam(index);
    // Parameter 0 of E takes its value from the received "i", unchanged: "setTrue" with i = 1
    // reaches the gate as element index 1.
    connect<E>(event->getEventSource(), gate)->setParamSource(0, index);
}

} // namespace

GameEntity* Server::createStartPointClass()
{
    GameEntity* cls = newInfoClass(this, CQelString(u"IPSTART"));
    // Kept in a member of the server, so the setting can be reached after the class is built.
    m_startPointFindGround = boolProperty(cls, u"FindGround", u"FindGround", false);
    return cls;
}

// The default event sender's init source drives the remote event directly; the class has no
// receiver, so no remote event can trigger it again.
GameEntity* Server::createTriggerAutoClass()
{
    GameEntity* cls = newInfoClass(this, CQelString(u"TriggerAuto"));
    RemoteEventSender* target = sender(cls, u"target");
    // The sender has two names: the module is "target", its public property name is "init".
    target->setPropertyName(CQelString(u"init"));
    auto* es = add<DefaultEventSender>(cls, u"es");
    connect<Event_RemoteEventSender_sendEvent>(es->getInitSource(), target);
    return cls;
}

GameEntity* Server::createCounterClass()
{
    GameEntity* cls = newInfoClass(this, CQelString(u"CounterClass"));
    RemoteEventSender* reachZero = sender(cls, u"reachZero");
    auto* counter = add<Counter>(cls, u"c");
    // The counter takes its reset value from this property, so each placed counter can have its
    // own; the default is 0.
    counter->resetSource = valueProperty<int>(cls, u"initial_property", u"initial", 0);
    connect<Event_RemoteEventSender_sendEvent>(counter->getZeroOutput(), reachZero);
    RemoteEventReceiver* receiver = addReceiver(cls);
    connect<Event_Counter_reset>(remoteEvent(receiver, u"reset"), counter);
    connect<Event_Counter_inc>(remoteEvent(receiver, u"inc"), counter);
    connect<Event_Counter_dec>(remoteEvent(receiver, u"dec"), counter);
    return cls;
}

// "activate" does not reach the target directly: it goes to the check, which passes it on if the
// relay is enabled. The same receiver carries the events that change that switch, so other
// entities can open and close the relay during play.
GameEntity* Server::createRelayClass()
{
    GameEntity* cls = newInfoClass(this, CQelString(u"Relay"));
    RemoteEventSender* target = sender(cls, u"target");
    // Off by default: a relay placed without changes sends nothing until "setTrue" or "swap"
    // arrives. The check's else output is not connected, so activations before that are lost.
    GameBoolProperty* enabled = boolProperty(cls, u"prop", u"enabled", false);
    auto* firecheck = add<EventIf>(cls, u"firecheck");
    firecheck->setCondition(enabled);
    connect<Event_RemoteEventSender_sendEvent>(firecheck->getThenSource(), target);
    RemoteEventReceiver* receiver = addReceiver(cls);
    connect<Event_EventIf_activate>(remoteEvent(receiver, u"activate"), firecheck);
    wireBoolEvents(receiver, enabled);
    return cls;
}

// Senders address one input of the gate by index through the parameter "i", and the gate's output
// fires the target. The map sets the number of inputs, 2 by default.
GameEntity* Server::createAndClass()
{
    GameEntity* cls = newInfoClass(this, CQelString(u"And"));
    RemoteEventSender* target = sender(cls, u"target");
    auto* gate = add<AndModul>(cls, u"andm");
    gate->setInputCount(valueProperty<int>(cls, u"elementcount", u"elementcount", 2));
    connect<Event_RemoteEventSender_sendEvent>(gate->getOutput(), target);
    RemoteEventReceiver* receiver = addReceiver(cls);
    wireIndexedEvent<Event_AndModul_setTrue>(receiver, u"setTrue", gate);
    wireIndexedEvent<Event_AndModul_setFalse>(receiver, u"setFalse", gate);
    wireIndexedEvent<Event_AndModul_swap>(receiver, u"swap", gate);
    return cls;
}

GameEntity* Server::createBoolPropertyClass(const CQelString& name)
{
    GameEntity* cls = newInfoClass(this, name);
    auto* published = add<PublicBoolProperty>(cls, u"publicprop");
    published->setPropertyID(kPublicBoolId);
    GameBoolProperty* value = boolProperty(cls, u"prop", u"value", false);
    // The published value reads the same property that the remote events change, so readers see
    // "setTrue", "setFalse" and "swap" without further wiring.
    published->setSource(value);
    wireBoolEvents(addReceiver(cls), value);
    return cls;
}

GameEntity* Server::createIntPropertyClass(const CQelString& name)
{
    GameEntity* cls = newInfoClass(this, name);
    auto* published = add<PublicIntProperty>(cls, u"publicprop");
    published->setPropertyID(kPublicIntId);
    auto* value = add<IntInstanceProperty>(cls, u"prop");
    // add gives only the module name, so the public name is set separately. The class has no
    // receiver, and thus no remote event that changes the value.
    value->setPropertyName(CQelString(u"value"));
    published->setSource(value);
    return cls;
}

// Works like the plain relay, but the condition is a bool published by another entity, the one the
// map names in "source". The id must be the one createBoolPropertyClass publishes under, or the
// lookup would ask for a different property.
GameEntity* Server::createRelayPropertyClass(const CQelString& name)
{
    GameEntity* cls = newInfoClass(this, name);
    RemoteEventSender* target = sender(cls, u"target");
    auto* foreign = add<ReadForeignPropertyBool>(cls, u"prop");
    foreign->setPropertyID(kPublicBoolId);
    auto* source = add<EntitySource>(cls, u"propentity");
    source->setPropertyName(CQelString(u"source"));
    foreign->setForeignEntity(source);
    auto* firecheck = add<EventIf>(cls, u"firecheck");
    firecheck->setCondition(foreign);
    connect<Event_RemoteEventSender_sendEvent>(firecheck->getThenSource(), target);
    connect<Event_EventIf_activate>(remoteEvent(addReceiver(cls), u"activate"), firecheck);
    return cls;
}

GameEntity* Server::createCaseRelayClass(const CQelString& name)
{
    GameEntity* cls = newInfoClass(this, name);
    // Declared for the editor; no event of the class sends it.
    sender(cls, u"target");
    auto* cases = add<EventCaseModul>(cls, u"caseevent");
    cases->setCaseInput(valueProperty<int>(cls, u"casevalue", u"casevalue", 0));
    for (int i = 0; i < kCaseRelayTargets; ++i) {
        // The digit is cast back because adding an int to a char16_t gives an int. For i = 3 the
        // name is "target3", and a casevalue of 3 selects exactly that sender.
        auto* target = named(cls, new RemoteEventSender(cls), CQelString(u"target") + static_cast<char16_t>(u'0' + i));
        connect<Event_RemoteEventSender_sendEvent>(cases->addCase(i), target);
    }
    connect<Event_EventCaseModul_activate>(remoteEvent(addReceiver(cls), u"activate"), cases);
    return cls;
}

// The property "starton" is both the map's start setting and the running state: each "activate"
// flips it, and the case module turns it into "switchon" or "switchoff".
GameEntity* Server::createSwapRelayClass(const CQelString& name)
{
    GameEntity* cls = newInfoClass(this, name);
    RemoteEventSender* switchOn = sender(cls, u"switchon");
    RemoteEventSender* switchOff = sender(cls, u"switchoff");
    GameBoolProperty* startOn = boolProperty(cls, u"starton", u"starton", true);
    GameBoolProperty* sendStartEvent = boolProperty(cls, u"sendstartevent", u"sendstartevent", true);
    auto* cases = add<EventCaseModul>(cls, u"caseevent");
    cases->setCaseInput(startOn->getIntSource());
    // Case 0 is the property's false, case 1 its true.
    connect<Event_RemoteEventSender_sendEvent>(cases->addCase(0), switchOff);
    connect<Event_RemoteEventSender_sendEvent>(cases->addCase(1), switchOn);
    auto* startEvent = add<EventIf>(cls, u"startevent");
    startEvent->setCondition(sendStartEvent);
    // At init the state is announced as it stands, without a flip, and only if "sendstartevent" is
    // set.
    connect<Event_EventCaseModul_activate>(startEvent->getThenSource(), cases);
    auto* sendInit = add<DefaultEventSender>(cls, u"sendinit");
    connect<Event_EventIf_activate>(sendInit->getInitSource(), startEvent);
    EventSource* activate = remoteEvent(addReceiver(cls), u"activate");
    // The flip must come before the case module reads the state. With starton true, init sends
    // "switchon" and the first "activate" flips to false and sends "switchoff"; in the other order
    // it would send "switchon" a second time.
    connect<Event_GameBoolProperty_swap>(activate, startOn);
    connect<Event_EventCaseModul_activate>(activate, cases);
    return cls;
}

} // namespace QelGame
