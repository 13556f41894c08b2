/*
 * Keeps one bool per entity in a slot and turns each real change into an event. The methods
 * setTrue, setFalse and swap go through setValue, so the test for a change and the choice of
 * output sit in one place. doRegister has to run before values can be stored, as it adds the item
 * that the slot reads and writes.
 */
#include "property/BoolInstanceProperty.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "event/EventSource.h"
#include "property/ItemAccess.h"
#include "property/PropertyEvents.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(BoolInstanceProperty, SCode(BoolInstanceProperty::classNumber), rowBoolInstanceProperty);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_setTrue);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_setFalse);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_swap);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_setValue);

BoolInstanceProperty::BoolInstanceProperty(EntityClass* owner)
    : EntityProperty(owner), m_trueSource(new EventSource(owner, this)), m_falseSource(new EventSource(owner, this))
{
    setDefault(m_default);
}

void BoolInstanceProperty::describeProperties(CEntityModulDescOperator* op, int flags)
{
    // The parent stays the one the property base names (it has no
    // description of its own).
    EntityProperty::describeProperties(op, flags);
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<bool>(this));
    op->addProperty(u"Default", new CUniversalVarAccessTemplate<bool>(&m_default), u"0");
    op->addMethod(u"setTrue", new CUniversalMethodAccess(new Event_BoolInstanceProperty_setTrueCreator(), this));
    op->addMethod(u"setFalse", new CUniversalMethodAccess(new Event_BoolInstanceProperty_setFalseCreator(), this));
    op->addMethod(u"swap", new CUniversalMethodAccess(new Event_BoolInstanceProperty_swapCreator(), this));
    op->addMethod(u"setValue", new CUniversalMethodAccess(new Event_BoolInstanceProperty_setValueCreator(), this));
}

void BoolInstanceProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    setDefault(m_default); // a stored description may have changed it
    addItem(stateDescription, getName() + u"boolvalue");
}

bool BoolInstanceProperty::getValue(Entity* entity)
{
    return property_detail::holds(entity, getItem()) ? readSlot(entity) : m_default;
}

void BoolInstanceProperty::swap(EntityInterface* entity)
{
    // For an entity without the item, getValue gives the default and setValue then returns at
    // once, so the swap has no effect.
    setValue(entity, !getValue(entity));
}

void BoolInstanceProperty::setValue(EntityInterface* entity, bool value)
{
    if (!property_detail::holds(entity, getItem()) || readSlot(entity) == value)
        return;
    // Stored before the event goes out, so a receiver that reads the property sees the new value,
    // and one that sets the same value again stops at the test above.
    writeSlot(entity, value);
    (value ? m_trueSource : m_falseSource)->sendEventsTo(entity, entity);
}

} // namespace QelGame
