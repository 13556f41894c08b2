// The events of the module framework itself: the point sender's activation,
// the remote events (triggering a receiver's named event with or without an
// argument list, and the sender's send), and the distributor's activation.
// The point sender's event calls its module; the modules of the others come
// with the remote events and the relay modules, and until a module class is
// given, no module accepts them.
#pragma once

#include "core/RefPtr.h"
#include "effect/EffectSenderModul.h"
#include "event/EventCompanions.h"
#include "event/ForeignParams.h"

namespace QelGame {

class Event_PointSenderModul_activate
    : public ModulEvent<Event_PointSenderModul_activate, 6243, PointSenderModul> {
public:
    void call(PointSenderModul& modul, EntityInterface* entity, Entity* /*sender*/) { modul.activate(entity); }
};
using Event_PointSenderModul_activateCreator = EventCreatorOf<Event_PointSenderModul_activate>;

class Event_RemoteEventReceiver_triggerEventSimple
    : public EventClass<Event_RemoteEventReceiver_triggerEventSimple, 402> {
public:
    CQelString name;
    static auto params() { return std::make_tuple(eventParam(u"name", &Event_RemoteEventReceiver_triggerEventSimple::name)); }
};
using Event_RemoteEventReceiver_triggerEventSimpleCreator = EventCreatorOf<Event_RemoteEventReceiver_triggerEventSimple>;

class Event_RemoteEventReceiver_triggerEvent : public EventClass<Event_RemoteEventReceiver_triggerEvent, 401> {
public:
    CQelString name;
    // Shared with the command it was sent for and every other event of it.
    qel_refptr<CRemoteEventContainer> paramlist;
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_RemoteEventReceiver_triggerEvent::name),
                               eventParam(u"paramlist", &Event_RemoteEventReceiver_triggerEvent::paramlist));
    }
};
using Event_RemoteEventReceiver_triggerEventCreator = EventCreatorOf<Event_RemoteEventReceiver_triggerEvent>;

class Event_RemoteEventSender_sendEvent : public EventClass<Event_RemoteEventSender_sendEvent, 2010> {};
using Event_RemoteEventSender_sendEventCreator = EventCreatorOf<Event_RemoteEventSender_sendEvent>;

class Event_EventDistributorModul_activate : public EventClass<Event_EventDistributorModul_activate, 2002> {};
using Event_EventDistributorModul_activateCreator = EventCreatorOf<Event_EventDistributorModul_activate>;

} // namespace QelGame
