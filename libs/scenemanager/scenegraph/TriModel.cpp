/*
 * Loads a triangle model from a stream, derives smoothed per-corner normals, and serves the result
 * to painting, ray picking and collision. Both ways of filling the model, reading a stream and
 * setting triangles directly, validate first, then store triangles and planes side by side and
 * rebuild the corner records. Painting works from those records, while picking and collision ask
 * for the corner positions again and use the stored face planes. Triangles and planes share one
 * index, so the two arrays must keep the same length. The free functions at the end work on
 * caller-supplied adjacency records and touch no model.
 */
#include "scenegraph/TriModel.h"

#include <cmath>
#include <cstring>
#include <string>

#include "builder/MeshBuilder.h"
#include "core/Log.h"
#include "engine/Material.h"
#include "io/Stream.h"
#include "math/RayHit.h"
#include "port/SystemPort.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"

namespace {

CVector3 difference(const CVector3& a, const CVector3& b) { return CVector3(a.x - b.x, a.y - b.y, a.z - b.z); }

void logBadModel(const std::string& what) { qelLogLine("Triangle model: " + what); }

// The unit vector of v, or zero when v has no length (no NaN).
CVector3 normalisedOrZero(CVector3 v)
{
    const float length = v.length();
    // A NaN length fails the first test and an infinite one the second, so both end as the zero
    // vector, as does a sum of normals that cancel out.
    if (length > 0.0f && std::isfinite(length))
        v.divto(length);
    else
        v = CVector3();
    return v;
}

} // namespace

CTriModel::CTriModel(CGroup* parent, CWorld* world, CVertices* vertices) : C3DPersistent(parent, world, vertices) {}

CTriModel::~CTriModel() = default;

int CTriModel::read(CStream* stream, int flags, int version)
{
    // The base part comes first in the stream; the corner count it leaves is the bound for the
    // corner numbers read below.
    if (const int r = C3DPersistent::read(stream, flags, version); r != kSceneReadOk)
        return r;
    const int corners = m_cornerCount;

    // Triangles: three compact corner numbers and a face plane each.
    int32_t triangleCount = 0;
    if (!scene_io::readInt(stream, &triangleCount))
        return kSceneReadShort;
    const int cornerWidth = compactNumberWidth(version, corners);
    // A record is three corner numbers plus a plane of four floats: with a corner width of 2 bytes
    // that is 3 * 2 + 16 = 22 bytes. A negative count is refused here too. A stream of unknown
    // size passes this test, so the reads in the loop still check for a short stream.
    if (!scene_io::fitsInStream(stream, triangleCount, 3 * cornerWidth + 16, kMaxTriangles)) {
        logBadModel(std::to_string(triangleCount) + " triangles do not fit the data");
        return kSceneReadBadValue;
    }
    // Everything is collected in locals, so a failing return further down leaves the current
    // triangles, planes, smoothing data and pick values as they were.
    std::vector<STriangle> triangles;
    std::vector<CVector4> planes;
    for (int t = 0; t < triangleCount; ++t) {
        std::vector<uint32_t> numbers;
        if (const int r = readCompactNumbers(stream, version, 3, corners, "corner number", numbers); r != kSceneReadOk)
            return r;
        float plane[4];
        if (!scene_io::readExact(stream, plane, sizeof plane))
            return kSceneReadShort;
        STriangle triangle;
        std::copy(numbers.begin(), numbers.end(), triangle.corners);
        triangles.push_back(triangle);
        planes.emplace_back(plane[0], plane[1], plane[2], plane[3]);
    }

    // The edges are not kept, but they must be consumed to bring the stream to the smoothing data
    // and pick values behind them.
    if (const int r = skipTriangleEdges(stream, version, corners, triangleCount); r != kSceneReadOk)
        return r;

    std::vector<int32_t> smoothingA;
    std::vector<uint32_t> smoothingB;
    if (m_flags & kFlagSmoothing) {
        int32_t a = 0, b = 0;
        // Both counts precede both blocks: first a and b, then a plain 32-bit values, then b
        // compact corner numbers.
        if (!scene_io::readInt(stream, &a) || !scene_io::readInt(stream, &b))
            return kSceneReadShort;
        if (!scene_io::fitsInStream(stream, a, 4, kMaxTriangles)) {
            logBadModel(std::to_string(a) + " smoothing values do not fit the data");
            return kSceneReadBadValue;
        }
        std::vector<uint8_t> raw;
        if (!scene_io::readBlock(stream, raw, static_cast<int64_t>(a) * 4))
            return kSceneReadShort;
        smoothingA.resize(static_cast<size_t>(a));
        // With a count of 0 both vectors are empty and their data pointers may be null, which
        // memcpy does not allow even for zero bytes.
        if (a > 0)
            std::memcpy(smoothingA.data(), raw.data(), raw.size());
        if (const int r = readCompactNumbers(stream, version, b, corners, "smoothing corner number", smoothingB);
            r != kSceneReadOk)
            return r;
    }

    int32_t key = 0, selector = 0;
    // Without the flag no bytes are consumed and both values stay 0; a selector of 0 makes the
    // model pickable.
    if ((m_flags & kFlagPick) && (!scene_io::readInt(stream, &key) || !scene_io::readInt(stream, &selector)))
        return kSceneReadShort;

    m_triangles = std::move(triangles);
    m_facePlanes = std::move(planes);
    m_smoothingA = std::move(smoothingA);
    m_smoothingB = std::move(smoothingB);
    m_pickKey = key;
    m_pickSelector = selector;
    // Must follow the moves above, since it works from the member arrays.
    buildCornerRecords();
    return kSceneReadOk;
}

int CTriModel::write(CStream*, int, int) { return 0; }

bool CTriModel::setTriangles(const std::vector<STriangle>& triangles, const std::vector<CVector4>& planes)
{
    // Planes are looked up by triangle number, so a shorter plane list would be indexed past its
    // end. All checks run before the first assignment, so a refusal changes nothing.
    if (triangles.size() != planes.size())
        return false;
    for (const STriangle& t : triangles)
        for (uint32_t c : t.corners)
            if (c >= static_cast<uint32_t>(m_cornerCount))
                return false;
    m_triangles = triangles;
    m_facePlanes = planes;
    buildCornerRecords();
    return true;
}

bool CTriModel::hasAllCornerVertices() const
{
    // A model with no corners passes; the callers then just find no triangles or corners to loop
    // over.
    for (int i = 0; i < m_cornerCount; ++i)
        if (!hasCornerVertex(i))
            return false;
    return true;
}

void CTriModel::buildCornerRecords()
{
    // Normals are summed per corner number without weighting by triangle area. A corner used by
    // faces with normals (1, 0, 0) and (0, 1, 0) sums to (1, 1, 0) and ends as about (0.707,
    // 0.707, 0). Two corner numbers at the same position are not smoothed together.
    std::vector<CVector3> sums(static_cast<size_t>(m_cornerCount));
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        const CVector4& plane = m_facePlanes[t];
        for (uint32_t c : m_triangles[t].corners) {
            CVector3& sum = sums[c];
            sum = CVector3(sum.x + plane.x, sum.y + plane.y, sum.z + plane.z);
        }
    }
    // Starting from fresh records leaves a corner without a vertex at the default position instead
    // of one from an earlier build.
    m_cornerRecords.assign(static_cast<size_t>(m_cornerCount), S3DPoint());
    for (int i = 0; i < m_cornerCount; ++i) {
        S3DPoint& r = m_cornerRecords[static_cast<size_t>(i)];
        if (hasCornerVertex(i)) {
            const CVector3 p = getCornerPosition(i);
            r.x = p.x, r.y = p.y, r.z = p.z;
        }
        const CVector3 n = normalisedOrZero(sums[static_cast<size_t>(i)]);
        r.nx = n.x, r.ny = n.y, r.nz = n.z;
        const CVector3& uv = cornerUV(i);
        r.u = uv.x, r.v = uv.y, r.w = uv.z;
    }
}

CVector3 CTriModel::getFaceNormal(int i) const
{
    const CVector4& p = m_facePlanes[static_cast<size_t>(i)];
    return CVector3(p.x, p.y, p.z);
}

int CTriModel::findTriangleByEdge(const CVector3& p, const CVector3& q, int skip) const
{
    // One corner without a vertex anywhere in the model ends the search, even if the triangle
    // sought is complete.
    if (!hasAllCornerVertices())
        return -1;
    auto near = [](const CVector3& a, const CVector3& b) { return difference(a, b).length() < 0.1f; };
    for (int i = 0; i < getTriangleCount(); ++i) {
        if (i == skip)
            continue;
        const STriangle& t = m_triangles[static_cast<size_t>(i)];
        const CVector3 a = getCornerPosition(static_cast<int>(t.corners[0]));
        const CVector3 b = getCornerPosition(static_cast<int>(t.corners[1]));
        const CVector3 c = getCornerPosition(static_cast<int>(t.corners[2]));
        // The edges run a to b, b to c and c to a, and the direction counts. A neighbour with the
        // same winding holds a shared edge reversed, so to look across the edge a to b of a
        // triangle, pass its b as p, its a as q and its own number as skip.
        if ((near(p, a) && near(q, b)) || (near(p, b) && near(q, c)) || (near(p, c) && near(q, a)))
            return i;
    }
    return -1;
}

void CTriModel::intersectRay(SRayRecord* ray, CGroup* parent)
{
    if (!ray || !isPickable() || !hasAllCornerVertices())
        return;
    for (int i = 0; i < getTriangleCount(); ++i) {
        const STriangle& t = m_triangles[static_cast<size_t>(i)];
        // Built anew for each triangle so that it starts from the ray's best distance as earlier
        // hits have left it.
        SRayQuery query(ray->origin, ray->direction, ray->bestDistance);
        if (rayHitsTriangleOnPlane(getCornerPosition(static_cast<int>(t.corners[0])),
                                   getCornerPosition(static_cast<int>(t.corners[1])),
                                   getCornerPosition(static_cast<int>(t.corners[2])), m_facePlanes[static_cast<size_t>(i)],
                                   this, i, query)
            && ray->recordHit(query.nearest, query.hitPoint, getFaceNormal(i), this, parent))
            ray->subElement = i;
    }
}

void CTriModel::paint()
{
    if (auto* port = getWorld() ? getWorld()->getSystemPort() : nullptr)
        paintWith(*port);
}

void CTriModel::paintWith(scenemanager::SystemPort& port)
{
    CMaterial* material = getMaterial();
    // The records are indexed by corner number, so nothing is painted when the corner count
    // differs from the one they were built for.
    if (!material || !hasAllCornerVertices() || m_cornerRecords.size() != static_cast<size_t>(m_cornerCount))
        return;
    const int pairs = m_vertices->getPairsPerVertex();
    const bool hasPairs = pairs != 0 && !m_vertices->pairs().empty();
    for (const STriangle& t : m_triangles) {
        port.bindRenderModeMaterial(material, pairs != 0 ? 1 : 0, pairs);
        port.beginPrimitive(scenemanager::kBuilderPolygon);
        for (int k = 0; k < 3; ++k) {
            const int corner = static_cast<int>(t.corners[k]);
            // The modulus walks the triangle in a circle: for k = 2 next is corner 0 and after is
            // corner 1. Each corner thus gets its two edges in the same winding order.
            const int next = static_cast<int>(t.corners[(k + 1) % 3]);
            const int after = static_cast<int>(t.corners[(k + 2) % 3]);
            const S3DPoint& r = m_cornerRecords[static_cast<size_t>(corner)];
            const S3DPoint& rn = m_cornerRecords[static_cast<size_t>(next)];
            const S3DPoint& ra = m_cornerRecords[static_cast<size_t>(after)];
            const CVector3 position(r.x, r.y, r.z);
            const CVector3 normal(r.nx, r.ny, r.nz);
            CVector3 tangent;
            float handedness = 1.0f;
            // Takes the edges to the next two corners and the matching differences in u, then in
            // v; the order of the arguments pairs each difference with its edge.
            computeTangent(difference(CVector3(rn.x, rn.y, rn.z), position), difference(CVector3(ra.x, ra.y, ra.z), position), normal,
                           rn.u - r.u, ra.u - r.u, rn.v - r.v, ra.v - r.v, tangent, handedness);
            port.setNormal(normal.x, normal.y, normal.z);
            // The colour does not hold a colour here: its first three components carry the tangent
            // and the fourth the handedness.
            port.setColor(tangent.x, tangent.y, tangent.z, handedness);
            const float bone = hasPairs ? static_cast<float>(getCornerPairIndex(corner, 0)) : 0.0f;
            // The third texture coordinate carries the bone number of the corner's first
            // influence, or 0 when the vertex list has no pairs.
            port.setTexCoord3(r.u, r.v, bone);
            port.addVertex3(position.x, position.y, position.z);
        }
        port.endPrimitive();
    }
}

void CTriModel::getCollisionGeometry(SCollisionGeometry& out)
{
    // Cleared before the check, so a model with missing vertices hands back an empty geometry and
    // nothing left over from the caller's earlier use.
    out = SCollisionGeometry();
    if (!hasAllCornerVertices())
        return;
    out.kind = SCollisionGeometry::TriangleModel;
    // Positions are pushed in corner order, so a corner number is also the index of its position
    // and the triangles need no renumbering.
    for (int i = 0; i < m_cornerCount; ++i)
        out.positions.push_back(getCornerPosition(i));
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        for (uint32_t c : m_triangles[t].corners)
            out.triangles.push_back(static_cast<int>(c));
        out.normals.push_back(getFaceNormal(static_cast<int>(t)));
    }
    if (CMaterial* material = getMaterial())
        out.material = material->getPhysicsMaterial();
}

CVector3 cornerTriangleNormal(const C3DPersistent& object, int a, int b, int c)
{
    if (!object.hasCornerVertex(a) || !object.hasCornerVertex(b) || !object.hasCornerVertex(c))
        return CVector3();
    const CVector3 pa = object.getCornerPosition(a);
    CVector3 n = crossProduct(difference(object.getCornerPosition(b), pa), difference(object.getCornerPosition(c), pa));
    const float length = n.length();
    // For edges (2, 0, 0) and (0, 3, 0) the cross product is (0, 0, 6), its length 6 and the
    // result (0, 0, 1). Below the threshold the tiny vector is returned undivided, so callers
    // cannot count on unit length for a degenerate triangle.
    if (length >= 0.00001f)
        n.divto(length);
    return n;
}

int skipTriangleEdges(CStream* stream, int version, int corners, int triangleCount)
{
    int32_t edgeCount = 0;
    if (!scene_io::readInt(stream, &edgeCount))
        return kSceneReadShort;
    // An edge is two corner numbers and two triangle numbers, whose widths can differ: 2 bytes and
    // 1 byte give 2 * 2 + 2 * 1 = 6 bytes per edge.
    const int width = 2 * compactNumberWidth(version, corners) + 2 * compactNumberWidth(version, triangleCount);
    if (!scene_io::fitsInStream(stream, edgeCount, width, CTriModel::kMaxTriangles)) {
        logBadModel(std::to_string(edgeCount) + " edges do not fit the data");
        return kSceneReadBadValue;
    }
    for (int e = 0; e < edgeCount; ++e) {
        std::vector<uint32_t> numbers;
        if (const int r = readCompactNumbers(stream, version, 2, corners, "edge corner number", numbers);
            r != kSceneReadOk)
            return r;
        if (const int r = readCompactNumbers(stream, version, 2, triangleCount, "edge triangle number", numbers);
            r != kSceneReadOk)
            return r;
    }
    return kSceneReadOk;
}

// --- triangle adjacency

namespace {

bool isLiveTriangle(const STriAdjacency* records, int count, int t)
{
    // The range test also turns away the -1 of an empty slot, so callers can pass neighbour
    // numbers unfiltered.
    return records && t >= 0 && t < count && records[t].live;
}

} // namespace

int countTriangleNeighbours(const STriAdjacency* records, int count, int t)
{
    if (!isLiveTriangle(records, count, t))
        return 0;
    int n = 0;
    // Only -1 is left out: a slot that names a triangle no longer live still counts here, unlike
    // in the sum below.
    for (int32_t neighbour : records[t].neighbours)
        n += neighbour != -1 ? 1 : 0;
    return n;
}

int sumNeighbourCounts(const STriAdjacency* records, int count, int t)
{
    if (!isLiveTriangle(records, count, t))
        return 0;
    int sum = 0;
    for (int32_t neighbour : records[t].neighbours)
        if (isLiveTriangle(records, count, neighbour))
            sum += countTriangleNeighbours(records, count, neighbour);
    return sum;
}

int findStripStart(const STriAdjacency* records, int count)
{
    // Above any possible sum: three neighbours with at most three filled slots each give 9 at
    // most.
    int best = 1000;
    int start = -1;
    for (int t = 0; t < count; ++t) {
        if (!isLiveTriangle(records, count, t))
            continue;
        const int sum = sumNeighbourCounts(records, count, t);
        // A sum of 0, as for a triangle without live neighbours, is never chosen. With sums 4, 0,
        // 2, 2 the result is triangle 2: it beats triangle 0, and triangle 3 only ties with it.
        if (sum != 0 && sum < best) {
            best = sum;
            start = t;
        }
    }
    return start;
}

int pickStripNeighbour(const STriAdjacency* records, int count, int t)
{
    if (!isLiveTriangle(records, count, t))
        return -1;
    int best = 100;
    int slot = -1;
    for (int s = 0; s < 3; ++s) {
        const int32_t neighbour = records[t].neighbours[s];
        if (!isLiveTriangle(records, count, neighbour))
            continue;
        const int value = countTriangleNeighbours(records, count, neighbour);
        if (value < best) {
            best = value;
            slot = s;
        }
    }
    // This is a slot, not a triangle number; the triangle is records[t].neighbours[slot]. Live
    // neighbours with counts 2, 1, 1 give slot 1.
    return slot;
}
