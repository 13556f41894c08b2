/*
 * Checks what a shape derives from its geometries: the water spheres that stand in for them, the
 * smallest radius, the materials and the drawn figures. Geometries are created through the shape's
 * add functions and changed through the returned pointer; forceRebuild then builds them and fills
 * the spheres from their sizes and transforms. The sphere cases form a table in which each row
 * adds one geometry and names the spheres expected from it, while the other tests fill their
 * shapes by hand.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "support/PhysicsDoubles.h"

using phystest::TextCanvas;

namespace {

// One geometry and its spheres. A single radius and factor is enough, because the spheres of one
// geometry are expected to differ only in their centres.
struct SphereCase {
    const char* name;
    std::function<void(CQelPHShape&)> add;
    std::vector<CVector3> centres;
    float radius;
    // For the boxes this is the box's volume, shared among its spheres, over the volume of one
    // sphere. LongBox has 4 / 2 / 4.19 = 0.477, so factor times sphere volume, summed over both
    // spheres, gives back the box's 4.
    float volumeFactor;
};

class WaterSpheres : public testing::TestWithParam<SphereCase> {};

TEST_P(WaterSpheres, StandInForTheGeometry)
{
    const SphereCase& c = GetParam();
    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    c.add(*shape);
    shape->forceRebuild();
    const auto& spheres = shape->getWaterSpheres();
    ASSERT_EQ(spheres.size(), c.centres.size());
    for (size_t i = 0; i < spheres.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(spheres[i].centre.x, c.centres[i].x, 1e-5);
        EXPECT_NEAR(spheres[i].centre.y, c.centres[i].y, 1e-5);
        EXPECT_NEAR(spheres[i].centre.z, c.centres[i].z, 1e-5);
        EXPECT_FLOAT_EQ(spheres[i].radius, c.radius);
        // 4.1887903 is 4/3 π, for the volume of a sphere. The area on the next line is that of its
        // cross-section, π r², not of its surface.
        EXPECT_FLOAT_EQ(spheres[i].volume, 4.1887903f * c.radius * c.radius * c.radius);
        EXPECT_FLOAT_EQ(spheres[i].area, 3.1415927f * c.radius * c.radius);
        EXPECT_NEAR(spheres[i].volumeFactor, c.volumeFactor, 1e-4);
    }
}

CQelPHGeomBox* box(CQelPHShape& s, CVector3 size)
{
    CQelPHGeomBox* b = s.addBox();
    b->setSize(size);
    return b;
}

// A sphere of radius 0.5 fills only 0.524 of the unit box, so it has to count 1.91 times.
const float kUnitBoxFactor = 1.0f / (4.1887903f * 0.125f);

INSTANTIATE_TEST_SUITE_P(
    Kinds, WaterSpheres,
    testing::Values(
        SphereCase{"Sphere",
                   [](CQelPHShape& s) {
                       auto* g = s.addSphere();
                       g->setRadius(2.0f);
                       g->setPosition(CVector3(1.0f, 0.0f, 0.0f));
                   },
                   {{1.0f, 0.0f, 0.0f}}, 2.0f, 1.0f},
        SphereCase{"UnitBox", [](CQelPHShape& s) { box(s, {1.0f, 1.0f, 1.0f}); }, {{0.0f, 0.0f, 0.0f}}, 0.5f,
                   kUnitBoxFactor},
        SphereCase{"LongBox", [](CQelPHShape& s) { box(s, {4.0f, 1.0f, 1.0f}); },
                   {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 1.0f, 4.0f / 2.0f / 4.1887903f},
        SphereCase{"MovedTurnedBox",
                   [](CQelPHShape& s) {
                       // The turn is applied before the move: the centres (±1, 0, 0) become (0,
                       // ±1, 0) and, raised by 5, land at y 4 and 6. The other order would put
                       // them at (-5, ±1, 0).
                       auto* b = box(s, {4.0f, 1.0f, 1.0f});
                       b->setPosition(CVector3(0.0f, 5.0f, 0.0f));
                       // A quarter turn about z: local x becomes y.
                       b->setRotation(CVector4(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)));
                   },
                   {{0.0f, 4.0f, 0.0f}, {0.0f, 6.0f, 0.0f}}, 1.0f, 4.0f / 2.0f / 4.1887903f},
        SphereCase{"ShortCapsule",
                   [](CQelPHShape& s) { s.addCapsule()->setSize(0.5f, 1.0f); },
                   {{0.0f, 0.0f, -0.5f}, {0.0f, 0.0f, 0.0f}}, 0.5f,
                   (4.1887903f * 0.125f + 3.1415927f * 0.25f) / 2.0f / (4.1887903f * 0.125f)},
        SphereCase{"LongCapsule", [](CQelPHShape& s) { s.addCapsule()->setSize(0.5f, 10.0f); },
                   {{0, 0, -5}, {0, 0, -3}, {0, 0, -1}, {0, 0, 1}, {0, 0, 3}}, 0.5f,
                   (4.1887903f * 0.125f + 10.0f * 3.1415927f * 0.25f) / 5.0f / (4.1887903f * 0.125f)},
        SphereCase{"FlatCylinderRing", [](CQelPHShape& s) { s.addCylinder()->setSize(1.0f, 1.0f); },
                   {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {-0.5f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}}, 0.5f,
                   (1.0f * 3.1415927f * 0.25f) / 4.0f / 4.1887903f},
        SphereCase{"TallCylinderStack", [](CQelPHShape& s) { s.addCylinder()->setSize(0.5f, 4.0f); },
                   {{0.0f, 0.0f, -1.5f}}, 0.5f, (4.0f * 3.1415927f * 0.25f) / (4.1887903f * 0.125f)}),
    [](const testing::TestParamInfo<SphereCase>& i) { return std::string(i.param.name); });

TEST(PhysicsShape, SmallestVolumeRadiusAndSpheresOfSeveralGeometries)
{
    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    // 100 is the answer while the shape has no geometry, with or without a rebuild.
    EXPECT_EQ(shape->getMinGeomRadius(), 100.0f);
    shape->forceRebuild();
    EXPECT_EQ(shape->getMinGeomRadius(), 100.0f);
    EXPECT_TRUE(shape->getWaterSpheres().empty());

    shape->addSphere()->setRadius(2.0f);
    box(*shape, {1.0f, 3.0f, 5.0f});
    shape->forceRebuild();
    // The smallest over the geometries: the sphere offers 2, the box half its shortest edge, 1 / 2
    // = 0.5.
    EXPECT_EQ(shape->getMinGeomRadius(), 0.5f);
    // The sphere's record first, then the box's at the following index.
    ASSERT_GE(shape->getWaterSpheres().size(), 2u);
    EXPECT_EQ(shape->getWaterSpheres()[0].radius, 2.0f);
    EXPECT_EQ(shape->getGeomCount(), 2);
    EXPECT_EQ(shape->getGeom(1)->getGeomType(), QELPH_GEOM_BOX);
    EXPECT_EQ(shape->getGeom(2), nullptr);
    EXPECT_EQ(shape->getGeom(-1), nullptr);
    EXPECT_TRUE(shape->getGeom(0)->isBuilt());

    // Broken sizes (NaN, zero, huge) still count and fill the same number of
    // records: capsule 5, box 1 × 1 × 3, cylinder 1.
    qel_refptr<CQelPHShape> broken = new CQelPHShape;
    broken->addCapsule()->setSize(0.0f, 1.0f);
    box(*broken, {NAN, -1.0f, 1e30f});
    broken->addCylinder()->setSize(1.0f, NAN);
    broken->forceRebuild();
    // Only the number is checked, because centres computed from NaN would equal nothing, not even
    // themselves.
    EXPECT_EQ(broken->getWaterSpheres().size(), 5u + 3u + 1u);
}

TEST(PhysicsShape, IdentityTransformWithinATenth)
{
    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    CQelPHGeomBox* b = shape->addBox();
    struct Case {
        CVector3 position;
        CVector4 rotation;
        bool identity;
    } cases[] = {
        {{0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, true},
        {{0.2f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, false},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, std::sin(0.2f), std::cos(0.2f)}, false},
        {{0.0f, 0.0f, 0.0f}, {0.0f, std::sin(0.02f), 0.0f, std::cos(0.02f)}, true},
    };
    // One box serves all rows, so each row sets both position and rotation. The third row's
    // quaternion has z = sin 0.2 = 0.199, over the tenth; in the fourth, y = sin 0.02 = 0.02 stays
    // under it.
    for (const Case& c : cases) {
        b->setPosition(c.position);
        b->setRotation(c.rotation);
        EXPECT_EQ(b->hasIdentityTransform(), c.identity) << c.position.x << " " << c.rotation.z;
    }
}

TEST(PhysicsShape, GeometriesCarryDefaultsAndTheEnginesMaterial)
{
    // Has to come before the engine below is created: from then on new geometries find it as the
    // current engine and take its default material.
    qel_refptr<CQelPHShape> lone = new CQelPHShape;
    EXPECT_EQ(lone->addBox()->getMaterial(), nullptr) << "no engine, no material";

    phystest::HandEngine engine;
    engine.incRef();
    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    CQelPHGeomCapsule* capsule = shape->addCapsule();
    EXPECT_EQ(capsule->getMaterial(), engine.getDefaultMaterial());
    EXPECT_EQ(capsule->getMaterial(-1, 0), engine.getDefaultMaterial());
    EXPECT_EQ(capsule->getDensity(), 1.0f);
    EXPECT_EQ(capsule->getMass(), 1.0f);
    EXPECT_EQ(capsule->getRadius(), 1.0f);
    EXPECT_EQ(capsule->getHeight(), 1.0f);
    EXPECT_EQ(capsule->getShape(), shape.get());
    EXPECT_EQ(capsule->getGeomType(), QELPH_GEOM_CAPSULE);
    EXPECT_EQ(shape->addCylinder()->getVolumeRadius(), 1.0f);

    // A triangle mesh answers per triangle for parts 0 and up.
    struct Mesh : CQelPHTriMesh {
        Mesh() : CQelPHTriMesh(nullptr, 1.0f) {}
        CQelPHMaterial* getTriangleMaterial(int part, int index) override { return index == 3 ? &special : nullptr; }
        CQelPHMaterial special{0.1f, 0.1f, 0.0f, 1.0f, 7};
    };
    qel_refptr<Mesh> mesh = new Mesh;
    CQelPHGeomTriMesh* geom = shape->addTriMesh(mesh.get());
    // Part 0 asks the mesh, whose triangle 3 answers the special material with number 7. Part -1
    // passes the mesh by and gives the geometry's own material.
    EXPECT_EQ(geom->getMaterial(0, 3)->getMaterial(), 7);
    EXPECT_EQ(geom->getMaterial(-1, 3), engine.getDefaultMaterial());
    EXPECT_EQ(geom->getVolumeRadius(), 1.0f);

    qel_refptr<CQelPHHeightmap> map = new CQelPHHeightmap(3, 4);
    EXPECT_EQ(map->getScaleX(), 64.0f);
    EXPECT_EQ(map->getHeightScale(), 8.0f);
    EXPECT_EQ(map->getLastValue(), 32.0f);
    EXPECT_EQ(shape->addHeightmap(map.get())->getGeomType(), QELPH_GEOM_HEIGHTMAP);

    testsupport::LogCapture log;
    qel_refptr<CQelPHConvex> convex = new CQelPHConvex(2);
    // Two points have the indexes 0 and 1, so 2 is already out of range. Writing there is logged,
    // and reading a bad index gives a zero vector.
    convex->setPoint(2, CVector3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(log.contains("out of range"));
    EXPECT_EQ(convex->getPoint(5), CVector3());
}

TEST(PhysicsShape, PaintsEachFigureInItsFrameThenTheWaterSpheres)
{
    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    // Sizes are whole edges, so the corners are drawn at half of them: ±0.5, ±1 and ±2.
    CQelPHGeomBox* b = box(*shape, {1.0f, 2.0f, 4.0f});
    b->setPosition(CVector3(0.0f, 1.0f, 0.0f));
    shape->addCylinder()->setSize(0.5f, 3.0f);
    shape->addCapsule()->setSize(0.25f, 2.0f);
    qel_refptr<CQelPHConvex> convex = new CQelPHConvex(1);
    convex->setPoint(0, CVector3(1.0f, 2.0f, 3.0f));
    shape->addConvex(convex.get());
    shape->forceRebuild();

    TextCanvas canvas;
    CPaintPhysic painter(&canvas);
    painter.drawWaterSpheres = false;
    painter.colour = CVector3(1.0f, 1.0f, 0.0f);
    shape->paint(&painter);
    // Figures come in the order they were added, each between its own push and pop, so the frame
    // of one geometry does not carry over to the next.
    EXPECT_EQ(canvas.lines,
              (std::vector<std::string>{
                  "push", "mult (0 1 0)", "begin (1 1 0)", "box (-0.5 -1 -2) (0.5 1 2)", "end", "pop",  //
                  "push", "mult (0 0 0)", "begin (1 1 0)", "cylinder 0.5 3", "end", "pop",              //
                  "push", "mult (0 0 0)", "begin (1 1 0)", "capsule 0.25 2", "end", "pop",              //
                  "push", "mult (0 0 0)", "begin (1 1 0)", "point (1 2 3) 0.125000", "end", "pop"}));

    canvas.lines.clear();
    painter.drawGeometries = false;
    painter.drawWaterSpheres = true;
    shape->paint(&painter);
    ASSERT_GE(canvas.lines.size(), 3u);
    EXPECT_EQ(canvas.lines.front(), "begin (0 0 1)");
    // One line per sphere plus begin and end. There is no push, because the centres already
    // contain the transforms of their geometries.
    EXPECT_EQ(canvas.lines.size(), shape->getWaterSpheres().size() + 2);
    EXPECT_EQ(canvas.lines.back(), "end");
}

} // namespace
