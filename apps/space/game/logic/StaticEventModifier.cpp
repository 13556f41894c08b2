/*
 * Answers a modifier request and, unless it is only a question, passes user and target on through
 * one event output.
 */
#include "logic/StaticEventModifier.h"

#include "entity/Entity.h"
#include "event/EventSource.h"

namespace QelGame {

StaticEventModifier::StaticEventModifier(EntityClass* owner)
    : EntityModifier(owner), m_output(new EventSource(owner, this))
{
}

bool StaticEventModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* /*hit*/)
{
    if (!target)
        return false;
    // Answered before the output fires, so asking has no effect on the target.
    if (testOnly)
        return true;
    m_output->sendEventsTo(user, target);
    return true;
}

} // namespace QelGame
