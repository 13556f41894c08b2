// Sensor kinds that only name what they sense: the line and light sensors are
// entity sensors (children think only while the entity is in the world,
// recursive events reach them), the life-time sensor a plain sensor module.
// Each behaves exactly as its base with the same children; like the bases
// they have no class creator and answer "EntityModul" and the zero code.
#pragma once

#include "sense/EntitySensor.h"

namespace QelGame {

class LineSensor : public EntitySensor {
public:
    explicit LineSensor(EntityClass* owner) : EntitySensor(owner) {}
};

class LightSensor : public EntitySensor {
public:
    explicit LightSensor(EntityClass* owner) : EntitySensor(owner) {}
};

class LifeTimeSensor : public SensorModul {
public:
    explicit LifeTimeSensor(EntityClass* owner) : SensorModul(owner) {}
};

} // namespace QelGame
