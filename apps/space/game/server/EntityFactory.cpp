/*
 * One map owns the registrations, keyed by their own address, and two name maps point into it
 * without owning. Name entries therefore have to go before the registration they point to. Both
 * create calls look up a registration in their own name map and meet in instantiate(), which
 * treats an unknown name and a registration without class alike and takes the new entity through
 * its setup in a fixed order.
 */
#include "server/EntityFactory.h"

#include <string>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "entity/DeclarationFile.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace QelGame {

EntityDescription::EntityDescription(const CQelString& name, const CQelString& className, EntityClass* entityClass)
    : m_name(name), m_className(className), m_class(entityClass)
{
}

EntityDescription::~EntityDescription() = default;

EntityFactory::EntityFactory(Server* server) : m_server(server) {}

EntityFactory::~EntityFactory()
{
    // Done in the body, while the maps are still alive, because a class released here may call
    // back into the factory.
    clear();
}

void EntityFactory::addEntityClass(const CQelString& name, const CQelString& className, EntityClass* entityClass)
{
    auto owned = std::make_unique<EntityDescription>(name, className, entityClass);
    // Taken before the move, since owned is empty afterwards and the name maps need the address.
    EntityDescription* description = owned.get();
    m_descriptions.emplace(description, std::move(owned));
    // emplace leaves an existing key alone, which is what makes the first registration win; an
    // assignment through the index operator would redirect the name to the later one.
    m_byName.emplace(name, description);
    if (!className.isEmpty())
        m_byClassName.emplace(className, description);
    // Only a game entity class has an editor declaration collector.
    if (!entityClass || className.isEmpty() || !m_server)
        return;
    appendClassDeclaration(m_server->getEditorDeclarationText(), entityClass->getEditor(), className);
}

void EntityFactory::removeEntityClass(const CQelString& name)
{
    auto it = m_byName.find(name);
    if (it == m_byName.end()) {
        qelLogLine("EntityFactory: no entity class is registered as " + toUtf8(name) + "; nothing removed");
        return;
    }
    EntityDescription* description = it->second;
    m_byName.erase(it);
    if (!description->getEditorClassName().isEmpty()) {
        auto byClass = m_byClassName.find(description->getEditorClassName());
        // The editor name may belong to another registration. If "a" and then "b" were added with
        // editor name "X", removing "b" must leave "X" leading to "a".
        if (byClass != m_byClassName.end() && byClass->second == description)
            m_byClassName.erase(byClass);
    }
    // This destroys the description and drops its class reference, so it comes after the last use
    // of its names. A shadowed registration of the same name is not moved up: the name is unknown
    // from now on.
    m_descriptions.erase(description);
}

EntityClass* EntityFactory::findEntityClass(const CQelString& name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second->getEntityClass();
}

EntityClass* EntityFactory::findEntityClassByClassName(const CQelString& className) const
{
    auto it = m_byClassName.find(className);
    return it == m_byClassName.end() ? nullptr : it->second->getEntityClass();
}

Entity* EntityFactory::createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation)
{
    auto it = m_byName.find(name);
    return instantiate(it == m_byName.end() ? nullptr : it->second, name, position, rotation, nullptr);
}

Entity* EntityFactory::createEntityByClassName(const CQelString& className, const CVector3& position,
                                               const NetRotation& rotation, CQelOB* netGroup)
{
    auto it = m_byClassName.find(className);
    return instantiate(it == m_byClassName.end() ? nullptr : it->second, className, position, rotation, netGroup);
}

Entity* EntityFactory::instantiate(EntityDescription* description, const CQelString& key, const CVector3& position,
                                   const NetRotation& rotation, CQelOB* netGroup)
{
    EntityClass* entityClass = description ? description->getEntityClass() : nullptr;
    if (!entityClass) {
        qelLogLine("EntityFactory: no entity class is registered as " + toUtf8(key) + "; no entity made");
        return nullptr;
    }
    auto* entity = new EntityInstance(m_server, entityClass);
    // Held while it is set up: a module may take it out of the world again.
    qel_refptr<EntityInstance> hold(entity);
    entity->setNetGroup(netGroup);
    entity->create();
    entity->setEntityState(esWorld);
    entity->ei_setPosition(position);
    entity->ei_setRotation(rotation);
    entity->aftercreate();
    // A count of 1 means that only hold is left, so returning null here destroys the entity.
    if (entity->getRefCount() == 1) {
        // Nothing keeps it (it left the world while being set up): it ends
        // here rather than reaching the caller as a dangling pointer.
        qelLogLine("EntityFactory: the new entity of " + toUtf8(key) + " left the world while set up");
        return nullptr;
    }
    // The caller gets an uncounted pointer: hold lets go on return, and the references counted
    // above keep the entity alive.
    return entity;
}

void EntityFactory::clear()
{
    m_byName.clear();
    m_byClassName.clear();
    // Classes released here may still reach the factory: it is empty first.
    auto descriptions = std::move(m_descriptions);
    // A moved-from map is only promised to be valid, not empty, so it is cleared before the next
    // line releases the classes.
    m_descriptions.clear();
    descriptions.clear();
}

} // namespace QelGame
