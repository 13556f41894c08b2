// Static scenery: meshes from arrays and from a triangle source, the window
// mesh over a triangle source (type, bounds, the per-query filter and the
// current material, re-entry), the window floor and the height field under
// falling bodies, and a walker that a wall of the window no longer stops.
#include <cmath>
#include <functional>

#include "BulletFixture.h"
#include "bullet/BulletPlayer.h"
#include "bullet/BulletTriMesh.h"
#include "containers/Array.h"
#include "core/LogCapture.h"

using namespace bullettest;

namespace {

struct SentTriangle {
    CVector3 a, b, c;
    CQelPHMaterial* material = nullptr;
    int part = 0;
    int index = 0;
};

// Sends its triangles for every box, wherever they are (the window drops
// those that miss the box), and records the boxes it was asked for.
class ListSource : public CTriCallback {
public:
    ListSource() { incRef(); }
    void collectTriangles(const CBox& box, CTriSender* sender) override
    {
        boxes.push_back(box);
        if (duringQuery)
            duringQuery();
        for (const SentTriangle& t : triangles)
            sender->sendTriangle(t.a, t.b, t.c, t.material, t.part, t.index);
    }
    std::vector<SentTriangle> triangles;
    std::vector<CBox> boxes;
    std::function<void()> duringQuery;
};

// A flat floor at height y over [-n, n]² in unit squares, two triangles each
// (upward faces), all with the material.
void addFloor(ListSource& source, float y, int n, CQelPHMaterial* material)
{
    int index = 0;
    for (int x = -n; x < n; ++x)
        for (int z = -n; z < n; ++z) {
            const CVector3 p00(x, y, z), p10(x + 1, y, z), p01(x, y, z + 1), p11(x + 1, y, z + 1);
            source.triangles.push_back({p00, p01, p10, material, 0, index++});
            source.triangles.push_back({p10, p01, p11, material, 0, index++});
        }
}

// Records what Bullet's side of a query sees: the corners, ids and the
// window's current material at the time of each triangle.
class RecordingTriangles : public btTriangleCallback {
public:
    explicit RecordingTriangles(const btMyTriMesh* mesh) : mesh(mesh) {}
    void processTriangle(btVector3* corners, int part, int index) override
    {
        seen.push_back({v3(corners[0]), v3(corners[1]), v3(corners[2]), mesh->getCurrentMaterial(), part, index});
    }
    const btMyTriMesh* mesh;
    std::vector<SentTriangle> seen;
};

class BulletScenery : public BulletFixture {
protected:
    BulletScenery()
    {
        newWorld();
        CBox bounds(-20, -20, -20, 20, 20, 20);
        world->setWorldBounds(bounds);
        world->forceRebuild();
    }

    // A static body of one triangle-mesh or height-field geometry.
    CQelBulletBody* staticBody(CQelPHTriMesh* mesh, CQelPHHeightmap* heightmap = nullptr)
    {
        auto* shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
        if (mesh)
            shape->addTriMesh(mesh);
        if (heightmap)
            shape->addHeightmap(heightmap);
        auto* body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        body->setShape(shape);
        body->setFlags(QELPH_BODY_STATIC);
        body->forceRebuild();
        return body;
    }

    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            world->stepOnce();
    }
};

} // namespace

TEST_F(BulletScenery, MeshFromArraysIsAQuantisedTreeWithAMaterialPerTriangle)
{
    qel_refptr<CQelPHMaterial> m0 = new CQelPHMaterial(0.1f, 0.1f, 0.1f, 1, 1);
    qel_refptr<CQelPHMaterial> m2 = new CQelPHMaterial(0.3f, 0.3f, 0.3f, 1, 3);
    const CVector3 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 0}};
    const int indices[] = {0, 2, 1, 1, 2, 3, 1, 3, 4};
    CQelPHMaterial* materials[] = {m0.get(), nullptr, m2.get()};
    qel_refptr<CQelBulletTriMesh> mesh =
        static_cast<CQelBulletTriMesh*>(engine->createTriMeshFromArrays(indices, 9, vertices, 5, materials, 1.0f));
    ASSERT_NE(mesh, nullptr);
    mesh->forceRebuild();
    auto* bvh = dynamic_cast<btBvhTriangleMeshShape*>(mesh->getBulletShape());
    ASSERT_NE(bvh, nullptr);
    EXPECT_TRUE(bvh->usesQuantizedAabbCompression());
    EXPECT_EQ(bvh->getMeshInterface()->getNumSubParts(), 1);

    // The part is not used; an index outside the triangles answers null.
    EXPECT_EQ(mesh->getTriangleMaterial(0, 0), m0.get());
    EXPECT_EQ(mesh->getTriangleMaterial(0, 1), nullptr);
    EXPECT_EQ(mesh->getTriangleMaterial(5, 2), mesh->getTriangleMaterial(0, 2));
    EXPECT_EQ(mesh->getTriangleMaterial(5, 2), m2.get());
    for (int index : {3, -1, 0x100000})
        EXPECT_EQ(mesh->getTriangleMaterial(0, index), nullptr) << index;

    // A released mesh keeps its arrays and counts and builds the same again.
    mesh->releaseBulletShape();
    EXPECT_EQ(mesh->getBulletShape(), nullptr);
    mesh->forceRebuild();
    ASSERT_NE(mesh->getBulletShape(), nullptr);
    EXPECT_EQ(mesh->getIndexCount(), 9);
    EXPECT_EQ(mesh->getVertexCount(), 5);
    btVector3 lo, hi;
    mesh->getBulletShape()->getAabb(btTransform::getIdentity(), lo, hi);
    EXPECT_NEAR(hi.x(), 2.0f, 0.1f);
    EXPECT_NEAR(hi.z(), 1.0f, 0.1f);

    // Indices that do not make triangles of the vertices are refused.
    testsupport::LogCapture log;
    const int outside[] = {0, 1, 5};
    const int partial[] = {0, 1};
    EXPECT_EQ(engine->createTriMeshFromArrays(outside, 3, vertices, 5, nullptr, 1.0f), nullptr);
    EXPECT_EQ(engine->createTriMeshFromArrays(partial, 2, vertices, 5, nullptr, 1.0f), nullptr);
    EXPECT_EQ(log.countContaining("createTriMeshFromArrays"), 2);
}

TEST_F(BulletScenery, FixedMeshKeepsEveryTriangleTheSourceSendsOnce)
{
    qel_refptr<CQelPHMaterial> material = new CQelPHMaterial(0.3f, 0.3f, 0.6f, 1, 2);
    ListSource source;
    addFloor(source, 0, 2, material.get());
    qel_refptr<CQelBulletTriMesh> mesh = static_cast<CQelBulletTriMesh*>(engine->createTriMesh(&source, 1.0f));
    qel_refptr<CQelBulletBody> floor = staticBody(mesh.get());
    ASSERT_EQ(source.boxes.size(), 1u);
    EXPECT_EQ(mesh->getIndexCount(), 3 * 32);
    EXPECT_EQ(mesh->getTriangleMaterial(0, 31), material.get());
    EXPECT_EQ(mesh->getBulletShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    EXPECT_EQ(static_cast<CQelBulletShape*>(floor->getShape())->getBulletShape(), mesh->getBulletShape());

    qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0.3f, 1.5f, 0.3f});
    steps(90);
    EXPECT_NEAR(box->getPosition().y, 0.5f, 0.02f);
    EXPECT_EQ(source.boxes.size(), 1u);  // Bullet never asks the source again
}

TEST_F(BulletScenery, WindowMeshIsAConcaveShapeOverItsBox)
{
    ListSource source;
    qel_refptr<CQelBulletTriMesh> mesh =
        static_cast<CQelBulletTriMesh*>(engine->copyTriMesh(CBox(0, 0, 0, 2, 1, 4), &source));
    mesh->forceRebuild();
    auto* window = dynamic_cast<btMyTriMesh*>(mesh->getBulletShape());
    ASSERT_NE(window, nullptr);
    // Not Bullet's custom concave type: that one is the signed-distance
    // shape, which the convex-concave algorithm casts to.
    EXPECT_EQ(window->getShapeType(), FAST_CONCAVE_MESH_PROXYTYPE);
    EXPECT_NE(window->getShapeType(), SDF_SHAPE_PROXYTYPE);
    EXPECT_TRUE(window->isConcave());
    EXPECT_STREQ(window->getName(), "HEIGHTFIELD");
    EXPECT_EQ(mesh->getValue(), 1.0f);
    EXPECT_EQ(mesh->getSource(), &source);

    window->setLocalScaling(btVector3(3, 3, 3));
    EXPECT_EQ(v3(window->getLocalScaling()), CVector3(1, 1, 1));
    btVector3 inertia(1, 1, 1);
    window->calculateLocalInertia(5, inertia);
    EXPECT_EQ(v3(inertia), CVector3());

    // A quarter turn about y swaps the x and z extents around the moved
    // centre; the margin grows every side.
    window->setMargin(0.1f);
    btTransform t(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI), btVector3(10, 0, 0));
    btVector3 lo, hi;
    window->getAabb(t, lo, hi);
    // Centre (1, 0.5, 2) turns to (2, 0.5, -1) and moves to (12, 0.5, -1).
    EXPECT_NEAR(lo.x(), 12 - 2.1f, 1e-5);
    EXPECT_NEAR(hi.x(), 12 + 2.1f, 1e-5);
    EXPECT_NEAR(lo.y(), 0.5f - 0.6f, 1e-5);
    EXPECT_NEAR(hi.y(), 0.5f + 0.6f, 1e-5);
    EXPECT_NEAR(lo.z(), -1 - 1.1f, 1e-5);
    EXPECT_NEAR(hi.z(), -1 + 1.1f, 1e-5);
}

TEST_F(BulletScenery, WindowQueryPassesOnlyTrianglesThatReachTheBox)
{
    qel_refptr<CQelPHMaterial> first = new CQelPHMaterial(0.1f, 0.1f, 0.1f, 1, 1);
    qel_refptr<CQelPHMaterial> second = new CQelPHMaterial(0.2f, 0.2f, 0.2f, 1, 2);
    ListSource source;
    struct Case {
        const char* name;
        SentTriangle triangle;
        bool passes;
    };
    const Case cases[] = {
        {"inside", {{1, 1, 1}, {2, 1, 1}, {1, 1, 2}, first.get(), 7, 0x100000}, true},
        {"touches the box's low x face", {{-1, 1, 1}, {0, 1, 1}, {-1, 1, 2}, second.get(), 7, 0x100001}, true},
        {"below the box", {{1, -2, 1}, {2, -2, 1}, {1, -1.5f, 2}, first.get(), 7, 0x100002}, false},
        {"beyond x", {{3.5f, 1, 1}, {4, 1, 1}, {4, 1, 2}, first.get(), 7, 0x100003}, false},
        {"beyond z", {{1, 1, -3}, {2, 1, -3}, {1, 1, -2}, first.get(), 7, 0x100004}, false},
        {"crosses the box", {{-5, 0.5f, -5}, {5, 0.5f, -5}, {0, 0.5f, 5}, nullptr, 7, 0x100005}, true},
    };
    for (const Case& c : cases)
        source.triangles.push_back(c.triangle);
    qel_refptr<CQelBulletTriMesh> mesh =
        static_cast<CQelBulletTriMesh*>(engine->copyTriMesh(CBox(-10, -10, -10, 10, 10, 10), &source));
    mesh->forceRebuild();
    auto* window = static_cast<btMyTriMesh*>(mesh->getBulletShape());

    EXPECT_EQ(window->getCurrentMaterial(), nullptr);
    RecordingTriangles recording(window);
    window->processAllTriangles(&recording, btVector3(0, 0, 0), btVector3(3, 3, 3));
    EXPECT_EQ(window->getCurrentMaterial(), nullptr);
    EXPECT_EQ(mesh->getTriangleMaterial(7, 0x100000), nullptr);
    ASSERT_EQ(source.boxes.size(), 1u);
    EXPECT_EQ(source.boxes[0].m_min, CVector3(0, 0, 0));
    EXPECT_EQ(source.boxes[0].m_max, CVector3(3, 3, 3));

    size_t k = 0;
    for (const Case& c : cases) {
        if (!c.passes)
            continue;
        SCOPED_TRACE(c.name);
        ASSERT_LT(k, recording.seen.size());
        const SentTriangle& seen = recording.seen[k++];
        EXPECT_EQ(seen.a, c.triangle.a);
        EXPECT_EQ(seen.c, c.triangle.c);
        EXPECT_EQ(seen.material, c.triangle.material);
        EXPECT_EQ(seen.part, 7);
        EXPECT_EQ(seen.index, c.triangle.index);
    }
    EXPECT_EQ(k, recording.seen.size());

    // A box wholly above the terrain hands nothing to Bullet.
    RecordingTriangles above(window);
    window->processAllTriangles(&above, btVector3(-10, 5, -10), btVector3(10, 6, 10));
    EXPECT_TRUE(above.seen.empty());
    EXPECT_EQ(source.boxes.size(), 2u);
}

TEST_F(BulletScenery, WindowQueryInsideAQueryIsRefused)
{
    ListSource source;
    source.triangles.push_back({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, nullptr, 0, 0});
    qel_refptr<CQelBulletTriMesh> mesh =
        static_cast<CQelBulletTriMesh*>(engine->copyTriMesh(CBox(-1, -1, -1, 1, 1, 1), &source));
    mesh->forceRebuild();
    auto* window = static_cast<btMyTriMesh*>(mesh->getBulletShape());
    RecordingTriangles outer(window), inner(window);
    bool nested = false;
    source.duringQuery = [&] {
        if (nested)
            return;
        nested = true;
        window->processAllTriangles(&inner, btVector3(-1, -1, -1), btVector3(1, 1, 1));
    };
    testsupport::LogCapture log;
    window->processAllTriangles(&outer, btVector3(-1, -1, -1), btVector3(1, 1, 1));
    EXPECT_TRUE(log.contains("QEL_ASSERT"));
    EXPECT_TRUE(inner.seen.empty());
    EXPECT_EQ(outer.seen.size(), 1u);
    EXPECT_FALSE(window->isInQuery());
}

TEST_F(BulletScenery, BoxRestsOnTheWindowFloorAndItsContactsCarryTheTriangleMaterial)
{
    qel_refptr<CQelPHMaterial> ground = new CQelPHMaterial(0.3f, 0.3f, 0.6f, 1, 9);
    ListSource source;
    addFloor(source, 0, 3, ground.get());
    qel_refptr<CQelPHTriMesh> mesh = engine->copyTriMesh(CBox(-3, -1, -3, 3, 1, 3), &source);
    qel_refptr<CQelBulletBody> floor = staticBody(mesh.get());
    ASSERT_EQ(floor->getRigidBody()->getCollisionShape()->getShapeType(), FAST_CONCAVE_MESH_PROXYTYPE);

    // The impact flag asks for the contact hook, which sets the materials.
    qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0.2f, 1.0f, -0.4f}, QELPH_BODY_IMPACTS);
    steps(120);
    EXPECT_NEAR(box->getPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(box->getPosition().x, 0.2f, 0.1f);
    EXPECT_GT(source.boxes.size(), 0u);

    btDispatcher* dispatcher = world->getDynamicsWorld()->getDispatcher();
    int points = 0;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            EXPECT_FLOAT_EQ(point.m_combinedFriction, 0.3f);
            EXPECT_FLOAT_EQ(point.m_combinedRestitution, 0.6f);
            ++points;
        }
    }
    EXPECT_GE(points, 3);
}

// A wall of the window that its source stops sending (the voxel terrain's
// stand-in box of a block whose ground came in) stops a walking player no
// longer, although the player stands still against it: its contacts are not
// found again and go.
TEST_F(BulletScenery, AWalkerGoesOnWhenTheWallBeforeItLeavesTheWindow)
{
    ListSource source;
    addFloor(source, 0, 6, nullptr);
    const size_t floorCount = source.triangles.size();
    // A wall across x = 1 facing the player, two triangles.
    const CVector3 w00(1, 0, -6), w01(1, 0, 6), w10(1, 4, -6), w11(1, 4, 6);
    source.triangles.push_back({w00, w10, w01, nullptr, 0, 1000});
    source.triangles.push_back({w10, w11, w01, nullptr, 0, 1001});
    qel_refptr<CQelPHTriMesh> mesh = engine->copyTriMesh(CBox(-6, -1, -6, 6, 5, 6), &source);
    qel_refptr<CQelBulletBody> ground = staticBody(mesh.get());

    float heights[3] = {2.0f, 1.0625f, 0.5f};
    qel_refptr<CQelBulletPlayerController> player =
        static_cast<CQelBulletPlayerController*>(engine->createPlayerController(world.get(), Array<float>(heights, 3, true)));
    player->setCharacterSize({1, 2, 1});
    player->forceRebuild();
    player->setPosition({-2, 1.05f, 0});
    steps(30);
    player->setWalkVelocity({3, 0, 0});
    steps(90);
    EXPECT_NEAR(player->getPosition().x, 0.5f, 0.1f) << "against the wall";

    source.triangles.resize(floorCount);
    steps(60);
    EXPECT_GT(player->getPosition().x, 2.0f);
    EXPECT_NEAR(player->getPosition().y, 1.0f, 0.1f) << "still on the floor";
}

TEST_F(BulletScenery, HeightSamplesAndTheirChecks)
{
    qel_refptr<CQelBulletHeightmap> map = static_cast<CQelBulletHeightmap*>(engine->createHeightmap(2, 2));
    const uint16_t words[] = {0, 65535, 32768, 1};
    EXPECT_TRUE(map->setHeightsFromWords(words, 4));
    EXPECT_FLOAT_EQ(map->getHeights()[1], 0.9999847f);
    EXPECT_FLOAT_EQ(map->getHeights()[2], 0.5f);

    // A source shorter than the field is refused and changes nothing.
    testsupport::LogCapture log;
    const float three[] = {5, 5, 5};
    EXPECT_FALSE(map->setHeightsFromFloats(three, 3));
    EXPECT_FALSE(map->setHeightsFromWords(words, 2));
    EXPECT_EQ(log.countContaining("refused"), 2);
    EXPECT_FLOAT_EQ(map->getHeights()[1], 0.9999847f);

    const float negative[] = {-1, -2, -0.5f, -3};
    EXPECT_TRUE(map->setHeightsFromFloats(negative, 4));
    map->forceRebuild();
    EXPECT_EQ(map->getMaxHeight(), 0.0f);
    ASSERT_NE(map->getBulletShape(), nullptr);
    // The shape still reaches the lowest sample.
    btVector3 lo, hi;
    map->setHeightScale(1.0f);
    map->getBulletShape()->getAabb(btTransform::getIdentity(), lo, hi);
    EXPECT_LE(lo.y(), -3.0f * 8.0f + 1e-3f);
}

TEST_F(BulletScenery, SphereRestsOnAHeightFieldWhereTheSamplesSay)
{
    struct Case {
        float sample;
        float heightScale;
    };
    for (const Case& c : {Case{0.5f, 2.0f}, Case{3.0f, 1.0f}, Case{0.25f, 8.0f}}) {
        SCOPED_TRACE(testing::Message() << "sample " << c.sample << " scale " << c.heightScale);
        qel_refptr<CQelBulletHeightmap> map = static_cast<CQelBulletHeightmap*>(engine->createHeightmap(9, 9));
        std::vector<float> flat(81, c.sample);
        ASSERT_TRUE(map->setHeightsFromFloats(flat.data(), 81));
        map->setScaleX(1.0f);
        map->setScaleZ(1.0f);
        map->setHeightScale(c.heightScale);
        qel_refptr<CQelBulletBody> field = staticBody(nullptr, map.get());
        const float surface = c.sample * c.heightScale;

        auto* shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
        shape->addSphere()->setRadius(0.5f);
        qel_refptr<CQelBulletBody> ball = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        ball->setShape(shape);
        ball->setPosition({0.3f, surface + 1.0f, 0.2f});
        ball->forceRebuild();
        steps(120);
        EXPECT_NEAR(ball->getPosition().y, surface + 0.5f, 0.05f);
    }
}
