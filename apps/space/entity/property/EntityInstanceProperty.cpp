#include "property/EntityInstanceProperty.h"

#include "entity/EntityItem.h"
#include "property/ItemAccess.h"

namespace QelGame {

template <class T>
void EntityInstanceValueProperty<T>::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_item, getName() + u"Value", m_default);
}

template <class T>
T EntityInstanceValueProperty<T>::getValue(Entity* context)
{
    return property_detail::readItem(context, m_item, m_default);
}

template <class T>
void EntityInstanceValueProperty<T>::setValue(Entity* context, const T& value)
{
    property_detail::writeItem(context, m_item, value);
}

void EntityInstanceEntityProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    if (stateDescription && !m_item)
        m_item = static_cast<CEntityItem*>(
            stateDescription->addItem(new CEntityItem(getName() + u"Value", 0, m_owning)));
}

Entity* EntityInstanceEntityProperty::getValue(Entity* context)
{
    return property_detail::holds(context, m_item) ? m_item->getEntity(context->getNode()) : nullptr;
}

void EntityInstanceEntityProperty::setValue(Entity* context, Entity* value)
{
    if (property_detail::holds(context, m_item))
        m_item->setEntity(context->getNode(), value);
}

template class EntityInstanceValueProperty<int>;
template class EntityInstanceValueProperty<float>;
template class EntityInstanceValueProperty<double>;
template class EntityInstanceValueProperty<bool>;
template class EntityInstanceValueProperty<CQelString>;
template class EntityInstanceValueProperty<CVector3>;
template class EntityInstanceValueProperty<CVector4>;

} // namespace QelGame
