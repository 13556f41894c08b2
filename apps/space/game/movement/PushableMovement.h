// The movement of objects the player can push (crates, boats): from the
// entity's creation on, its world object moves as a pushable body.
#pragma once

#include "movement/BaseMovementModul.h"

namespace QelGame {

class PushableMovement : public BaseMovementModul {
public:
    static constexpr int classNumber = 784454;
    // The client's pushable body, plain and with the variant's handling.
    static constexpr int moveTypePushable = 15;
    static constexpr int moveTypePushableVariant = 16;

    explicit PushableMovement(EntityClass* owner) : BaseMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"PushableMovement"); }
    CQelString getCategory() override { return CQelString(u"Physic/Movement"); }
    bool isPushable() override { return true; }
    // The container's, move type 16 with the variant flag (else 15) with the
    // move flag, then a loaded entity's stored movement.
    void createEntity(EntityInterface* entity) override;

    // Set by the content code that builds boats; false after construction.
    bool getVariant() const { return m_variant; }
    void setVariant(bool variant) { m_variant = variant; }

private:
    bool m_variant = false;
};

} // namespace QelGame
