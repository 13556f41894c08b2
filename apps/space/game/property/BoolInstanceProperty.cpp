#include "property/BoolInstanceProperty.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "property/PropertyEvents.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(BoolInstanceProperty, SCode(BoolInstanceProperty::classNumber), rowBoolInstanceProperty);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_setTrue);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_setFalse);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_swap);
QEL_REGISTER_EVENT(Event_BoolInstanceProperty_setValue);

namespace {
// Whether the entity's block has room for the item.
bool blockHolds(Entity* entity, CNodeItem* item)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    return node && item && item->getPosition() + item->getSize() <= node->getSize();
}
} // namespace

BoolInstanceProperty::BoolInstanceProperty(EntityClass* owner)
    : EntityModulContainer(owner), m_trueSource(new EventSource(owner, this)),
      m_falseSource(new EventSource(owner, this))
{
}

void BoolInstanceProperty::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<bool>(this));
    op->addProperty(u"Default", new CUniversalVarAccessTemplate<bool>(&m_default), u"0");
    op->addMethod(u"setTrue", new CUniversalMethodAccess(new Event_BoolInstanceProperty_setTrueCreator(), this));
    op->addMethod(u"setFalse", new CUniversalMethodAccess(new Event_BoolInstanceProperty_setFalseCreator(), this));
    op->addMethod(u"swap", new CUniversalMethodAccess(new Event_BoolInstanceProperty_swapCreator(), this));
    op->addMethod(u"setValue", new CUniversalMethodAccess(new Event_BoolInstanceProperty_setValueCreator(), this));
}

void BoolInstanceProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    if (stateDescription && !m_item)
        m_item = static_cast<CDefaultItem<bool>*>(
            stateDescription->addItem(new CDefaultItem<bool>(getName() + u"boolvalue", 0, m_default)));
}

bool BoolInstanceProperty::getValue(Entity* entity)
{
    return blockHolds(entity, m_item) ? m_item->get(entity->getNode()) : m_default;
}

void BoolInstanceProperty::swap(EntityInterface* entity)
{
    setValue(entity, !getValue(entity));
}

void BoolInstanceProperty::setValue(EntityInterface* entity, bool value)
{
    if (!blockHolds(entity, m_item) || m_item->get(entity->getNode()) == value)
        return;
    m_item->set(entity->getNode(), value);
    (value ? m_trueSource : m_falseSource)->sendEventsTo(entity, entity);
}

} // namespace QelGame
