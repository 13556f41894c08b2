/*
 * Registers the items behind instance values and reads and writes the item of the entity kind.
 * Registration has to come first: until then getValue gives null and setValue changes nothing. The
 * value lies in the context's node, so one property object serves many entities.
 */
#include "property/EntityInstanceProperty.h"

#include "entity/EntityItem.h"

namespace QelGame {

template <class T>
void EntityInstanceValueProperty<T>::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    this->addItem(stateDescription, getName() + u"Value");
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
    // The item checks that the block has room for it.
    return context && m_item ? m_item->getEntity(context->getNode()) : nullptr;
}

void EntityInstanceEntityProperty::setValue(Entity* context, Entity* value)
{
    if (context && m_item)
        m_item->setEntity(context->getNode(), value);
}

// The body of doRegister is visible only in this file, so a further value type needs a line here
// besides its extern line in the header.
template class EntityInstanceValueProperty<int>;
template class EntityInstanceValueProperty<float>;
template class EntityInstanceValueProperty<double>;
template class EntityInstanceValueProperty<bool>;
template class EntityInstanceValueProperty<CQelString>;
template class EntityInstanceValueProperty<CVector3>;
template class EntityInstanceValueProperty<CVector4>;

} // namespace QelGame
