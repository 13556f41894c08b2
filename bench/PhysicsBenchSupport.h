// Shared pieces of the physics benchmarks: the reference world built in
// Bullet directly with the settings the physics layer uses, and the timing
// loop that steps a scene of ours and the reference scene in turn.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "bullet/BulletAdapter.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletWorld.h"
#include "core/RefPtr.h"

// A Bullet dynamics world with the physics layer's solver settings; bodies
// are added over the last shape pushed to `shapes`.
struct RawBulletWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btAxisSweep3 broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    // The broadphase spans [-extent, extent] on every axis.
    explicit RawBulletWorld(btScalar extent)
        : broadphase(btVector3(-extent, -extent, -extent), btVector3(extent, extent, extent), 16384)
    {
        world.getSolverInfo().m_numIterations = 20;
        world.getSolverInfo().m_solverMode = 0x175;
    }
    ~RawBulletWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    RawBulletWorld(const RawBulletWorld&) = delete;
    RawBulletWorld& operator=(const RawBulletWorld&) = delete;

    void addBody(float mass, const btVector3& position)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shapes.back()->calculateLocalInertia(mass, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion(0, 0, 0, 1), position)));
        bodies.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), shapes.back().get(), inertia)));
        bodies.back()->setDamping(0.2f, 0.5f);
        world.addRigidBody(bodies.back().get(), 1, 1);
    }
};

// Each iteration builds both scenes afresh (not timed) and times `steps`
// fixed steps of each: OurScene(engine) holds `world` (a CQelBulletWorld)
// and `bodies`, RawScene holds `bullet` (a RawBulletWorld); in both the
// first body is the ground and the others fall onto it. Both sides must
// simulate the same bodies: the same count, and after the steps the falling
// bodies' mean height within kSameHeight of each other (a side that did not
// step keeps the start's mean, more than half a metre higher; the two
// sides came within 0.01 m in every run seen).
template <class OurScene, class RawScene>
void timeStepPair(benchmark::State& state, int steps)
{
    constexpr float kSameHeight = 0.05f;
    QuietLog quiet;
    qel_refptr<CQelPHBulletEngine> holder = new CQelPHBulletEngine;
    CQelPHBulletEngine* engine = holder.get();
    PairTimer t;
    bool same = true;
    float oursHeight = 0, refHeight = 0;
    for (auto _ : state) {
        size_t oursBodies = 0, refBodies = 0;
        {
            OurScene ours(engine);
            t.ours += PairTimer::time([&] {
                for (int i = 0; i < steps; ++i)
                    ours.world->stepOnce();
            });
            oursBodies = ours.bodies.size();
            oursHeight = 0;
            for (size_t i = 1; i < ours.bodies.size(); ++i)
                oursHeight += ours.bodies[i]->getPosition().y / static_cast<float>(ours.bodies.size() - 1);
        }
        {
            RawScene raw;
            const float step = CQelPHWorld::kFixedTimeStep;
            t.ref += PairTimer::time([&] {
                for (int i = 0; i < steps; ++i)
                    raw.bullet.world.stepSimulation(step, 1, step);
            });
            refBodies = raw.bullet.bodies.size();
            refHeight = 0;
            for (size_t i = 1; i < raw.bullet.bodies.size(); ++i)
                refHeight += raw.bullet.bodies[i]->getWorldTransform().getOrigin().y() /
                             static_cast<float>(raw.bullet.bodies.size() - 1);
        }
        same = same && oursBodies == refBodies && oursBodies > 1 && std::abs(oursHeight - refHeight) <= kSameHeight;
    }
    state.counters["ours_mean_height"] = oursHeight;
    state.counters["ref_mean_height"] = refHeight;
    if (!same) {
        state.SkipWithError("the physics layer and Bullet did not simulate the same bodies to the same rest");
        return;
    }
    t.report(state, steps);
}
