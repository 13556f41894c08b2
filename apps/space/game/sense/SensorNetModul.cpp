#include "sense/SensorNetModul.h"

#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "modul/SensorReceiverModul.h"
#include "movement/SensorMovementModul.h"

namespace QelGame {

namespace {
const char* const kGiveBackReason = "SensorMovementModul::destroyEntity";

GameClassDescription* descriptionOf(Entity* entity)
{
    EntityClass* cls = entity ? entity->getEntityClass() : nullptr;
    return cls ? cls->getClassDescription() : nullptr;
}
} // namespace

Entity* SensorNetModul::instanceOf(NetEntity* object)
{
    return object ? dynamic_cast<EntityInstance*>(object->getUserData()) : nullptr;
}

bool SensorNetModul::wantEntity(NetEntity* object)
{
    Entity* entity = instanceOf(object);
    return entity && m_modul && m_modul->wantEntity(m_sensor, entity);
}

template <class F>
void SensorNetModul::countingThinks(F report)
{
    const int before = m_sensor ? m_sensor->getThinkCount() : 0;
    report();
    if (m_sensor) {
        m_heldThinks += m_sensor->getThinkCount() - before;
        if (m_heldThinks < 0)
            m_heldThinks = 0;
    }
}

void SensorNetModul::enterObject(NetEntity* object)
{
    Entity* entity = instanceOf(object);
    if (!entity)
        return;
    Inside& inside = m_inside[entity];
    if (!inside.entity)
        inside.entity = entity;
    // The set holds the entity while the receiver hears of it.
    qel_refptr<Entity> hold(entity);
    if (m_modul)
        countingThinks([&] { m_modul->enterObject(m_sensor, entity); });
}

void SensorNetModul::exitObject(NetEntity* object)
{
    Entity* entity = instanceOf(object);
    if (!entity)
        return;
    qel_refptr<Entity> hold(entity);
    if (m_modul)
        countingThinks([&] { m_modul->exitObject(m_sensor, entity); });
    m_inside.erase(entity);
}

SensorReceiverModul* SensorNetModul::receiverOf(Inside& inside)
{
    GameClassDescription* description = descriptionOf(inside.entity.get());
    const unsigned stamp = m_modul->getReceiverStamp();
    if (description != inside.description || stamp != inside.receiverStamp) {
        inside.description = description;
        inside.receiverStamp = stamp;
        inside.receiver = m_modul->getReceiver(description);
    }
    return inside.receiver;
}

bool SensorNetModul::enumObjects(SensorReceiverModul* receiver, EntityEnumerator* enumerator)
{
    if (!m_modul || !receiver || !enumerator)
        return true;
    for (auto it = m_inside.begin(); it != m_inside.end();) {
        if (receiverOf(it->second) != receiver) {
            ++it;
            continue;
        }
        Entity* key = it->first;
        qel_refptr<Entity> hold(it->second.entity);
        if (!enumerator->onEntity(key))
            return false;
        it = m_inside.upper_bound(key);
    }
    return true;
}

void SensorNetModul::giveBackThinks()
{
    for (; m_heldThinks > 0; --m_heldThinks)
        if (m_sensor)
            m_sensor->decThink(kGiveBackReason);
}

} // namespace QelGame
