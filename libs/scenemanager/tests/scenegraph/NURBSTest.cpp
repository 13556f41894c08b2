// NURBS surfaces and curves and analytical objects: their records (field
// order, short streams), the curve's document items, and picking against the
// control points with its never-hit cases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "reflect/FieldExchange.h"
#include "scenegraph/AnalyticalObject.h"
#include "scenegraph/NURBS.h"

namespace {

// One list is shared by the writing and the reading object of a record test, so both work on the
// same vertices.
qel_refptr<CVertices> oneVertex()
{
    qel_refptr<CVertices> v = new CVertices;
    v->addVertex(CVector3(0, 0, 0));
    return v;
}

// Writes in version 18, the version readInto also reads with, so the result can be fed straight
// back, whole or shortened.
std::vector<uint8_t> bytesOf(C3DPersistent& object)
{
    qel_refptr<CMemoryStream> s = new CMemoryStream;
    object.write(s.get(), 0, 18);
    return std::vector<uint8_t>(s->getData(), s->getData() + s->getSize());
}

// Returns the read status and does not assert on it, because the callers also pass cut records.
// The const_cast is needed as the stream takes a mutable pointer; here it is only read from.
int readInto(C3DPersistent& object, const std::vector<uint8_t>& bytes)
{
    qel_refptr<CMemoryStream> s = new CMemoryStream(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
    return object.read(s.get(), 0, 18);
}

// A ray straight down onto the plane z = 0 from height 5.
SRayRecord downAt(float x, float y)
{
    // bestDistance keeps its default. The pick tests rely on that default lying beyond 5, the
    // distance at which the plane is hit.
    SRayRecord ray;
    ray.origin = CVector3(x, y, 5);
    ray.direction = CVector3(0, 0, -1);
    return ray;
}

// width x height points (column, row, 0), row after row.
std::vector<CVector3> grid(int width, int height)
{
    // Column runs fastest: grid(2, 2) gives (0,0), (1,0), (0,1), (1,1). A width or height of 0
    // gives an empty vector.
    std::vector<CVector3> points;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            points.emplace_back(float(column), float(row), 0.0f);
    return points;
}

} // namespace

TEST(NURBSRecord, SurfaceHoldsP3P1P2K1K2InThisOrder)
{
    qel_refptr<CVertices> list = oneVertex();
    CNURBSSurface surface(nullptr, nullptr, list.get());
    surface.p1 = 1;
    surface.p2 = 2;
    surface.p3 = 3;
    surface.k1 = 4;
    surface.k2 = 5;
    const std::vector<uint8_t> bytes = bytesOf(surface);
    // Three little-endian integers of 4 bytes and two single bytes make 14. The five values
    // differ, so two swapped fields would show up.
    const std::vector<uint8_t> tail = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 5};
    // Without this check a shorter record would put bytes.end() - 14 before the start of the
    // vector.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 14, bytes.end()), tail);

    // The same base with other values behind it.
    std::vector<uint8_t> record(bytes.begin(), bytes.end() - 14);
    const std::vector<uint8_t> other = {30, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 40, 50};
    record.insert(record.end(), other.begin(), other.end());
    CNURBSSurface back(nullptr, nullptr, list.get());
    ASSERT_EQ(readInto(back, record), kSceneReadOk);
    EXPECT_EQ(back.p3, 30);
    EXPECT_EQ(back.p1, 10);
    EXPECT_EQ(back.p2, 20);
    EXPECT_EQ(back.k1, 40);
    EXPECT_EQ(back.k2, 50);

    // Only the byte of k2 is gone, yet p3, whose four bytes are all present, must stay 0 as well:
    // the tail is taken whole or not at all.
    record.pop_back();
    CNURBSSurface cut(nullptr, nullptr, list.get());
    EXPECT_EQ(readInto(cut, record), kSceneReadShort);
    EXPECT_EQ(cut.p3, 0); // a cut record changes none of them
    EXPECT_EQ(cut.k1, 0);
}

TEST(NURBSRecord, CurveAndAnalyticalObjectTails)
{
    qel_refptr<CVertices> list = oneVertex();
    CNURBSCurve curve(nullptr, nullptr, list.get());
    // Four different bytes make the byte order visible: the low byte 4 comes first, and knotType
    // follows as the fifth byte.
    curve.parameter = 0x01020304;
    curve.knotType = 9;
    std::vector<uint8_t> bytes = bytesOf(curve);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 5, bytes.end()), (std::vector<uint8_t>{4, 3, 2, 1, 9}));
    CNURBSCurve back(nullptr, nullptr, list.get());
    ASSERT_EQ(readInto(back, bytes), kSceneReadOk);
    EXPECT_EQ(back.parameter, 0x01020304);
    EXPECT_EQ(back.knotType, 9);
    bytes.pop_back();
    CNURBSCurve cut(nullptr, nullptr, list.get());
    EXPECT_EQ(readInto(cut, bytes), kSceneReadShort);

    CAnalyticalObject object(nullptr, nullptr, list.get());
    object.setKind(6);
    // The kind is the last byte of the record, so dropping one byte below cuts exactly this field.
    bytes = bytesOf(object);
    EXPECT_EQ(bytes.back(), 6);
    CAnalyticalObject again(nullptr, nullptr, list.get());
    ASSERT_EQ(readInto(again, bytes), kSceneReadOk);
    EXPECT_EQ(again.getKind(), 6);
    bytes.pop_back();
    EXPECT_EQ(readInto(again, bytes), kSceneReadShort);
}

TEST(NURBSRecord, CurveDocumentItemsAreCodesPAndKnotTyp)
{
    CNURBSCurve curve(nullptr, nullptr);
    curve.parameter = 7;
    curve.knotType = 3;
    CXMLDocument doc;
    writeFieldsToNode(&curve, doc.getRoot(), nullptr);
    EXPECT_TRUE(doc.getRoot()->propExists(u"Code"));
    EXPECT_TRUE(doc.getRoot()->propExists(u"UrCode"));
    EXPECT_EQ(doc.getRoot()->getPropInt(u"P", -1), 7);
    EXPECT_TRUE(doc.getRoot()->propExists(u"KnotTyp"));
    CNURBSCurve back(nullptr, nullptr);
    readFieldsFromNode(&back, doc.getRoot(), nullptr);
    EXPECT_EQ(back.parameter, 7);
    EXPECT_EQ(back.knotType, 3);
    // Code is compared between the two objects, because the checks above only show that the item
    // exists.
    EXPECT_EQ(back.Code, curve.Code);
}

TEST(NURBSPick, SurfaceCellsAreTwoTrianglesAndThinNetsAreNeverHit)
{
    CNURBSSurface surface(nullptr, nullptr);
    // A 2 x 2 net is one cell, the unit square. The two points tried below lie on either side of
    // its diagonal x = y.
    surface.setControlNet(2, 2, grid(2, 2));
    // One point in each triangle of the cell, and one outside.
    for (CVector2 at : {CVector2(0.25f, 0.75f), CVector2(0.75f, 0.25f)}) {
        SRayRecord ray = downAt(at.x, at.y);
        surface.intersectRay(&ray, nullptr);
        EXPECT_EQ(ray.hitObject, &surface) << at.x;
        EXPECT_FLOAT_EQ(ray.bestDistance, 5.0f);
        EXPECT_EQ(ray.hitPoint, CVector3(at.x, at.y, 0));
        // The normal points the same way as the ray, so code that uses a hit must not expect it to
        // face the ray's origin.
        EXPECT_EQ(ray.hitNormal, CVector3(0, 0, -1));
    }
    SRayRecord outside = downAt(1.5f, 0.5f);
    surface.intersectRay(&outside, nullptr);
    EXPECT_EQ(outside.hitObject, nullptr);
    SRayRecord nearer = downAt(0.5f, 0.5f);
    // With a hit at distance 4 already recorded, the surface at distance 5 is farther and must
    // leave the ray as it is. This lets one ray be passed to several objects and keep the nearest.
    nearer.bestDistance = 4.0f;
    surface.intersectRay(&nearer, nullptr);
    EXPECT_EQ(nearer.hitObject, nullptr);

    // Width 1 or height 1: no cell, even where the points lie on the ray.
    struct Case {
        int width, height;
    } thin[] = {{1, 4}, {4, 1}, {1, 1}, {0, 0}};
    // A net has (width - 1) x (height - 1) cells, so 1 x 4 gives 0 x 3. For 0 x 0 the bare product
    // would be 1, so a product alone cannot tell that the net is empty.
    for (const Case& c : thin) {
        CNURBSSurface s(nullptr, nullptr);
        s.setControlNet(c.width, c.height, grid(c.width, c.height));
        for (CVector2 at : {CVector2(0, 0), CVector2(0, 0.5f), CVector2(0.5f, 0)}) {
            SRayRecord ray = downAt(at.x, at.y);
            s.intersectRay(&ray, nullptr);
            EXPECT_EQ(ray.hitObject, nullptr) << c.width << " x " << c.height;
        }
    }
    // A net whose point count does not match its size stays empty.
    CNURBSSurface wrong(nullptr, nullptr);
    // 3 x 3 needs 9 points and gets 4. Width falls back to 0, so no later pick indexes past the
    // points.
    wrong.setControlNet(3, 3, grid(2, 2));
    EXPECT_EQ(wrong.getWidth(), 0);
    SRayRecord ray = downAt(0.25f, 0.25f);
    wrong.intersectRay(&ray, nullptr);
    EXPECT_EQ(ray.hitObject, nullptr);
}

TEST(NURBSPick, CurveFansFromItsFirstPointAndItsFirstTriangleNeverHits)
{
    CNURBSCurve curve(nullptr, nullptr);
    // The ray can be used again for the one-point curve because a miss leaves hitObject null.
    SRayRecord ray = downAt(0, 0);
    curve.intersectRay(&ray, nullptr);
    EXPECT_EQ(ray.hitObject, nullptr);

    // One point, and two: only the degenerate (P0, P0, P1) exists.
    curve.setControlPoints({CVector3(0, 0, 0)});
    curve.intersectRay(&ray, nullptr);
    EXPECT_EQ(ray.hitObject, nullptr);
    curve.setControlPoints({CVector3(0, 0, 0), CVector3(2, 0, 0)});
    // Both ends and the middle of the segment P0 to P1 are tried; a triangle without area must not
    // count as hit on any of them.
    for (float x : {0.0f, 1.0f, 2.0f}) {
        SRayRecord through = downAt(x, 0);
        curve.intersectRay(&through, nullptr);
        EXPECT_EQ(through.hitObject, nullptr) << x;
    }

    // Three points: the fan triangle (P0, P1, P2) is hit.
    curve.setControlPoints({CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(0, 2, 0)});
    SRayRecord inside = downAt(0.5f, 0.5f);
    curve.intersectRay(&inside, nullptr);
    EXPECT_EQ(inside.hitObject, &curve);
    EXPECT_EQ(inside.hitPoint, CVector3(0.5f, 0.5f, 0));
    // The triangle's long edge is x + y = 2. The point (0.5, 0.5) has sum 1 and lies inside; (1.5,
    // 1.5) has sum 3 and lies outside, though still within the bounding box.
    SRayRecord beyond = downAt(1.5f, 1.5f);
    curve.intersectRay(&beyond, nullptr);
    EXPECT_EQ(beyond.hitObject, nullptr);
}
