/*
 * Passes each of its calls unchanged to EntityModulContainer, so thinking, events, registration,
 * creation and destruction run just as the container does them.
 */
#include "sense/EntitySensor.h"

namespace QelGame {

void EntitySensor::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
}

void EntitySensor::receiveEvent(EntityInterface* target, Entity* sender, Event* event)
{
    EntityModulContainer::receiveEvent(target, sender, event);
}

void EntitySensor::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
}

void EntitySensor::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
}

void EntitySensor::destroy(EntityInterface* entity)
{
    EntityModulContainer::destroy(entity);
}

void EntitySensor::precache()
{
    EntityModulContainer::precache();
}

// The answer is the container's own; a sensor with work of its own in think would have to report
// that here as well.
bool EntitySensor::needThink()
{
    return EntityModulContainer::needThink();
}

bool EntitySensor::needEvents()
{
    return EntityModulContainer::needEvents();
}

} // namespace QelGame
