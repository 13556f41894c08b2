// The movement of water bodies: while the entity has a world object, that
// object moves as water (its force field takes the water value, 1.0 when no
// source gives one); when the object is taken down it gets the empty move
// type. The map's water entities carry it with their static model.
#pragma once

#include "movement/BaseMovementModul.h"

namespace QelGame {

class WaterMovementModul : public BaseMovementModul {
public:
    static constexpr int classNumber = 37854;
    // The world object's move type that moves nothing.
    static constexpr int moveTypeEmpty = 14;

    explicit WaterMovementModul(EntityClass* owner) : BaseMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"WaterMovementModul"); }
    CQelString getCategory() override { return CQelString(u"Physic/Movement"); }

    // The children, then the water move type with the entity's value.
    void createEntity(EntityInterface* entity) override;
    // The children, the empty move type, then a loaded entity's stored
    // movement.
    void destroyEntity(EntityInterface* entity) override;

    // Not held.
    void setWaterSource(IValue<float>* source) { m_water = source; }
    IValue<float>* getWaterSource() const { return m_water; }
    // 1.0 without a source.
    float getWaterValue(Entity* entity);

private:
    IValue<float>* m_water = nullptr;
};

} // namespace QelGame
