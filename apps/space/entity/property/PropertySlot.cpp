#include "property/PropertySlot.h"

#include "entity/EntitySlot.h"
#include "math/Vector.h"

namespace QelGame {

template <class T>
void PropertySlot<T>::addItem(CNodeDescription* description, const CQelString& name)
{
    if (!m_item && description)
        m_item = static_cast<CDefaultItem<T>*>(description->addItem(new CDefaultItem<T>(name, 0, m_default)));
}

template <class T>
T PropertySlot<T>::readSlot(Entity* entity)
{
    return m_item ? readEntitySlot(entity, m_item) : m_default;
}

template <class T>
void PropertySlot<T>::writeSlot(Entity* entity, const T& value)
{
    writeEntitySlot(entity, m_item, value);
}

template class PropertySlot<int>;
template class PropertySlot<float>;
template class PropertySlot<bool>;
template class PropertySlot<double>;
template class PropertySlot<CQelString>;
template class PropertySlot<CVector3>;
template class PropertySlot<CVector4>;

} // namespace QelGame
