// CQelBulletBody: the Bullet form of a body. It owns one btRigidBody, builds
// it from the body's shape, flags, mass and collision group, puts it into the
// world's dynamics world, and is itself the motion state of that rigid body,
// so every pose Bullet computes comes back here. Before every fixed step a
// body of list 4 delivers its sensor begin and end events, runs its ticker,
// the swimming force against the world's water and its controller.
//
// The rigid body holds a reference to the shape it was built from, so the
// Bullet shapes it uses live at least as long as it does. A second rebuild
// first removes and frees the earlier rigid body.
//
// Destruction: the body first ends every touch it takes part in (each sensor
// that had it in its touched set delivers contactEnd for it, and a sensor
// delivers contactEnd for every body it still touches), then drops its queued
// impact reports, leaves the dynamics world and frees its rigid body.
#pragma once

#include <set>

#include "body/Body.h"
#include "bullet/BulletAdapter.h"
#include "core/RefPtr.h"

class CQelBulletBody;
class CQelBulletShape;
class CQelBulletWorld;

// One contact of a body, kept in the body's contact-point list from the
// moment Bullet adds its contact point until Bullet drops it or the body goes.
class CContactPoint : public ReferenceQelOB {
public:
    CContactPoint* next = nullptr;
    CContactPoint* previous = nullptr;
    bool inList = false;
    CVector4 position;      // world position on this body
    CVector4 localPosition; // the same point in this body's frame
    CVector4 normal;        // from this body towards the other; w 0
    CQelPHMaterial* otherMaterial = nullptr; // not a reference
    CQelBulletBody* otherBody = nullptr;     // not a reference
};

class CQelBulletBody : public CQelPHBody, public btMotionState {
public:
    explicit CQelBulletBody(CQelPHWorld* world);
    ~CQelBulletBody() override;

    void rebuild() override;

    void moveToDefaultList() override;
    float getDefaultLinearDamping() override { return 0.2f; }
    float getDefaultAngularDamping() override { return 0.5f; }
    void setLinearDamping(float value) override;
    void setAngularDamping(float value) override;
    void updateBeforeStep() override;
    void updateAfterStep() override {}
    void setCollisionMask(int group) override;
    void setPosition(const CVector3& position) override;
    void setRotation(const CVector4& quaternion) override;
    void getTransform(CMatrix* out) override;
    CVector3 getPosition() override;
    CVector4 getRotation() override;
    CVector3 getLinearVelocity() override;
    CVector3 getAngularVelocity() override;
    void setAngularVelocity(const CVector3& velocity) override;
    CVector3 getForce() override { return CVector3(); }
    CVector3 getTorque() override { return CVector3(); }
    void applyCentralForce(const CVector3& force) override;
    void applyTorque(const CVector3& torque) override;
    void applyForceAtPoint(const CVector3& force, const CVector3& point) override;
    bool isSleeping() override;
    void setShape(CQelPHShape* shape) override;
    CVector3 localToWorldPoint(const CVector3& point) override;
    CVector3 localToWorldVector(const CVector3& vector) override;
    CVector3 getPointVelocity(const CVector3& offset) override;
    CVector3 getWorldPointVelocity(const CVector3& point) override;
    CVector3 worldToLocalPoint(const CVector3& point) override;
    CVector3 worldToLocalVector(const CVector3& vector) override;
    CVector3 localToWorldVector2(const CVector3& vector) override { return localToWorldVector(vector); }
    void setMassInfo(const SQelPHMassInfo& record) override;

    // The motion state: the stored pose for Bullet, and Bullet's pose back.
    void getWorldTransform(btTransform& transform) const override;
    void setWorldTransform(const btTransform& transform) override;
    virtual void updateFromBullet(const btTransform& transform);
    // Gets the list chosen by rebuild and may change it; unchanged here.
    virtual int adjustBuildList(int list) { return list; }

    btRigidBody* getRigidBody() const { return m_rigidBody; }
    bool isSensor() const { return m_sensor; }
    bool recordsContacts() const { return m_recordsContacts; }
    bool reportsImpacts() const { return m_reportsImpacts; }
    bool isConveyor() const { return m_conveyor; }

    // The contact-point list (filled by the contact hook).
    CContactPoint* getFirstContact() const { return m_contactHead; }
    int getContactCount() const { return m_contactCount; }
    void appendContact(CContactPoint* record);
    void unlinkContact(CContactPoint* record);
    const std::set<CQelBulletBody*>& getTouchedBodies() const { return m_touched; }

    // The world is going away: leave it silently (no end events), free the
    // rigid body, and forget the world (the body is inert afterwards).
    void detachFromWorld() override;
    // Ends the touch of a body that is going away: contactEnd when its begin
    // was delivered (or its end is still due), and it leaves every set.
    void forgetTouchedBody(CQelBulletBody* other);
    // The shape of the rigid body is being rebuilt: the rigid body goes down
    // now and comes up again with rebuild.
    void takeDownForShapeRebuild() { releaseRigidBody(true); }

    // Null once the world is gone (or for a world that is not a Bullet one).
    CQelBulletWorld* getBulletWorld() const { return m_bulletWorld; }

protected:
    bool m_recordsContacts = false;
    bool m_conveyor = false;

private:
    // Takes the rigid body out of the dynamics world and frees it, with every
    // contact record; then (unless kept) the reference to its shape.
    void releaseRigidBody(bool keepShape);
    void releaseContacts();
    void endAllTouches();
    btTransform currentTransform() const;

    CQelBulletWorld* m_bulletWorld = nullptr;
    btRigidBody* m_rigidBody = nullptr;
    qel_refptr<CQelBulletShape> m_builtShape;
    bool m_sensor = false;
    bool m_reportsImpacts = false;
    CContactPoint* m_contactHead = nullptr;
    CContactPoint* m_contactTail = nullptr;
    int m_contactCount = 0;
    std::set<CQelBulletBody*> m_touched;
    std::set<CQelBulletBody*> m_nextTouched;
    // Events computed for the current step and not delivered yet.
    std::set<CQelBulletBody*> m_pendingEnds;
    std::set<CQelBulletBody*> m_pendingBegins;
};
