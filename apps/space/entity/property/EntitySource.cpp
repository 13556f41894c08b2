/*
 * Resolves a name from the map group to an entity when first asked. create stores the name in one
 * item; getValue looks it up, keeps the entity in a second item and feeds the position and
 * rotation reads. Both items lie in the context's block, so the module itself holds no per-entity
 * state.
 */
#include "property/EntitySource.h"

#include "entity/EntityItem.h"
#include "server/ServerCore.h"

namespace QelGame {

EntitySource::EntitySource(EntityClass* owner) : EntityProperty(owner), m_position(this), m_rotation(this) {}

void EntitySource::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    // m_entityItem stands for both items, since they are added together; a second registration
    // stops here.
    if (!stateDescription || m_entityItem)
        return;
    m_entityItem =
        static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(getName() + u"_entity", 0, false)));
    m_nameItem.addItem(stateDescription, getName() + u"_entityname");
}

void EntitySource::create(EntityInterface* entity)
{
    EntityProperty::create(entity);
    CQelOB* group = nullptr;
    if (NetSystem* net = groupSource(entity, group))
        setEntityName(entity, net->getNetGroupProperty(group, getPropertyName(), CQelString()));
}

void EntitySource::destroyEntity(EntityInterface* entity)
{
    EntityProperty::destroyEntity(entity);
    if (entity && m_entityItem && m_entityItem->getEntity(entity->getNode()))
        m_entityItem->setEntity(entity->getNode(), nullptr);
}

void EntitySource::registerProperty()
{
    declare(u"reference " + getPropertyName() + u";\n");
}

CQelString EntitySource::getEntityName(Entity* context)
{
    return m_nameItem.readSlot(context);
}

void EntitySource::setEntityName(Entity* context, const CQelString& name)
{
    m_nameItem.writeSlot(context, name);
}

Entity* EntitySource::getValue(Entity* context)
{
    // The items check that the block has room for them.
    if (!context || !m_entityItem)
        return nullptr;
    // A kept entity wins over the name text, so a name set later counts only once this item is
    // empty again.
    if (Entity* kept = m_entityItem->getEntity(context->getNode()))
        return kept;
    const CQelString name = getEntityName(context);
    ServerCore* server = context->getServer();
    if (name.isEmpty() || !server)
        return nullptr;
    Entity* found = server->findEntityByName(name);
    // Only a hit is kept. A name whose entity does not exist yet is looked up again on each call
    // until it is found.
    if (found)
        m_entityItem->setEntity(context->getNode(), found);
    return found;
}

CVector3 EntitySource::getTargetPosition(Entity* context)
{
    if (Entity* found = getValue(context))
        return found->getPosition();
    return m_positionFallback ? m_positionFallback->getValue(context) : CVector3(0, 0, 0);
}

NetRotation EntitySource::getTargetRotation(Entity* context)
{
    // The cast gives null both for no entity and for one of another kind, so both cases take the
    // fallback.
    if (auto* found = dynamic_cast<EntityInterface*>(getValue(context)))
        return found->ei_getRotation();
    return m_rotationFallback ? m_rotationFallback->getValue(context) : NetRotation();
}

} // namespace QelGame
