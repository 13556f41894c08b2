/*
 * Shows or hides an entity by a stored flag and carries the result to its world object as view
 * mode and collision type. Registration creates the flag's item, a new entity gets its start
 * value, and entering the world applies it. Later changes go through setVisible, which must store
 * before it calls applyVisibility, since that reads the flag back.
 */
#include "model/StaticModel.h"

#include "entity/Entity.h"
#include "model/ModelEvents.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_StaticModel_swapVisible);
QEL_REGISTER_EVENT(Event_StaticModel_setVisible);

void StaticModel::doRegister(CNodeDescription* stateDescription)
{
    ModelModul::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_visible, getName() + u"visible", true);
}

bool StaticModel::getVisibleFlag(Entity* entity)
{
    return property_detail::readItem(entity, m_visible, true);
}

bool StaticModel::isVisible(Entity* entity)
{
    return !m_useVisible || getVisibleFlag(entity);
}

void StaticModel::aftercreate(EntityInterface* entity)
{
    ModelModul::aftercreate(entity);
    // A loaded entity is skipped, so the default does not overwrite its saved flag.
    if (entity && !entity->isLoaded() && m_useVisible)
        property_detail::writeItem(entity, m_visible, getDefaultVisibleValue(entity));
}

void StaticModel::createEntity(EntityInterface* entity)
{
    ModelModul::createEntity(entity);
    if (!entity)
        return;
    if (NetEntity* net = entity->ei_getEntity())
        net->setStaticModel(entity->getNetGroup());
    applyVisibility(entity);
}

void StaticModel::applyVisibility(EntityInterface* entity)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    if (!net)
        return;
    if (m_useVisible && !getVisibleFlag(entity)) {
        net->setViewMode(1);
        net->setCollisionType(0);
        return;
    }
    if (m_inVisible)
        net->setViewMode(1);
    // Must follow the InVisible test: with both options on and the flag true, the mode is set to 1
    // and then to 0, so the flag wins.
    if (m_useVisible)
        net->setViewMode(0);
    net->setCollisionType(m_noMass ? 0 : 1);
}

void StaticModel::setVisible(EntityInterface* entity, bool visible)
{
    if (!entity || getVisibleFlag(entity) == visible)
        return;
    property_detail::writeItem(entity, m_visible, visible);
    applyVisibility(entity);
}

void StaticModel::swapVisible(EntityInterface* entity)
{
    setVisible(entity, !getVisibleFlag(entity));
}

} // namespace QelGame
