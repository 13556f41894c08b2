// The receiver of a hurting area's sensor ("hurtmodul" of the hurt class):
// while objects are inside the volume the sensor entity keeps one think
// reference per reported enter. Its damage-per-second and damage-type
// inputs are set by the hurt class's builder; its think reads neither and
// deals no damage.
//
// The references stay balanced over the sensor's life: the entity's item
// "<name>hurtthinks" (never saved: a loaded entity holds none) counts the
// enters not yet left, and a leave beyond them takes no reference. When the
// sensor leaves the world or goes, its movement module gives back the
// references its receivers still hold (no leaves are reported then); the
// count starts again from 0.
#pragma once

#include "modul/SensorReceiverModul.h"
#include "modul/Value.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class GameHurtModul : public SensorReceiverModul {
public:
    explicit GameHurtModul(EntityClass* owner) : SensorReceiverModul(owner) {}

    // The children's items, then "<name>hurtthinks" (0, never saved).
    void doRegister(CNodeDescription* stateDescription) override;
    void enterObject(EntityInterface* sensor, Entity* object) override;
    void leaveObject(EntityInterface* sensor, Entity* object) override;
    // The count goes back to 0, then the children's.
    void destroyEntity(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;
    // Does nothing; the children are not ticked through it.
    void think(EntityInterface* /*entity*/, double /*seconds*/) override {}
    bool needThink() override { return true; }

    // The enters not yet left for the entity.
    int getHeldThinks(Entity* entity);

    IValue<float>* getDamagePerSecond() const { return m_damagePerSecond; }
    void setDamagePerSecond(IValue<float>* source) { m_damagePerSecond = source; }
    IValue<int>* getDamageType() const { return m_damageType; }
    void setDamageType(IValue<int>* source) { m_damageType = source; }
    // 0 without an input.
    float getDamagePerSecondValue(Entity* entity) { return m_damagePerSecond ? m_damagePerSecond->getValue(entity) : 0; }
    int getDamageTypeValue(Entity* entity) { return m_damageType ? m_damageType->getValue(entity) : 0; }

private:

    CDefaultItem<int>* m_held = nullptr;       // owned by the state description
    IValue<float>* m_damagePerSecond = nullptr; // not held
    IValue<int>* m_damageType = nullptr;        // not held
};

} // namespace QelGame
