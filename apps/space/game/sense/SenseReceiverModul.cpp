/*
 * Connects the sense graph with the units of an entity class. Registration fills a table from
 * trigger class to unit and adds an item to the entity's block that holds the receiver pointer.
 * createEntity makes the receiver and enters it in the graph, and each think requests its update.
 * The receiver passes begins and ends to the dispatch methods here, which look up the unit by the
 * trigger's class. doRegister has to run before createEntity, since without the item no receiver
 * is made.
 */
#include "sense/SenseReceiverModul.h"

#include <cstring>

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "sense/SenseManager.h"
#include "server/ServerCore.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(SenseReceiverModul, SCode(SenseReceiverModul::classNumber), rowSenseReceiverModul);
QEL_REGISTER_MODUL_CLASS(SenseReceiverUnit, SCode(SenseReceiverUnit::classNumber), rowSenseReceiverUnit);

// The entity's receiver: one pointer in the block that owns its object, so
// a receiver still held when the block goes (an entity never taken out of
// the world) is deleted and leaves the sense graph with it. Never saved;
// reading a saved state leaves a live receiver alone.
class SenseReceiverItem final : public CNodeItem {
public:
    using CNodeItem::CNodeItem;
    int getSize() override { return static_cast<int>(sizeof(SenseReceiverClass*)); }
    int getAlignment() override { return static_cast<int>(alignof(SenseReceiverClass*)); }
    void create(CNode* node) override { store(node, nullptr); }
    // The slot is emptied before the delete, so a lookup made while the receiver is being
    // destroyed finds none.
    void destroy(CNode* node) override
    {
        SenseReceiverClass* receiver = get(node);
        store(node, nullptr);
        delete receiver;
    }
    SenseReceiverClass* get(CNode* node)
    {
        SenseReceiverClass* receiver = nullptr;
        std::memcpy(&receiver, memberAddress(node), sizeof(receiver));
        return receiver;
    }
    // Overwrites the slot without deleting what it held, so the caller has to deal with the former
    // receiver first.
    void store(CNode* node, SenseReceiverClass* receiver)
    {
        std::memcpy(memberAddress(node), &receiver, sizeof(receiver));
    }
};

// -------------------------------------------------------------- the unit

void SenseReceiverUnit::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
}

void SenseReceiverUnit::getConnections(Entity* entity, std::vector<QelGraph::TriggerConnection*>& list)
{
    if (m_receiverModul)
        m_receiverModul->collectConnections(entity, this, list);
}

// ------------------------------------------------------------ the module

void SenseReceiverModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addAllowedChildType(SCode(DefaultSenseReceiverUnit::classNumber));
}

void SenseReceiverModul::registerUnit(QelGraph::TriggerClass* triggerClass, SenseReceiverUnit* unit)
{
    if (!unit)
        return;
    // The first unit of a class keeps it. If units A and B both register for class T, A gets the
    // entry; B only learns its module, is never dispatched to from T, and its getConnections adds
    // nothing for T.
    if (!findUnit(triggerClass))
        m_units.push_back(UnitEntry{triggerClass, unit});
    unit->setReceiverModul(this);
}

void SenseReceiverModul::addUnit(SenseReceiverUnit* unit)
{
    if (unit)
        registerUnit(unit->getTriggerClass(), unit);
}

SenseReceiverUnit* SenseReceiverModul::findUnit(QelGraph::TriggerClass* triggerClass) const
{
    for (const UnitEntry& entry : m_units)
        if (entry.triggerClass.get() == triggerClass)
            return entry.unit.get();
    return nullptr;
}

// The unit of a live connection's trigger class; none for a connection
// taken apart. The table holds its units for the module's life.
SenseReceiverUnit* SenseReceiverModul::unitOf(QelGraph::TriggerConnection* connection) const
{
    QelGraph::Trigger* trigger = connection ? connection->getTrigger() : nullptr;
    return trigger ? findUnit(trigger->getTriggerClass()) : nullptr;
}

void SenseReceiverModul::dispatchSenseBegin(Entity* entity, QelGraph::TriggerConnection* connection)
{
    if (SenseReceiverUnit* unit = unitOf(connection))
        unit->senseBegin(entity, connection);
}

void SenseReceiverModul::dispatchSenseEnd(Entity* entity, QelGraph::TriggerConnection* connection)
{
    if (SenseReceiverUnit* unit = unitOf(connection))
        unit->senseEnd(entity, connection);
}

bool SenseReceiverModul::acceptsTriggerClass(Entity* /*entity*/, QelGraph::TriggerClass* triggerClass)
{
    return findUnit(triggerClass) != nullptr;
}

void SenseReceiverModul::collectConnections(Entity* entity, SenseReceiverUnit* unit,
                                            std::vector<QelGraph::TriggerConnection*>& list)
{
    // Without a receiver, as for an entity outside the world, the list stays as it was. The
    // receiver enters a connection before it dispatches the begin and erases it after the end, so
    // a call from either handler still includes that connection.
    SenseReceiverClass* receiver = getReceiver(entity);
    if (!receiver || !unit)
        return;
    for (const auto& [sequence, connection] : receiver->getSensed())
        if (unitOf(connection) == unit)
            list.push_back(connection);
}

SenseReceiverClass* SenseReceiverModul::getReceiver(Entity* entity)
{
    // The item is null until doRegister has run, and an entity may not hold it; both cases read as
    // having no receiver, so callers need only test for null.
    return property_detail::holds(entity, m_receiverItem) ? m_receiverItem->get(entity->getNode()) : nullptr;
}

void SenseReceiverModul::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    // Thinks run from create to destroy, but the receiver exists only between createEntity and
    // destroyEntity, so a null receiver is normal here and only the children think.
    SenseReceiverClass* receiver = getReceiver(entity);
    QelGraph::SenseManager* senses = entity->getServer() ? entity->getServer()->getSenseManager() : nullptr;
    if (receiver && senses)
        senses->requestSenseUpdate(receiver);
}

void SenseReceiverModul::doRegister(CNodeDescription* stateDescription)
{
    // The units are asked for their trigger class before the base registers the children, so
    // getTriggerClass must not depend on anything a unit sets up in its own doRegister. Children
    // that are not units are passed over.
    for (int i = 0; i < getModulCount(); ++i)
        if (auto* unit = dynamic_cast<SenseReceiverUnit*>(getModul(i)))
            addUnit(unit);
    EntityModulContainer::doRegister(stateDescription);
    // The item is added once, however often this runs, because its address is what getReceiver
    // uses for every entity of the class.
    if (!m_receiverItem && stateDescription)
        m_receiverItem =
            static_cast<SenseReceiverItem*>(stateDescription->addItem(new SenseReceiverItem(getName() + u"_sensetemp", 0)));
}

void SenseReceiverModul::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
    entity->addThink(thinkReason);
}

void SenseReceiverModul::destroy(EntityInterface* entity)
{
    // Does nothing when destroyEntity has already taken the receiver away. Otherwise it has to
    // come before the base call, so the child units hear the ends before they are destroyed for
    // this entity.
    removeReceiver(entity);
    entity->decThink(thinkReason);
    EntityModulContainer::destroy(entity);
}

void SenseReceiverModul::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    QelGraph::SenseManager* senses = entity->getServer() ? entity->getServer()->getSenseManager() : nullptr;
    // An entity that already has a receiver keeps it; a second one would overwrite the pointer and
    // leave the first in the graph with no owner.
    if (!senses || !property_detail::holds(entity, m_receiverItem) || getReceiver(entity))
        return;
    auto* receiver = new SenseReceiverClass(this, entity);
    // Held before it joins the graph, so that units asked during the first
    // begins find it.
    m_receiverItem->store(entity->getNode(), receiver);
    senses->addSenseReceiver(receiver);
}

void SenseReceiverModul::destroyEntity(EntityInterface* entity)
{
    removeReceiver(entity);
    EntityModulContainer::destroyEntity(entity);
}

void SenseReceiverModul::removeReceiver(Entity* entity)
{
    SenseReceiverClass* receiver = getReceiver(entity);
    if (!receiver)
        return;
    // The units see every connection still sensed end while the receiver
    // is held.
    if (QelGraph::SenseManager* senses = entity->getServer() ? entity->getServer()->getSenseManager() : nullptr)
        senses->removeSenseReceiver(receiver);
    // Leaving the graph calls the units' senseEnd, and a handler may get back here for the same
    // entity. The inner call then empties the slot and deletes the receiver, and this comparison
    // keeps the outer call from deleting it again.
    if (getReceiver(entity) == receiver) {
        m_receiverItem->store(entity->getNode(), nullptr);
        delete receiver;
    }
}

} // namespace QelGame
