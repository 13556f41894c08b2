/*
 * Holds the link from an entity to a foreign one in a registered per-entity item, and counts
 * nested forwarding calls. The depth counter is shared by all foreign modules, so a chain that
 * mixes kinds is bounded as a whole.
 */
#include "terminal/TerminalSupport.h"

#include <string>

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"

namespace QelGame::terminal_detail {

namespace {

// Everything here runs in the server's tick on the main thread.
int g_forwardDepth = 0;

} // namespace

GameEntity* gameClassOf(Entity* entity)
{
    EntityClass* cls = entity ? entity->getGameEntity() : nullptr;
    return asGameEntity(cls);
}

void ForeignEntityItem::add(CNodeDescription* description, const CQelString& modulName)
{
    if (!m_item && description)
        m_item = static_cast<CEntityItem*>(
            description->addItem(new CEntityItem(modulName + u"ForeignCommand", 0, false)));
}

// The check has to come before getNode, which is called on the entity itself.
Entity* ForeignEntityItem::get(Entity* entity) const
{
    return property_detail::holds(entity, m_item) ? m_item->getEntity(entity->getNode()) : nullptr;
}

void ForeignEntityItem::set(Entity* entity, Entity* foreign) const
{
    if (property_detail::holds(entity, m_item))
        m_item->setEntity(entity->getNode(), foreign);
}

void logIndex(const char* modul, const char* operation, int index, int count)
{
    qelLogLine(std::string(modul) + "::" + operation + ": index " + std::to_string(index) + " outside the " +
               std::to_string(count) + " entries");
}

// The depth rises even when the guard refuses, because the destructor lowers it unconditionally.
// Eight nested guards see depths 0 to 7 and pass; the ninth sees 8, refuses, raises the depth to 9
// and logs.
ForwardGuard::ForwardGuard(const char* modul) : m_passable(g_forwardDepth < maxDepth)
{
    ++g_forwardDepth;
    if (!m_passable && g_forwardDepth == maxDepth + 1)
        qelLogLine(std::string(modul) + ": foreign entities show each other; the chain ends here");
}

ForwardGuard::~ForwardGuard() { --g_forwardDepth; }

} // namespace QelGame::terminal_detail
