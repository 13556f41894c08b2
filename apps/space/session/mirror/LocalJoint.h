// A joint between two mirrored entities (or one and the world), as the
// entity manager keeps it: its place in the manager's joint array, its two
// entities (each keeps the joint in its joint set), whether it is enabled,
// the joint info it tells when its updates start and stop, and its link in
// the manager's update list with the step countdown.
//
// While the physics world moves one of its bodies, the body-moved receiver
// lists the joint (countdown 4, joint info told addThink) or restarts its
// countdown; every performed physics step ensures its physics joint and
// counts down, and at 0 the joint leaves the list (joint info told
// decThink). Every setter keeps its value in the joint's parameter cache;
// changes of the joint's shape queue a rebuild (countdown 4), the axis
// values reach a built physics joint at once. The physics joint is built
// lazily from entity 1's body (and entity 2's, when it has a dynamic one);
// type 7 is no joint but a position control on entity 1's body that pulls
// it to the target with the spring rate.
#pragma once

#include <cstdint>

#include "containers/NodeList.h"
#include "core/RefPtr.h"
#include "joint/Joint.h"
#include "server/NetInterfaces.h"

class CQelPHPhysicControllerPositionControl;

namespace QelGame {

class LocalEntity;
class LocalEntityManager;

class LocalJoint : public NetJoint {
public:
    // The countdown a body move restarts.
    static constexpr int kUpdateSteps = 4;

    explicit LocalJoint(LocalEntityManager* manager);
    // Leaves both entities' joint sets and the update list.
    ~LocalJoint() override;

    CQelString getClassName() override { return CQelString(u"LocalJoint"); }

    // The joint type of the position control.
    static constexpr int kPositionControl = 7;

    void setEntity1(NetEntity* net) override;
    void setEntity2(NetEntity* net) override;
    void setJointInfo(NetJointInfo* info) override { m_info = info; }
    // Stored, passed to a built physics joint, and always a rebuild.
    void setEnabled(bool enabled) override;
    // ---- the parameter cache: the same value again queues nothing
    void setJointType(int type) override;
    int getJointType() const { return m_type; }
    void setForceFeedback(bool on) override;
    bool getForceFeedback() const { return m_forceFeedback; }
    void setEntity1Position(const CVector3& position) override;
    void setEntity2Position(const CVector3& position) override;
    void setEntity1Rotation(const NetRotationInfo& rotation) override;
    void setEntity2Rotation(const NetRotationInfo& rotation) override;
    void setAnchor(const CVector3& anchor) override;
    void setAxis1(const CVector3& axis) override;
    void setAxis2(const CVector3& axis) override;
    // Axis values (axes 0 to 2; others are ignored): at once on a built
    // physics joint, else a rebuild.
    void setLowStop(int axis, float value) override;
    void setHighStop(int axis, float value) override;
    void setForce(int axis, float value) override;
    void setVelocity(int axis, float value) override;
    void setParameter(int axis, const CQelString& text) override;
    void setPosition_TargetPosition(const CVector3& position) override;
    void setPosition_SpringRate(float rate) override;
    const CVector3& getPosition_TargetPosition() const { return m_target; }
    float getPosition_SpringRate() const { return m_springRate; }
    // Reading back builds a pending joint first; 0 for another axis.
    float getLowStop(int axis);
    float getHighStop(int axis);
    float getVelocity(int axis);
    float getForce(int axis);
    // Measurements: 0 without a physics joint.
    float getSliderPosition() override;
    float getSliderRate() override;
    float getAngle1Rate() override;
    float getAngle2Rate() override;
    float getAngle3Rate() override;
    CVector3 getForce1() override;
    CVector3 getForce2() override;
    CVector3 getTorque1() override;
    CVector3 getTorque2() override;
    CQelPHJoint* getPhysicsJoint() const { return m_joint.get(); }
    CQelPHPhysicControllerPositionControl* getPositionControl() const { return m_control.get(); }
    // Leaves the manager's joint array and the update list; the last
    // reference deletes it.
    void Destroy() override;

    // Rebuilds a physics joint marked as changed (or builds a missing one).
    void ensurePhysicsJoint();
    // The physics joint goes and a rebuild is queued: marked as changed and
    // listed on the manager's update list.
    void queueRebuild();
    // A body of the joint went: the constraint goes now, a rebuild queued.
    void bodyGone()
    {
        releasePhysicsJoint();
        queueRebuild();
    }
    // A body of the joint moved: restarts the countdown, or lists the joint
    // and tells its joint info.
    void bodyMoved();
    // One performed physics step: ensures the physics joint and counts
    // down; answers false when the countdown ran out (the caller unlinks).
    bool stepped();
    // The entity goes: the joint forgets it.
    void entityGone(LocalEntity* entity);
    // The manager goes: the joint forgets it.
    void managerGone();

    LocalEntity* getEntity1() const { return m_entity1; }
    LocalEntity* getEntity2() const { return m_entity2; }
    NetJointInfo* getJointInfo() const { return m_info; }
    bool isEnabled() const { return m_enabled; }
    bool isDirty() const { return m_dirty; }
    int getCountdown() const { return m_countdown; }
    void setCountdown(int steps) { m_countdown = steps; }
    bool isListed() const { return m_updateHook.inList; }
    // Whether the joint info was told addThink and not yet decThink; the
    // answer is cleared (the caller tells decThink).
    bool takeThinkRequest()
    {
        const bool asked = m_thinkAsked;
        m_thinkAsked = false;
        return asked;
    }
    LocalEntityManager* getManager() const { return m_manager; }

    // Position in the manager's joint array (-1 when in none).
    int32_t m_listPosition = -1;
    CNodeHook<LocalJoint> m_updateHook;

private:
    void setEntity(LocalEntity*& slot, NetEntity* net);
    void rebuildPhysicsJoint();
    void releasePhysicsJoint();
    // The axis record, null for an axis outside 0 .. 2.
    CQelPHJointAxis* axis(int index);
    // A built joint takes the value at once; otherwise a rebuild.
    void axisChanged();
    // One axis value: kept in the record and passed to a built joint; read
    // from the built joint (built first when it can be), else the record.
    void setAxisValue(int index, float CQelPHJointAxis::*field, void (CQelPHJoint::*set)(int, float), float value);
    float axisValue(int index, float CQelPHJointAxis::*field, float (CQelPHJoint::*get)(int) const);

    LocalEntityManager* m_manager;
    LocalEntity* m_entity1 = nullptr;
    LocalEntity* m_entity2 = nullptr;
    NetJointInfo* m_info = nullptr;
    bool m_enabled = true;
    bool m_dirty = true;
    int m_countdown = 0;
    bool m_thinkAsked = false;
    int m_type = 0;
    bool m_forceFeedback = false;
    CVector3 m_entity1Position{0, 0, 0};
    CVector3 m_entity2Position{0, 0, 0};
    CVector4 m_entity1Rotation{0, 0, 0, 1};
    CVector4 m_entity2Rotation{0, 0, 0, 1};
    CVector3 m_anchor{0, 0, 0};
    CVector3 m_axis1{1, 0, 0};
    CVector3 m_axis2{0, 1, 0};
    CQelPHJointAxis m_axes[QELPH_JOINT_AXES];
    CVector3 m_target{0, 0, 0};
    float m_springRate = 0;
    qel_refptr<CQelPHJoint> m_joint;
    qel_refptr<CQelPHPhysicControllerPositionControl> m_control;
    qel_refptr<CQelPHBody> m_controlledBody;
};

} // namespace QelGame
