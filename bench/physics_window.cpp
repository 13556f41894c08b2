// The window mesh: 20 bodies dropped onto a terrain whose triangles a
// triangle source hands over per query (the voxel terrain's way: nothing is
// stored on the physics side), stepped through the physics layer, against
// the same triangles prebuilt as a btBvhTriangleMeshShape in Bullet directly
// with the same settings. Each iteration builds both scenes afresh (not
// timed) and times 120 fixed steps (2 s: the bodies land, roll and settle).
// Counters: ours_ns, ref_ns per iteration and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "PhysicsBenchSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bullet/BulletAdapter.h"
#include "bullet/BulletBody.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletTriMesh.h"
#include "bullet/BulletWorld.h"
#include "core/RefPtr.h"
#include "math/Box.h"

namespace {

constexpr int kBodies = 20;
constexpr int kSteps = 120;
constexpr int kHalf = 16;  // the terrain spans [-16, 16]² in unit cells

// A gently rolling terrain: the height of a grid corner.
float terrainHeight(int x, int z) { return 0.25f * std::sin(x * 0.7f) + 0.25f * std::cos(z * 0.5f); }

CVector3 corner(int x, int z) { return CVector3(static_cast<float>(x), terrainHeight(x, z), static_cast<float>(z)); }

CVector3 bodyPosition(int i) { return CVector3((i % 5) * 2.5f - 5, 2 + (i / 10) * 1.5f, ((i / 5) % 2) * 2.5f - 1); }

// Sends the two triangles of every cell the box overlaps.
class TerrainSource : public CTriCallback {
public:
    void collectTriangles(const CBox& box, CTriSender* sender) override
    {
        const int x0 = std::max(-kHalf, static_cast<int>(std::floor(box.m_min.x)));
        const int x1 = std::min(kHalf, static_cast<int>(std::ceil(box.m_max.x)));
        const int z0 = std::max(-kHalf, static_cast<int>(std::floor(box.m_min.z)));
        const int z1 = std::min(kHalf, static_cast<int>(std::ceil(box.m_max.z)));
        for (int x = x0; x < x1; ++x)
            for (int z = z0; z < z1; ++z) {
                const int index = 2 * ((x + kHalf) * 2 * kHalf + (z + kHalf));
                sender->sendTriangle(corner(x, z), corner(x, z + 1), corner(x + 1, z), nullptr, 0, index);
                sender->sendTriangle(corner(x + 1, z), corner(x, z + 1), corner(x + 1, z + 1), nullptr, 0, index + 1);
            }
    }
};

struct OurScene {
    qel_refptr<CQelBulletWorld> world;
    qel_refptr<TerrainSource> source = new TerrainSource;
    std::vector<qel_refptr<CQelPHBody>> bodies;

    explicit OurScene(CQelPHPhysicEngine* engine)
    {
        world = static_cast<CQelBulletWorld*>(engine->createWorld());
        world->setWorldBounds(CBox(-20, -20, -20, 20, 20, 20));
        world->forceRebuild();
        qel_refptr<CQelPHShape> ground = engine->createShape(world.get());
        ground->addTriMesh(engine->copyTriMesh(CBox(-kHalf, -1, -kHalf, kHalf, 1, kHalf), source.get()));
        add(engine, ground.get(), CVector3(), QELPH_BODY_STATIC);
        for (int i = 0; i < kBodies; ++i) {
            qel_refptr<CQelPHShape> shape = engine->createShape(world.get());
            if (i % 2)
                shape->addBox()->setSize(CVector3(1, 1, 1));
            else
                shape->addSphere()->setRadius(0.5f);
            add(engine, shape.get(), bodyPosition(i), 0);
        }
    }
    ~OurScene()
    {
        bodies.clear();
        world = nullptr;
    }
    void add(CQelPHPhysicEngine* engine, CQelPHShape* shape, const CVector3& position, int32_t flags)
    {
        qel_refptr<CQelPHBody> body = engine->createBody(world.get());
        body->setShape(shape);
        body->setFlags(flags);
        body->setPosition(position);
        body->forceRebuild();
        bodies.push_back(body);
    }
};

struct RawScene {
    // The mesh data outlives the shape that reads it.
    std::vector<CVector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    RawBulletWorld bullet{20};

    RawScene()
    {
        for (int x = -kHalf; x < kHalf; ++x)
            for (int z = -kHalf; z < kHalf; ++z) {
                const int first = static_cast<int>(vertices.size());
                for (const CVector3& c : {corner(x, z), corner(x, z + 1), corner(x + 1, z), corner(x + 1, z),
                                          corner(x, z + 1), corner(x + 1, z + 1)})
                    vertices.push_back(c);
                for (int k = 0; k < 6; ++k)
                    indices.push_back(first + k);
            }
        mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(vertices.size()), reinterpret_cast<btScalar*>(vertices.data()),
            static_cast<int>(sizeof(CVector3)));
        bullet.shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true));
        bullet.addBody(0, btVector3(0, 0, 0));
        for (int i = 0; i < kBodies; ++i) {
            if (i % 2)
                bullet.shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
            else
                bullet.shapes.push_back(std::make_unique<btSphereShape>(0.5f));
            bullet.addBody(1, QelBullet::toBt(bodyPosition(i)));
        }
    }
};

void BM_PhysicsWindow20Bodies(benchmark::State& state)
{
    timeStepPair<OurScene, RawScene>(state, kSteps);
}
BENCHMARK(BM_PhysicsWindow20Bodies)->Unit(benchmark::kMillisecond);

} // namespace
