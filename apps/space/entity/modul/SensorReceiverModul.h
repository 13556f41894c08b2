// The base of the modules that a sensor entity tells of the entities that
// enter and leave its volume (the hurting area, the sensor event module).
// The sensor movement module of the game registers receivers per entity
// class and calls them; here they only keep the movement module that
// registered them, and both notifications do nothing.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class SensorMovementModul;

class SensorReceiverModul : public EntityModulContainer {
public:
    explicit SensorReceiverModul(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"SensorReceiverModul"); }

    // The object entered, respectively left, the sensor entity's volume.
    virtual void enterObject(EntityInterface* /*sensor*/, Entity* /*object*/) {}
    virtual void leaveObject(EntityInterface* /*sensor*/, Entity* /*object*/) {}

    // Set by the movement module that registers the receiver; not held.
    SensorMovementModul* getSensorMovementModul() const { return m_sensorMovement; }
    void setSensorMovementModul(SensorMovementModul* modul) { m_sensorMovement = modul; }

private:
    SensorMovementModul* m_sensorMovement = nullptr;
};

} // namespace QelGame
