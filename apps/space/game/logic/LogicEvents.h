// The events of the AND gate's and the activator's methods. Their creators
// report every parameter with value type 0.
#pragma once

#include "event/EventCompanions.h"
#include "logic/AktuatorModul.h"
#include "logic/AndModul.h"

namespace QelGame {

// The creator of an event class whose parameters all report type 0.
template <class E>
class UntypedEventCreatorOf : public EventCreatorOf<E> {
public:
    // The index is ignored, so the bool b of Event_AndModul_set reports 0 just as the int i does.
    int getParamType(int /*index*/) override { return 0; }
};

// Each module event here hands ModulEvent its own class, a number that no other event in this file
// uses, and the module class that call receives.
class Event_AndModul_setTrue : public ModulEvent<Event_AndModul_setTrue, 2029, AndModul> {
public:
    int i = 0;
    // Pairs the key with a pointer to the member, so the key and the field have to be kept in step
    // when either is renamed.
    static auto params() { return std::make_tuple(eventParam(u"i", &Event_AndModul_setTrue::i)); }
    void call(AndModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setTrue(entity, i); }
};
using Event_AndModul_setTrueCreator = UntypedEventCreatorOf<Event_AndModul_setTrue>;

class Event_AndModul_setFalse : public ModulEvent<Event_AndModul_setFalse, 2030, AndModul> {
public:
    int i = 0;
    static auto params() { return std::make_tuple(eventParam(u"i", &Event_AndModul_setFalse::i)); }
    void call(AndModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setFalse(entity, i); }
};
using Event_AndModul_setFalseCreator = UntypedEventCreatorOf<Event_AndModul_setFalse>;

class Event_AndModul_swap : public ModulEvent<Event_AndModul_swap, 2031, AndModul> {
public:
    int i = 0;
    static auto params() { return std::make_tuple(eventParam(u"i", &Event_AndModul_swap::i)); }
    void call(AndModul& m, EntityInterface* entity, Entity* /*sender*/) { m.swap(entity, i); }
};
using Event_AndModul_swapCreator = UntypedEventCreatorOf<Event_AndModul_swap>;

class Event_AndModul_set : public ModulEvent<Event_AndModul_set, 2032, AndModul> {
public:
    int i = 0;
    // An event whose b is left alone switches input i on, as call then passes true to set.
    bool b = true;
    static auto params()
    {
        // The tuple's order gives the parameters their positions: i comes first, b second.
        return std::make_tuple(eventParam(u"i", &Event_AndModul_set::i), eventParam(u"b", &Event_AndModul_set::b));
    }
    void call(AndModul& m, EntityInterface* entity, Entity* /*sender*/) { m.set(entity, i, b); }
};
using Event_AndModul_setCreator = UntypedEventCreatorOf<Event_AndModul_set>;

class Event_AktuatorModul_activate : public ModulEvent<Event_AktuatorModul_activate, 130, AktuatorModul> {
public:
    // Has no fields, so it declares no params of its own; the sender is ignored, as in the other
    // events here.
    void call(AktuatorModul& m, EntityInterface* entity, Entity* /*sender*/) { m.activate(entity); }
};
using Event_AktuatorModul_activateCreator = UntypedEventCreatorOf<Event_AktuatorModul_activate>;

class Event_AktuatorModul_activateIndex
    : public ModulEvent<Event_AktuatorModul_activateIndex, 6383, AktuatorModul> {
public:
    int index = 0;
    static auto params() { return std::make_tuple(eventParam(u"index", &Event_AktuatorModul_activateIndex::index)); }
    // activateIndex is virtual, so on a LineAktivatorModul this casts its rays, and index is
    // passed on to the targets with each result. Left alone, index is 0.
    void call(AktuatorModul& m, EntityInterface* entity, Entity* /*sender*/) { m.activateIndex(entity, index); }
};
using Event_AktuatorModul_activateIndexCreator = UntypedEventCreatorOf<Event_AktuatorModul_activateIndex>;

// An event kind that does nothing of its own; nothing makes one.
class ExclusiveEvent : public Event {
public:
    virtual void exclusive() {}
};

} // namespace QelGame
