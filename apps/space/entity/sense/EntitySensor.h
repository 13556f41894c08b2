// The two module bases that the sensor modules of the game share. Both are
// module containers with their life cycle unchanged; neither has a class
// creator or a type code of its own (they answer "EntityModul" and the zero
// code).
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class EntitySensor : public EntityModulContainer {
public:
    explicit EntitySensor(EntityClass* owner) : EntityModulContainer(owner) {}

    void think(EntityInterface* entity, double seconds) override;
    using EntityModulContainer::receiveEvent;
    void receiveEvent(EntityInterface* target, Entity* sender, Event* event) override;
    void doRegister(CNodeDescription* stateDescription) override;
    void create(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;
    void precache() override;
    bool needThink() override;
    bool needEvents() override;
};

class SensorModul : public EntityModulContainer {
public:
    explicit SensorModul(EntityClass* owner) : EntityModulContainer(owner) {}
};

} // namespace QelGame
