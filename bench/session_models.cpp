// The models and motion of mirrored entities:
// - MeshManager::createModelInstance / releaseModelInstance pairs (the
//   pooled instance group linked to a cached sub-model) against creating
//   and destroying a bare group in the same world, 1000 pairs per
//   iteration;
// - the session's physics step with 1000 falling Bounce boxes (rigid
//   bodies whose reported poses are carried into their scene nodes) against
//   Bullet's own step of 1000 boxes of the same size and mass, 60 steps of
//   1/60 s per iteration (the boxes start again from their heights).
// Counters: ours_ns, ref_ns per iteration and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "PhysicsBenchSupport.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bullet/BulletBody.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "manager/LocalEntityManager.h"
#include "manager/MeshManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "scenegraph/Group.h"
#include "scenegraph/Sound.h"
#include "scenegraph/World.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct Scene {
    Scene() : engine(new C3DEngine(nullptr)), world(engine.get(), nullptr)
    {
        main = new CMainGroup(nullptr, &world);
    }
    ~Scene() { delete main; }
    qel_refptr<C3DEngine> engine;
    CWorld world;
    CMainGroup* main;
};

constexpr int kPairs = 1000;

void BM_ModelInstancePairsAgainstBareGroups(benchmark::State& state)
{
    QuietLog quiet;
    testsupport::TempFolder tmp;
    {
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        CWorld writer(engine.get(), nullptr);
        for (const char16_t* part : {u"GLASS1", u"GLASS2"}) {
            auto* g = new CGroup(nullptr, &writer);
            g->setName(part);
            g->setGroup(writer.getMainGroup());
        }
        writer.writeFile(fromUtf8(tmp.path() + "/glass.qel3d"), 0, 18);
    }
    const CQelString mount = fromUtf8(tmp.path() + "/");
    CFileSystem::getInstance()->addArchive(mount, u"filesystem");
    Scene scene;
    MeshManager cache(&scene.world, scene.main);
    CGroup* holder = new CGroup(nullptr, &scene.world);
    holder->setGroup(scene.main);
    cache.precacheModel(u"glass.qel3d");

    PairTimer t;
    // Both sides make and give back kPairs groups: every instance of ours is
    // a model's (with its part), and neither leaves a group in the holder.
    long made = 0, refMade = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < kPairs; ++i) {
                const CQelString name = (i & 1) ? CQelString(u"glass.qel3d$GLASS1") : CQelString(u"glass.qel3d$GLASS2");
                CGroup* g = cache.createModelInstance(name);
                if (!g)
                    continue;
                ++made;
                g->setGroup(holder);
                cache.releaseModelInstance(name, g);
            }
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < kPairs; ++i) {
                auto* g = new CGroup(nullptr, &scene.world);
                g->setGroup(holder);
                g->destroy();
                ++refMade;
            }
        });
    }
    if (made != refMade || holder->getChildCount() != 0) {
        state.SkipWithError("the model cache and the bare groups did not make and give back the same groups");
        CFileSystem::getInstance()->removeArchive(mount);
        return;
    }
    t.report(state, kPairs);
    CFileSystem::getInstance()->removeArchive(mount);
}
BENCHMARK(BM_ModelInstancePairsAgainstBareGroups)->Unit(benchmark::kMillisecond);

constexpr int kBoxes = 1000;
constexpr int kSteps = 60;

CVector3 boxStart(int i) { return CVector3(float(i % 32) * 3 - 48, 5.0f + float(i / 32) * 3, 0); }

void BM_SessionMirrorsBounceBodiesAgainstBulletStep(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<CQelPHBulletEngine> physics(new CQelPHBulletEngine);
    Scene scene;
    qel_refptr<LocalEntityManager> manager(new LocalEntityManager(nullptr, &scene.world, scene.main));
    manager->createPhysicsWorld(CBox(-100, -100, -100, 100, 200, 100));
    std::vector<LocalEntity*> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        auto* g = new CGroup(nullptr, &scene.world);
        g->setGroup(scene.main);
        g->setCollisionType(CGroup::kCollisionBox);
        for (float sign : {-1.0f, 1.0f}) {
            auto* c = new CSound(nullptr, &scene.world);
            c->setGroup(g);
            c->position().setValue(CVector3(0.5f, 0.5f, 0.5f) * sign);
        }
        auto* entity = static_cast<LocalEntity*>(manager->createEntity(CVector3(0, 0, 0)));
        entity->setStaticModel(g);
        entity->setMoveType(7, false, nullptr);
        entity->setPosition(boxStart(i));
        boxes.push_back(entity);
    }

    RawBulletWorld raw(200);
    raw.shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < kBoxes; ++i)
        raw.addBody(1, QelBullet::toBt(boxStart(i)));

    PairTimer t;
    const double frame = 1.0 / 60;
    // Both sides let the same boxes fall for the same time: the mean height
    // after the steps agrees within kSameHeight (a side that did not step
    // stays about five metres higher).
    constexpr float kSameHeight = 0.5f;
    float oursHeight = 0, refHeight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts both sides at rest at the start. A moved body
        // keeps its velocity, and the physics layer's linear-velocity
        // setter does nothing on a Bullet body, so the session's bodies are
        // stopped on their Bullet bodies, as the reference's are.
        for (int i = 0; i < kBoxes; ++i) {
            boxes[size_t(i)]->setPosition(boxStart(i));
            if (auto* body = dynamic_cast<CQelBulletBody*>(boxes[size_t(i)]->getMoveModel()->getBody()))
                if (btRigidBody* rigid = body->getRigidBody()) {
                    rigid->setLinearVelocity(btVector3(0, 0, 0));
                    rigid->setAngularVelocity(btVector3(0, 0, 0));
                }
        }
        for (size_t i = 0; i < raw.bodies.size(); ++i) {
            raw.bodies[i]->setWorldTransform(btTransform(btQuaternion(0, 0, 0, 1), QelBullet::toBt(boxStart(int(i)))));
            raw.bodies[i]->setLinearVelocity(btVector3(0, 0, 0));
            raw.bodies[i]->setAngularVelocity(btVector3(0, 0, 0));
        }
        state.ResumeTiming();
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < kSteps; ++i)
                manager->thinkPhysicEngine(frame);
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < kSteps; ++i)
                raw.world.stepSimulation(static_cast<btScalar>(frame), 1, CQelPHWorld::kFixedTimeStep);
        });
        oursHeight = refHeight = 0;
        for (LocalEntity* box : boxes)
            oursHeight += box->getPosition().y / float(kBoxes);
        for (const auto& body : raw.bodies)
            refHeight += body->getWorldTransform().getOrigin().y() / float(kBoxes);
    }
    state.counters["ours_mean_height"] = oursHeight;
    state.counters["ref_mean_height"] = refHeight;
    if (std::abs(oursHeight - refHeight) > kSameHeight) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the session's bodies and Bullet's did not fall the same way (mean heights %.2f and %.2f m)",
                      double(oursHeight), double(refHeight));
        state.SkipWithError(text);
        manager->destroy();
        manager->destroyPhysics();
        return;
    }
    t.report(state, kSteps);
    manager->destroy();
    manager->destroyPhysics();
}
BENCHMARK(BM_SessionMirrorsBounceBodiesAgainstBulletStep)->Unit(benchmark::kMillisecond);

} // namespace
