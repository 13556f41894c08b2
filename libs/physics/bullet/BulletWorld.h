// CQelBulletWorld: the engine-neutral world (bounds, gravity, collision
// groups, fixed step) as one Bullet dynamics world with its configuration,
// dispatcher, broadphase and solver. A bounded world is surrounded by six
// static walls; three probe bodies, kept out of the dynamics world, serve the
// free-space tests. stepOnce advances Bullet by exactly one fixed step.
//
// Ownership: the world owns every Bullet object it makes and frees them in
// its destructor. Before that it detaches its bodies: each takes its rigid
// body out of the dynamics world, frees it, and forgets the world, so a body
// that outlives its world is inert and its destructor touches nothing freed.
//
// Impact reports are raised inside Bullet's step; the world queues them and
// delivers them to the contact receiver after stepSimulation returns, in the
// order raised. While Bullet steps, bodies must not be created, built or
// destroyed (checked with QEL_ASSERT).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "bullet/BulletAdapter.h"
#include "world/World.h"

class CQelBulletBody;

class CQelBulletWorld : public CQelPHWorld {
public:
    explicit CQelBulletWorld(CQelPHPhysicEngine* engine);
    ~CQelBulletWorld() override;

    void rebuild() override;
    void stepOnce() override;
    void setGravity(const CVector3& gravity) override;
    bool think(double frameTime) override;

    bool isFreeSphere(const CVector3& centre, float radius, int mask) override;
    void wakeUp(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask) override;
    bool isFreeBox(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask) override;
    bool isFreeBoxEx(CQelPHBody* ignore, const CVector3& centre, const CVector3& angles, const CVector3& size,
                     int mask) override;
    bool isFreeCapsule(const CVector3& centre, const CVector3& angles, float radius, float height,
                       int mask) override;
    bool isFreeCylinder(const CVector3& centre, const CVector3& angles, float radius, float height,
                        int mask) override;

    // Frees what rebuild made (walls first, then the dynamics world, solver,
    // broadphase, dispatcher and configuration) after detaching every body.
    // The world can be built again afterwards.
    void releaseBulletWorld();

    btDiscreteDynamicsWorld* getDynamicsWorld() const { return m_dynamicsWorld.get(); }
    btAxisSweep3* getBroadphase() const { return m_broadphase.get(); }
    // Null in an unbounded world or before the build.
    btRigidBody* getWall(int i) const { return m_walls[i].body.get(); }
    btRigidBody* getSphereProbe() const { return m_sphereProbe.body.get(); }
    btRigidBody* getCapsuleProbe() const { return m_capsuleProbe.body.get(); }
    btRigidBody* getCylinderProbe() const { return m_cylinderProbe.body.get(); }

    // True while Bullet's stepSimulation runs.
    bool isInBulletStep() const { return m_inBulletStep; }
    // Bullet steps this world has taken (the contact hook stamps points with
    // the step that found them).
    uint64_t getStepCount() const { return m_stepCount; }

    // Impact reports raised inside Bullet's step wait here for delivery.
    void queueImpact(CQelBulletBody* body, CQelBulletBody* other, const CVector3& position, float strength);
    // Drops every queued report that names the body (it is being destroyed).
    void forgetImpactsOf(CQelBulletBody* body);
    // Tells every sensor of the world that the body is going away: each that
    // had it in its touched set delivers contactEnd for it first.
    void bodyGoingAway(CQelBulletBody* body);

private:
    struct WallOrProbe {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btDefaultMotionState> motion;
        std::unique_ptr<btRigidBody> body;
    };
    struct PendingImpact {
        CQelBulletBody* body;
        CQelBulletBody* other;
        CVector3 position;
        float strength;
    };

    void addWalls();
    void makeProbes();
    static void freeProbe(WallOrProbe& probe);
    void deliverImpacts();
    static btQuaternion anglesQuaternion(const CVector3& angles);
    bool hasBuiltBodies() const;
    bool contactTest(btRigidBody* probe, int group, int mask, btCollisionObject* ignore);

    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btAxisSweep3> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_dynamicsWorld;
    std::array<WallOrProbe, 6> m_walls;
    WallOrProbe m_sphereProbe;
    WallOrProbe m_capsuleProbe;
    WallOrProbe m_cylinderProbe;

    std::vector<PendingImpact> m_impacts;
    bool m_inBulletStep = false;
    uint64_t m_stepCount = 0;
    bool m_delivering = false;
};
