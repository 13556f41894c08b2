/*
 * Hands a slot's item and default to the helpers in ItemAccess.h, which lets the header manage
 * with forward declarations. Before addItem the item is null: readSlot then gives the default and
 * writeSlot drops the value.
 */
#include "property/PropertySlot.h"

#include "math/Vector.h"
#include "property/ItemAccess.h"

namespace QelGame {

template <class T>
void PropertySlot<T>::addItem(CNodeDescription* description, const CQelString& name)
{
    property_detail::addDefaultItem(description, m_item, name, m_default);
}

template <class T>
T PropertySlot<T>::readSlot(Entity* entity)
{
    return property_detail::readItem(entity, m_item, m_default);
}

template <class T>
void PropertySlot<T>::writeSlot(Entity* entity, const T& value)
{
    property_detail::writeItem(entity, m_item, value);
}

template class PropertySlot<int>;
template class PropertySlot<float>;
template class PropertySlot<bool>;
template class PropertySlot<double>;
template class PropertySlot<CQelString>;
template class PropertySlot<CVector3>;
template class PropertySlot<CVector4>;

} // namespace QelGame
