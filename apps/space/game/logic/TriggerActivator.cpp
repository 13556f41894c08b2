/*
 * Keeps at most one sense trigger per entity and uses the reference stored in the entity's node as
 * the on/off state. doRegister reserves the place for it, so it must run before an entity can be
 * switched on. activate fills the place and adds a think reference; deactivate empties it and
 * gives that reference back. Events, creation and the end of an entity all go through these two
 * methods, which keeps the think references paired.
 */
#include "logic/TriggerActivator.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "io/ReferenceItem.h"
#include "logic/TriggerActivatorEvents.h"
#include "property/ItemAccess.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "server/ServerCore.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(DefaultActivator, SCode(DefaultActivator::classNumber), rowDefaultActivator);
QEL_REGISTER_EVENT(Event_TriggerActivator_activate);
QEL_REGISTER_EVENT(Event_TriggerActivator_deactivate);
QEL_REGISTER_EVENT(Event_TriggerActivator_swap);

qel_refptr<ReferenceQelOB> TriggerActivator::createUserData(Entity* /*entity*/)
{
    return nullptr;
}

QelGraph::Trigger* TriggerActivator::getTrigger(Entity* entity)
{
    // A node without room for the item counts as off instead of being read.
    return property_detail::holds(entity, m_triggerItem) ? m_triggerItem->get(entity->getNode()) : nullptr;
}

bool TriggerActivator::isActive(Entity* entity)
{
    return getTrigger(entity) != nullptr;
}

void TriggerActivator::activate(EntityInterface* entity)
{
    // A repeated activate ends here: emitting again would overwrite the stored trigger, which
    // deactivate could then no longer find, and add a second think reference.
    if (!property_detail::holds(entity, m_triggerItem) || isActive(entity))
        return;
    QelGraph::SenseManager* senses = entity->getServer() ? entity->getServer()->getSenseManager() : nullptr;
    if (!senses)
        return;
    const float strength = getStrengthValue(entity);
    const CVector3 position = entity->ei_getPosition();
    qel_refptr<ReferenceQelOB> data = createUserData(entity);
    qel_refptr<QelGraph::Trigger> trigger =
        senses->emitTrigger(getTriggerClass(), entity, data.get(), strength, position, 0.0);
    m_triggerItem->set(entity->getNode(), trigger.get());
    entity->addThink(thinkReason);
}

void TriggerActivator::deactivate(EntityInterface* entity)
{
    // The local reference keeps the trigger alive while the manager removes it and the item is
    // cleared.
    qel_refptr<QelGraph::Trigger> trigger = getTrigger(entity);
    if (!trigger)
        return;
    // Only the removal depends on a manager; the item is cleared and the think reference returned
    // in either case.
    if (QelGraph::SenseManager* senses = trigger->getSenseManager())
        senses->removeTrigger(trigger.get());
    m_triggerItem->set(entity->getNode(), nullptr);
    entity->decThink(thinkReason);
}

void TriggerActivator::swap(EntityInterface* entity)
{
    if (isActive(entity))
        deactivate(entity);
    else
        activate(entity);
}

void TriggerActivator::think(EntityInterface* entity, double /*seconds*/)
{
    // A tick can also reach an entity that is off, so a missing trigger is normal here.
    if (QelGraph::Trigger* trigger = getTrigger(entity))
        trigger->setPosition(entity->ei_getPosition());
}

void TriggerActivator::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // Added once: a repeated doRegister keeps the first item.
    if (!m_triggerItem && stateDescription)
        m_triggerItem = static_cast<CReferenceItemNull<QelGraph::Trigger>*>(
            stateDescription->addItem(new CReferenceItemNull<QelGraph::Trigger>(getName() + u"_trigger", 0)));
}

void TriggerActivator::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    if (getSwitchOnConditionValue(entity))
        activate(entity);
}

void TriggerActivator::destroyEntity(EntityInterface* entity)
{
    // Done before the base's part, while the trigger can still be read from the entity's node.
    deactivate(entity);
    EntityModulContainer::destroyEntity(entity);
}

void TriggerActivator::destroy(EntityInterface* entity)
{
    // If destroyEntity has already run, no trigger is found and the think reference is not given
    // back twice.
    deactivate(entity);
    EntityModulContainer::destroy(entity);
}

// ------------------------------------------------------------ DefaultActivator

void DefaultActivator::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"TriggerActivator");
    // The default names no trigger class.
    op->addProperty(u"TriggerClass", new CUniversalVarAccessTemplate<CQelString>(&m_triggerClassName),
                    CQelString(char16_t(1)));
    describeInput(op, u"NameObject", &m_NameObject, CQelString());
    describeInput(op, u"TagObject", &m_TagObject, CQelString(u"0"));
}

qel_refptr<ReferenceQelOB> DefaultActivator::createUserData(Entity* entity)
{
    return new DefaultUserData(getNameObjectValue(entity), getTagObjectValue(entity));
}

QelGraph::TriggerClass* DefaultActivator::getTriggerClass()
{
    // Looked up on each call, so a changed name counts from the next activation; a trigger already
    // emitted is left as it is.
    ServerCore* server = getServer();
    return server ? server->getTriggerClassByName(m_triggerClassName) : nullptr;
}

} // namespace QelGame
