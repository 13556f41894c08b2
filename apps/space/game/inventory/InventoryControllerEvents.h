// The events of the inventory entity controller's methods. A parameter
// without a source keeps its default: count 1, exact true.
#pragma once

#include "event/EventCompanions.h"
#include "inventory/InventoryEntityController.h"

namespace QelGame {

// Builds an event class for a controller method that takes the entity and a count. The method
// argument is pasted into the class name and also used as the call itself, so it must be spelled
// exactly like a member of InventoryEntityController that accepts (entity, count). params() ties
// the name "count" to the field, and call() passes the field's current value on, without a range
// check here. The sender is ignored. The last line, the Creator alias, has no semicolon, so each
// use of the macro must supply it.
#define QEL_INVENTORY_COUNT_EVENT(method, id)                                                               \
    class Event_InventoryEntityController_##method                                                          \
        : public ModulEvent<Event_InventoryEntityController_##method, id, InventoryEntityController> {      \
    public:                                                                                                 \
        int count = 1;                                                                                      \
        static auto params()                                                                                \
        {                                                                                                   \
            return std::make_tuple(eventParam(u"count", &Event_InventoryEntityController_##method::count)); \
        }                                                                                                   \
        void call(InventoryEntityController& c, EntityInterface* entity, Entity* /*sender*/)                \
        {                                                                                                   \
            c.method(entity, count);                                                                        \
        }                                                                                                   \
    };                                                                                                      \
    using Event_InventoryEntityController_##method##Creator =                                               \
        EventCreatorOf<Event_InventoryEntityController_##method>

// The same pattern for methods that also take the exact flag. Both fields are listed in params(),
// since a field left out there would have no name tied to it. call() passes count before exact; an
// int and a bool convert to each other silently, so swapping them could still compile.
#define QEL_INVENTORY_COPY_EVENT(method, id)                                                                \
    class Event_InventoryEntityController_##method                                                          \
        : public ModulEvent<Event_InventoryEntityController_##method, id, InventoryEntityController> {      \
    public:                                                                                                 \
        int count = 1;                                                                                      \
        bool exact = true;                                                                                  \
        static auto params()                                                                                \
        {                                                                                                   \
            return std::make_tuple(eventParam(u"count", &Event_InventoryEntityController_##method::count),  \
                                   eventParam(u"exact", &Event_InventoryEntityController_##method::exact)); \
        }                                                                                                   \
        void call(InventoryEntityController& c, EntityInterface* entity, Entity* /*sender*/)                \
        {                                                                                                   \
            c.method(entity, count, exact);                                                                 \
        }                                                                                                   \
    };                                                                                                      \
    using Event_InventoryEntityController_##method##Creator =                                               \
        EventCreatorOf<Event_InventoryEntityController_##method>

// Expands to Event_InventoryEntityController_eat with id 1100 and its Creator alias. If count has
// no source, call() runs c.eat(entity, 1).
QEL_INVENTORY_COUNT_EVENT(eat, 1100);
// With a source giving count 5 and none for exact, this runs c.copyToParent(entity, 5, true).
QEL_INVENTORY_COPY_EVENT(copyToParent, 1101);
QEL_INVENTORY_COPY_EVENT(copyFromParent, 1102);
// The step from 1102 to 1104 is no free number: 1103 belongs to the class written out below.
QEL_INVENTORY_COUNT_EVENT(insert, 1104);
QEL_INVENTORY_COUNT_EVENT(eatParent, 1105);

// Written by hand because neither macro fits: the method takes no count or flag, so the class has
// no fields and declares no params() of its own.
class Event_InventoryEntityController_copyAllToParent
    : public ModulEvent<Event_InventoryEntityController_copyAllToParent, 1103, InventoryEntityController> {
public:
    void call(InventoryEntityController& c, EntityInterface* entity, Entity* /*sender*/) { c.copyAllToParent(entity); }
};
using Event_InventoryEntityController_copyAllToParentCreator =
    EventCreatorOf<Event_InventoryEntityController_copyAllToParent>;

#undef QEL_INVENTORY_COUNT_EVENT
#undef QEL_INVENTORY_COPY_EVENT

} // namespace QelGame
