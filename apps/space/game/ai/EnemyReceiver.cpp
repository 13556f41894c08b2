/*
 * Tracks one enemy per entity from the begin and end of sense connections. senseBegin fills the
 * current item if it is empty, and senseEnd moves that enemy to the lost item and stores its last
 * values. Both change the items first and then report through the default AI sensor. The getters
 * read the current enemy live and turn to the stored values once there is none. selectEnemy
 * switches the enemy from outside, silently.
 */
#include "ai/EnemyReceiver.h"

#include <string>

#include "ai/DefaultAISensor.h"
#include "core/Log.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "property/ItemAccess.h"
#include "sense/Trigger.h"
#include "server/NetInterfaces.h"
#include "text/TextConvert.h"

namespace QelGame {


namespace {

// The entity that emitted the connection's trigger; null once it is gone.
Entity* emitterOf(QelGraph::TriggerConnection* connection)
{
    QelGraph::Trigger* trigger = connection ? connection->getTrigger() : nullptr;
    return trigger ? trigger->getEntity() : nullptr;
}

Entity* entityIn(Entity* entity, CEntityItem* item)
{
    return property_detail::holds(entity, item) ? item->getEntity(entity->getNode()) : nullptr;
}

void setEntityIn(Entity* entity, CEntityItem* item, Entity* value)
{
    if (property_detail::holds(entity, item))
        item->setEntity(entity->getNode(), value);
}

// The entity must not be null. One without a world object counts as standing still.
CVector3 velocityOf(Entity* entity)
{
    NetEntity* net = entity->getEntity();
    return net ? net->getVelocity() : CVector3(0, 0, 0);
}

} // namespace

void EnemyReceiver::doRegister(CNodeDescription* stateDescription)
{
    SenseReceiverUnit::doRegister(stateDescription);
    if (!stateDescription)
        return;
    // One test covers both entity items because their handles are set together; a repeated call
    // adds neither again.
    if (!m_current) {
        m_current =
            static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(getName() + u"CurrentEntity", 0, false)));
        m_lost = static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(getName() + u"LostEntity", 0, false)));
    }
    property_detail::addDefaultItem(stateDescription, m_lastPosition, getName() + u"LastPosition", CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_lastHeading, getName() + u"LastHeading", CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_lastVelocity, getName() + u"LastVelocity", CVector3(0, 0, 0));
}

bool EnemyReceiver::mayTarget(Entity* candidate)
{
    // Tests a single bit: flags 6 (4 + 2) rule the candidate out, flags 3 (2 + 1) do not.
    return candidate && (candidate->getModifyFlags() & noTargetFlag) == 0;
}

DefaultAISensor* EnemyReceiver::sensorOf(Entity* entity)
{
    // A null result costs only the notification, as the callers have already updated the items by
    // then.
    GameEntity* game = gameClassOf(entity);
    DefaultAISensor* sensor = game ? game->getDefaultAISensor() : nullptr;
    if (!sensor)
        qelLogLine("EnemyReceiver " + toUtf8(getName()) + ": the entity's class has no default AI sensor, not notified");
    return sensor;
}

void EnemyReceiver::setEnemy(Entity* entity, Entity* enemy)
{
    // A new enemy clears the lost one, but the last position, heading and velocity stay until the
    // next loss overwrites them.
    setEntityIn(entity, m_current, enemy);
    setEntityIn(entity, m_lost, nullptr);
}

void EnemyReceiver::senseBegin(Entity* entity, QelGraph::TriggerConnection* connection)
{
    // The first sensed enemy wins; later ones are ignored while it is held, and they are not
    // queued.
    if (hasEnemy(entity))
        return;
    Entity* candidate = emitterOf(connection);
    // If the state block cannot hold the current item, the enemy could not be remembered and every
    // new connection would be announced as a find.
    if (!mayTarget(candidate) || !property_detail::holds(entity, m_current))
        return;
    setEnemy(entity, candidate);
    if (DefaultAISensor* sensor = sensorOf(entity))
        sensor->sendEnemyFound(entity, candidate->getPosition(), candidate);
}

void EnemyReceiver::senseEnd(Entity* entity, QelGraph::TriggerConnection* connection)
{
    Entity* lost = emitterOf(connection);
    // The null test matters: without an enemy, getEnemy returns null too, and a vanished emitter
    // would pass as the current enemy.
    if (!lost || lost != getEnemy(entity))
        return;
    // Held while the items change: the current item may hold the last
    // reference.
    qel_refptr<Entity> hold(lost);
    // Written item by item, since setEnemy would clear the lost item as well.
    setEntityIn(entity, m_current, nullptr);
    setEntityIn(entity, m_lost, lost);
    // Without its world object the lost enemy's place is unknown: the last
    // values stay where they were rather than jump to the origin.
    if (lost->getEntity()) {
        writeItem(entity, m_lastPosition, lost->getPosition());
        writeItem(entity, m_lastVelocity, velocityOf(lost));
        writeItem(entity, m_lastHeading, lost->getDirection());
    }
    // The position comes from the item, not from the lost entity, so an enemy without a world
    // object is reported at the place stored earlier, or at the origin if none was ever stored.
    if (DefaultAISensor* sensor = sensorOf(entity))
        sensor->sendEnemyLost(entity, readItem(entity, m_lastPosition), lost);
}

Entity* EnemyReceiver::getEnemy(Entity* entity)
{
    return entityIn(entity, m_current);
}

Entity* EnemyReceiver::getLostEntity(Entity* entity)
{
    return entityIn(entity, m_lost);
}

bool EnemyReceiver::hasEnemy(Entity* entity)
{
    return getEnemy(entity) != nullptr;
}

CVector3 EnemyReceiver::getEnemyPosition(Entity* entity)
{
    // The fallback depends on having no enemy, not on the values: a resting enemy yields zero
    // velocity, not the stored one.
    if (Entity* enemy = getEnemy(entity))
        return enemy->getPosition();
    return readItem(entity, m_lastPosition);
}

CVector3 EnemyReceiver::getEnemyVelocity(Entity* entity)
{
    if (Entity* enemy = getEnemy(entity))
        return velocityOf(enemy);
    return readItem(entity, m_lastVelocity);
}

CVector3 EnemyReceiver::getEnemyHeading(Entity* entity)
{
    if (Entity* enemy = getEnemy(entity))
        return enemy->getDirection();
    return readItem(entity, m_lastHeading);
}

float EnemyReceiver::getEnemyRadius(Entity* entity)
{
    Entity* enemy = getEnemy(entity);
    return enemy ? enemy->getEntityRadius() : 0.0f;
}

bool EnemyReceiver::selectEnemy(Entity* entity, Entity* candidate)
{
    // Checked up front so that true is returned only when the state block has room for the choice.
    if (!candidate || !property_detail::holds(entity, m_current))
        return false;
    std::vector<QelGraph::TriggerConnection*> connections;
    getConnections(entity, connections);
    if (!mayTarget(candidate))
        return false;
    // Only an entity that currently emits one of this receiver's connections is accepted. That way
    // a later senseEnd can release it again; the end of the replaced enemy's connection is then
    // ignored, as it is no longer current.
    for (QelGraph::TriggerConnection* connection : connections)
        if (emitterOf(connection) == candidate) {
            setEnemy(entity, candidate);
            return true;
        }
    // Not sensed: the enemy held so far stays in place.
    return false;
}

} // namespace QelGame
