/*
 * Reduces an entity to its code and looks the entity up again on each get, which gives null when
 * there is no server.
 */
#include "event/EventEntityParam.h"

#include "entity/Entity.h"
#include "server/ServerCore.h"

namespace QelGame {

void EventEntityParam::set(Entity* entity)
{
    m_code = entity ? entity->getEntityCode() : SCode();
}

Entity* EventEntityParam::get() const
{
    ServerCore* server = ServerCore::getInstance();
    if (m_code.isNull() || !server)
        return nullptr;
    return server->getEntityCodeManager()->findEntity(m_code);
}

} // namespace QelGame
