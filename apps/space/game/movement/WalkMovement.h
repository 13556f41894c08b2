// The character movement on the entity's world object, which the client
// moves with its walking physics: the move becomes the world object's
// self-move (four times as fast in fly mode, scaled by the stance's speed,
// and pushed upward while a jump at the water surface lasts), impulses go to
// the body, the ground record, the placement and the rotation are the world
// object's, and the pitch of the look stays within -90..90 degrees. The
// player's and the monsters' movements choose how the client moves them.
#pragma once

#include "movement/MovementModul.h"

namespace QelGame {

class WalkMovement : public MovementModul {
public:
    static constexpr int classNumber = 7635632;

    explicit WalkMovement(EntityClass* owner) : MovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"WalkMovement"); }
    CQelString getCategory() override { return CQelString(u"Movement"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // Without a world object: nothing, and the origin.
    void setPosition(EntityInterface* entity, const CVector3& position) override;
    CVector3 getPosition(EntityInterface* entity) override;
    void setRotation(EntityInterface* entity, const NetRotation& rotation) override { setRotationInfo(entity, rotation); }
    NetRotation getRotation(EntityInterface* entity) override { return getRotationInfo(entity); }
    CVector3 clampLookAngles(EntityInterface* entity, const CVector3& angles) override;
    void applyMove(EntityInterface* entity, const CVector3& move) override;
    CVector3 getSelfMove(EntityInterface* entity) override;
    void applyImpulse(EntityInterface* entity, const CVector3& impulse) override;
    MovementGroundInfo getGroundInfo(EntityInterface* entity) override;
    // The world object's rotation, then the look-relative movement follows.
    void setRotationInfo(EntityInterface* entity, const NetRotation& rotation) override;
    NetRotation getRotationInfo(EntityInterface* entity) override;
};

// The player's movement: player walking on the client (move type 2 when the
// body turns only about the vertical axis, else 4).
class PlayerMovement : public WalkMovement {
public:
    static constexpr int classNumber = 764453;
    static constexpr int moveTypeUpright = 2;
    static constexpr int moveTypeFree = 4;

    explicit PlayerMovement(EntityClass* owner) : WalkMovement(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"PlayerMovement"); }
    CQelString getCategory() override { return CQelString(u"Physic/Movement"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children, the move type, then a loaded entity's stored movement.
    void createEntity(EntityInterface* entity) override;

    bool getOnlyYRotation() const { return m_onlyYRotation; }
    void setOnlyYRotation(bool only) { m_onlyYRotation = only; }

private:
    bool m_onlyYRotation = true;
};

// The monsters' movement: monster walking on the client (move type 3) with
// its ground parameters.
class MonsterMovement : public WalkMovement {
public:
    static constexpr int classNumber = 868749;
    static constexpr int moveTypeMonster = 3;

    explicit MonsterMovement(EntityClass* owner) : WalkMovement(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"MonsterMovement"); }
    CQelString getCategory() override { return CQelString(u"Physic/Movement"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void createEntity(EntityInterface* entity) override;

    bool getAlignToGround() const { return m_alignToGround; }
    void setAlignToGround(bool align) { m_alignToGround = align; }
    float getMaxGroundAngle() const { return m_maxGroundAngle; }
    void setMaxGroundAngle(float degrees) { m_maxGroundAngle = degrees; }

private:
    bool m_alignToGround = false;
    float m_maxGroundAngle = 30;
};

} // namespace QelGame
