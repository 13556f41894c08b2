// Physics stepping: 200 boxes dropped onto a plane, stepped through the
// physics layer (CQelBulletWorld::stepOnce with its per-step list work)
// against the same scene built and stepped in Bullet directly with the same
// settings. Each iteration builds both scenes afresh (not timed) and times
// 120 fixed steps (2 s, the boxes land and tumble) of each.
// Counters: ours_ns, ref_ns per iteration and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <vector>

#include "bullet/BulletAdapter.h"
#include "bullet/BulletBody.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "core/RefPtr.h"

namespace {

constexpr int kBoxes = 200;
constexpr int kSteps = 120;

CVector3 boxPosition(int i) { return CVector3((i % 10) * 1.5f - 7, 1 + (i / 100) * 1.5f, ((i / 10) % 10) * 1.5f - 7); }

struct OurScene {
    qel_refptr<CQelBulletWorld> world;
    std::vector<qel_refptr<CQelPHBody>> bodies;

    explicit OurScene(CQelPHPhysicEngine* engine)
    {
        world = static_cast<CQelBulletWorld*>(engine->createWorld());
        world->forceRebuild();
        add(engine, CVector3(100, 1, 100), CVector3(0, -0.5f, 0), QELPH_BODY_STATIC);
        for (int i = 0; i < kBoxes; ++i)
            add(engine, CVector3(1, 1, 1), boxPosition(i), 0);
    }
    ~OurScene()
    {
        bodies.clear();
        world = nullptr;
    }
    void add(CQelPHPhysicEngine* engine, const CVector3& size, const CVector3& position, int32_t flags)
    {
        qel_refptr<CQelPHShape> shape = engine->createShape(world.get());
        shape->addBox()->setSize(size);
        qel_refptr<CQelPHBody> body = engine->createBody(world.get());
        body->setShape(shape.get());
        body->setFlags(flags);
        body->setPosition(position);
        body->forceRebuild();
        bodies.push_back(body);
    }
};

struct RawScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btAxisSweep3 broadphase{btVector3(-10000, -10000, -10000), btVector3(10000, 10000, 10000), 16384};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    RawScene()
    {
        world.getSolverInfo().m_numIterations = 20;
        world.getSolverInfo().m_solverMode = 0x175;
        add(btVector3(50, 0.5f, 50), 0, btVector3(0, -0.5f, 0));
        for (int i = 0; i < kBoxes; ++i)
            add(btVector3(0.5f, 0.5f, 0.5f), 1, QelBullet::toBt(boxPosition(i)));
    }
    ~RawScene()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void add(const btVector3& half, float mass, const btVector3& position)
    {
        shapes.push_back(std::make_unique<btBoxShape>(half));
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

void BM_PhysicsStep200Boxes(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<CQelPHBulletEngine> engine = new CQelPHBulletEngine;
    PairTimer t;
    for (auto _ : state) {
        {
            OurScene ours(engine.get());
            t.ours += PairTimer::time([&] {
                for (int i = 0; i < kSteps; ++i)
                    ours.world->stepOnce();
            });
        }
        {
            RawScene raw;
            const float step = CQelPHWorld::kFixedTimeStep;
            t.ref += PairTimer::time([&] {
                for (int i = 0; i < kSteps; ++i)
                    raw.world.stepSimulation(step, 1, step);
            });
        }
    }
    t.report(state, kSteps);
}
BENCHMARK(BM_PhysicsStep200Boxes)->Unit(benchmark::kMillisecond);

} // namespace
