// The movement module of entities that do not move by themselves (info
// entities, path points, map logic, relays, effect entities): it keeps the
// entity's position and rotation in the entity's instance data and passes
// every change on to the entity's world object when it has one.
#pragma once

#include "movement/BaseMovementModul.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class NoneMovementModul : public BaseMovementModul {
public:
    static constexpr int classNumber = 744653;

    explicit NoneMovementModul(EntityClass* owner) : BaseMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"NoneMovementModul"); }
    CQelString getCategory() override { return CQelString(u"Physic/Movement"); }
    // The container's items, then "<name>position", "<name>rotation" (the
    // three angles) and "<name>rotation2" (the fourth value, the rotation
    // flag as 1 or 0, 0).
    void doRegister(CNodeDescription* stateDescription) override;
    void setPosition(EntityInterface* entity, const CVector3& position) override;
    // The stored position, not the world object's.
    CVector3 getPosition(EntityInterface* entity) override;
    void setRotation(EntityInterface* entity, const NetRotation& rotation) override;
    NetRotation getRotation(EntityInterface* entity) override;

private:
    CDefaultItem<CVector3>* m_position = nullptr; // owned by the state description
    CDefaultItem<CVector3>* m_rotation = nullptr;
    CDefaultItem<CVector3>* m_rotation2 = nullptr;
};

} // namespace QelGame
