/*
 * Times a sword's swings for each entity and picks the event that plays them. One float per entity
 * carries the timing: swingAnimation sets it to the swing time, think notifications subtract the
 * elapsed seconds, and its value at the next attack decides between a first swing and a
 * combination. A flag beside it chooses back or side. Both values are entity items added by
 * doRegister, so one controller can serve many entities.
 */
#include "action/SwordController.h"

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "math/Numeric.h"
#include "property/ItemAccess.h"
#include "useitem/UseItemModul.h"

namespace QelGame {

namespace {

// The notification of a think, carrying the elapsed time.
constexpr int codeThink = 3;

} // namespace

SwordController::SwordController(EntityClass* owner)
    : EntityModulContainer(owner), m_SwingEvent(new EventSource(owner, this)),
      m_SwingBackEvent(new EventSource(owner, this)), m_SwingSideEvent(new EventSource(owner, this)),
      m_SwingBack2Event(new EventSource(owner, this)), m_SwingSide2Event(new EventSource(owner, this)),
      m_SwingTopEvent(new EventSource(owner, this)), m_LoadBackEvent(new EventSource(owner, this)),
      m_LoadEvent(new EventSource(owner, this)), m_UnloadEvent(new EventSource(owner, this))
{
}

void SwordController::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // -10 lies far below -ComboTime (-0.25 by default), so an entity's first attack counts as a
    // first swing; being negative already, it also triggers no load-back beforehand.
    property_detail::addDefaultItem(stateDescription, m_lastAttackItem, getName() + u"LastAttack", -10.0f);
    property_detail::addDefaultItem(stateDescription, m_lastSideLeftItem, getName() + u"LastSideLeft", true);
}

float SwordController::getLastAttack(Entity* entity)
{
    return property_detail::readItem(entity, m_lastAttackItem, -10.0f);
}

void SwordController::setLastAttack(Entity* entity, float seconds)
{
    property_detail::writeItem(entity, m_lastAttackItem, seconds);
}

bool SwordController::getLastSideLeft(Entity* entity)
{
    return property_detail::readItem(entity, m_lastSideLeftItem, true);
}

void SwordController::setLastSideLeft(Entity* entity, bool left)
{
    property_detail::writeItem(entity, m_lastSideLeftItem, left);
}

void SwordController::fire(EventSource* source, Entity* entity)
{
    // The cast gives null for a null entity as well, so both cases send nothing.
    auto* target = dynamic_cast<EntityInterface*>(entity);
    if (source && target)
        source->sendEvents(target);
}

void SwordController::swingAnimation(Entity* entity)
{
    // With the defaults the value goes from 0.5 to 0 in 0.5 s and reaches -0.25 after 0.75 s; an
    // attack before that, even in mid-swing, continues the combination.
    if (getLastAttack(entity) <= -m_comboTime) {
        fire(m_SwingEvent, entity);
        setLastSideLeft(entity, true);
    } else if (randomUnit() < 0.1f) {
        fire(m_SwingTopEvent, entity);
        setLastSideLeft(entity, false);
    } else if (getLastSideLeft(entity)) {
        fire(randomUnit() > 0.5f ? m_SwingBackEvent : m_SwingBack2Event, entity);
        setLastSideLeft(entity, false);
    } else {
        fire(randomUnit() > 0.5f ? m_SwingSideEvent : m_SwingSide2Event, entity);
        setLastSideLeft(entity, true);
    }
    // An attack in mid-swing lifts the value again before it falls below 0, so the interrupted
    // swing gets no load-back.
    setLastAttack(entity, m_swingTime);
}

void SwordController::loadAnimation(Entity* entity)
{
    fire(m_LoadEvent, entity);
}

void SwordController::unloadAnimation(Entity* entity)
{
    fire(m_UnloadEvent, entity);
}

void SwordController::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    auto* info = dynamic_cast<CThinkInfo*>(argument);
    if (code != codeThink || !info)
        return;
    const float before = getLastAttack(entity);
    const float after = before - static_cast<float>(info->getElapsedTime());
    setLastAttack(entity, after);
    // Fires just on the step across zero: 0.1 less 0.3 gives -0.2 and loads back, while the next
    // think starts negative and stays silent.
    if (before >= 0 && after < 0)
        fire(m_LoadBackEvent, entity);
}

void Event_SwordController_swingAnimation::call(SwordController& sword, EntityInterface* entity, Entity* /*sender*/)
{
    sword.swingAnimation(entity);
}

void Event_SwordController_loadAnimation::call(SwordController& sword, EntityInterface* entity, Entity* /*sender*/)
{
    sword.loadAnimation(entity);
}

void Event_SwordController_unloadAnimation::call(SwordController& sword, EntityInterface* entity,
                                                 Entity* /*sender*/)
{
    sword.unloadAnimation(entity);
}

} // namespace QelGame
