/*
 * Stores NURBS surfaces and curves as persistent objects and tests rays against them. The ray
 * tests do not evaluate the curved shape: they span flat triangles between the control points and
 * pass them to testTriangle, which keeps the nearest hit in the shared ray record. Control points
 * are set by the caller and are not part of the stream records, so an object that was only read
 * has nothing to hit until they are supplied.
 */
#include "scenegraph/NURBS.h"

#include "io/Stream.h"
#include "math/Plane.h"
#include "math/RayHit.h"
#include "reflect/FieldExchange.h"

namespace {

// The ray against the triangle (a, b, c) with the normal (a - b) x (c - b)
// (normalised unless shorter than 0.00001); a degenerate triangle has no
// normal and is never hit.
void testTriangle(SRayRecord* ray, const CVector3& a, const CVector3& b, const CVector3& c, C3DObject* object,
                  CGroup* parent)
{
    CVector4 plane;
    planeFromPoints(plane, a, b, c);
    // The query starts from the best distance so far, so hits found earlier, on this or another
    // object, limit what this triangle can contribute.
    SRayQuery query(ray->origin, ray->direction, ray->bestDistance);
    if (rayHitsTriangleOnPlane(a, b, c, plane, object, 0, query)
        && ray->recordHit(query.nearest, query.hitPoint, query.hitNormal, object, parent))
        ray->subElement = 0;
}

} // namespace

// ---------------------------------------------------------------------------
CNURBSSurface::CNURBSSurface(CGroup* parent, CWorld* world, CVertices* vertices)
    : C3DPersistent(parent, world, vertices)
{
}

CNURBSSurface::~CNURBSSurface()
{
    m_knotsU = nullptr;
    m_net.clear();
    m_knotsV = nullptr;
}

int CNURBSSurface::read(CStream* stream, int flags, int version)
{
    if (const int r = C3DPersistent::read(stream, flags, version); r != kSceneReadOk)
        return r;
    // The values go into locals first, so a record that ends early leaves all five fields as they
    // were. The order p3, p1, p2, k1, k2 must match write.
    int32_t a = p3, b = p1, c = p2;
    uint8_t d = k1, e = k2;
    if (!scene_io::readInt(stream, &a) || !scene_io::readInt(stream, &b) || !scene_io::readInt(stream, &c)
        || !scene_io::readByte(stream, &d) || !scene_io::readByte(stream, &e))
        return kSceneReadShort;
    p3 = a;
    p1 = b;
    p2 = c;
    k1 = d;
    k2 = e;
    return kSceneReadOk;
}

int CNURBSSurface::write(CStream* stream, int flags, int version)
{
    C3DPersistent::write(stream, flags, version);
    stream->writeInt(p3);
    stream->writeInt(p1);
    stream->writeInt(p2);
    stream->writeUChar(k1);
    stream->writeUChar(k2);
    return 0;
}

void CNURBSSurface::setControlNet(int width, int height, const std::vector<CVector3>& points)
{
    // Without the clamp, -1 x -1 would give 1 and match a single point.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty
    // list. A mismatch empties the net, so m_net holds exactly width * height points and
    // intersectRay can index it unchecked.
    if (int64_t(width) * height != int64_t(points.size())) {
        m_width = m_height = 0;
        m_net.clear();
        return;
    }
    m_width = width;
    m_height = height;
    m_net = points;
}

void CNURBSSurface::intersectRay(SRayRecord* ray, CGroup* parent)
{
    if (!ray || m_width < 2 || m_height < 2)
        return;
    const int w = m_width;
    auto at = [&](int row, int column) -> const CVector3& { return m_net[static_cast<size_t>(row * w + column)]; };
    for (int i = 1; i < w; ++i)
        for (int j = 0; j + 1 < m_height; ++j) {
            // Each cell of the net is split along the diagonal from (j + 1, i) to (j, i - 1). Both
            // triangles list their corners in the same turning sense, so their normals agree on a
            // flat cell. A net 4 wide and 3 high has 3 * 2 = 6 cells and gives 12 triangles.
            testTriangle(ray, at(j + 1, i), at(j + 1, i - 1), at(j, i - 1), this, parent);
            testTriangle(ray, at(j, i), at(j + 1, i), at(j, i - 1), this, parent);
        }
}

// ---------------------------------------------------------------------------
CNURBSCurve::CNURBSCurve(CGroup* parent, CWorld* world, CVertices* vertices) : C3DPersistent(parent, world, vertices)
{
}

CNURBSCurve::~CNURBSCurve()
{
    m_knots = nullptr;
    m_points.clear();
    m_weights.clear();
}

void CNURBSCurve::exchange(CTypeInterface* ti)
{
    C3DPersistent::exchange(ti);
    if (!ti)
        return;
    // The exchange works on locals of the exact pointer types it takes, and the result is copied
    // back, so the same code serves both directions.
    int p = parameter;
    ti->exchangeInt(&p, 0, kExchangeArchived, CQelString(u"P"), CQelString(), 0);
    parameter = p;
    unsigned char type = knotType;
    ti->exchangeUChar(&type, 0, kExchangeArchived, CQelString(u"KnotTyp"), CQelString(), 0);
    knotType = type;
}

int CNURBSCurve::read(CStream* stream, int flags, int version)
{
    if (const int r = C3DPersistent::read(stream, flags, version); r != kSceneReadOk)
        return r;
    // As with the surface, the fields change only once the whole record has been read.
    int32_t p = parameter;
    uint8_t type = knotType;
    if (!scene_io::readInt(stream, &p) || !scene_io::readByte(stream, &type))
        return kSceneReadShort;
    parameter = p;
    knotType = type;
    return kSceneReadOk;
}

int CNURBSCurve::write(CStream* stream, int flags, int version)
{
    C3DPersistent::write(stream, flags, version);
    stream->writeInt(parameter);
    stream->writeUChar(knotType);
    return 0;
}

void CNURBSCurve::setControlPoints(const std::vector<CVector3>& points) { m_points = points; }

void CNURBSCurve::intersectRay(SRayRecord* ray, CGroup* parent)
{
    const int count = getControlPointCount();
    if (!ray || count < 2)
        return;
    // A fan around point 0. Its first triangle repeats that point and is degenerate, so it is
    // never hit: four points give two real triangles, and two points give none.
    for (int i = 0; i + 1 < count; ++i)
        testTriangle(ray, m_points[0], m_points[static_cast<size_t>(i)], m_points[static_cast<size_t>(i) + 1], this,
                     parent);
}
