/*
 * Registers published values under their ids and answers the requests that reach them. A request
 * is matched by its exact value type, then either filled from a source or the entity's slot, or,
 * when marked as a write, stored in the slot.
 */
#include "property/PublicProperties.h"

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/DeliverParam.h"

namespace QelGame {

void PublicPropertyBase::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    if (EntityClass* owner = getEntityClass())
        owner->registerPublicProperty(this, m_propertyID);
}

template <class T>
void PublicValueProperty<T>::getPublicProperty(EntityInterface* entity, int /*id*/, BaseDeliverParam* request)
{
    // A request of another value type is left untouched, so the asker keeps the fallback it put
    // in.
    if (auto* typed = dynamic_cast<DeliverParam<T>*>(request))
        typed->value = m_source ? m_source->getValue(entity) : T{};
}

template <class T>
void PublicWriteAbleProperty<T>::getPublicProperty(EntityInterface* entity, int /*id*/, BaseDeliverParam* request)
{
    auto* typed = dynamic_cast<DeliverParam<T>*>(request);
    if (!typed)
        return;
    if (typed->m_write)
        this->writeSlot(entity, typed->value);
    else
        typed->value = this->readSlot(entity);
}

template <class T>
void PublicWriteAbleProperty<T>::doRegister(CNodeDescription* stateDescription)
{
    PublicPropertyBase::doRegister(stateDescription);
    this->addItem(stateDescription, getName() + m_suffix);
}

// The template bodies live in this file, so a further value type needs its own instantiation here.
template class PublicValueProperty<bool>;
template class PublicValueProperty<int>;
template class PublicWriteAbleProperty<int>;
template class PublicWriteAbleProperty<bool>;

} // namespace QelGame
