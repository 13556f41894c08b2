/*
 * Links sensor volumes to receiver modules. createEntity gives an entity its SensorNetModul, which
 * is recorded both in the entity's item and in m_sensors; entering and leaving entities are then
 * passed to the receiver found through their class description. destroyEntity and destroy share
 * endSensor, which clears both records, so whichever comes second finds nothing left to end.
 */
#include "movement/SensorMovementModul.h"

#include <algorithm>
#include <set>

#include "class/ModulTable.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "modul/SensorReceiverModul.h"
#include "property/ItemAccess.h"
#include "sense/SensorNetModul.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(SensorMovementModul, SCode(SensorMovementModul::classNumber), rowSensorMovementModul);

SensorMovementModul::~SensorMovementModul()
{
    // endSensor takes a sensor off the list when it ends it, so the ones deleted here have not
    // been ended before.
    for (SensorNetModul* sensor : m_sensors)
        delete sensor;
}

SensorReceiverModul* SensorMovementModul::getReceiver(GameClassDescription* description) const
{
    auto it = description ? m_receivers.find(description) : m_receivers.end();
    return it == m_receivers.end() ? nullptr : it->second.receiver;
}

SensorReceiverModul* SensorMovementModul::getReceiverOf(Entity* entity) const
{
    EntityClass* cls = entity ? entity->getEntityClass() : nullptr;
    return cls ? getReceiver(cls->getClassDescription()) : nullptr;
}

bool SensorMovementModul::wantEntity(EntityInterface* /*sensor*/, Entity* entity)
{
    return getReceiverOf(entity) != nullptr;
}

void SensorMovementModul::enterObject(EntityInterface* sensor, Entity* entity)
{
    if (SensorReceiverModul* receiver = getReceiverOf(entity))
        receiver->enterObject(sensor, entity);
}

void SensorMovementModul::exitObject(EntityInterface* sensor, Entity* entity)
{
    if (SensorReceiverModul* receiver = getReceiverOf(entity))
        receiver->leaveObject(sensor, entity);
}

void SensorMovementModul::getObjects(EntityInterface* sensor, SensorReceiverModul* receiver, std::vector<Entity*>& list)
{
    EntityListGenerator generator(&list);
    enumObjects(sensor, receiver, &generator);
}

bool SensorMovementModul::enumObjects(EntityInterface* sensor, SensorReceiverModul* receiver,
                                      EntityEnumerator* enumerator)
{
    SensorNetModul* net = getSensorNetModul(sensor);
    return net ? net->enumObjects(receiver, enumerator) : true;
}

void SensorMovementModul::addReceiver(GameClassDescription* description, SensorReceiverModul* receiver)
{
    if (!receiver)
        return;
    // Happens even when the description is null or is already mapped to another receiver.
    receiver->setSensorMovementModul(this);
    // Depth first in child order, each description once.
    std::set<GameClassDescription*> seen;
    std::vector<GameClassDescription*> pending;
    if (description)
        pending.push_back(description);
    while (!pending.empty()) {
        GameClassDescription* d = pending.back();
        pending.pop_back();
        // A description below two parents can be pending twice, so the check is made when it is
        // taken off the stack.
        if (!seen.insert(d).second)
            continue;
        d->lock();
        // emplace leaves an existing entry alone and the stamp with it, but the walk still goes on
        // below. Registering a parent of two children, one of them already mapped, raises the
        // stamp by 2.
        if (m_receivers.emplace(d, Receiver{qel_refptr<GameClassDescription>(d), receiver}).second)
            ++m_receiverStamp;
        // Pushed from last to first because the stack hands back the newest: children A, B, C go
        // in as C, B, A and A is visited first.
        for (int i = d->getChildCount() - 1; i >= 0; --i)
            if (GameClassDescription* child = d->getChild(i))
                pending.push_back(child);
    }
}

SensorNetModul* SensorMovementModul::getSensorNetModul(EntityInterface* entity)
{
    // The item is untyped; the cast holds because this class writes only a SensorNetModul pointer
    // or null into it.
    return static_cast<SensorNetModul*>(property_detail::readItem<void*>(entity, m_sensorItem, nullptr));
}

void SensorMovementModul::doRegister(CNodeDescription* stateDescription)
{
    BaseMovementModul::doRegister(stateDescription);
    property_detail::addDefaultItem<void*>(stateDescription, m_sensorItem, getName() + u"_sensor", nullptr);
}

void SensorMovementModul::createEntity(EntityInterface* entity)
{
    BaseMovementModul::createEntity(entity);
    if (!entity)
        return;
    SensorNetModul* sensor = getSensorNetModul(entity);
    // An entity without room for the item gets no callback, since it could not be found again. One
    // that already has a callback keeps it, so a repeated call makes no second one.
    if (!sensor && property_detail::holds(entity, m_sensorItem)) {
        sensor = new SensorNetModul(this, entity);
        m_sensors.push_back(sensor);
        property_detail::writeItem<void*>(entity, m_sensorItem, sensor);
    }
    if (NetEntity* net = entity->ei_getEntity(); net && sensor)
        net->setSensorMoveType(sensor);
    entity->restoreEntityNode();
}

void SensorMovementModul::endSensor(EntityInterface* entity)
{
    SensorNetModul* sensor = getSensorNetModul(entity);
    if (!sensor)
        return;
    // The order matters: the world object leaves the sensor move type while the callback still
    // exists, then the item and the list forget the pointer, and only then is the callback ended.
    // Ending it earlier would leave pointers to a deleted object.
    if (NetEntity* net = entity->ei_getEntity())
        net->setMoveType(moveTypeEmpty, false, nullptr);
    property_detail::writeItem<void*>(entity, m_sensorItem, nullptr);
    m_sensors.erase(std::remove(m_sensors.begin(), m_sensors.end(), sensor), m_sensors.end());
    SensorNetModul::end(sensor);
}

void SensorMovementModul::destroyEntity(EntityInterface* entity)
{
    // Runs ahead of the base class because endSensor still needs the entity's world object and
    // item.
    if (entity)
        endSensor(entity);
    BaseMovementModul::destroyEntity(entity);
}

void SensorMovementModul::destroy(EntityInterface* entity)
{
    if (entity)
        endSensor(entity);
    BaseMovementModul::destroy(entity);
}

} // namespace QelGame
