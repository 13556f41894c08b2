// The movement kinds with a dynamic body, and the path and water kinds:
//
//   kind                        move types    reports  default group
//   LocalEntityMove_Physic      (base only)   0        0
//   LocalEntityMove_Bounce      7             7        1
//   LocalEntityMove_Pushable    15, 16        15       10 (variant 16: 14)
//   LocalEntityMove_Player      2, 4          2        3 (4: full rotation)
//   LocalEntityMove_Monster     3             3        2
//   LocalEntityMove_FixedItem   10            10       3
//   LocalEntityMove_SolidPath   (own setters) 9        4
//   LocalEntityMove_Water       (own setter)  13       5
//
// Here they place themselves, report their kind and group and keep their
// settings; the body each builds (a rigid body, the character controller,
// the path joints, the water volume) comes with the physics movement.
#pragma once

#include "mirror/LocalEntityMove.h"

namespace QelGame {

class LocalEntityMove_Physic : public LocalEntityMove {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Physic"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_WORLD; }
    int getMoveType() override { return kMoveNone; }
    // At the origin with a zero Euler rotation and no self move; a body
    // still held is dropped; then attached. Answers the model.
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
    // modelReleasing whether attached or not, then the body goes.
    void release() override;
    void setSelfMove(const CVector3& velocity) override { m_selfMove = velocity; }
    CVector3 getSelfMove() override { return m_selfMove; }

    virtual void applyOrientation() {}
    virtual void dropBody();

protected:
    CVector3 m_selfMove{0, 0, 0};
};

class LocalEntityMove_Bounce : public LocalEntityMove_Physic {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Bounce"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_ITEM; }
    int getMoveType() override { return kMoveBounce; }
    // Stores the flags, then as the base.
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
};

class LocalEntityMove_Pushable : public LocalEntityMove_Physic {
public:
    explicit LocalEntityMove_Pushable(bool variant) : m_variant(variant) {}
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Pushable"); }
    int getDefaultCollisionGroup() override { return m_variant ? 14 : COLLIDE_CLASS_PUSHABLE; }
    int getMoveType() override { return kMovePushable; }
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
    bool isVariant() const { return m_variant; }

private:
    bool m_variant;
};

class LocalEntityMove_Player : public LocalEntityMove_Physic {
public:
    explicit LocalEntityMove_Player(bool fullRotation) : m_fullRotation(fullRotation) {}
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Player"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_PLAYER; }
    int getMoveType() override { return kMovePlayer; }
    bool hasFullRotation() const { return m_fullRotation; }

private:
    bool m_fullRotation;
};

class LocalEntityMove_Monster : public LocalEntityMove_Player {
public:
    LocalEntityMove_Monster(bool alignToGround, float maxGroundAngle)
        : LocalEntityMove_Player(false), m_alignToGround(alignToGround), m_maxGroundAngle(maxGroundAngle)
    {
    }
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Monster"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_MONSTER; }
    int getMoveType() override { return kMoveMonster; }
    bool getAlignToGround() const { return m_alignToGround; }
    float getMaxGroundAngle() const { return m_maxGroundAngle; }

private:
    bool m_alignToGround;
    float m_maxGroundAngle;
    CVector3 m_up{0, 1, 0};
};

class LocalEntityMove_FixedItem : public LocalEntityMove_Player {
public:
    LocalEntityMove_FixedItem() : LocalEntityMove_Player(false) {}
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_FixedItem"); }
    int getMoveType() override { return kMoveFixedItem; }
    // Walking wishes are ignored.
    void setSelfMove(const CVector3& /*velocity*/) override {}
};

// A solid moved along a path (kind 0, replaced in place by a new path) or
// about axes; kind 2 drives back by itself.
class LocalEntityMove_SolidPath : public LocalEntityMove_Physic {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_SolidPath"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_SOLID; }
    int getMoveType() override { return kMoveSolidPath; }
    // A path from a to b at the speed, starting turned by the rotation.
    LocalEntityMove* initPath(LocalEntity* owner, const CVector3& a, const CVector3& b, float speed,
                              const NetRotationInfo& rotation);
    // The axis kinds: the start pose, and the path kind (2: returning).
    LocalEntityMove* initAxis(LocalEntity* owner, const CVector3& position, const NetRotationInfo& rotation,
                              int32_t pathKind);
    // The path kind 0 takes a new path in place.
    void setPath(const CVector3& a, const CVector3& b, float speed, const NetRotationInfo& rotation);
    int32_t getPathKind() const { return m_pathKind; }
    void setPathKind(int32_t kind) { m_pathKind = kind; }
    CVector3 getOriginalPosition() override { return m_startPosition; }
    NetRotationInfo getOriginalRotation() override { return m_startRotation; }
    float getPathSpeed() override { return m_speed; }

private:
    int32_t m_pathKind = 0;
    CVector3 m_pathA{0, 0, 0};
    CVector3 m_pathB{0, 0, 0};
    float m_speed = 0;
    CVector3 m_startPosition{0, 0, 0};
    NetRotationInfo m_startRotation;
};

// A water volume with its force value.
class LocalEntityMove_Water : public LocalEntityMove {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Water"); }
    CQelPHBody* getBody() override { return nullptr; }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_WATER; }
    int getMoveType() override { return kMoveWater; }
    virtual LocalEntityMove* initWater(LocalEntity* owner, float value);
    float getValue() const { return m_value; }

private:
    float m_value = 0;
};

} // namespace QelGame
