/*
 * Counts a stored time per entity down in think and sends the output's events once it is used up.
 * The timer event, the death notice and the ticks all go through setTime, which keeps the stored
 * time and the entity's think request in step. The firing depth is one static count shared by all
 * timers, so timers that set each other off with no delay are spread over ticks.
 */
#include "voxeltool/TimerModul.h"

#include <cmath>
#include <limits>

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "math/Numeric.h"
#include "property/ItemAccess.h"
#include "voxeltool/TimerEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_TimerModul_triggerIn);

namespace {
const char* const kThinkReason = "TimerModul";
// The remaining time of a fire deferred to the next tick: any tick with
// time in it ends it.
constexpr double kNextTick = std::numeric_limits<double>::min();
} // namespace

int TimerModul::s_firingDepth = 0;

TimerModul::TimerModul(EntityClass* owner) : EntityModulContainer(owner), m_eventSource(new EventSource(owner, this))
{
}

void TimerModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_triggerTime, getName() + u"TriggerTime", -1.0);
}

double TimerModul::getTriggerTime(Entity* entity)
{
    return property_detail::readItem(entity, m_triggerTime, -1.0);
}

void TimerModul::setTriggerTimeValue(Entity* entity, double seconds)
{
    property_detail::writeItem(entity, m_triggerTime, seconds);
}

bool TimerModul::isRunning(Entity* entity)
{
    return getTriggerTime(entity) > 0;
}

void TimerModul::setTime(Entity* entity, double seconds)
{
    if (!entity)
        return;
    // Only a change between stopped and running touches the think request: going from 5 s to 3 s
    // leaves it alone, so each addThink is matched by one decThink.
    const bool was = isRunning(entity);
    setTriggerTimeValue(entity, seconds);
    const bool now = isRunning(entity);
    if (was && !now)
        entity->decThink(kThinkReason);
    else if (now && !was)
        entity->addThink(kThinkReason);
}

void TimerModul::fire(EntityInterface* entity)
{
    if (!entity || !m_eventSource)
        return;
    ++s_firingDepth;
    m_eventSource->sendEventsTo(entity, entity);
    --s_firingDepth;
}

void TimerModul::triggerIn(EntityInterface* entity, double seconds)
{
    if (!entity)
        return;
    // The negated test also catches NaN, which compares false with everything.
    if (!(seconds > 0) && s_firingDepth > 0) {
        setTime(entity, kNextTick);
        return;
    }
    setTime(entity, seconds);
    if (!isRunning(entity))
        fire(entity);
}

void TimerModul::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    if (!entity || !isRunning(entity))
        return;
    // The new time is stored before firing, so an event that restarts this timer is not
    // overwritten. With 0.02 s left, a tick of 0.05 s stores about -0.03 and fires.
    setTime(entity, getTriggerTime(entity) - seconds);
    if (!isRunning(entity))
        fire(entity);
}

void TimerModul::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    // A loaded entity enters the world with the time it was saved with.
    if (entity && !entity->isLoaded())
        setTriggerTimeValue(entity, -1.0);
}

void TimerModul::destroyEntity(EntityInterface* entity)
{
    setTime(entity, -1.0);
    EntityModulContainer::destroyEntity(entity);
}

void TimerModul::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    // The loaded time is already above 0, so setTime would see no start and take no request.
    if (entity && isRunning(entity))
        entity->addThink(kThinkReason);
}

void TimerModul::notifyAll(EntityInterface* entity, int kind, CQelOB* argument)
{
    EntityModulContainer::notifyAll(entity, kind, argument);
    if (kind == 0 && entity && getStartOnDeath(entity))
        triggerIn(entity, double(randomUnit()) * 0.1);
}

} // namespace QelGame
