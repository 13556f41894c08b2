// Steering away from the nearest entity ahead. The candidates are the
// entities the sense unit (a DefaultSenseReceiverUnit of the class) senses
// for the entity; in the entity's own frame (+z ahead, the height left out
// when Flat) the obstacle is the nearest whose bounding sphere, widened by
// the entity's own radius, meets the forward axis at or ahead of the
// entity. The detection length grows from MinLength at rest to MaxLength at
// MaxSpeed (and on beyond it); it does not cut candidates off, it scales the
// sideways push, which falls to nothing for an obstacle far enough beyond
// it. The forward part brakes by BrakeWeight; the whole is divided by
// TimeToTarget and turned into world axes.
//
// No sense unit gives (0, 0, 0); a MaxSpeed of 0 keeps the detection length
// at MinLength.
#pragma once

#include "steering/BaseAIMovementModul.h"

namespace QelGame {

class DefaultSenseReceiverUnit;

class ObstacleAvoidanceModul : public BaseAIMovementModul {
public:
    static constexpr int classNumber = 105730;

    explicit ObstacleAvoidanceModul(EntityClass* owner) : BaseAIMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ObstacleAvoidanceModul"); }
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    // After the base's: "SenseUnit", "MinLength", "MaxLength", "MaxSpeed",
    // "BrakeWeight", "LateralWeight", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;

    DefaultSenseReceiverUnit* getSenseUnit() const { return m_senseUnit; }
    void setSenseUnit(DefaultSenseReceiverUnit* unit) { m_senseUnit = unit; }

    ORB_MODUL_INPUT(float, MinLength, 1.0f)
    ORB_MODUL_INPUT(float, MaxLength, 1.0f)
    ORB_MODUL_INPUT(float, MaxSpeed, 1.0f)
    ORB_MODUL_INPUT(float, BrakeWeight, 0.2f)
    ORB_MODUL_INPUT(float, LateralWeight, 1.0f)
    ORB_MODUL_INPUT(float, TimeToTarget, 1.0f)

private:
    DefaultSenseReceiverUnit* m_senseUnit = nullptr; // not held
};

} // namespace QelGame
