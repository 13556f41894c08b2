/*
 * Implements a ranged int stored per entity, and readers that reach the public properties of
 * another entity. The stored int is changed by computing the new value with int_range and writing
 * it to the entity's slot. The foreign readers keep no value: each read or write finds the foreign
 * entity through the source, puts a fallback or the new value into a DeliverParam and sends it to
 * that entity's class under the property id. The answer comes back in the same request object.
 */
#include "property/IntInstanceProperty.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/DeliverParam.h"
#include "property/IntPropertyEvents.h"
#include "property/IntRange.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(IntInstanceProperty, SCode(IntInstanceProperty::classNumber), rowIntInstanceProperty);
QEL_REGISTER_MODUL_CLASS(ReadForeignPropertyInt, SCode(ReadForeignPropertyInt::classNumber),
                         rowReadForeignPropertyInt);
QEL_REGISTER_MODUL_CLASS(ReadForeignPropertyBool, SCode(ReadForeignPropertyBool::classNumber),
                         rowReadForeignPropertyBool);
QEL_REGISTER_EVENT(Event_IntInstanceProperty_setMin);
QEL_REGISTER_EVENT(Event_IntInstanceProperty_setMax);
QEL_REGISTER_EVENT(Event_IntInstanceProperty_increment);
QEL_REGISTER_EVENT(Event_IntInstanceProperty_decrement);
QEL_REGISTER_EVENT(Event_IntInstanceProperty_setValue);
QEL_REGISTER_EVENT(Event_ReadForeignPropertyInt_setMin);
QEL_REGISTER_EVENT(Event_ReadForeignPropertyInt_setMax);
QEL_REGISTER_EVENT(Event_ReadForeignPropertyInt_increment);
QEL_REGISTER_EVENT(Event_ReadForeignPropertyInt_decrement);
QEL_REGISTER_EVENT(Event_ReadForeignPropertyInt_setValue);

namespace {

// The five methods of a ranged int module, as the description offers them.
template <class SetMin, class SetMax, class Increment, class Decrement, class SetValue>
void describeIntMethods(CEntityModulDescOperator* op, EntityModulContainer* modul)
{
    // Only the creator types differ between the two int modules, so both offer the same five
    // method names.
    op->addMethod(u"setMin", new CUniversalMethodAccess(new SetMin(), modul));
    op->addMethod(u"setMax", new CUniversalMethodAccess(new SetMax(), modul));
    op->addMethod(u"increment", new CUniversalMethodAccess(new Increment(), modul));
    op->addMethod(u"decrement", new CUniversalMethodAccess(new Decrement(), modul));
    op->addMethod(u"setValue", new CUniversalMethodAccess(new SetValue(), modul));
}

} // namespace

// ---- ForeignPropertyAccess

EntityInterface* ForeignPropertyAccess::foreignOf(Entity* entity)
{
    // The source is asked with the asking entity as context, so one module can lead to a different
    // foreign entity for each asker. A missing source, a null answer and an entity that is no
    // EntityInterface all end in null.
    return m_foreign ? dynamic_cast<EntityInterface*>(m_foreign->getValue(entity)) : nullptr;
}

void ForeignPropertyAccess::ask(EntityInterface* foreign, BaseDeliverParam& request)
{
    // Without a class the request stays as the caller filled it, so a reader must put its fallback
    // into the request before asking.
    if (EntityClass* cls = foreign->getEntityClass())
        cls->getPublicProperty(foreign, m_propertyID, &request);
}

// ---- IntInstanceProperty

void IntInstanceProperty::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityProperty::describeProperties(op, flags);
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<int>(this));
    op->addProperty(u"Default", new CUniversalVarAccessTemplate<int>(&m_defaultValue), u"0");
    op->addProperty(u"MinValue", new CUniversalVarAccessTemplate<int>(&m_minValue), u"0");
    op->addProperty(u"MaxValue", new CUniversalVarAccessTemplate<int>(&m_maxValue), u"2");
    describeIntMethods<Event_IntInstanceProperty_setMinCreator, Event_IntInstanceProperty_setMaxCreator,
                       Event_IntInstanceProperty_incrementCreator, Event_IntInstanceProperty_decrementCreator,
                       Event_IntInstanceProperty_setValueCreator>(op, this);
}

void IntInstanceProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    setDefault(m_defaultValue); // a stored description may have changed it
    // Has to follow setDefault, because the item starts at the slot's default.
    addItem(stateDescription, getName() + u"intvalue");
}

void IntInstanceProperty::setMin(EntityInterface* entity)
{
    // Writes MinValue unchecked: with MinValue 5 and MaxValue 3 this stores 5, while setMax and
    // setValue store 2.
    writeSlot(entity, m_minValue);
}

void IntInstanceProperty::setMax(EntityInterface* entity)
{
    // MaxValue lies outside the range, so the initial MaxValue of 2 stores 1.
    writeSlot(entity, int_range::top(m_maxValue));
}

void IntInstanceProperty::increment(EntityInterface* entity)
{
    // With the range 0 up to 2, 0 becomes 1, and 1 steps to 2 and so wraps to 0. A slot that
    // starts below the range climbs one at a time: -5 becomes -4, not 0.
    writeSlot(entity, int_range::next(readSlot(entity), m_minValue, m_maxValue));
}

void IntInstanceProperty::decrement(EntityInterface* entity)
{
    // With the range 0 up to 2, 0 steps to -1 and so wraps to 1. A slot above the range comes down
    // one at a time: 9 becomes 8, not 1.
    writeSlot(entity, int_range::previous(readSlot(entity), m_minValue, m_maxValue));
}

void IntInstanceProperty::setValue(EntityInterface* entity, int value)
{
    // With the range 0 up to 2, 7 is stored as 1 and -3 as 0.
    writeSlot(entity, int_range::clamp(value, m_minValue, m_maxValue));
}

// ---- ReadForeignPropertyInt

void ReadForeignPropertyInt::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<int>(this));
    op->addProperty(u"PropertyID", new CUniversalVarAccessTemplate<int>(&m_propertyID), u"0");
    op->addProperty(u"MinValue", new CUniversalVarAccessTemplate<int>(&m_minValue), u"0");
    op->addProperty(u"MaxValue", new CUniversalVarAccessTemplate<int>(&m_maxValue), u"2");
    describeIntMethods<Event_ReadForeignPropertyInt_setMinCreator, Event_ReadForeignPropertyInt_setMaxCreator,
                       Event_ReadForeignPropertyInt_incrementCreator, Event_ReadForeignPropertyInt_decrementCreator,
                       Event_ReadForeignPropertyInt_setValueCreator>(op, this);
}

int ReadForeignPropertyInt::getValue(Entity* entity)
{
    // MinValue is the answer whenever nobody fills the request. A value that does arrive is
    // returned unclamped: a foreign 50 stays 50 even with the range 0 up to 2.
    DeliverParam<int> request(m_minValue);
    if (EntityInterface* foreign = foreignOf(entity))
        ask(foreign, request);
    return request.value;
}

void ReadForeignPropertyInt::setValue(EntityInterface* entity, int value)
{
    EntityInterface* foreign = foreignOf(entity);
    if (!foreign)
        return;
    // This module's own range applies, whatever range the foreign side has. The other four methods
    // also write through here, which is why setMax may pass MaxValue itself: 2 is sent as 1.
    DeliverParam<int> request(int_range::clamp(value, m_minValue, m_maxValue));
    // Without this flag a writable public property would treat the request as a read and overwrite
    // the value instead of storing it.
    request.m_write = true;
    ask(foreign, request);
}

void ReadForeignPropertyInt::increment(EntityInterface* entity)
{
    // One step asks the source three times, here, in getValue and in setValue, so it has to name
    // the same entity each time.
    if (foreignOf(entity))
        setValue(entity, int_range::next(getValue(entity), m_minValue, m_maxValue));
}

void ReadForeignPropertyInt::decrement(EntityInterface* entity)
{
    // The clamp in setValue also pulls in a foreign value from outside the range: with the range 0
    // up to 2, 9 steps to 8 and is sent as 1.
    if (foreignOf(entity))
        setValue(entity, int_range::previous(getValue(entity), m_minValue, m_maxValue));
}

// ---- ReadForeignPropertyBool

void ReadForeignPropertyBool::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<bool>(this));
    op->addProperty(u"PropertyID", new CUniversalVarAccessTemplate<int>(&m_propertyID), u"0");
}

bool ReadForeignPropertyBool::getValue(Entity* entity)
{
    // The request's type has to match the foreign property's: a public int under this id does not
    // recognise a bool request, and the answer stays false.
    DeliverParam<bool> request(false);
    if (EntityInterface* foreign = foreignOf(entity))
        ask(foreign, request);
    return request.value;
}

// ---- InventoryEntitySource

Entity* InventoryEntitySource::getValue(Entity* entity)
{
    // A null entity gives null, which foreignOf treats as having no foreign entity when this is
    // its source.
    return entity ? entity->getInventoryParent() : nullptr;
}

} // namespace QelGame
