// The sensor of damage: an entity sensor (children think only while the
// entity is in the world, recursive events reach them) told apart by its
// class.
#pragma once

#include "sense/EntitySensor.h"

namespace QelGame {

class DamageSensor : public EntitySensor {
public:
    explicit DamageSensor(EntityClass* owner) : EntitySensor(owner) {}
    CQelString getClassName() override { return CQelString(u"DamageSensor"); }
};

} // namespace QelGame
