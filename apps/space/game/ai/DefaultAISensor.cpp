/*
 * Turns AI events into item writes followed by state machine notifications. A send operation first
 * stores its data through the setEvent methods and then calls notify, so whoever reacts to the id
 * can fetch the details with the getEvent methods. The sensor belongs to the entity class and is
 * shared by its entities: its members are item handles and the two id maps, while the values lie
 * in the entity's own state block. Until doRegister has run, the handles are null.
 */
#include "ai/DefaultAISensor.h"

#include "entity/EntityItem.h"
#include "modul/NestedSource.h"

namespace QelGame {


DefaultAISensor::~DefaultAISensor()
{
    // The items are not deleted here, because the state description owns them.
    m_typeNotify.clear();
    m_damageNotify.clear();
}

void DefaultAISensor::doRegister(CNodeDescription* stateDescription)
{
    BaseAIEventSender::doRegister(stateDescription);
    // The base registration runs even without a description; the items need one to be added to.
    if (!stateDescription)
        return;
    property_detail::addDefaultItem(stateDescription, m_position, getName() + u"Position", CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_direction, getName() + u"Direction", CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_strength, getName() + u"Strength", 0.0f);
    property_detail::addDefaultItem(stateDescription, m_type, getName() + u"Type", 0);
    // The null test keeps a repeated registration from adding a second entity item and moving the
    // handle to it.
    if (!m_entity)
        m_entity = static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(getName() + u"Entity", 0, false)));
}

// ------------------------------------------------------------ sending

void DefaultAISensor::send1000(Entity* entity, const CVector3& position, const CVector3& direction, Entity* other)
{
    // Strength and Type are not written, so their getters still return what an earlier event left
    // there.
    setEventPosition(entity, position);
    setEventDirection(entity, direction);
    setEventEntity(entity, other);
    notify(entity, 1000);
}

// This event and 1002 carry no data: items read after them still describe an older event.
void DefaultAISensor::send1001(Entity* entity) { notify(entity, 1001); }
void DefaultAISensor::send1002(Entity* entity) { notify(entity, 1002); }

void DefaultAISensor::sendHurt(Entity* entity, const CVector3& position, const CVector3& direction, int damageType,
                               Entity* attacker)
{
    setEventPosition(entity, position);
    setEventDirection(entity, direction);
    setEventEntity(entity, attacker);
    setEventType(entity, damageType);
    // The specific id goes out before the general one. With addDamageNotify(2, 1500), damage type
    // 2 sends 1500 and then 1008, while an unmapped type 3 sends 1008 alone.
    auto mapped = m_damageNotify.find(damageType);
    if (mapped != m_damageNotify.end())
        notify(entity, mapped->second);
    notify(entity, niHurt);
}

void DefaultAISensor::sendTypedPosition(Entity* entity, int type, float /*unused*/, const CVector3& point)
{
    setEventPosition(entity, point);
    // Without an entity the point itself serves as the offset.
    CVector3 direction = entity ? point - entity->ei_getPosition() : point;
    const float length = direction.length();
    // Guards the division when the point coincides with the entity. An entity at (1, 0, 0) and a
    // point at (4, 4, 0) give the offset (3, 4, 0), length 5 and direction (0.6, 0.8, 0).
    if (length >= 0.00001f)
        direction = direction * (1.0f / length);
    setEventDirection(entity, direction);
    setEventType(entity, type);
    // Unlike sendHurt there is no general id to fall back on: an unmapped type updates the items
    // but notifies nobody.
    auto mapped = m_typeNotify.find(type);
    if (mapped != m_typeNotify.end())
        notify(entity, mapped->second);
}

void DefaultAISensor::sendEnemyFound(Entity* entity, const CVector3& position, Entity* other)
{
    sendPositionEvent(entity, niEnemyFound, position, other);
}

void DefaultAISensor::sendEnemyLost(Entity* entity, const CVector3& position, Entity* other)
{
    sendPositionEvent(entity, niEnemyLost, position, other);
}

void DefaultAISensor::send1009(Entity* entity, const CVector3& position, Entity* other)
{
    sendPositionEvent(entity, 1009, position, other);
}

void DefaultAISensor::send1010(Entity* entity, const CVector3& position, Entity* other)
{
    sendPositionEvent(entity, 1010, position, other);
}

void DefaultAISensor::send1011(Entity* entity, const CVector3& position, Entity* other)
{
    sendPositionEvent(entity, 1011, position, other);
}

void DefaultAISensor::sendPositionEvent(Entity* entity, int id, const CVector3& position, Entity* other)
{
    // Shared by the found, lost and 1009 to 1011 events. Direction, Strength and Type keep their
    // older values.
    setEventPosition(entity, position);
    setEventEntity(entity, other);
    notify(entity, id);
}

void DefaultAISensor::sendDirectionEvent(Entity* entity, int id, float strength, const CVector3& direction)
{
    setEventDirection(entity, direction);
    setEventStrength(entity, strength);
    notify(entity, id);
}

// ------------------------------------------------------------ the items

CVector3 DefaultAISensor::getEventPosition(Entity* entity) { return readItem(entity, m_position); }
CVector3 DefaultAISensor::getEventDirection(Entity* entity) { return readItem(entity, m_direction); }
float DefaultAISensor::getEventStrength(Entity* entity) { return readItem(entity, m_strength); }
int DefaultAISensor::getEventType(Entity* entity) { return readItem(entity, m_type); }

Entity* DefaultAISensor::getEventEntity(Entity* entity)
{
    // holds must come first, since it decides whether the entity's node may be used with this
    // item.
    return property_detail::holds(entity, m_entity) ? m_entity->getEntity(entity->getNode()) : nullptr;
}

void DefaultAISensor::setEventPosition(Entity* entity, const CVector3& p) { writeItem(entity, m_position, p); }
void DefaultAISensor::setEventDirection(Entity* entity, const CVector3& d) { writeItem(entity, m_direction, d); }
void DefaultAISensor::setEventStrength(Entity* entity, float s) { writeItem(entity, m_strength, s); }
void DefaultAISensor::setEventType(Entity* entity, int type) { writeItem(entity, m_type, type); }

void DefaultAISensor::setEventEntity(Entity* entity, Entity* other)
{
    if (property_detail::holds(entity, m_entity))
        m_entity->setEntity(entity->getNode(), other);
}

} // namespace QelGame
