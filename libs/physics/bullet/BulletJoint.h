// CQelBulletJoint: the joint description built as one Bullet constraint.
// Rebuilding poses the bodies in the description's entity poses, lets the
// adapter of the joint's kind build its constraint from the bodies' current
// transforms, and puts the bodies back. Later parameter changes go to the
// live constraint through the adapter; angles are answered in degrees.
//
// Adapters (CBulletJoint and its six kinds) own exactly one constraint each;
// releasing an adapter removes its constraint from the dynamics world and
// deletes it. A constraint never outlives the rigid bodies it links: a body
// that frees its rigid body (rebuild, world going away) drops the
// constraints on it first (dropJointConstraintsOf), and the joint is left
// without adapter until it is rebuilt.
#pragma once

#include "bullet/BulletAdapter.h"
#include "core/RefPtr.h"
#include "joint/Joint.h"

class CQelBulletJoint;
class CQelBulletWorld;

class CBulletJoint : public ReferenceQelOB {
public:
    // Angles in radians.
    virtual float getAngle1() { return 0.0f; }
    virtual float getAngle2() { return 0.0f; }
    virtual float getAngleRate1() { return 0.0f; }
    virtual float getAngleRate2() { return 0.0f; }
    virtual float getSliderPosition() { return 0.0f; }
    virtual float getSliderRate() { return 0.0f; }
    // Re-applies what the kind takes from the joint's axis 0 (the axis
    // argument only says which one changed).
    virtual void applyMotor(int axis) {}
    btTypedConstraint* getConstraint() const { return m_constraint; }
    CQelBulletJoint* getJoint() const { return m_joint; }

protected:
    CBulletJoint(CQelBulletJoint* joint, btDiscreteDynamicsWorld* world) : m_joint(joint), m_world(world) {}
    // Removes the constraint from the dynamics world and deletes it.
    ~CBulletJoint() override;
    // Takes the constraint, marks it as ours and adds it to the world with
    // collisions between the linked bodies disabled.
    void adopt(btTypedConstraint* constraint);

    CQelBulletJoint* m_joint;
    btDiscreteDynamicsWorld* m_world;
    btTypedConstraint* m_constraint = nullptr;
};

class CQelBulletJoint : public CQelPHJoint {
public:
    explicit CQelBulletJoint(CQelPHWorld* world) : CQelPHJoint(world) {}
    // Wakes both bodies and releases the adapter.
    ~CQelBulletJoint() override;

    void rebuild() override;
    void setLowStop(int axis, float value) override;
    void setHighStop(int axis, float value) override;
    void setVelocity(int axis, float value) override;
    void setForce(int axis, float value) override;
    void setAxisParam5(int axis, float value) override;
    float getPosition1() override;
    float getRate1() override;
    float getAngle1() override;
    float getAngle2() override;
    float getAngleRate1() override;
    float getAngleRate2() override;
    void setEnabled(bool enabled) override;
    // Drops the adapter and with it the constraint.
    void releaseConstraint();

    CBulletJoint* getAdapter() const { return m_adapter.get(); }
    // The fixed step of the joint's world (0 without world).
    double getFixedStep() const;

private:
    friend class CBulletJoint;
    void changed(int axis);
    void wakeBodies();

    qel_refptr<CBulletJoint> m_adapter;
};

// Drops every joint constraint that links the rigid body (it is about to be
// freed).
void dropJointConstraintsOf(btRigidBody* body);
