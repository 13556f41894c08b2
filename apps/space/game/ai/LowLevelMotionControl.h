// Walks an AI-driven entity towards a target point within its motion
// limits: every tick it steers the walk velocity towards the arrive
// velocity (full speed outside the slow-down radius, less inside it, none
// inside the arrive distance), turns the entity to face the target, and
// hands both to the entity's AI body, which gives them to the movement
// module. It keeps no per-entity state; its outputs "ArrivedCalcedDistance"
// (the arrive distance) and "Arrived" (within it, in three dimensions) are
// computed when asked.
#pragma once

#include "ai/AIBody.h"
#include "ai/AIInputs.h"
#include "ai/Steering.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"

namespace QelGame {

class LowLevelMotionControl : public EntityModulContainer {
public:
    static constexpr int classNumber = 565447;
    // Below this Speed the module only turns.
    static constexpr float minimumSpeed = 0.001f;

    explicit LowLevelMotionControl(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"LowLevelMotionControl"); }
    CQelString getCategory() override { return CQelString(u"AI/Movement"); }
    // Parent "EntityModulContainer": the fifteen inputs,
    // "AddOwnRadiusToArriveRadius", then the two outputs.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children, then one motion step (whatever the entity's state).
    void think(EntityInterface* entity, double seconds) override;

    // StopRadius + TargetRadius (+ the entity's radius when
    // AddOwnRadiusToArriveRadius is set).
    virtual float getArrivedCalcedDistance(Entity* entity);
    // The entity's distance to the target (three axes) is below the arrive
    // distance; false without AI body.
    virtual bool isArrived(Entity* entity);
    // Integrates the output into the entity's AI body.
    virtual void applyMotion(Entity* entity, float dt, QelAI::SteeringSettings limits,
                             QelAI::SteeringOutput& output);
    // Every float of the record from the inputs (defaults where unset);
    // SetYToZero is left alone.
    void readMotionLimits(Entity* entity, QelAI::SteeringSettings& limits);

    bool getAddOwnRadiusToArriveRadius() const { return m_addOwnRadius; }
    void setAddOwnRadiusToArriveRadius(bool add) { m_addOwnRadius = add; }

    using ArrivedCalcedDistanceSource =
        NestedSource<LowLevelMotionControl, float, &LowLevelMotionControl::getArrivedCalcedDistance>;
    using ArrivedSource = NestedSource<LowLevelMotionControl, bool, &LowLevelMotionControl::isArrived>;
    ArrivedCalcedDistanceSource* getArrivedCalcedDistanceSource() { return &m_arrivedCalcedDistanceSource; }
    ArrivedSource* getArrivedSource() { return &m_arrivedSource; }

    ORB_AI_INPUT(CVector3, TargetPosition, CVector3(0, 0, 0))
    ORB_AI_INPUT(float, TargetRadius, 0.0f)
    ORB_AI_INPUT(float, StopRadius, 1.0f)
    ORB_AI_INPUT(float, SlowDownRadius, 0.5f)
    ORB_AI_INPUT(float, TimeToTarget, 0.1f)
    ORB_AI_INPUT(float, Rotate_StopRange, 5.0f)
    ORB_AI_INPUT(float, Rotate_SlowDownRange, 40.0f)
    ORB_AI_INPUT(float, Rotate_TimeToTarget, 0.1f)
    ORB_AI_INPUT(float, JumpImpulse, 15.625f)
    ORB_AI_INPUT(float, Speed, 2.0f)
    ORB_AI_INPUT(bool, FaceTarget, true)
    ORB_AI_INPUT(float, AngularSpeed, 180.0f)
    ORB_AI_INPUT(float, Acceleration, 6.0f)
    ORB_AI_INPUT(float, AngularMaxAcceleration, 64.0f)
    ORB_AI_INPUT(bool, SetYToZero, false)

private:
    bool m_addOwnRadius = true;
    ArrivedCalcedDistanceSource m_arrivedCalcedDistanceSource{this};
    ArrivedSource m_arrivedSource{this};
    MissingPartReport m_missing;
};

} // namespace QelGame
