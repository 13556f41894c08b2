// The collision triangles of a group: polygon fans and triangle models with
// their size tests, reversed corners, offsets and materials, and the group's
// triangle source as the physics engine sees it.
#include <gtest/gtest.h>

#include "support/RecordingTriangleSender.h"
#include "bullet/BulletBody.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletPlayer.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "containers/Array.h"
#include "engine/Material.h"
#include "collision/GroupTriangles.h"
#include "objects/PhysicObject.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/TriModel.h"
#include "shape/Shape.h"
#include "support/SceneFixture.h"

using namespace scenetest;

namespace {

// A child that gives the walk a fixed piece of geometry.
class CollisionChild : public TestGeometry, public ICollisionGeometry {
public:
    // Inside the initializer the name geometry means the parameter, so the by-value argument is
    // moved into the field of the same name. All these children share the name "c"; the tests tell
    // them apart by order.
    CollisionChild(CGroup* parent, SCollisionGeometry geometry) : TestGeometry(parent, "c"), geometry(std::move(geometry))
    {
    }
    // Replaces the caller's whole record with a copy, so the child can be walked more than once
    // and gives the same piece each time.
    void getCollisionGeometry(SCollisionGeometry& out) override { out = geometry; }
    SCollisionGeometry geometry;
};

// Builds a polygon piece from corners alone. It sets no indices or normals, because a polygon's
// triangles follow from the order of its corners.
SCollisionGeometry polygon(std::vector<CVector3> corners, CQelPHMaterial* material = nullptr)
{
    SCollisionGeometry g;
    g.kind = SCollisionGeometry::Polygon;
    g.positions = std::move(corners);
    g.material = material;
    return g;
}

// Builds a triangle model piece. Three entries of triangles make one triangle and index into
// vertices; normals holds one entry per triangle, not per vertex.
SCollisionGeometry model(std::vector<CVector3> vertices, std::vector<int> triangles, std::vector<CVector3> normals,
                         CQelPHMaterial* material = nullptr)
{
    SCollisionGeometry g;
    g.kind = SCollisionGeometry::TriangleModel;
    g.positions = std::move(vertices);
    g.triangles = std::move(triangles);
    g.normals = std::move(normals);
    g.material = material;
    return g;
}

using RecordingSender = scenetest::RecordingTriangleSender;

} // namespace

// A polygon with n corners starting at vertex w becomes n - 2 triangles that share corner w, each
// written last corner first. A triangle counts only if the cross product of its edges is long
// enough; the last two pieces put 1e-6 and 1e-5 on either side of that limit.
TEST(GroupTriangles, PolygonFansWithTheAreaTestInReversedCornerOrder)
{
    qel_refptr<CQelPHMaterial> stone = new CQelPHMaterial(0.4f, 0.4f, 0.1f, 1, 4);
    // A pentagon after a triangle: its corners start at w = 3.
    const std::vector<SCollisionGeometry> pieces = {
        polygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}),
        polygon({{0, 0, 0}, {2, 0, 0}, {3, 0, 1}, {1, 0, 3}, {-1, 0, 1}}, stone.get()),
        polygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}),      // collinear: no triangle
        polygon({{0, 0, 0}, {0.001f, 0, 0}, {0, 0, 0.001f}}),     // cross 1e-6: too small
        polygon({{0, 0, 0}, {0.01f, 0, 0}, {0, 0, 0.001f}}),      // cross 1e-5: counts
    };
    SGroupTriangles out;
    collectCollisionTriangles(pieces, out);
    // Rejected pieces still add their vertices. The last piece therefore starts at 3 + 5 + 4 + 3 =
    // 15, which gives its triangle the indices 17, 16, 15.
    EXPECT_EQ(out.vertices.size(), 3u + 5u + 4u + 3u + 3u);
    const std::vector<int> expected = {2, 1, 0,                      // the triangle
                                       5, 4, 3, 6, 5, 3, 7, 6, 3,    // (w+2, w+1, w) … (w+4, w+3, w)
                                       17, 16, 15};
    EXPECT_EQ(out.indices, expected);
    // Materials are kept per triangle that was accepted, not per piece: one for the first
    // triangle, three for the pentagon, one for the last piece. Entries 1 to 3 are thus the
    // pentagon's.
    ASSERT_EQ(out.materials.size(), 5u);
    EXPECT_EQ(out.materials[0], nullptr);
    EXPECT_EQ(out.materials[1], stone.get());
    EXPECT_EQ(out.materials[3], stone.get());
    // Vertices keep their given order; only the indices are reversed. Vertex 4 is the pentagon's
    // second corner, 3 + 1.
    EXPECT_EQ(out.vertices[4], CVector3(2, 0, 0));
}

// A model has its own rejection tests: the length of the normal given with each triangle, and the
// range of its indices. Here a normal of length 0.0009 drops its triangle and one of 0.001 keeps
// it.
TEST(GroupTriangles, ModelTrianglesWithTheNormalTest)
{
    qel_refptr<CQelPHMaterial> wood = new CQelPHMaterial(0.6f, 0.6f, 0.2f, 1, 5);
    // The square comes first so that the model's vertices start at 4. Its triangle (0, 1, 2) then
    // comes out as (6, 5, 4) and (0, 2, 3) as (7, 6, 4), offset and reversed.
    const std::vector<SCollisionGeometry> pieces = {
        polygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}),
        model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
              {0, 1, 2, 1, 3, 2, 0, 2, 3, 0, 1, 9},
              {{0, 0, 1}, {0, 0, 0.0009f}, {0, 0, 0.001f}, {0, 0, 1}}, wood.get()),
    };
    SGroupTriangles out;
    collectCollisionTriangles(pieces, out);
    // The square fan gives two; the model its first and third (the second's
    // normal is too short, the fourth names a vertex it does not have).
    const std::vector<int> expected = {2, 1, 0, 3, 2, 0, 6, 5, 4, 7, 6, 4};
    EXPECT_EQ(out.indices, expected);
    // Four vertices from each piece: the two dropped model triangles take no vertices away, so the
    // indices of later triangles stay valid.
    EXPECT_EQ(out.vertices.size(), 8u);
    // Entries 0 and 1 belong to the square, so the model's two surviving triangles are 2 and 3. A
    // skipped triangle must not leave a gap in the materials.
    EXPECT_EQ(out.materials[2], wood.get());
    EXPECT_EQ(out.materials[3], wood.get());
}

// Checks the path from group to physics engine: the source walks the children, turns their
// geometry into triangles and hands each to the sender with its corners, material, part and index.
TEST(GroupTriangles, GroupSourceSendsTheWalkOfItsChildrenInOrder)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    qel_refptr<CQelPHMaterial> stone = new CQelPHMaterial(0.4f, 0.4f, 0.1f, 1, 4);
    f.child<TestGeometry>(g, "plain");  // gives nothing
    f.child<CollisionChild>(g, polygon({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, stone.get()));
    f.child<CollisionChild>(g, model({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {0, 1, 2}, {{0, 0, 1}}));

    qel_refptr<CGroupTriangleSource> source = new CGroupTriangleSource(g);
    RecordingSender sender;
    // The box is default constructed and must not cost any of the three triangles.
    source->collectTriangles(CBox(), &sender);
    // Each entry is one triangle: two from the square's fan and one from the model.
    ASSERT_EQ(sender.corners.size(), 3u);
    // The square's first fan triangle has the indices (2, 1, 0), so its third corner is sent
    // first.
    const std::vector<CVector3> first = {{1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    const std::vector<CVector3> last = {{5, 1, 0}, {6, 0, 0}, {5, 0, 0}};
    EXPECT_EQ(sender.corners[0], first);
    EXPECT_EQ(sender.corners[2], last);
    EXPECT_EQ(sender.materials[1], stone.get());
    EXPECT_EQ(sender.materials[2], nullptr);
    // All children go into part 0 and the triangle index runs on from one child to the next. A
    // child's own triangle numbers are therefore not visible to the receiver.
    EXPECT_EQ(sender.parts, std::vector<int>({0, 0, 0}));
    EXPECT_EQ(sender.indices, std::vector<int>({0, 1, 2}));

    // An empty group sends nothing.
    RecordingSender none;
    qel_refptr<CGroupTriangleSource> empty = new CGroupTriangleSource(f.group(f.main));
    empty->collectTriangles(CBox(), &none);
    EXPECT_TRUE(none.corners.empty());
}

// Follows the same walk through a mesh made for the group, where a triangle's material is looked
// up by part and triangle index.
TEST(GroupTriangles, BulletEngineBuildsTheGroupMeshFromTheWalk)
{
    SceneFixture f;
    // No later line of this test names the engine; the reference keeps it in existence while the
    // group's mesh is made and rebuilt.
    qel_refptr<CQelPHBulletEngine> engine = new CQelPHBulletEngine;
    CGroup* g = f.group(f.main);
    qel_refptr<CQelPHMaterial> stone = new CQelPHMaterial(0.4f, 0.4f, 0.1f, 1, 4);
    f.child<CollisionChild>(g, polygon({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}));
    f.child<CollisionChild>(g, polygon({{0, 1, 0}, {1, 1, 0}, {1, 1, 1}}, stone.get()));
    g->setCollisionType(1);
    CQelPHTriMesh* mesh = g->getCollisionMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getValue(), 1.0f);
    // The material lookups below come after a rebuild, so they read the triangles of both
    // children.
    mesh->forceRebuild();
    // The square fills triangles 0 and 1 and has no material; the second child is triangle 2.
    EXPECT_EQ(mesh->getTriangleMaterial(0, 1), nullptr);
    EXPECT_EQ(mesh->getTriangleMaterial(0, 2), stone.get());
    // Only three triangles exist, so index 3 is past the end and must give null. Triangle 1 gives
    // null for another reason: it exists but has no material.
    EXPECT_EQ(mesh->getTriangleMaterial(0, 3), nullptr);
}

// Real polygon nodes resolve their corner indices through a shared vertex list, and the group's
// vertices are the resolved positions, repeated for each polygon that uses them.
TEST(GroupTriangles, PolygonChildrenGiveTheirCornersAndBrokenOnesNothing)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    qel_refptr<CVertices> list = new CVertices;
    list->setPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
    f.child<CPolygon>(g, &f.world, list.get())->setQuad(0, 1, 2, 3);
    f.child<CPolygon>(g, &f.world, list.get())->setQuad(0, 1, 2, 99); // a corner outside the list
    // The broken quad before this one must leave neither vertices nor indices, not even its three
    // valid corners. This triangle then starts at w = 4 and gets the indices 6, 5, 4.
    f.child<CPolygon>(g, &f.world, list.get())->setTriangle(4, 0, 1);
    SGroupTriangles out;
    collectGroupTriangles(g, out);
    EXPECT_EQ(out.vertices, (std::vector<CVector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(out.indices, (std::vector<int>{2, 1, 0, 3, 2, 0, 6, 5, 4}));
}

// A player standing on a group's floor meets the physics material of the
// floor's render material: on its contact records and as its ground.
TEST(GroupTriangles, ContactsWithPolygonsAndTriangleModelsReportTheirMaterial)
{
    // Both passes build the same square floor at y = 0 and share all checks, so the kind of
    // geometry is the only difference.
    for (const bool polygonFloor : {true, false}) {
        SCOPED_TRACE(polygonFloor ? "polygon" : "triangle model");
        SceneFixture f;
        qel_refptr<CQelPHBulletEngine> engine = new CQelPHBulletEngine;
        qel_refptr<CQelPHWorld> world = engine->createWorld();
        world->setFlags(QELPH_WORLD_BOUNDED);
        // The bounds reach past the floor, which spans -8 to 8, and past the player's start.
        world->setWorldBounds(CBox(-20, -20, -20, 20, 20, 20));
        world->setGroupsCollide(0, 1, true);
        world->forceRebuild();

        qel_refptr<CQelPHMaterial> sand = new CQelPHMaterial(0.7f, 0.6f, 0.05f, 1, 11);
        qel_refptr<CMaterial> look = new CMaterial(f.engine.get());
        look->setPhysicsMaterial(sand.get());
        // The same object must come back, since the contact checks at the end compare pointers.
        EXPECT_EQ(look->getPhysicsMaterial(), sand.get());

        CGroup* g = f.group(f.main);
        qel_refptr<CVertices> list = new CVertices;
        list->setPositions({{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}});
        C3DPersistent* floor = nullptr;
        if (polygonFloor) {
            auto* polygon = f.child<CPolygon>(g, &f.world, list.get());
            polygon->setQuad(0, 1, 2, 3);
            floor = polygon;
        } else {
            auto* model = f.child<CTriModel>(g, &f.world, list.get());
            // These four corners come first because the two triangles below are given over them.
            model->setCorners({0, 1, 2, 3});
            // The triangles share the diagonal from corner 0 to corner 2 and together cover the
            // same square as the quad. Each has a normal of length 1, far above the limit of the
            // length test.
            ASSERT_TRUE(model->setTriangles({{{0, 2, 1}}, {{0, 3, 2}}}, {{0, 1, 0, 0}, {0, 1, 0, 0}}));
            floor = model;
        }
        floor->setMaterial(look.get());

        auto* shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
        // The mesh is fetched only after the floor and its material are in place.
        shape->addTriMesh(g->getCollisionMesh());
        qel_refptr<CQelPHBody> ground = engine->createBody(world.get());
        ground->setShape(shape);
        ground->setFlags(QELPH_BODY_STATIC);
        ground->forceRebuild();

        float heights[3] = {2.0f, 1.0625f, 0.5f};
        const Array<float> stances(heights, 3, true);
        qel_refptr<CQelBulletPlayerController> player =
            static_cast<CQelBulletPlayerController*>(engine->createPlayerController(world.get(), stances));
        player->setCharacterSize({1, 2, 1});
        player->setCollisionMask(1);
        player->forceRebuild();
        // With a height of 2 the player rests with its centre at y = 1, so it starts half a unit
        // above the floor and has to fall onto it.
        player->setPosition({0, 1.5f, 0});
        for (int step = 0; step < 60; ++step)
            world->stepOnce();

        // Without this check the loop below would pass with no contact at all.
        ASSERT_GT(player->getContactCount(), 0);
        for (CContactPoint* c = player->getFirstContact(); c; c = c->next)
            EXPECT_EQ(c->otherMaterial, sand.get());
        EXPECT_EQ(player->getGroundInfo().material, sand.get());
        // Half the height of 2 above the floor at 0. A player that fell through or never landed
        // would be outside the tolerance.
        EXPECT_NEAR(player->getPosition().y, 1.0f, 0.1f);
    }
}
