// The movement models of a mirrored entity: how it is placed and moved,
// whether it has a physics body and of which kind, and how the movement
// operations of the world object are answered. LocalEntity owns exactly one
// and replaces it when the server chooses another move type:
//
//   kind                      move types   reports  default collision group
//   LocalEntityMove_None      0, 1         0        4 (none type 1: 12)
//   LocalEntityMove_Empty     14           14       4
//   LocalEntityMove_Sensor    (own setter) 12       6
//   the physics family        see LocalEntityMovePhysic.h
//
// A model is initialised (init or the kind's own initialiser), attached
// (modelChanged, which builds what the kind needs from the owner's scene
// node), re-attached around every visual-model change (modelReleasing,
// modelChanged), released and deleted. A new model starts at the origin with
// a zero Euler rotation: nothing of a previous model is carried over.
#pragma once

#include <cstdint>

#include "body/Body.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

class CGroup;
class CQelPHBody;

namespace QelGame {

class LocalEntity;
class LocalEntityManager;

// Bit 1 of the net flags: contacts of the body are reported.
inline constexpr int32_t NET_FLAGS_CONTACT_REPORT = 1;

// The movement kinds' codes as getMoveType reports them.
enum LocalMoveType : int32_t {
    kMoveNone = 0,
    kMoveNoneSolid = 1,
    kMovePlayer = 2,
    kMoveMonster = 3,
    kMovePlayerFullRotation = 4,
    kMoveBounce = 7,
    kMoveSolidPath = 9,
    kMoveFixedItem = 10,
    kMoveSensor = 12,
    kMoveWater = 13,
    kMoveEmpty = 14,
    kMovePushable = 15,
    kMovePushableVariant = 16,
};

class LocalEntityMove : public CQelOB {
public:
    LocalEntityMove() = default;
    ~LocalEntityMove() override;
    LocalEntityMove(const LocalEntityMove&) = delete;
    LocalEntityMove& operator=(const LocalEntityMove&) = delete;

    CQelString getClassName() override { return CQelString(u"LocalEntityMove"); }

    // The body; the kinds without a dynamic body (None, Sensor, Water) answer
    // null, so the free-box test never leaves theirs out.
    virtual CQelPHBody* getBody() { return m_body.get(); }
    // The body goes: the entity's joints drop their constraints and queue a
    // rebuild, its lights unbind.
    virtual void bodyRemoved();
    // A new body exists: the joints rebuild, the lights bind.
    virtual void bodyCreated();
    virtual bool hasContactReport() { return (m_netFlags & NET_FLAGS_CONTACT_REPORT) != 0; }
    virtual int getDefaultCollisionGroup() { return COLLIDE_CLASS_SOLID; }
    // The owner's collision group when it has one (not -1), else the kind's.
    virtual int getCollisionGroup();
    // Hands getCollisionGroup to the body's collision filter.
    virtual void collisionGroupChanged();
    virtual void setCollisionResponse(NetCollisionResponse* /*response*/) {}
    // At the origin with a zero Euler rotation, for the owner; the flags are
    // ignored here and nothing is attached. Answers the model.
    virtual LocalEntityMove* init(LocalEntity* owner, int32_t netFlags);
    // Just before deletion: detaches when attached.
    virtual void release();
    virtual void syncFromBody() {}
    // The body reported a new transform (row-major, translation in 3, 7, 11).
    virtual void bodyMoved(const CMatrix& /*transform*/) {}
    virtual void attachModel() {}
    virtual void detachModel() {}
    virtual void setPositionData(const NetPositionData& data);
    virtual NetPositionData getPositionData();
    void modelChanged();
    void modelReleasing();
    // Stores the place and moves the owner's scene node there; then the
    // attachments follow while the owner propagates moves.
    virtual void setPosition(const CVector3& position);
    virtual void setRotation(const NetRotationInfo& rotation);
    // Turns the scene node's child group of that name (searched below the
    // node); nothing when there is none.
    virtual void setSubRotation(const CQelString& name, const NetRotationInfo& rotation);
    virtual CVector3 getPosition() { return m_position; }
    virtual NetRotationInfo getRotation() { return m_rotation; }
    virtual CVector4 getRotationQuaternion() { return CVector4(0, 0, 0, 1); }
    virtual int getMoveType() = 0;
    virtual void setSelfMove(const CVector3& /*velocity*/) {}
    virtual void setSelfMoveInfo(const TSelfMoveInfo& /*info*/) {}
    virtual void setFlyMode(bool /*fly*/) {}
    virtual CVector3 getSelfMove() { return CVector3(0, 0, 0); }
    virtual float getMass() { return 0; }
    virtual void addLinearImpulse(const CVector3& /*impulse*/) {}
    virtual void addAngularImpulse(const CVector3& /*impulse*/) {}
    virtual void addImpulseAtPos(const CVector3& /*position*/, const CVector3& /*impulse*/) {}
    virtual CVector3 getForce() { return CVector3(0, 0, 0); }
    virtual CVector3 getPointVelocity(const CVector3& /*point*/) { return CVector3(0, 0, 0); }
    virtual CVector3 getVelocity() { return CVector3(0, 0, 0); }
    virtual CVector3 getAngularVelocity() { return CVector3(0, 0, 0); }
    virtual float getPathPosition() { return 0; }
    virtual float getPathSpeed() { return 0; }
    virtual CVector3 getAngularPosition() { return CVector3(0, 0, 0); }
    virtual CVector3 getAngularSpeed() { return CVector3(0, 0, 0); }
    // Every ground flag false, the normal straight up.
    virtual SQelPHGroundInfo getGround() { return SQelPHGroundInfo(); }
    virtual NetWaterLevel getWaterLevel() { return NetWaterLevel(); }
    // The scene node's world matrix and its inverse; the identity without
    // a node.
    virtual CMatrix getMatrix();
    virtual CMatrix getInverse();
    // Through the node's transform; without a node the stored position is
    // added (subtracted), and directions pass unchanged.
    virtual CVector3 toWorld(const CVector3& point);
    virtual CVector3 toGroup(const CVector3& point);
    virtual CVector3 toWorldNormal(const CVector3& direction);
    virtual CVector3 toGroupNormal(const CVector3& direction);
    virtual CVector3 getOriginalPosition() { return getPosition(); }
    virtual NetRotationInfo getOriginalRotation() { return getRotation(); }

    bool isSensor() const { return m_sensor; }
    bool isModelAttached() const { return m_modelAttached; }
    int32_t getNetFlags() const { return m_netFlags; }
    void setNetFlags(int32_t flags) { m_netFlags = flags; }
    LocalEntity* getOwner() const { return m_owner; }

protected:
    // The owner's scene node (its visual model's group), or null.
    CGroup* ownerNode() const;
    LocalEntityManager* manager() const;
    // Places the owner's scene node at the stored pose (nothing without one).
    void placeNode();
    // A static body for the node's physics shape at the stored pose, held by
    // the node, with the flag word given (plus the report bit when contacts
    // are reported); none when the node has no shape or there is no physics
    // world or engine.
    void attachStaticBody(int32_t flags);
    // The node drops its body reference and the model its body.
    void detachStaticBody();
    // Resets the pose to the origin with a zero Euler rotation.
    void resetPose();
    // Non-finite places and rotations are ignored: the pose, the node and
    // the body keep the last finite one.
    static bool acceptsPose(const CVector3& position);
    static bool acceptsPose(const NetRotationInfo& rotation);

    int32_t m_netFlags = 0;
    bool m_sensor = false;
    qel_refptr<CQelPHBody> m_body;
    CVector3 m_position{0, 0, 0};
    NetRotationInfo m_rotation;
    LocalEntity* m_owner = nullptr;
    bool m_modelAttached = false;
};

// A static solid: a static body from the node's physics shape, moved with
// the node. None type 1 takes collision group 12.
class LocalEntityMove_None : public LocalEntityMove {
public:
    explicit LocalEntityMove_None(int32_t noneType = 0) : m_noneType(noneType) {}
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_None"); }
    CQelPHBody* getBody() override { return nullptr; }
    int getDefaultCollisionGroup() override { return m_noneType == 1 ? 12 : COLLIDE_CLASS_SOLID; }
    // Stores the flags and attaches.
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
    void release() override;
    void attachModel() override;
    void detachModel() override;
    void setPosition(const CVector3& position) override;
    void setRotation(const NetRotationInfo& rotation) override;
    int getMoveType() override { return kMoveNone; }
    int32_t getNoneType() const { return m_noneType; }

private:
    int32_t m_noneType;
};

// Placement only: the node is placed, no body is ever made.
class LocalEntityMove_Empty : public LocalEntityMove_None {
public:
    LocalEntityMove_Empty() = default;
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Empty"); }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_SOLID; }
    // As None; the flags stay as they are.
    LocalEntityMove* init(LocalEntity* owner, int32_t netFlags) override;
    void attachModel() override;
    // Nothing while the collision group is COLLIDE_CLASS_NONE; else as None.
    void detachModel() override;
    int getMoveType() override { return kMoveEmpty; }
};

// A trigger volume: a static body that other bodies pass through, whose
// contact begins and ends the trigger receiver hands to sensorEnter and
// sensorExit for the server-side sensor (not held).
class LocalEntityMove_Sensor : public LocalEntityMove {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityMove_Sensor"); }
    CQelPHBody* getBody() override { return nullptr; }
    int getDefaultCollisionGroup() override { return COLLIDE_CLASS_TRIGGER; }
    void attachModel() override;
    void detachModel() override;
    int getMoveType() override { return kMoveSensor; }
    // enterObject (exitObject) when wantEntity answers true.
    virtual void sensorExit(NetEntity* entity);
    virtual void sensorEnter(NetEntity* entity);
    virtual void reservedHook() {}
    // At the origin, with the sensor and the sensor flag, then attached.
    virtual LocalEntityMove* initSensor(LocalEntity* owner, NetSensorModul* sensor);
    NetSensorModul* getSensor() const { return m_sensorModul; }

private:
    NetSensorModul* m_sensorModul = nullptr;
};

} // namespace QelGame
