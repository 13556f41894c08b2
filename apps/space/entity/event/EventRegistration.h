// The event class pattern: an event class Event_<Modul>_<method> derives
// from EventWithId<id> (its id and its type code: the id, 4096, 4096, eight
// zero bytes) and is registered from a static initialiser of its source
// file with QEL_REGISTER_EVENT, which enters it in the event registry (name
// and id) and its creator in the class registry (code and name). An event
// class with a parameter list (EventClass) also enters the maker of its
// event creator in the event creator catalogue.
#pragma once

#include "event/Event.h"
#include "event/EventCreatorCatalogue.h"
#include "io/ClassRegistry.h"

namespace QelGame {

template <class E>
class EventCreatorOf;

template <class T>
void registerEventCreatorOf(const char* name)
{
    if constexpr (requires { T::params(); })
        EventCreatorCatalogue::getInstance()->add(name, []() -> EventCreator* { return new EventCreatorOf<T>(); });
}

template <int Id>
class EventWithId : public Event {
public:
    static constexpr int eventId = Id;
    int getEventID() override { return Id; }
    SCode GetTypeCode() override { return eventClassCode(Id); }
};

// The event registry's registrar of event class T, entered under the class
// name and the event id when it is made.
template <class T>
class EventRegisterEntry : public EventRegister<T> {
public:
    explicit EventRegisterEntry(const char* name)
    {
        EventRegistry::getInstance()->registerEvent(this, name, T::eventId);
        registerEventCreatorOf<T>(name);
    }
};

} // namespace QelGame

// The registrar EventRegister_<Class> and the class creator
// CCreateClass_<Class> of an event class, neither ever destroyed.
#define QEL_REGISTER_EVENT(Class)                                                                        \
    static ::QelNeverDestroyed<::QelGame::EventRegisterEntry<Class>> EventRegister_##Class(#Class); \
    static ::QelNeverDestroyed<::CCreateClassOf<Class>> CCreateClass_##Class(u## #Class,                  \
                                                                           eventClassCode(Class::eventId))
