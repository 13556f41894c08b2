// The session's entity manager:
// - rays through LocalEntityManager::throwRay (the scene walk with its
//   groups, ignore list and result rules) over a 64 x 64 grid of quads
//   (8192 triangles in 256 groups, each shown by a mirrored entity) against
//   Bullet's own rayTest on one triangle mesh of the same triangles; 1000
//   rays straight down from random points per iteration;
// - the session's think plus physics step with 2000 mirrored static
//   entities (None movement over a solid group: one static box body each)
//   against a bare Bullet world with the same 2000 static boxes, 60 frames
//   of 1/60 s per iteration.
// Counters: ours_ns, ref_ns per iteration and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "PhysicsBenchSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h"
#include "BulletCollision/CollisionShapes/btTriangleMesh.h"
#include "engine/Engine3D.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Sound.h"
#include "scenegraph/World.h"
#include "session/LocalClientServer.h"

using namespace QelGame;

namespace {

constexpr int kGrid = 64;
// Must divide kGrid evenly, or the last groups would reach past the grid. 64 / 4 gives 16 groups a
// side, 256 in all, with 32 triangles each.
constexpr int kCell = 4;  // quads per group side
constexpr int kRays = 1000;

// A repeatable bumpy ground: the remainder is 0 to 4, so heights run from 0 to 1 in steps of 0.25.
// At (1, 0) it is 7 % 5 = 2, so 0.5. x and z must not be negative, or the remainder could be too.
float height(int x, int z) { return 0.25f * float((x * 7 + z * 13) % 5); }

// Scene geometry that answers rays against its triangles (in its group's
// space).
class TriangleChild : public C3DObject {
public:
    explicit TriangleChild(CWorld* world) : C3DObject(nullptr, world) {}
    // Clips the ray to the box first, then tries every triangle without stopping at the first hit,
    // because the corners are in no order of distance.
    void intersectRay(SRayRecord* ray, CGroup* parent) override
    {
        // The slab test of the piece's box first, as any scene geometry
        // with bounds does.
        float near = 0, far = ray->bestDistance;
        const float origin[3] = {ray->origin.x, ray->origin.y, ray->origin.z};
        const float direction[3] = {ray->direction.x, ray->direction.y, ray->direction.z};
        const float low[3] = {box.m_min.x, box.m_min.y, box.m_min.z}, high[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
        for (int axis = 0; axis < 3; ++axis) {
            // A ray parallel to this pair of faces can't be divided by its direction: it misses if
            // it starts outside them, otherwise this axis sets no limit. The benchmark's
            // straight-down rays take this path for x and z.
            if (direction[axis] == 0) {
                if (origin[axis] < low[axis] || origin[axis] > high[axis])
                    return;
                continue;
            }
            // For a ray from y = 10 going down through a box from 0 to 1.5, t0 is 10 and t1 is
            // 8.5. The swap puts the entry first, so near becomes 8.5 and far at most 10.
            float t0 = (low[axis] - origin[axis]) / direction[axis], t1 = (high[axis] - origin[axis]) / direction[axis];
            if (t0 > t1)
                std::swap(t0, t1);
            near = std::max(near, t0);
            far = std::min(far, t1);
            if (near > far)
                return;
        }
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            const CVector3 &a = corners[i], &b = corners[i + 1], &c = corners[i + 2];
            const CVector3 e1 = b - a, e2 = c - a;
            // Möller-Trumbore: u and v are the hit's weights along e1 and e2, and the point is
            // inside when neither is negative and their sum is at most 1.
            const CVector3 p = crossProduct(ray->direction, e2);
            const float det = e1 * p;
            // A determinant near zero means the ray runs along the triangle's plane, and dividing
            // by it would blow up. Both signs pass, so a triangle is hit from either face.
            if (det > -1e-8f && det < 1e-8f)
                continue;
            const float inv = 1.0f / det;
            const CVector3 s = ray->origin - a;
            const float u = (s * p) * inv;
            if (u < 0 || u > 1)
                continue;
            const CVector3 q = crossProduct(s, e1);
            const float v = (ray->direction * q) * inv;
            if (v < 0 || u + v > 1)
                continue;
            // t counts in lengths of the direction vector, so it is a distance only for a unit
            // direction such as (0, -1, 0).
            const float t = (e2 * q) * inv;
            CVector3 n = crossProduct(e1, e2);
            n = n / n.length();
            ray->recordHit(t, ray->origin + ray->direction * t, n, this, parent);
        }
    }
    CBox getBoundingBox() override { return box; }
    // Three consecutive entries make one triangle; a piece of 4 x 4 quads holds 96.
    std::vector<CVector3> corners;
    // Not derived from the corners: whoever fills them must also set a box that encloses them, or
    // the slab test drops rays that should hit.
    CBox box;
};

// The height depends on x and z alone, so neighbouring quads and groups get identical corners
// along their shared edges and leave no gaps.
CVector3 corner(int x, int z) { return CVector3(float(x), height(x, z), float(z)); }

// Splits each quad along the diagonal from (x, z) to (x + 1, z + 1) and calls f twice per quad, so
// size 4 gives 32 calls.
template <class F>
void eachTriangle(int x0, int z0, int size, F&& f)
{
    for (int x = x0; x < x0 + size; ++x)
        for (int z = z0; z < z0 + size; ++z) {
            f(corner(x, z), corner(x + 1, z), corner(x + 1, z + 1));
            f(corner(x, z), corner(x + 1, z + 1), corner(x, z + 1));
        }
}

std::vector<CVector3> rayStarts()
{
    // The fixed seed repeats the same rays in every run.
    std::mt19937 random(7);
    // Half a unit inside the grid's border, so every ray has ground beneath it.
    std::uniform_real_distribution<float> at(0.5f, kGrid - 0.5f);
    std::vector<CVector3> starts;
    for (int i = 0; i < kRays; ++i)
        starts.emplace_back(at(random), 10.0f, at(random));
    return starts;
}

struct Scene {
    // The world takes the engine's pointer, so engine has to stay declared before world: members
    // are built in declaration order.
    Scene() : engine(new C3DEngine(nullptr)), world(engine.get(), nullptr)
    {
        main = new CMainGroup(nullptr, &world);
    }
    // The destructor's body runs before the members are destroyed, so main goes while its world
    // still exists.
    ~Scene() { delete main; }
    qel_refptr<C3DEngine> engine;
    CWorld world;
    CMainGroup* main;
};

void BM_SessionRaysAgainstBulletRayTest(benchmark::State& state)
{
    QuietLog quiet;
    Scene scene;
    qel_refptr<LocalEntityManager> manager(new LocalEntityManager(nullptr, &scene.world, scene.main));
    btTriangleMesh triangles;
    for (int gx = 0; gx < kGrid; gx += kCell)
        for (int gz = 0; gz < kGrid; gz += kCell) {
            auto* g = new CGroup(nullptr, &scene.world);
            g->setGroup(scene.main);
            auto* child = new TriangleChild(&scene.world);
            child->setGroup(g);
            // The top of 1.5 leaves room above the highest possible corner, at 1.
            child->box = CBox(float(gx), 0, float(gz), float(gx + kCell), 1.5f, float(gz + kCell));
            // One pass feeds both sides, so the scene and Bullet's mesh can't end up with
            // different triangles.
            eachTriangle(gx, gz, kCell, [&](const CVector3& a, const CVector3& b, const CVector3& c) {
                child->corners.insert(child->corners.end(), {a, b, c});
                triangles.addTriangle(QelBullet::toBt(a), QelBullet::toBt(b), QelBullet::toBt(c));
            });
            // The corners already hold world coordinates, so the entity stays at the origin.
            auto* entity = static_cast<LocalEntity*>(manager->createEntity(CVector3(0, 0, 0)));
            entity->setStaticModel(g);
        }
    // The constructor builds the tree from the triangles present, so it has to come after the loop
    // that adds them.
    btBvhTriangleMeshShape mesh(&triangles, true);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld bullet(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(&mesh);
    bullet.addCollisionObject(&object);
    bullet.updateAabbs();

    const std::vector<CVector3> starts = rayStarts();
    PairTimer t;
    // Both sides find the ground under every ray at the same height.
    std::vector<float> oursHeights(starts.size()), refHeights(starts.size());
    // Summed over all iterations, while the height arrays keep just the last one.
    int hits = 0, refHits = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (size_t i = 0; i < starts.size(); ++i) {
                NetRayResult result;
                manager->throwRay(nullptr, starts[i], CVector3(0, -1, 0), 20, NetRayControl(), result);
                hits += result.entity != nullptr;
                // The rays go straight down, so start minus distance is the ground's height: 10 -
                // 9.5 = 0.5.
                oursHeights[i] = starts[i].y - result.distance;
            }
        });
        t.ref += PairTimer::time([&] {
            for (size_t i = 0; i < starts.size(); ++i) {
                const btVector3 from = QelBullet::toBt(starts[i]), to = QelBullet::toBt(starts[i] + CVector3(0, -20, 0));
                btCollisionWorld::ClosestRayResultCallback callback(from, to);
                bullet.rayTest(from, to, callback);
                refHits += callback.hasHit();
                // A miss gets a height far below any ground, so it can't pass for a match.
                refHeights[i] = callback.hasHit() ? callback.m_hitPointWorld.y() : starts[i].y - 1e10f;
            }
        });
    }
    benchmark::DoNotOptimize(hits);
    // The object is declared after the world and so is destroyed before it; it has to leave the
    // world while both exist.
    bullet.removeCollisionObject(&object);
    // Requiring a hit keeps two sides that both miss everything from counting as agreement.
    bool same = hits == refHits && hits > 0;
    for (size_t i = 0; i < starts.size() && same; ++i)
        same = std::abs(oursHeights[i] - refHeights[i]) < 1e-3f;
    if (!same) {
        state.SkipWithError("the session's rays and Bullet's hit other triangles");
        manager->destroy();
        return;
    }
    t.report(state, kRays);
    manager->destroy();
}
BENCHMARK(BM_SessionRaysAgainstBulletRayTest)->Unit(benchmark::kMillisecond);

constexpr int kEntities = 2000;
constexpr int kFrames = 60;

// Rows of 50, spaced 3 apart: entity 51 lands at (-72, 0, -57). The 2000 positions span -75 to 72
// in x and -60 to 57 in z, inside the physics world's bounds, and unit boxes there never touch.
CVector3 entityPosition(int i) { return CVector3(float(i % 50) * 3 - 75, 0, float(i / 50) * 3 - 60); }

void BM_SessionThinkWith2000StaticEntities(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<CQelPHBulletEngine> physics(new CQelPHBulletEngine);
    Scene scene;
    qel_refptr<LocalClientServer> session(new LocalClientServer(&scene.world, nullptr, nullptr));
    LocalEntityManager* manager = session->getEntityManager();
    manager->createPhysicsWorld(CBox(-100, -10, -100, 100, 10, 100));
    for (int i = 0; i < kEntities; ++i) {
        auto* g = new CGroup(nullptr, &scene.world);
        g->setGroup(scene.main);
        g->setCollisionType(CGroup::kCollisionBox);
        // The two children sit at opposite corners, -0.5 and 0.5 on each axis, of the same unit
        // box that the raw side describes by half extents of 0.5.
        for (float sign : {-1.0f, 1.0f}) {
            auto* c = new CSound(nullptr, &scene.world);
            c->setGroup(g);
            c->position().setValue(CVector3(0.5f, 0.5f, 0.5f) * sign);
        }
        auto* entity = static_cast<LocalEntity*>(manager->createEntity(CVector3(0, 0, 0)));
        entity->setStaticModel(g);
        entity->setMoveType(0, false, nullptr);
        entity->setPosition(entityPosition(i));
    }

    RawBulletWorld raw(200);
    raw.shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < kEntities; ++i)
        raw.addBody(0, QelBullet::toBt(entityPosition(i)));

    // Both sides step a world of kEntities static boxes (ours: the mirrored
    // entities' bodies, and the ground's, if any).
    CQelPHWorld* bodies = manager->getPhysicsWorld();
    // The null test must come first, as the count is read through the pointer.
    if (!bodies || bodies->getBodyCount() < kEntities ||
        raw.world.getNumCollisionObjects() != kEntities) {
        state.SkipWithError("the session's physics world and Bullet's hold other numbers of bodies");
        manager->destroy();
        manager->destroyPhysics();
        return;
    }
    PairTimer t;
    const double frame = 1.0 / 60;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < kFrames; ++i) {
                session->think(frame);
                session->thinkPhysicEngine(frame);
            }
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < kFrames; ++i)
                raw.world.stepSimulation(static_cast<btScalar>(frame), 1, CQelPHWorld::kFixedTimeStep);
        });
    }
    t.report(state, kFrames);
    // The entities go before the physics world that holds their bodies; the early exit above keeps
    // the same order.
    manager->destroy();
    manager->destroyPhysics();
}
BENCHMARK(BM_SessionThinkWith2000StaticEntities)->Unit(benchmark::kMillisecond);

} // namespace
