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
// pass-through body with a physics water. SolidPath is a dynamic body held
// by physics joints whose motors move it.
#pragma once

#include "control/ForceField.h"
#include "joint/Joint.h"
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
    // The body's mass; 0 without a body.
    float getMass() override;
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
    // The water record the physics keeps on the body (state, height of its
    // reference point above the surface, the query's water value); zero
    // without a body.
    NetWaterLevel getWaterLevel() override;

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

// A solid held by physics joints: moved along a straight path (a slider),
// turned about one axis (a hinge) or two (a universal joint), or turned
// while a carrier body rides the path. The joints' motors move it; the
// server sets their velocities with setSelfMove (x path, y first axis, z
// second axis) and reads positions, angles and rates back.
//
//   kind  setter                 joints
//   0     setSolidPathMoveType   slider body - world, path start to end
//   1     setSolidOneAxis        hinge body - world
//   2     setSolidOneAxisReturn  as 1, the motors are not driven
//   3     setSolidTwoAxis        universal body - world
//   4     setSolidPathOneAxis    slider carrier - world, hinge body - carrier
//   5     setSolidPathTwoAxis    slider carrier - world, universal body - carrier
//
// The joints are built with the body (createBody) at the rest pose, and
// again whenever the visual model changes. A path or axis shorter than
// 0.00001 gives a log line: a zero path keeps its slider with the high stop
// 0 (the body cannot move), a zero or doubled axis builds no axis joint and
// the body is held static where it stands.
class LocalEntityMove_SolidPath : public LocalEntityMove_Physic {
public:
    enum Kind : int32_t {
        kPath = 0,
        kOneAxis = 1,
        kOneAxisReturn = 2,
        kTwoAxes = 3,
        kPathOneAxis = 4,
        kPathTwoAxes = 5,
    };
    // Stops not given by a setter.
    static constexpr float kDefaultLowStop = -10.0f;
    static constexpr float kDefaultHighStop = 10.0f;
    // Self moves closer than this to the last one are dropped.
    static constexpr float kSelfMoveThreshold = 0.01f;
    // Paths and axes shorter than this have no direction.
    static constexpr float kMinLength = 0.00001f;

    ~LocalEntityMove_SolidPath() override;
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_SolidPath"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_SOLID; }
    int getMoveType() override { return kMoveSolidPath; }
    void release() override;
    // The body's transform goes to bodyMoved. (Kind 2's return drive, the
    // hinge velocity -(first motor) x angle / high stop, is not run: nothing
    // calls this every step, and the return doors keep their motor at 0.)
    void syncFromBody() override;
    // Kind 0: the position only (the node never turns); others as Physic.
    void bodyMoved(const CMatrix& transform) override;
    NetPositionData getPositionData() override { return LocalEntityMove::getPositionData(); }
    void setSelfMove(const CVector3& velocity) override;
    // Readings of the joints; 0 before they are built and for kinds
    // without that joint.
    float getPathPosition() override;
    float getPathSpeed() override;
    CVector3 getAngularPosition() override;
    CVector3 getAngularSpeed() override;
    // Through the rest pose (start position, start rotation), not the
    // node's current pose; toGroup is the inverse of toWorld.
    CVector3 toWorld(const CVector3& point) override;
    CVector3 toGroup(const CVector3& point) override;
    CVector3 toWorldNormal(const CVector3& direction) override;
    CVector3 toGroupNormal(const CVector3& direction) override;
    CVector3 getOriginalPosition() override { return m_startPosition; }
    NetRotationInfo getOriginalRotation() override { return m_startRotation; }
    // Kind 0 keeps its node unrotated.
    void applyOrientation() override;
    // The Physic body, then the joints of the kind.
    void createBody() override;
    // bodyRemoved; the joints, the carrier and the body go.
    void releaseBody() override;
    void applyRotationToBody() override {}

    // The setters; each answers the model. setSolidPathMoveType on a model
    // of kind 0 is the in-place update (updatePath).
    virtual LocalEntityMove* setSolidPathMoveType(LocalEntity* owner, const CVector3& pathStart,
                                                  const CVector3& pathEnd, float pathForce,
                                                  const NetRotationInfo& startRotation, int32_t netFlags);
    virtual LocalEntityMove* setSolidOneAxis(LocalEntity* owner, const CVector3& startPosition,
                                             const NetRotationInfo& startRotation, const CVector3& anchor,
                                             const CVector3& axisPoint, float lowStop, float highStop,
                                             float axisForce, int32_t netFlags);
    // stops: first axis low, second axis low, first axis high, second high.
    virtual LocalEntityMove* setSolidTwoAxis(LocalEntity* owner, const CVector3& startPosition,
                                             const NetRotationInfo& startRotation, const CVector3& anchor,
                                             const CVector3& axisPoint1, const CVector3& axisPoint2,
                                             const float stops[4], float axisForce, int32_t netFlags);
    virtual LocalEntityMove* setSolidPathOneAxis(LocalEntity* owner, const CVector3& startPosition,
                                                 const NetRotationInfo& startRotation, const CVector3& pathStart,
                                                 const CVector3& pathEnd, float pathForce, const CVector3& anchor,
                                                 const CVector3& axisPoint, float lowStop, float highStop,
                                                 float axisForce, int32_t netFlags);
    virtual LocalEntityMove* setSolidPathTwoAxis(LocalEntity* owner, const CVector3& startPosition,
                                                 const NetRotationInfo& startRotation, const CVector3& pathStart,
                                                 const CVector3& pathEnd, float pathForce, const CVector3& anchor,
                                                 const CVector3& axisPoint1, const CVector3& axisPoint2,
                                                 const float stops[4], float axisForce, int32_t netFlags);
    // Kind 0 in place: a new path, force and rotation; the joint is built
    // again and the entity stays where it is.
    void updatePath(const CVector3& pathStart, const CVector3& pathEnd, float pathForce,
                    const NetRotationInfo& startRotation);

    int32_t getPathKind() const { return m_kind; }
    void setPathKind(int32_t kind) { m_kind = kind; }
    CQelPHJoint* getPathJoint() const { return m_pathJoint.get(); }
    CQelPHJoint* getAxisJoint() const { return m_axisJoint.get(); }
    CQelPHBody* getCarrier() const { return m_carrier.get(); }
    CVector3 getMotorVelocities() const { return m_motor; }
    CVector3 getLowStops() const { return m_lowStops; }
    CVector3 getHighStops() const { return m_highStops; }
    float getPathForce() const { return m_pathForce; }
    float getAxisForce() const { return m_axisForce; }
    CVector3 getPathStart() const { return m_pathStart; }
    CVector3 getPathEnd() const { return m_pathEnd; }

private:
    // Joints and carrier go; every field is cleared (stops -10 and 10).
    void clearSetup();
    // The model and the body at the pose.
    void placeAt(const CVector3& position, const NetRotationInfo& rotation);
    void buildJoints(bool placeEntity);
    void buildPathJoint(CQelPHBody* body1, bool withRotation);
    void buildAxisJoint(bool twoAxes, CQelPHBody* carrier);
    void makeCarrier();
    void dropJoints();
    // The body held still where it stands (an axis joint cannot be built).
    void pinBody();
    CMatrix restMatrix() const;
    LocalEntityMove* finishSetup(LocalEntity* owner, int32_t netFlags);

    int32_t m_kind = kPath;
    CVector3 m_motor{0, 0, 0};
    float m_pathForce = 0;
    float m_axisForce = 0;
    CVector3 m_pathStart{0, 0, 0};
    CVector3 m_pathEnd{0, 0, 0};
    CVector3 m_anchor{0, 0, 0};
    CVector3 m_axisPoint1{0, 0, 0};
    CVector3 m_axisPoint2{0, 0, 0};
    CVector3 m_lowStops{kDefaultLowStop, kDefaultLowStop, kDefaultLowStop};
    CVector3 m_highStops{kDefaultHighStop, kDefaultHighStop, kDefaultHighStop};
    CVector3 m_startPosition{0, 0, 0};
    NetRotationInfo m_startRotation;
    qel_refptr<CQelPHJoint> m_pathJoint;
    qel_refptr<CQelPHJoint> m_axisJoint;
    qel_refptr<CQelPHBody> m_carrier;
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
