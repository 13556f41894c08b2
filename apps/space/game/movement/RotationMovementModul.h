// A solid movement between two angles about one axis: the entity's world
// object becomes a physical one-axis joint (the source position input is its
// pivot, the destination input its axis) driven with the angular speed, and
// it has arrived when the joint's angle is within 1 degree of the target.
// An inactive rotation never arrives and turns freely between -400 and 400.
// Entities without a world object are left alone.
#pragma once

#include "movement/SolidMovementModul.h"

namespace QelGame {

class RotationMovementModul : public SolidMovementModul {
public:
    // How near (degrees) the joint must come to an end.
    static constexpr float arrivalTolerance = 1.0f;
    // The joint's limits of an inactive rotation.
    static constexpr float freeLimit = 400.0f;

    explicit RotationMovementModul(EntityClass* owner) : SolidMovementModul(owner) {}
    CQelString getClassName() override { return CQelString(u"RotationMovementModul"); }

    // Both angles are offsets from the world object's original Y angle.
    void setRelative(bool relative) { m_relative = relative; }
    bool getRelative() const { return m_relative; }
    // After arriving, keep driving towards the end just reached.
    void setHoldAtEnd(bool hold) { m_holdAtEnd = hold; }
    bool getHoldAtEnd() const { return m_holdAtEnd; }
    void setRotationActive(bool active) { m_rotationActive = active; }
    bool getRotationActive() const { return m_rotationActive; }
    // The angle with the original Y angle added when relative.
    float getRelativeAngle(Entity* entity, float angle);

    bool isAtSource(EntityInterface* entity) override;
    bool isAtDest(EntityInterface* entity) override;
    void startMoveToDest(EntityInterface* entity) override;
    void startMoveToSource(EntityInterface* entity) override;
    // With the hold flag the drive of the end at rest stays on.
    void stopMoving(EntityInterface* entity) override;
    // Builds the joint again; the state is kept whatever keepState says.
    void updatePath(EntityInterface* entity, bool keepState) override;

    // The solid movement's init; then, unless the autostart input says no
    // or the entity was loaded, the turn to the destination.
    void init(EntityInterface* entity) override;
    // In the world, the stored state's drive again.
    void afterLoad(EntityInterface* entity) override;

    // Unset angles read 0; autostart is on and the return drive off
    // without a source.
    ORB_MODUL_INPUT(float, SourceAngleSource, 0.0f)
    ORB_MODUL_INPUT(float, DestAngleSource, 0.0f)
    ORB_MODUL_INPUT(bool, AutostartSource, true)
    ORB_MODUL_INPUT(bool, ReturnDriveSource, false)

private:
    bool isNear(EntityInterface* entity, float angle);
    void drive(EntityInterface* entity, float direction);
    bool m_relative = false;
    bool m_holdAtEnd = false;
    bool m_rotationActive = false;
};

} // namespace QelGame
