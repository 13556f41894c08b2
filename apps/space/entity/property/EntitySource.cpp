#include "property/EntitySource.h"

#include "entity/EntityItem.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"

namespace QelGame {

using property_detail::holds;

EntitySource::EntitySource(EntityClass* owner) : EntityProperty(owner), m_position(this), m_rotation(this) {}

void EntitySource::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    if (!stateDescription || m_entityItem)
        return;
    m_entityItem =
        static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(getName() + u"_entity", 0, false)));
    property_detail::addDefaultItem(stateDescription, m_nameItem, getName() + u"_entityname", CQelString());
}

void EntitySource::create(EntityInterface* entity)
{
    EntityProperty::create(entity);
    CQelOB* group = entity ? entity->getNetGroup() : nullptr;
    ServerCore* server = entity ? entity->getServer() : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (group && net)
        setEntityName(entity, net->getNetGroupProperty(group, getPropertyName(), CQelString()));
}

void EntitySource::registerProperty()
{
    declare(u"reference " + getPropertyName() + u";\n");
}

CQelString EntitySource::getEntityName(Entity* context)
{
    return property_detail::readItem(context, m_nameItem, CQelString());
}

void EntitySource::setEntityName(Entity* context, const CQelString& name)
{
    property_detail::writeItem(context, m_nameItem, name);
}

Entity* EntitySource::getValue(Entity* context)
{
    if (!holds(context, m_entityItem))
        return nullptr;
    if (Entity* kept = m_entityItem->getEntity(context->getNode()))
        return kept;
    const CQelString name = getEntityName(context);
    ServerCore* server = context->getServer();
    if (name.isEmpty() || !server)
        return nullptr;
    Entity* found = server->findEntityByName(name);
    if (found)
        m_entityItem->setEntity(context->getNode(), found);
    return found;
}

CVector3 EntitySource::EntityPosition::getValue(Entity* context)
{
    if (Entity* found = m_source->getValue(context))
        return found->getPosition();
    if (m_source->m_positionFallback)
        return m_source->m_positionFallback->getValue(context);
    return CVector3(0, 0, 0);
}

NetRotation EntitySource::EntityRotation::getValue(Entity* context)
{
    if (auto* found = dynamic_cast<EntityInterface*>(m_source->getValue(context)))
        return found->ei_getRotation();
    if (m_source->m_rotationFallback)
        return m_source->m_rotationFallback->getValue(context);
    return NetRotation();
}

} // namespace QelGame
