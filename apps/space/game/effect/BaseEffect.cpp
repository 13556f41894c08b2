#include "effect/BaseEffect.h"

#include "modul/Value.h"
#include "property/ItemAccess.h"

namespace QelGame {

void BaseEffect::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem<void*>(stateDescription, m_activeEffect, getName() + u"ActiveEffect", nullptr);
    property_detail::addDefaultItem(stateDescription, m_enabledEffect, getName() + u"EnabledEffect", false);
}

void BaseEffect::getEffectDescription(BaseEffectDescription& record)
{
    record = description;
}

void BaseEffect::getInstanceParameters(Entity* /*entity*/, BaseEffectInstanceParameters& out)
{
    out = BaseEffectInstanceParameters();
}

CVector3 BaseEffect::getEffectPosition(Entity* entity)
{
    return m_position ? m_position->getValue(entity) : CVector3(0, 0, 0);
}

CVector3 BaseEffect::getEffectDirection(Entity* entity)
{
    return m_direction ? m_direction->getValue(entity) : CVector3(1, 0, 0);
}

void* BaseEffect::getActiveEffect(Entity* entity)
{
    return property_detail::readItem<void*>(entity, m_activeEffect, nullptr);
}

void BaseEffect::setActiveEffect(Entity* entity, void* instance)
{
    property_detail::writeItem(entity, m_activeEffect, instance);
}

bool BaseEffect::isEffectEnabled(Entity* entity)
{
    return property_detail::readItem(entity, m_enabledEffect, false);
}

void BaseEffect::setEffectEnabled(Entity* entity, bool enabled)
{
    property_detail::writeItem(entity, m_enabledEffect, enabled);
}

} // namespace QelGame
