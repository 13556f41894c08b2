// Collision primitives: their records, the checked readers and the geometry
// they and a model's collision description hand to the physics layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "collision/CollisionObject.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "io/StreamBytes.h"
#include "math/Matrix.h"
#include "support/RecordingPhysics.h"

using scenetest::RecordingPhysics;
using scenetest::RecordingShape;

namespace {

// Writes the object with the same 0 and 18 the read calls below pass, so the bytes can go straight
// back into a reader. The stream stands at its end after writing and has to be rewound before it
// is read.
std::string recordOf(CCollisionObject& object)
{
    CMemoryStream stream;
    object.write(&stream, 0, 18);
    stream.seek(0, 0);
    return testsupport::readAll(&stream);
}

// Puts the value together from the highest byte down, so the record is checked as little-endian
// whatever the host's order is. The bytes 00 00 80 3f give 0x3f800000, which is 1.0f. The cast to
// unsigned char keeps bytes above 0x7f from being sign-extended over the others. Four bytes must
// be present at the offset.
float floatAt(const std::string& bytes, size_t offset)
{
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = bits << 8 | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Gives nearly every field its own value, so that two swapped fields show up in the record. The
// kind has to be 0 to 3, since the factory returns null for others and the result is used
// unchecked.
qel_refptr<CCollisionObject> sample(int kind)
{
    qel_refptr<CCollisionObject> o = createCollisionObject(kind);
    o->parameter = 0.25f;
    o->position = CVector3(1, 2, 3);
    o->rotation = CVector3(10, 20, 30);
    if (auto* s = dynamic_cast<CCollisionSphere*>(o.get()))
        s->radius = 4.5f;
    if (auto* c = dynamic_cast<CCollisionCube*>(o.get()))
        c->size = CVector3(4, 5, 6);
    // Matches the capped cylinder too, which is why both kinds expect the same radius and height
    // below.
    if (auto* c = dynamic_cast<CCollisionCylinder*>(o.get())) {
        c->radius = 0.5f;
        c->height = 7.0f;
    }
    return o;
}

} // namespace

TEST(CollisionRecord, SizesLayoutAndRoundTripPerKind)
{
    // The seven common floats take 28 bytes and the kind's own fields follow: 28 + 4 for the
    // sphere, 28 + 12 for the cube, 28 + 8 for both cylinders.
    struct Case {
        int kind;
        size_t bytes;
        std::vector<float> kindFields;
    };
    const Case cases[] = {
        {CCollisionObject::Sphere, 32, {4.5f}},
        {CCollisionObject::Cube, 40, {4, 5, 6}},
        {CCollisionObject::Cylinder, 36, {0.5f, 7.0f}},
        {CCollisionObject::CappedCylinder, 36, {0.5f, 7.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        qel_refptr<CCollisionObject> o = sample(c.kind);
        std::string bytes = recordOf(*o);
        ASSERT_EQ(bytes.size(), c.bytes);
        // recordSize has to agree with what write really produces, because a size stated wrongly
        // would mislead code that counts bytes before reading.
        EXPECT_EQ(o->recordSize(), static_cast<int>(c.bytes));
        // parameter, position, rotation, then the kind's fields
        const float head[] = {0.25f, 1, 2, 3, 10, 20, 30};
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(floatAt(bytes, 4 * i), head[i]);
        for (size_t i = 0; i < c.kindFields.size(); ++i)
            EXPECT_EQ(floatAt(bytes, 28 + 4 * i), c.kindFields[i]);

        qel_refptr<CCollisionObject> back = createCollisionObject(c.kind);
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
        ASSERT_EQ(back->read(&in, 0, 18), CCollisionObject::kReadOk);
        // Writing the object again and comparing bytes covers all its fields at once, including
        // ones a later change may add to the record.
        EXPECT_EQ(recordOf(*back), bytes);
    }
    // Kinds run from 0 to 3; numbers on either side give null and not some default shape.
    EXPECT_EQ(createCollisionObject(4), nullptr);
    EXPECT_EQ(createCollisionObject(-1), nullptr);
}

TEST(CollisionRecord, ShortRecordIsReportedAndKeepsWhatArrived)
{
    qel_refptr<CCollisionObject> cube = sample(CCollisionObject::Cube);
    // The size starts at byte 28, so x and y are complete and z, at bytes 36 to 39, has one byte
    // left. That fragment must not reach the field.
    std::string bytes = recordOf(*cube).substr(0, 37); // the last float cut in the middle
    qel_refptr<CCollisionObject> back = createCollisionObject(CCollisionObject::Cube);
    testsupport::LogCapture log;
    CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
    EXPECT_EQ(back->read(&in, 0, 18), CCollisionObject::kReadShort);
    EXPECT_TRUE(log.contains("cut short"));
    auto* c = static_cast<CCollisionCube*>(back.get());
    EXPECT_EQ(c->size.x, 4.0f);
    EXPECT_EQ(c->size.y, 5.0f);
    EXPECT_EQ(c->size.z, 1.0f); // default kept
}

TEST(CollisionRecord, ListReaderChecksTheCountBeforeReading)
{
    // A sphere of 32 bytes followed by a cube of 40, 72 in all. The records carry no kind of their
    // own; the reader learns it from the separate list.
    std::string bytes = recordOf(*sample(CCollisionObject::Sphere)) + recordOf(*sample(CCollisionObject::Cube));
    {
        std::vector<qel_refptr<CCollisionObject>> out;
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
        EXPECT_EQ(readCollisionObjects(&in, {0, 1}, out), CCollisionObject::kReadOk);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1]->kind(), CCollisionObject::Cube);
    }
    {
        // A list that names far more records than the bytes hold reads none.
        testsupport::LogCapture log;
        std::vector<qel_refptr<CCollisionObject>> out;
        // A million spheres would need at least 32 million bytes against the 72 at hand, so the
        // list can be refused before a single object is created.
        std::vector<int> kinds(1000000, 0);
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
        EXPECT_EQ(readCollisionObjects(&in, kinds, out), CCollisionObject::kReadShort);
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(log.contains("more records"));
    }
    {
        // Three records named and bytes for three of the smallest kind, but
        // the third (a cylinder) is cut short: the complete ones are kept.
        std::string two = bytes + std::string(24, '\0');
        // 72 + 24 = 96 bytes is three times the smallest record of 32, so the check of the count
        // passes. The cylinder needs 36 bytes and finds 24, which only the read itself can
        // discover.
        std::vector<qel_refptr<CCollisionObject>> out;
        testsupport::LogCapture log;
        CMemoryStream in(two.data(), static_cast<int>(two.size()), false);
        EXPECT_EQ(readCollisionObjects(&in, {0, 1, 2}, out), CCollisionObject::kReadShort);
        EXPECT_EQ(out.size(), 2u);
    }
    {
        testsupport::LogCapture log;
        std::vector<qel_refptr<CCollisionObject>> out;
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
        // An unknown kind gives the same result code as a short list; the log message is what
        // tells the two apart.
        EXPECT_EQ(readCollisionObjects(&in, {7}, out), CCollisionObject::kReadShort);
        EXPECT_TRUE(log.contains("unknown kind 7"));
    }
}

TEST(CollisionPlacement, GeometryPerKindWithParameterPlacementAndRotation)
{
    RecordingPhysics physics;
    qel_refptr<CQelPHShape> shape = physics.createShape(nullptr);
    // All four kinds go into one shape in ascending order, so geometry i belongs to kind i in the
    // checks that follow.
    for (int kind = 0; kind < 4; ++kind)
        ASSERT_NE(placeCollisionObject(*sample(kind), shape.get()), nullptr);
    RecordingShape* s = RecordingPhysics::shape(shape.get());
    EXPECT_EQ(s->kinds, (std::vector<std::string>{"sphere", "box", "cylinder", "capsule"}));
    EXPECT_EQ(static_cast<CQelPHGeomSphere*>(s->geometries[0].get())->getRadius(), 4.5f);
    EXPECT_EQ(static_cast<CQelPHGeomBox*>(s->geometries[1].get())->getSize().z, 6.0f);
    auto* capsule = static_cast<CQelPHGeomCapsule*>(s->geometries[3].get());
    EXPECT_EQ(capsule->getRadius(), 0.5f);
    EXPECT_EQ(capsule->getHeight(), 7.0f);
    // The record holds three angles while the geometry holds a quaternion. The expected value
    // comes from the same conversion function, so this checks that the angles are passed through
    // it, not the conversion itself.
    CVector4 q = NetRotationInfo::toQuaternion(CVector3(10, 20, 30));
    for (const auto& g : s->geometries) {
        EXPECT_EQ(g->getDensity(), 0.25f);
        EXPECT_EQ(g->getPosition().y, 2.0f);
        EXPECT_EQ(g->getRotation().w, q.w);
        EXPECT_EQ(g->getRotation().x, q.x);
    }
}

TEST(CollisionPlacement, SizesThatAreNotFiniteOrNotPositiveNeverReachPhysics)
{
    // The two values a plain test for "zero or less" lets through: each comparison with NaN is
    // false, and infinity counts as positive.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    RecordingPhysics physics;
    qel_refptr<CQelPHShape> shape = physics.createShape(nullptr);
    testsupport::LogCapture log;
    for (float bad : {0.0f, -1.0f, nan, inf}) {
        CCollisionSphere sphere;
        sphere.radius = bad;
        // One bad side out of three is enough to refuse the whole cube.
        CCollisionCube cube;
        cube.size.y = bad;
        CCollisionCappedCylinder capsule;
        capsule.height = bad;
        CCollisionCylinder movedAway;
        // Zero and minus one are perfectly good positions, so for those two rounds NaN takes their
        // place. The cylinder's sizes are left at their defaults, so the position alone causes the
        // refusal.
        movedAway.position.x = bad == 0.0f || bad == -1.0f ? nan : bad;
        EXPECT_EQ(placeCollisionObject(sphere, shape.get()), nullptr);
        EXPECT_EQ(placeCollisionObject(cube, shape.get()), nullptr);
        EXPECT_EQ(placeCollisionObject(capsule, shape.get()), nullptr);
        EXPECT_EQ(placeCollisionObject(movedAway, shape.get()), nullptr);
    }
    // Not just a null result: no half-made geometry may have been added to the shape before the
    // check.
    EXPECT_TRUE(RecordingPhysics::shape(shape.get())->geometries.empty());
    // Four bad values times four objects, with one message for each refusal.
    EXPECT_EQ(log.countContaining("skipped"), 16);
}

TEST(CollisionSystem, BuildsOneGeometryPerKnownDescription)
{
    RecordingPhysics physics;
    qel_refptr<CQelPHWorld> world = new CQelPHWorld(&physics);
    qel_refptr<CQelPHMaterial> material = new CQelPHMaterial;
    qel_refptr<CCollisionDesc> desc = new CCollisionDesc;
    // Descriptions number their types differently from CCollisionObject: here 0 is a box and 1 a
    // sphere. All size fields are filled for every kind, so the checks can tell which ones a kind
    // uses.
    auto add = [&](int kind) {
        qel_refptr<CCollisionObjectDesc> d = new CCollisionObjectDesc;
        d->setType(kind);
        // x carries the type number, so after building, geometry i must lie at x = i if order and
        // placement are right.
        d->setPosition(CVector3(float(kind), 0, 0));
        // Already a quaternion, of unit length since 0.36 + 0.64 = 1, unlike the angles of the
        // records above.
        d->setRotation(CVector4(0, 0, 0.6f, 0.8f));
        d->setDensity(0.5f);
        d->setMass(2.0f);
        d->setSize(CVector3(1, 2, 3));
        d->setRadius(0.75f);
        d->setLength(3.0f);
        d->setMaterial(material.get());
        desc->addObjects(d.get());
        return d;
    };
    add(0);
    add(1);
    add(2);
    add(3);
    add(9);                       // unknown kind: nothing
    // The description is changed after it was added. build reads the values later, so it sees the
    // negative radius.
    add(1)->setRadius(-2.0f);     // impossible size: skipped
    qel_refptr<CCollisionSystem> system = new CCollisionSystem(world.get());
    testsupport::LogCapture log;
    system->build(desc.get());
    ASSERT_NE(system->getShape(), nullptr);
    EXPECT_EQ(physics.lastWorld, world.get());
    EXPECT_EQ(system->getDescription(), desc.get());
    RecordingShape* s = RecordingPhysics::shape(system->getShape());
    EXPECT_EQ(s->kinds, (std::vector<std::string>{"box", "sphere", "cylinder", "capsule"}));
    // One message for the impossible radius; the unknown type 9 is passed over without this
    // wording.
    EXPECT_EQ(log.countContaining("skipped"), 1);
    for (size_t i = 0; i < s->geometries.size(); ++i) {
        const CQelPHGeom* g = s->geometries[i].get();
        EXPECT_EQ(g->getPosition().x, float(i));
        EXPECT_EQ(g->getDensity(), 0.5f);
        EXPECT_EQ(g->getMass(), 2.0f);
        EXPECT_EQ(g->getRotation().z, 0.6f);
        EXPECT_EQ(g->getMaterial(), material.get());
    }
    EXPECT_EQ(static_cast<CQelPHGeomBox*>(s->geometries[0].get())->getSize().z, 3.0f);
    // The cylinder takes its height from the length, not from the size vector, whose largest side
    // happens to be 3 as well.
    EXPECT_EQ(static_cast<CQelPHGeomCylinder*>(s->geometries[2].get())->getHeight(), 3.0f);
}

TEST(CollisionSystem, NothingWithoutAPhysicsEngine)
{
    // The engine is a global, so an engine left registered by an earlier test would make the
    // checks below meaningless; the test stops here in that case.
    ASSERT_EQ(getPhysicEngine(), nullptr);
    qel_refptr<CCollisionDesc> desc = new CCollisionDesc;
    qel_refptr<CCollisionSystem> system = new CCollisionSystem(nullptr);
    system->build(desc.get());
    EXPECT_EQ(system->getShape(), nullptr);
}
