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
// Physic, Bounce and Pushable are dynamic rigid bodies from the scene
// node's physics shape: the body is simulated and its reported pose carried
// into the node. The walkers stand on the character controller, water is a
// pass-through body with a physics water. SolidPath places itself, reports
// its kind and group and keeps its settings; its joints come later.
#pragma once

#include "control/ForceField.h"
#include <vector>

#include "mirror/LocalEntityMove.h"

namespace QelGame {

class LocalEntityMove_Physic : public LocalEntityMove {
public:
    // Rotation changes smaller than this (Euclidean over the four values)
    // are dropped.
    static constexpr float kRotationThreshold = 0.01f;

    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Physic"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_WORLD; }
    int getMoveType() override { return kMoveNone; }
    // At the origin with a zero Euler rotation and no self move; a body
    // still held is dropped; then attached. Answers the model.
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
    // modelReleasing whether attached or not, then the body goes.
    void release() override;
    // With a scene node: the body (made when missing), then the
    // orientation; without one: no body.
    void attachModel() override;
    void detachModel() override;
    // The stored position becomes the transform's translation and the node
    // takes the body's pose; then the attachments follow.
    void bodyMoved(const CMatrix& transform) override;
    void syncFromBody() override;
    // The body goes there and the pose it reports back is taken.
    void setPosition(const CVector3& position) override;
    void setRotation(const NetRotationInfo& rotation) override;
    void setPositionData(const NetPositionData& data) override;
    // The rotation as a quaternion (the body's when there is one).
    NetPositionData getPositionData() override;
    CVector4 getRotationQuaternion() override;
    void setSelfMove(const CVector3& velocity) override { m_selfMove = velocity; }
    CVector3 getSelfMove() override { return m_selfMove; }
    // Impulses act over one fixed step of the physics world (force =
    // impulse / step); without a body or world they do nothing.
    void addLinearImpulse(const CVector3& impulse) override;
    void addAngularImpulse(const CVector3& impulse) override;
    void addImpulseAtPos(const CVector3& position, const CVector3& impulse) override;
    // Without a body these answer zero.
    CVector3 getForce() override;
    CVector3 getPointVelocity(const CVector3& point) override;
    CVector3 getVelocity() override;
    CVector3 getAngularVelocity() override;

    virtual void applyOrientation() {}
    // The body, made first when there is none.
    virtual CQelPHBody* ensureBody();
    virtual void dropBody();
    // A dynamic body from the node's physics shape at the stored pose.
    virtual void createBody();
    // bodyRemoved, then the body goes (after the step when inside one).
    virtual void releaseBody();
    virtual void reservedHook() {}
    virtual void applyRotationToBody() {}

protected:
    // The node at the stored pose when there is no body.
    void placeWithoutBody();
    // The physics world's fixed step, 0 without a world.
    float fixedStep() const;

    CVector3 m_selfMove{0, 0, 0};
};

class LocalEntityMove_Bounce : public LocalEntityMove_Physic {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Bounce"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_ITEM; }
    int getMoveType() override { return kMoveBounce; }
    // Stores the flags, then as the base.
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
    void applyRotationToBody() override;
};

class LocalEntityMove_Pushable : public LocalEntityMove_Physic {
public:
    explicit LocalEntityMove_Pushable(bool variant) : m_variant(variant) {}
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Pushable"); }
    int getDefaultCollisionGroup() override { return m_variant ? 14 : COLLIDE_CLASS_PUSHABLE; }
    int getMoveType() override { return kMovePushable; }
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
    void applyRotationToBody() override;
    bool isVariant() const { return m_variant; }

private:
    bool m_variant;
};

// The walkers stand on the physics layer's character controller: capsules
// of the entity's box height, 1.0625 and 0.5 (the crouch indexes), the
// entity's box as its size, contacts always reported. Only the scene node
// turns (Euler angles only; yaw alone unless full rotation is on).
class LocalEntityMove_Player : public LocalEntityMove_Physic {
public:
    // The heights of the crouch indexes 1 and 2.
    static constexpr float kCrouchHeight = 1.0625f;
    static constexpr float kLowHeight = 0.5f;
    // Capsule heights below this (or not finite) are raised to it, those
    // above the maximum (a box without bounds) lowered to it.
    static constexpr float kMinCapsuleHeight = 0.05f;
    static constexpr float kMaxCapsuleHeight = 1000.0f;
    // Walking wishes closer than this to the last one are dropped.
    static constexpr float kSelfMoveThreshold = 0.01f;

    explicit LocalEntityMove_Player(bool fullRotation) : m_fullRotation(fullRotation) {}
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Player"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_PLAYER; }
    int getMoveType() override { return kMovePlayer; }
    void createBody() override;
    // Only the node's position follows the controller.
    void bodyMoved(const CMatrix& transform) override;
    void applyOrientation() override;
    void applyRotationToBody() override {}
    void setSelfMove(const CVector3& velocity) override;
    void setFlyMode(bool fly) override;
    SQelPHGroundInfo getGround() override;
    // As the base movement: the stored (Euler) rotation.
    NetPositionData getPositionData() override { return LocalEntityMove::getPositionData(); }
    bool hasFullRotation() const { return m_fullRotation; }
    // The capsule heights the controller was made with (empty before).
    const std::vector<float>& getCapsuleHeights() const { return m_heights; }

protected:
    void turnNode(const CVector3& euler);

private:
    bool m_fullRotation;
    std::vector<float> m_heights;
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
    void bodyMoved(const CMatrix& transform) override;
    // Aligned: the model's up axis follows the ground normal and it still
    // faces its yaw; a normal parallel to (1, 0, 0) (or none) keeps yaw
    // only.
    void applyOrientation() override;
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
    // The path joints come later: no body yet.
    void createBody() override {}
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

// A water volume: a static pass-through body from the node's physics shape
// (held by the model) with a physics water object over it, whose surface is
// the top of the node's world box and whose damping is the water value.
class LocalEntityMove_Water : public LocalEntityMove {
public:
    ~LocalEntityMove_Water() override;
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Water"); }
    CQelPHBody* getBody() override { return nullptr; }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_WATER; }
    int getMoveType() override { return kMoveWater; }
    virtual LocalEntityMove* initWater(LocalEntity* owner, float value);
    void release() override;
    void attachModel() override;
    void detachModel() override;
    // As the base; the surface follows the node.
    void setPosition(const CVector3& position) override;
    float getValue() const { return m_value; }
    float getSurfaceHeight() const { return m_surface; }
    CQelPHWater* getWater() const { return m_water.get(); }
    CQelPHBody* getWaterBody() const { return m_body.get(); }

private:
    float surfaceOfNode() const;

    float m_surface = 0;
    float m_value = 3.0f;
    qel_refptr<CQelPHWater> m_water;
};

} // namespace QelGame
