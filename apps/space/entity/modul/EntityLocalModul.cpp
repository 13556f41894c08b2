/*
 * Gives each entity of a class its own local module and passes the entity's life cycle on to it.
 * The anchor's creator makes one shared global part in setupCreator and one local module per
 * entity in create, which stores it in a slot of the entity's data block. So setupCreator and
 * doRegister have to come before create, and the data block has to be laid out after the slot was
 * registered. Later hooks look the module up in the slot and do nothing when it is empty.
 */
#include "modul/EntityLocalModul.h"

#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "io/ReferenceItem.h"
#include "server/ServerCore.h"

namespace QelGame {

// ---------------------------------------------------------------- local module

ServerCore* EntityLocalModul::getServer() const
{
    return m_entity ? m_entity->getServer() : nullptr;
}

NetSystem* EntityLocalModul::getNetSystem() const
{
    ServerCore* server = getServer();
    return server ? server->getNetSystem() : nullptr;
}

NetEntity* EntityLocalModul::getNetEntity() const
{
    return m_entity ? m_entity->getEntity() : nullptr;
}

// ---------------------------------------------------------------- creator

EntityLocalModul* EntityLocalModul_Creator::createLocalModul(EntityLocalModulAnchor* anchor,
                                                             EntityGlobalModul* global, EntityInterface* entity)
{
    return new EntityLocalModul(anchor, global, entity);
}

EntityGlobalModul* EntityLocalModul_Creator::createGlobalModul(EntityLocalModulAnchor* anchor)
{
    return new EntityGlobalModul(anchor);
}

// ---------------------------------------------------------------- anchor

EntityLocalModulAnchor::~EntityLocalModulAnchor()
{
    // The global part goes before the creator that made it; written out, this order does not
    // depend on the order of the members.
    m_global = nullptr;
    m_creator = nullptr;
}

void EntityLocalModulAnchor::setupCreator(EntityLocalModul_Creator* creator)
{
    // Keeps the creator alive through createGlobalModul, even if that call replaces m_creator.
    qel_refptr<EntityLocalModul_Creator> hold(creator);
    m_creator = creator;
    // A null creator clears the global part too. Local modules made earlier keep a plain pointer
    // to the former part, hence the rule to set the creator before the first entity.
    m_global = creator ? creator->createGlobalModul(this) : nullptr;
}

namespace {
// Whether the entity's data block has room for the slot (a block laid out
// before the class was compiled has none).
bool holdsSlot(EntityInterface* entity, CNodeItem* slot)
{
    // A slot at position 24 with size 8 needs a block of at least 32; in a block of 24 it would
    // lie past the end, so get and set must not touch it.
    CNode* node = entity ? entity->getNode() : nullptr;
    return node && slot && slot->getPosition() + slot->getSize() <= node->getSize();
}
} // namespace

EntityLocalModul* EntityLocalModulAnchor::getInstance(EntityInterface* entity)
{
    return holdsSlot(entity, m_localSlot) ? m_localSlot->get(entity->getNode()) : nullptr;
}

void EntityLocalModulAnchor::setInstance(EntityInterface* entity, EntityLocalModul* local)
{
    qel_refptr<EntityLocalModul> hold(local); // released here when no slot takes it
    if (holdsSlot(entity, m_localSlot))
        m_localSlot->set(entity->getNode(), local);
}

template <class F>
void EntityLocalModulAnchor::forward(EntityInterface* entity, F hook)
{
    // Held for the call: the hook may replace the entity's local module.
    qel_refptr<EntityLocalModul> local(getInstance(entity));
    if (local)
        hook(local.get());
}

void EntityLocalModulAnchor::doRegister(CNodeDescription* stateDescription)
{
    // The children register first, so their items come before the slot.
    EntityModulContainer::doRegister(stateDescription);
    // A second registration adds no second slot. The item is named after the anchor: "ai" gives
    // "aiLocalModul".
    if (stateDescription && !m_localSlot)
        m_localSlot = static_cast<CReferenceItemNoSave<EntityLocalModul>*>(
            stateDescription->addItem(new CReferenceItemNoSave<EntityLocalModul>(getName() + u"LocalModul", 0)));
}

void EntityLocalModulAnchor::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    forward(entity, [&](EntityLocalModul* local) { local->think(seconds); });
}

void EntityLocalModulAnchor::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
    // Tested before the creator is called, so no module is made that could not be stored.
    if (!m_creator || !holdsSlot(entity, m_localSlot))
        return;
    // The module is stored before its create hook runs, so getInstance already finds it there. A
    // module left from an earlier create is released by this.
    setInstance(entity, m_creator->createLocalModul(this, m_global.get(), entity));
    forward(entity, [](EntityLocalModul* local) { local->create(); });
}

void EntityLocalModulAnchor::aftercreate(EntityInterface* entity)
{
    EntityModulContainer::aftercreate(entity);
    forward(entity, [](EntityLocalModul* local) { local->aftercreate(); });
}

void EntityLocalModulAnchor::destroy(EntityInterface* entity)
{
    EntityModulContainer::destroy(entity);
    // The slot is not cleared: the module stays until it is replaced or the entity's node goes,
    // and later hooks still reach it.
    forward(entity, [](EntityLocalModul* local) { local->destroy(); });
}

void EntityLocalModulAnchor::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    // Makes no module itself; the hook is skipped unless create or setInstance has put one in the
    // slot.
    forward(entity, [](EntityLocalModul* local) { local->afterLoad(); });
}

void EntityLocalModulAnchor::beforeSave(EntityInterface* entity)
{
    EntityModulContainer::beforeSave(entity);
    forward(entity, [](EntityLocalModul* local) { local->beforeSave(); });
}

void EntityLocalModulAnchor::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    forward(entity, [](EntityLocalModul* local) { local->createEntity(); });
}

void EntityLocalModulAnchor::destroyEntity(EntityInterface* entity)
{
    // The reverse of createEntity: the local module runs while the children have not yet handled
    // the call, so it can still use what they take down.
    forward(entity, [](EntityLocalModul* local) { local->destroyEntity(); });
    EntityModulContainer::destroyEntity(entity);
}

void EntityLocalModulAnchor::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    EntityModulContainer::notifyAll(entity, code, argument);
    forward(entity, [&](EntityLocalModul* local) { local->notifyAll(code, argument); });
}

} // namespace QelGame
