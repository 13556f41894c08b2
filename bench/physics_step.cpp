// Physics stepping: 200 boxes dropped onto a plane, stepped through the
// physics layer (CQelBulletWorld::stepOnce with its per-step list work)
// against the same scene built and stepped in Bullet directly with the same
// settings. Each iteration builds both scenes afresh (not timed) and times
// 120 fixed steps (2 s, the boxes land and tumble) of each.
// Counters: ours_ns, ref_ns per iteration and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "PhysicsBenchSupport.h"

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
    RawBulletWorld bullet{10000};

    RawScene()
    {
        add(btVector3(50, 0.5f, 50), 0, btVector3(0, -0.5f, 0));
        for (int i = 0; i < kBoxes; ++i)
            add(btVector3(0.5f, 0.5f, 0.5f), 1, QelBullet::toBt(boxPosition(i)));
    }
    void add(const btVector3& half, float mass, const btVector3& position)
    {
        bullet.shapes.push_back(std::make_unique<btBoxShape>(half));
        bullet.addBody(mass, position);
    }
};

void BM_PhysicsStep200Boxes(benchmark::State& state)
{
    timeStepPair<OurScene, RawScene>(state, kSteps);
}
BENCHMARK(BM_PhysicsStep200Boxes)->Unit(benchmark::kMillisecond);

} // namespace
