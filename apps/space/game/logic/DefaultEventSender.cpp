/*
 * Turns an entity's life-cycle calls into events. Each override first runs the container's
 * version, which passes the step to the children, and then fires the output of that step with the
 * entity as both arguments. Listeners therefore act on children that have already taken the step.
 * The module keeps no state per entity.
 */
#include "logic/DefaultEventSender.h"

#include "entity/Entity.h"

namespace QelGame {

// The outputs are created with this module as their parent, so they are themselves among the
// children that the container's calls reach.
DefaultEventSender::DefaultEventSender(EntityClass* owner)
    : EntityModulContainer(owner),
      m_create(new EventSource(owner, this)),
      m_destroy(new EventSource(owner, this)),
      m_afterCreate(new EventSource(owner, this)),
      m_createEntity(new EventSource(owner, this)),
      m_destroyEntity(new EventSource(owner, this)),
      m_afterLoad(new EventSource(owner, this)),
      m_beforeSave(new EventSource(owner, this)),
      m_init(new EventSource(owner, this))
{
}

void DefaultEventSender::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
    m_create->sendEventsTo(entity, entity);
}

void DefaultEventSender::init(EntityInterface* entity)
{
    EntityModulContainer::init(entity);
    m_init->sendEventsTo(entity, entity);
}

void DefaultEventSender::aftercreate(EntityInterface* entity)
{
    EntityModulContainer::aftercreate(entity);
    // A restored entity is not announced as new, so logic that sets up fresh entities does not run
    // again over loaded state.
    if (!entity->isLoaded())
        m_afterCreate->sendEventsTo(entity, entity);
}

void DefaultEventSender::destroy(EntityInterface* entity)
{
    EntityModulContainer::destroy(entity);
    // Fired after the children's destroy, so a listener must not count on what they give up in
    // that step.
    m_destroy->sendEventsTo(entity, entity);
}

void DefaultEventSender::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    m_afterLoad->sendEventsTo(entity, entity);
}

void DefaultEventSender::beforeSave(EntityInterface* entity)
{
    EntityModulContainer::beforeSave(entity);
    m_beforeSave->sendEventsTo(entity, entity);
}

void DefaultEventSender::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    m_createEntity->sendEventsTo(entity, entity);
}

void DefaultEventSender::destroyEntity(EntityInterface* entity)
{
    EntityModulContainer::destroyEntity(entity);
    m_destroyEntity->sendEventsTo(entity, entity);
}

} // namespace QelGame
