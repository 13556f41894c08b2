/*
 * Creates an entity for the creating entity by one of two routes. With a class set, or one just
 * found by its late name, createOfClass builds the instance itself, hands it direction, ignored
 * entity and text, and takes it through its creation steps. With neither, the server's factory
 * makes the entity from a name, and the text and direction source play no part. Both the late
 * lookup and the named route need the entity's server to be a Server.
 */
#include "creator/EntityCreatorModul.h"

#include <string>

#include "core/Log.h"
#include "creator/EntityCreatorEvents.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "movement/LineMovementModul.h"
#include "property/EntityInstanceProperty.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_EntityCreatorModul_createInstance);

// Defined where EntityClass is a complete type, since destroying m_entityClass lets go of a
// reference to it.
EntityCreatorModul::~EntityCreatorModul() = default;

void EntityCreatorModul::setEntityClass(EntityClass* entityClass) { m_entityClass = entityClass; }

Entity* EntityCreatorModul::createInstance(EntityInterface* entity, const CVector3& position,
                                           const CVector3& rotation, const CQelString& text)
{
    if (!entity)
        return nullptr;
    NetRotation turn;
    turn.flag = false;
    turn.angles = rotation;
    turn.number = 0;
    // A failed late lookup ends the creation here and does not fall back to the class-name source.
    // Once found, the class stays in m_entityClass, so later calls skip the lookup.
    if (!m_entityClass && !m_lateClassName.isEmpty() && !resolveLateClass(entity))
        return nullptr;
    if (m_entityClass)
        return createOfClass(entity, position, turn, text);

    const CQelString name = m_className ? m_className->getValue(entity) : CQelString();
    Server* server = dynamic_cast<Server*>(entity->getServer());
    if (!server) {
        qelLogLine("EntityCreatorModul: no game server makes " + toUtf8(name) + "; no entity made");
        return nullptr;
    }
    return server->getEntityFactory()->createEntity(name, position, turn);
}

bool EntityCreatorModul::resolveLateClass(EntityInterface* entity)
{
    auto* server = dynamic_cast<Server*>(entity->getServer());
    EntityClass* found = server ? server->getEntityFactory()->findEntityClass(m_lateClassName) : nullptr;
    if (!found) {
        qelLogLine("EntityCreatorModul: no entity class is registered as " + toUtf8(m_lateClassName) +
                   "; no entity made");
        return false;
    }
    m_entityClass = found;
    return true;
}

Entity* EntityCreatorModul::createOfClass(EntityInterface* entity, const CVector3& position,
                                          const NetRotation& rotation, const CQelString& text)
{
    // Held while it is set up; afterwards the world list holds it.
    qel_refptr<EntityInstance> made(new EntityInstance(entity->getServer(), m_entityClass.get()));
    // A class that is no GameEntity leaves game null, and line with it, so the direction and
    // ignored entity are set only for a class whose movement is a LineMovementModul.
    auto* game = dynamic_cast<GameEntity*>(m_entityClass.get());
    if (auto* line = dynamic_cast<LineMovementModul*>(game ? game->getMovement() : nullptr)) {
        line->setStartDirection(made.get(), m_direction ? m_direction->getValue(entity) : CVector3(1, 1, 1));
        // A shot's owner is whoever holds the weapon that fired it.
        Entity* holder = entity->getInventoryParent();
        line->setIgnoredEntity(made.get(), holder ? holder : entity);
    }
    // Only a module of the new entity's own class finds its item in the
    // entity's block.
    if (m_valueModul && m_valueModul->belongsToEntity(made.get()))
        m_valueModul->setValue(made.get(), text);
    made->create();
    made->setEntityState(esWorld);
    made->aftercreate();
    made->ei_setPosition(position);
    made->ei_setRotation(rotation);
    // A count of 1 means that made is the last holder, so its release on return would leave the
    // caller a dangling pointer. With a second holder, such as the world list, the raw pointer
    // outlives made.
    if (made->getRefCount() == 1)
        return nullptr; // it left the world while it was set up and ends here
    return made.get();
}

} // namespace QelGame
