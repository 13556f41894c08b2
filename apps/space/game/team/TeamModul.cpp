/*
 * Resolves both sides of a relation test to teams, this module's own and the one from the other
 * class's team slot, and leaves the walk up the parents to Team.
 */
#include "team/TeamModul.h"

#include "entity/EntityClass.h"
#include "event/EventSource.h"

namespace QelGame {

TeamModul* TeamModul::teamModulOf(EntityClass* entityClass)
{
    // The cast also gives null for a module of another type in the slot.
    return entityClass ? dynamic_cast<TeamModul*>(entityClass->getStandardModul(EventSource::tkTeam)) : nullptr;
}

Team* TeamModul::otherTeam(EntityClass* otherClass, Entity* entity)
{
    TeamModul* other = teamModulOf(otherClass);
    return other ? other->getTeam(entity) : nullptr;
}

bool TeamModul::isInFirstSet(EntityClass* otherClass, Entity* entity)
{
    Team* own = getTeam(entity);
    // A null other team needs no test here, since inheritsFirst answers false for it.
    return own && own->inheritsFirst(otherTeam(otherClass, entity));
}

bool TeamModul::isInSecondSet(EntityClass* otherClass, Entity* entity)
{
    Team* own = getTeam(entity);
    return own && own->inheritsSecond(otherTeam(otherClass, entity));
}

bool TeamModul::isNotInBothSets(EntityClass* otherClass, Entity* entity)
{
    Team* own = getTeam(entity);
    Team* other = otherTeam(otherClass, entity);
    if (!own || !other)
        return true;
    return !(own->inheritsSecond(other) && own->inheritsFirst(other));
}

} // namespace QelGame
