// The events of the ranged int's and the foreign int reader's methods.
#pragma once

#include "event/EventCompanions.h"
#include "property/IntInstanceProperty.h"

namespace QelGame {

// Defines an event class and its creator alias. The method argument is both pasted into the class
// name and called, so it must name a member of Modul that takes just the entity:
// IntInstanceProperty with setMin gives Event_IntInstanceProperty_setMin and
// Event_IntInstanceProperty_setMinCreator. The closing semicolon comes from the line that uses the
// macro.
#define QEL_INT_PROPERTY_EVENT(Modul, method, id)                                                   \
    class Event_##Modul##_##method : public ModulEvent<Event_##Modul##_##method, id, Modul> {       \
    public:                                                                                        \
        void call(Modul& m, EntityInterface* entity, Entity* /*sender*/) { m.method(entity); }     \
    };                                                                                             \
    using Event_##Modul##_##method##Creator = EventCreatorOf<Event_##Modul##_##method>

// setValue carries "v", 0 without a bound source.
#define QEL_INT_PROPERTY_SET_EVENT(Modul, id)                                                      \
    class Event_##Modul##_setValue : public ModulEvent<Event_##Modul##_setValue, id, Modul> {      \
    public:                                                                                        \
        int v = 0;                                                                                 \
        static auto params() { return std::make_tuple(eventParam(u"v", &Event_##Modul##_setValue::v)); } \
        void call(Modul& m, EntityInterface* entity, Entity* /*sender*/) { m.setValue(entity, v); } \
    };                                                                                             \
    using Event_##Modul##_setValueCreator = EventCreatorOf<Event_##Modul##_setValue>

// The two modules have parallel blocks of ids in the same method order, 9640 to 9644 here and 9650
// to 9654 for the foreign reader.
QEL_INT_PROPERTY_EVENT(IntInstanceProperty, setMin, 9640);
QEL_INT_PROPERTY_EVENT(IntInstanceProperty, setMax, 9641);
QEL_INT_PROPERTY_EVENT(IntInstanceProperty, increment, 9642);
QEL_INT_PROPERTY_EVENT(IntInstanceProperty, decrement, 9643);
// The event hands v over as it is; the module's setValue does the clamping.
QEL_INT_PROPERTY_SET_EVENT(IntInstanceProperty, 9644);
// For the reader's events the entity passed to call is the asking one; the value changed belongs
// to the foreign entity its source names.
QEL_INT_PROPERTY_EVENT(ReadForeignPropertyInt, setMin, 9650);
QEL_INT_PROPERTY_EVENT(ReadForeignPropertyInt, setMax, 9651);
QEL_INT_PROPERTY_EVENT(ReadForeignPropertyInt, increment, 9652);
QEL_INT_PROPERTY_EVENT(ReadForeignPropertyInt, decrement, 9653);
QEL_INT_PROPERTY_SET_EVENT(ReadForeignPropertyInt, 9654);

#undef QEL_INT_PROPERTY_EVENT
#undef QEL_INT_PROPERTY_SET_EVENT

} // namespace QelGame
