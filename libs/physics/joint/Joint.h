// The engine-neutral joint: the description of a joint between one or two
// bodies (kind, bodies, the poses of the bodies in which anchor and axes are
// given, anchor, two axes, enabled flag and five values for each of three
// axes). It stores what the caller sets and answers neutral measurements;
// the engine's joint turns the description into a constraint when it is
// rebuilt and answers the measurements.
//
// Angular stops and motor velocities are in degrees (per second); linear
// ones in world units. Per-axis operations take the axis 0, 1 or 2; other
// indices are refused with a log line (getters answer 0).
//
// The joint holds a reference to its world (so the world outlives it) and
// counts itself in the world's joint count while it lives.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "objects/PhysicObject.h"

class CQelPHBody;
class CQelPHWorld;

// Joint kinds.
enum : int32_t {
    QELPH_JOINT_HINGE = 0,
    QELPH_JOINT_SLIDER = 1,
    QELPH_JOINT_BALL = 2,
    QELPH_JOINT_UNIVERSAL = 3,
    QELPH_JOINT_UPRIGHT = 4,
    QELPH_JOINT_NONE = 5,
    QELPH_JOINT_HINGE2 = 6,
};

constexpr int QELPH_JOINT_AXES = 3;

// The five values of one axis. The default stops are the smallest positive
// normal float and the largest float: "from about 0 upwards, unlimited".
struct CQelPHJointAxis {
    float lowStop = 1.17549435e-38f;
    float highStop = 3.40282347e38f;
    float velocity = 0.0f;
    float force = 0.0f;
    float param5 = 0.0f;
};
static_assert(sizeof(CQelPHJointAxis) == 5 * 4, "an axis record is five floats");

class CQelPHJoint : public CQelPHPhysicDynamic {
public:
    explicit CQelPHJoint(CQelPHWorld* world);
    // Leaves the world's joint count; releases body 2, then body 1.
    ~CQelPHJoint() override;

    virtual void setLowStop(int axis, float value);
    virtual void setHighStop(int axis, float value);
    virtual void setVelocity(int axis, float value);
    virtual void setForce(int axis, float value);
    virtual void setAxisParam5(int axis, float value);
    // Measurements: slider position and rate, angles and angle rates in
    // degrees, forces and torques. Neutral here.
    virtual float getPosition1() { return 0.0f; }
    virtual float getRate1() { return 0.0f; }
    virtual float getAngle1() { return 0.0f; }
    virtual float getAngle2() { return 0.0f; }
    virtual float getAngle3() { return 0.0f; }
    virtual float getAngleRate1() { return 0.0f; }
    virtual float getAngleRate2() { return 0.0f; }
    virtual float getAngleRate3() { return 0.0f; }
    virtual CVector3 getForce1() { return {}; }
    virtual CVector3 getForce2() { return {}; }
    virtual CVector3 getTorque1() { return {}; }
    virtual CVector3 getTorque2() { return {}; }
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool isEnabled() { return m_enabled; }

    CQelPHWorld* getWorld() const { return m_world.get(); }
    void setJointType(int kind) { m_kind = kind; }
    int getJointType() const { return m_kind; }
    // The old body is released and the new one referenced; the same body
    // again changes nothing.
    void setBody1(CQelPHBody* body);
    void setBody2(CQelPHBody* body);
    CQelPHBody* getBody1() const { return m_body1.get(); }
    CQelPHBody* getBody2() const { return m_body2.get(); }
    void setEntity1Position(const CVector3& p) { m_entity1Position = p; }
    CVector3 getEntity1Position() const { return m_entity1Position; }
    void setEntity2Position(const CVector3& p) { m_entity2Position = p; }
    CVector3 getEntity2Position() const { return m_entity2Position; }
    void setEntity1Quaternion(const CVector4& q) { m_entity1Rotation = q; }
    CVector4 getEntity1Quaternion() const { return m_entity1Rotation; }
    void setEntity2Quaternion(const CVector4& q) { m_entity2Rotation = q; }
    CVector4 getEntity2Quaternion() const { return m_entity2Rotation; }
    void setAnchor(const CVector3& p) { m_anchor = p; }
    CVector3 getAnchor() const { return m_anchor; }
    void setAxis1(const CVector3& a) { m_axis1 = a; }
    CVector3 getAxis1() const { return m_axis1; }
    void setAxis2(const CVector3& a) { m_axis2 = a; }
    CVector3 getAxis2() const { return m_axis2; }

    float getLowStop(int axis) const;
    float getHighStop(int axis) const;
    float getVelocity(int axis) const;
    float getForce(int axis) const;
    float getAxisParam5(int axis) const;

protected:
    // The axis record, or null (with a log line) for an index out of range.
    CQelPHJointAxis* axisRecord(int axis, const char* operation);
    const CQelPHJointAxis* axisRecord(int axis) const;

    qel_refptr<CQelPHBody> m_body1;
    qel_refptr<CQelPHBody> m_body2;
    CVector3 m_entity1Position;
    CVector3 m_entity2Position;
    CVector4 m_entity1Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    CVector4 m_entity2Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    CVector3 m_anchor;
    CVector3 m_axis1{1.0f, 0.0f, 0.0f};
    CVector3 m_axis2{0.0f, 1.0f, 0.0f};
    bool m_enabled = true;
    int32_t m_kind = QELPH_JOINT_HINGE;
    CQelPHJointAxis m_axes[QELPH_JOINT_AXES];
    qel_refptr<CQelPHWorld> m_world;
};
