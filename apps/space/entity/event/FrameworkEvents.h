// The events of the module framework itself: the point sender's activation,
// the remote events (triggering a receiver's named event with or without an
// argument list, and the sender's send), and the distributor's activation.
// Each calls its module: the point sender, the remote event receiver and
// sender, and the event distributor.
#pragma once

#include "core/RefPtr.h"
#include "effect/EffectSenderModul.h"
#include "event/EventCompanions.h"
#include "event/ForeignParams.h"
#include "relay/RelayModuls.h"
#include "remote/RemoteEventReceiver.h"
#include "remote/RemoteEventSender.h"

namespace QelGame {

class Event_PointSenderModul_activate
    : public ModulEvent<Event_PointSenderModul_activate, 6243, PointSenderModul> {
public:
    void call(PointSenderModul& modul, EntityInterface* entity, Entity* /*sender*/) { modul.activate(entity); }
};
using Event_PointSenderModul_activateCreator = EventCreatorOf<Event_PointSenderModul_activate>;

class Event_RemoteEventReceiver_triggerEventSimple
    : public ModulEvent<Event_RemoteEventReceiver_triggerEventSimple, 402, RemoteEventReceiver> {
public:
    CQelString name;
    static auto params() { return std::make_tuple(eventParam(u"name", &Event_RemoteEventReceiver_triggerEventSimple::name)); }
    void call(RemoteEventReceiver& receiver, EntityInterface* entity, Entity* /*sender*/)
    {
        receiver.triggerEventSimple(entity, name);
    }
};
using Event_RemoteEventReceiver_triggerEventSimpleCreator = EventCreatorOf<Event_RemoteEventReceiver_triggerEventSimple>;

class Event_RemoteEventReceiver_triggerEvent
    : public ModulEvent<Event_RemoteEventReceiver_triggerEvent, 401, RemoteEventReceiver> {
public:
    CQelString name;
    // Shared with the command it was sent for and every other event of it.
    qel_refptr<CRemoteEventContainer> paramlist;
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_RemoteEventReceiver_triggerEvent::name),
                               eventParam(u"paramlist", &Event_RemoteEventReceiver_triggerEvent::paramlist));
    }
    void call(RemoteEventReceiver& receiver, EntityInterface* entity, Entity* /*sender*/)
    {
        receiver.triggerEvent(entity, name, paramlist.get());
    }
};
using Event_RemoteEventReceiver_triggerEventCreator = EventCreatorOf<Event_RemoteEventReceiver_triggerEvent>;

class Event_RemoteEventSender_sendEvent
    : public ModulEvent<Event_RemoteEventSender_sendEvent, 2010, RemoteEventSender> {
public:
    void call(RemoteEventSender& sender, EntityInterface* entity, Entity* /*sender*/) { sender.sendEvent(entity); }
};
using Event_RemoteEventSender_sendEventCreator = EventCreatorOf<Event_RemoteEventSender_sendEvent>;

class Event_EventDistributorModul_activate
    : public ModulEvent<Event_EventDistributorModul_activate, 2002, EventDistributorModul> {
public:
    void call(EventDistributorModul& distributor, EntityInterface* entity, Entity* /*sender*/)
    {
        distributor.activate(entity);
    }
};
using Event_EventDistributorModul_activateCreator = EventCreatorOf<Event_EventDistributorModul_activate>;

} // namespace QelGame
