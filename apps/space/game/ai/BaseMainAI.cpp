/*
 * Every life cycle call of the state is passed on to the behaviour object that getInstance finds
 * in the entity's data or makes on the spot. Starting calls run the base state machine first and
 * the object second, while destroy and exit run the object first, so it still sees the state
 * before the base tears it down. The module itself holds only the item that locates the object, so
 * per-entity data belongs in the instance. A derived behaviour has to be installed before create
 * reaches getInstance, or a plain BaseMainAIInstance is made and initialised instead.
 */
#include "ai/BaseMainAI.h"

#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"

namespace QelGame {

void BaseMainAIInstance::init(BaseMainAI* modul, Entity* entity)
{
    m_modul = modul;
    m_entity = entity;
    m_root = modul ? modul->getRootStateMachine() : nullptr;
}

void BaseMainAIInstance::onThink(double /*seconds*/)
{
    if (m_entity)
        (void)m_entity->getEntityState();
}

void BaseMainAI::doRegister(CNodeDescription* stateDescription)
{
    BaseStateMachine::doRegister(stateDescription);
    // The guard keeps the first item when registration runs again; the pointer is later used to
    // find the instance in each entity's node.
    if (!m_item && stateDescription)
        m_item = static_cast<BaseMainAIInstanceItem*>(
            stateDescription->addItem(new BaseMainAIInstanceItem(getName() + u"AIInstance", 0)));
}

BaseMainAIInstance* BaseMainAI::getInstance(Entity* entity)
{
    if (!property_detail::holds(entity, m_item))
        return nullptr;
    if (BaseMainAIInstance* instance = m_item->get(entity->getNode()))
        return instance;
    // The local reference ends on return, so from then on the item's own reference is what keeps
    // the new object alive. An object made here has not been through init; create does that.
    qel_refptr<BaseMainAIInstance> made(new BaseMainAIInstance());
    m_item->set(entity->getNode(), made.get());
    return made.get();
}

void BaseMainAI::setInstance(Entity* entity, BaseMainAIInstance* instance)
{
    if (property_detail::holds(entity, m_item))
        m_item->set(entity->getNode(), instance);
}

void BaseMainAI::create(EntityInterface* entity)
{
    BaseStateMachine::create(entity);
    if (BaseMainAIInstance* instance = getInstance(entity)) {
        // init comes before onCreate so that the hook can already use the module, entity and root
        // state machine.
        instance->init(this, entity);
        instance->onCreate();
    }
}

void BaseMainAI::aftercreate(EntityInterface* entity)
{
    BaseStateMachine::aftercreate(entity);
    if (BaseMainAIInstance* instance = getInstance(entity))
        instance->onAfterCreate();
}

void BaseMainAI::destroy(EntityInterface* entity)
{
    if (BaseMainAIInstance* instance = getInstance(entity))
        instance->onDestroy();
    BaseStateMachine::destroy(entity);
}

void BaseMainAI::afterLoad(EntityInterface* entity)
{
    BaseStateMachine::afterLoad(entity);
    if (BaseMainAIInstance* instance = getInstance(entity))
        instance->onAfterLoad();
}

void BaseMainAI::beforeSave(EntityInterface* entity)
{
    BaseStateMachine::beforeSave(entity);
    if (BaseMainAIInstance* instance = getInstance(entity))
        instance->onBeforeSave();
}

void BaseMainAI::think(EntityInterface* entity, double seconds)
{
    BaseStateMachine::think(entity, seconds);
    // The state is tested after the base pass, so an entity that left the world during that pass
    // gets no onThink.
    if (entity && entity->getEntityState() == esWorld)
        if (BaseMainAIInstance* instance = getInstance(entity))
            instance->onThink(seconds);
}

void BaseMainAI::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    if (BaseMainAIInstance* instance = getInstance(entity))
        instance->onEnter();
}

void BaseMainAI::sendExitEvent(Entity* entity)
{
    if (BaseMainAIInstance* instance = getInstance(entity))
        instance->onExit();
    BaseStateMachine::sendExitEvent(entity);
}

void BaseMainAI::notify(Entity* entity, int id)
{
    // Handling the id may already switch the state, so onNotify can arrive after this state's
    // onExit. It is called whether or not the id caused a change.
    handleNotify(entity, id);
    if (BaseMainAIInstance* instance = getInstance(entity))
        instance->onNotify(id);
}

} // namespace QelGame
