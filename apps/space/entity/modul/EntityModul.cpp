/*
 * Ties a module to its entity class and keeps its entry in the server's module table in step with
 * its name. The constructor announces the module to the class, setName builds the unique name and
 * enters the module under it, and ownerGone or the destructor takes the entry out again.
 * m_uniqueName remembers the name last used for the table, so removal needs no fresh name from the
 * owner.
 */
#include "modul/EntityModul.h"

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "modul/EntityModulManager.h"
#include "server/ServerCore.h"

namespace QelGame {

namespace {
// The module table of the module's server, null while the server goes.
EntityModulManager* liveTable(EntityClass* owner)
{
    ServerCore* server = owner ? owner->getServer() : nullptr;
    if (!server || server->isDestroying())
        return nullptr;
    return server->getEntityModulManager();
}
} // namespace

EntityModul::EntityModul(EntityClass* owner) : m_owner(owner)
{
    if (m_owner)
        m_classModulIndex = m_owner->addClassModul(this);
}

EntityModul::~EntityModul()
{
    // After ownerGone the remembered name is empty and the owner null, so a module that outlives
    // its class leaves the table alone here.
    if (!m_uniqueName.isEmpty())
        if (EntityModulManager* table = liveTable(m_owner))
            table->remove(m_uniqueName, this);
}

void EntityModul::ownerGone()
{
    if (!m_uniqueName.isEmpty())
        if (EntityModulManager* table = liveTable(m_owner))
            table->remove(m_uniqueName, this);
    // Cleared only after the removal, which needs the remembered name and reaches the table
    // through m_owner.
    m_uniqueName = CQelString();
    m_owner = nullptr;
}

CQelString EntityModul::getClassName()
{
    return CQelString(u"EntityModul");
}

void EntityModul::receiveEvent(EntityInterface* target, Entity* sender, Event* event)
{
    if (event && event->isDirectCaller(target, this))
        event->directCall(target, sender, this);
}

bool EntityModul::belongsToEntity(Entity* entity)
{
    return entity && entity->getEntityClass() == m_owner;
}

ServerCore* EntityModul::getServer()
{
    return m_owner ? m_owner->getServer() : nullptr;
}

NetSystem* EntityModul::getNetSystem()
{
    return m_owner ? m_owner->getNetSystem() : nullptr;
}

EntityModul* EntityModul::getEntityParent()
{
    return dynamic_cast<EntityModul*>(m_parent);
}

void EntityModul::setName(const CQelString& name)
{
    m_name = name;
    if (!m_owner)
        return;
    const CQelString unique = getUniqueName();
    EntityModulManager* table = liveTable(m_owner);
    // A renamed module leaves no entry behind that would outlive it.
    if (table && !m_uniqueName.isEmpty() && !(m_uniqueName == unique))
        table->remove(m_uniqueName, this);
    m_uniqueName = unique;
    // Setting the same name twice skips the removal, and add then leaves the existing entry as it
    // is.
    if (table)
        table->add(unique, this);
}

CQelString EntityModul::getUniqueName()
{
    return m_owner ? m_owner->makeModulName(m_name) : CQelString();
}

} // namespace QelGame
