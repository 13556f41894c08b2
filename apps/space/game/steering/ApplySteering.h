// The last links of a steering chain: they take an acceleration (as a rule
// a behaviour's or a combiner's "Result") and integrate it every tick into
// the motion the entity's movement module carries out.
//
//   ApplySteeringMovementModul  into the walking velocity, limited to
//                               MaxSpeed; optionally turns the entity to
//                               face its direction of travel (the pitch
//                               limited by MaxYAngle, then turned by
//                               RotateDirectionVector, smoothed over ticks
//                               in "<name>DirVector")
//   ApplySteeringRotationModul  into the look speed (degrees per second),
//                               limited to MaxAngularSpeed
//
// Both reach the entity through the access object of its class's AI
// controller and leave an entity without one alone. A limit of 0 or below
// stops the entity (a zero velocity or look speed), never reverses it.
#pragma once

#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "movement/ModulInputs.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class ApplySteeringMovementModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 2684462;
    static constexpr float defaultMaxSpeed = 16.0f;
    static constexpr float defaultMaxYAngle = 30.0f;
    // The tangent of the default MaxYAngle.
    static constexpr float defaultMaxYSlope = 0.57735026f;

    explicit ApplySteeringMovementModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ApplySteeringMovementModul"); }
    // Parent "EntityModulContainer": "Acceleration", "MaxSpeed",
    // "MoveDirectionToRotation", "RotateDirectionVector", "MaxYAngle".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Children are not thought.
    void think(EntityInterface* entity, double seconds) override;
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    // The children's items, then "<name>DirVector".
    void doRegister(CNodeDescription* stateDescription) override;
    bool needThink() override { return true; }

    float getMaxSpeed() const { return m_maxSpeed; }
    void setMaxSpeed(float speed) { m_maxSpeed = speed; }
    bool getMoveDirectionToRotation() const { return m_moveDirectionToRotation; }
    void setMoveDirectionToRotation(bool on) { m_moveDirectionToRotation = on; }
    const CVector3& getRotateDirectionVector() const { return m_rotateDirectionVector; }
    void setRotateDirectionVector(const CVector3& angles) { m_rotateDirectionVector = angles; }

    CVector3 getDirVector(Entity* entity);
    void setDirVector(Entity* entity, const CVector3& direction);

    ORB_MODUL_INPUT(CVector3, Acceleration, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(float, MaxYAngle, defaultMaxYAngle)

private:
    // Turns the entity towards the velocity.
    void face(EntityInterface* entity, const CVector3& velocity, double seconds);

    float m_maxSpeed = defaultMaxSpeed;
    bool m_moveDirectionToRotation = true;
    CVector3 m_rotateDirectionVector;
    CDefaultItem<CVector3>* m_dirVectorItem = nullptr; // owned by the state description
};

class ApplySteeringRotationModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 3446367;
    static constexpr float defaultMaxAngularSpeed = 16.0f;

    explicit ApplySteeringRotationModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ApplySteeringRotationModul"); }
    // Parent "EntityModulContainer": "Acceleration", "MaxAngularSpeed".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Children are not thought.
    void think(EntityInterface* entity, double seconds) override;
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    bool needThink() override { return true; }

    float getMaxAngularSpeed() const { return m_maxAngularSpeed; }
    void setMaxAngularSpeed(float speed) { m_maxAngularSpeed = speed; }

    ORB_MODUL_INPUT(CVector3, Acceleration, CVector3(0, 0, 0))

private:
    float m_maxAngularSpeed = defaultMaxAngularSpeed;
};

// v limited to the length; a limit of 0 or below gives (0, 0, 0) for any
// v longer than it.
CVector3 limitSteeringLength(const CVector3& v, float limit);

} // namespace QelGame
