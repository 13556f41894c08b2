// The sense unit of the behaviours that act on what an entity senses
// (flocking, obstacle avoidance): its "SenseUnit" pointer property and the
// walk over the entity's record in it.
#pragma once

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

inline void describeSenseUnit(CEntityModulDescOperator* op, DefaultSenseReceiverUnit** unit)
{
    op->addPointerProperty(u"SenseUnit", new CUniversalPointerSourceAccessTemplate<DefaultSenseReceiverUnit>(unit),
                           u"DefaultSenseReceiverUnit");
}

// Calls visit(other) for every entity the unit senses for the entity, the
// entity itself left out, in the unit's order; nothing without a unit.
template <class Visit>
void forEachSensedOther(DefaultSenseReceiverUnit* unit, Entity* entity, Visit&& visit)
{
    if (!unit)
        return;
    // The walk is this call's own: nobody else holds it.
    SRU_Iterator cursor;
    if (!unit->beginIteration(entity, &cursor))
        return;
    cursor.walkOn([&](const SensedEntity& record) {
        Entity* other = record.getEntity();
        if (other && other != entity)
            visit(other);
    });
}

} // namespace QelGame
