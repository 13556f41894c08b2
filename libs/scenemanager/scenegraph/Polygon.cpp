/*
 * Loads, tests and paints polygons whose corners index into a vertex list, and paints half-edge
 * meshes face by face through the same system port. Reading fills the corner, material and
 * lightmap fields. In the old layout it ends the corner setup with recomputeNormals, whose stored
 * plane and flags the ray test then relies on. Painting is in immediate style: bind a material,
 * begin a polygon primitive, send each corner's attributes and then its position, end the
 * primitive. The tangent travels in the colour channel and bone data in spare texture components,
 * so both painters must fill those channels alike.
 */
#include "scenegraph/Polygon.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "engine/Material.h"
#include "io/Stream.h"
#include "math/PolygonMesh.h"
#include "math/RayHit.h"
#include "scenegraph/World.h"
#include "builder/MeshBuilder.h"
#include "port/SystemPort.h"
#include "shader/forward/SceneShader.h"

namespace {

CVector3 sub(const CVector3& a, const CVector3& b) { return CVector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// Plane of corners a, b, c: n = (Pa - Pb) x (Pc - Pb), normalised unless
// shorter than 0.00001; d = n . Pa.
CVector4 planeOf(const CVector3& pa, const CVector3& pb, const CVector3& pc)
{
    // The order of the operands fixes which side counts as the front. With a = (1,0,0), b =
    // (0,0,0) and c = (0,1,0) the product is (1,0,0) x (0,1,0) = (0,0,1).
    CVector3 n = crossProduct(sub(pa, pb), sub(pc, pb));
    const float length = n.length();
    // Three corners on one line, or coinciding, give a length near 0. Skipping the division keeps
    // infinities out of the plane, at the price of a normal that is not of unit length.
    if (length >= 0.00001f)
        n.divto(length);
    // The distance has the sign that makes n . p - w zero on the plane and positive in front of
    // it, which intersectRay uses.
    return CVector4(n.x, n.y, n.z, n.dotProduct(pa));
}

} // namespace

bool isMaterialVisible(CMaterial* material)
{
    if (!material)
        return false;
    CQelString name = material->getName();
    // The length is tested first, so the first character is read only when there is one. A
    // nameless material counts as visible.
    return name.length() == 0 || name[0] != u'&';
}

CPolygon::CPolygon(CGroup* parent, CWorld* world, CVertices* vertices) : C3DPersistent(parent, world, vertices) {}

CPolygon::~CPolygon() = default;

int CPolygon::read(CStream* stream, int flags, int version)
{
    if (version <= 3)
        return readOldLayout(stream, flags, version);
    const int r = C3DPersistent::read(stream, flags, version);
    // Sized even after a failed read, so that the array matches whatever corner count the object
    // now has.
    m_cornerData.assign(static_cast<size_t>(m_cornerCount), 0);
    return r;
}

int CPolygon::readOldLayout(CStream* stream, int flags, int version)
{
    if (const int r = C3DObject::read(stream, flags, version); r != kSceneReadOk)
        return r;
    // The records are filled straight from the stream bytes, so the layout of S3DPoint is the file
    // layout. The assertion stops the build if padding or a new field changes its size.
    S3DPoint records[4];
    static_assert(sizeof records == 176, "four 44-byte corner records");
    SCode code;
    uint8_t count = 0;
    // Four records are present in the stream whatever the count, and the count comes after them,
    // so all are read before it is known how many matter. A triangle still has a fourth record,
    // which adds no vertex.
    if (!scene_io::readExact(stream, records, sizeof records) || !scene_io::readCode(stream, &code, version)
        || !scene_io::readByte(stream, &count))
        return kSceneReadShort;
    // The resolved pointer is cleared along with the code change, so a material from an earlier
    // code does not linger.
    m_materialCode = code.isNull() ? defaultMaterialCode() : code;
    m_material = nullptr;
    // Only four records are stored, whatever the count byte says.
    const int corners = std::min<int>(count, 4);
    if (count > 4)
        qelLogLine("Polygon: an old record with " + std::to_string(count) + " corners keeps its four stored ones");
    if (corners != m_cornerCount)
        setCornerCount(corners);
    // A list handed to the constructor is kept and appended to. Only a polygon without one gets
    // its own.
    if (!m_vertices)
        m_vertices = new CVertices();
    for (int i = 0; i < corners; ++i) {
        const S3DPoint& r = records[i];
        cornerUV(i) = CVector3(r.u, r.v, r.w);
        // Corners use the index answered by addVertex, not i, because the list may already hold
        // vertices of others.
        const int index = m_vertices->addVertex(CVector3(r.x, r.y, r.z), CVector3(r.nx, r.ny, r.nz));
        setCornerIndex(i, static_cast<uint32_t>(index));
        // The flags must be in place before recomputeNormals below, which derives smoothness from
        // the corner flags.
        m_vertices->vertex(static_cast<uint32_t>(index)).flags = r.word;
    }
    m_cornerData.assign(static_cast<size_t>(m_cornerCount), 0);
    recomputeNormals();

    if (m_flags & kFlagMaterialList) {
        int32_t ignored = 0, next = 0;
        SCode replaced;
        if (!scene_io::readInt(stream, &ignored) || !scene_io::readCode(stream, &replaced, version)
            || !scene_io::readInt(stream, &ignored) || !scene_io::readInt(stream, &ignored)
            || !scene_io::readInt(stream, &next))
            return kSceneReadShort;
        // The code in this block overrides the one read with the corners.
        m_materialCode = replaced.isNull() ? defaultMaterialCode() : replaced;
        // The entries form a chain: each ends with an int that says whether another follows. Their
        // contents are dropped, but must be parsed to leave the stream at the lightmap block.
        while (next != 0) {
            SCode entry;
            int32_t b = 0;
            if (!scene_io::readCode(stream, &entry, version) || !scene_io::readInt(stream, &ignored)
                || !scene_io::readInt(stream, &b) || !scene_io::readInt(stream, &next))
                return kSceneReadShort;
            // The 48 extra bytes come after the chain int, so next has to be read before they are
            // skipped.
            if (b != 0 && !scene_io::skipExact(stream, 48))
                return kSceneReadShort;
        }
    }
    if (m_flags & kFlagLightmap) {
        // The old layout stores both blocks of four bytes per texel.
        int32_t width = 0, height = 0, lightmapFlags = 0;
        if (!scene_io::readInt(stream, &width) || !scene_io::readInt(stream, &height)
            || !scene_io::readInt(stream, &lightmapFlags))
            return kSceneReadShort;
        // Bounding the side here also bounds the allocation below: a side of 255 gives 255 * 255 *
        // 4 = 260100 bytes per block.
        if (width != height || height < 1 || height > kMaxLightmapSide) {
            qelLogLine("Polygon: a lightmap of " + std::to_string(width) + " x " + std::to_string(height) +
                       " texels is not square with a side of 1 to 255");
            return kSceneReadBadValue;
        }
        const int64_t blockBytes = static_cast<int64_t>(height) * height * 4;
        // Checked before the two buffers are allocated, so a truncated stream is refused without
        // allocating for it. This answers a bad value, not a short read.
        if (!scene_io::fitsInStream(stream, 2 * blockBytes, 1, 2 * blockBytes))
            return kSceneReadBadValue;
        m_lightmapSide = height;
        m_lightmapFlags = static_cast<uint16_t>(lightmapFlags);
        std::vector<uint8_t> colour(static_cast<size_t>(blockBytes)), second(static_cast<size_t>(blockBytes));
        if (!scene_io::readExact(stream, colour.data(), blockBytes) || !scene_io::readExact(stream, second.data(), blockBytes))
            return kSceneReadShort;
        // The fourth byte of every texel in the colour block is forced to full. The second block
        // keeps its stored bytes.
        for (int64_t j = 0; j < blockBytes; j += 4)
            colour[static_cast<size_t>(j + 3)] = 0xFF;
        // Both blocks are consumed even when the world does not keep lightmaps, so the stream
        // position after the polygon is the same either way.
        if (worldKeepsLightmaps()) {
            m_colourBlock = std::move(colour);
            m_secondBlock = std::move(second);
        }
    }
    return kSceneReadOk;
}

int CPolygon::write(CStream* stream, int flags, int version)
{
    // The bit is cleared in the object itself, not just in the written data, and stays off until
    // recomputeNormals sets it again.
    m_flags &= ~kFlagPlanar;
    return C3DPersistent::write(stream, flags, version);
}

// Derives the smooth state, the plane and the planar flag from the first corners. When fewer than
// three usable corners exist, smooth becomes false while the plane and the planar flag keep their
// former values.
void CPolygon::recomputeNormals()
{
    m_smooth = false;
    if (m_cornerCount < 3 || !hasCornerVertex(0) || !hasCornerVertex(1) || !hasCornerVertex(2))
        return;
    if ((getCornerFlags(0) & 0x1) || (getCornerFlags(1) & 0x1) || (getCornerFlags(2) & 0x1)
        || (getCornerFlags(0) & CVertex::kFlagOwnNormal))
        m_smooth = true;
    m_plane = planeOf(getCornerPosition(0), getCornerPosition(1), getCornerPosition(2));
    m_flags |= kFlagPlanar;
    if (m_cornerCount > 3 && hasCornerVertex(3)) {
        // Corners 2, 3, 0 run in the same winding as 0, 1, 2, so a flat convex quad gives two
        // equal normals. For unit normals a difference of 0.01 is a tilt of about 0.57 degrees.
        // Corners from the fifth on have no influence on the flag.
        const CVector4 second = planeOf(getCornerPosition(2), getCornerPosition(3), getCornerPosition(0));
        const float dx = second.x - m_plane.x, dy = second.y - m_plane.y, dz = second.z - m_plane.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0.01f)
            m_flags &= ~kFlagPlanar;
    }
}

bool CPolygon::containsPoint(const CVector3& p) const
{
    // Drop the axis of the largest normal component.
    const float ax = std::fabs(m_plane.x), ay = std::fabs(m_plane.y), az = std::fabs(m_plane.z);
    // Projecting along the dominant normal axis keeps the outline from collapsing to a line. A
    // normal of (0, 0, 1) drops z and tests in x and y; equal components favour dropping z.
    int drop;
    if (ay > ax)
        drop = ay > az ? 1 : 2;
    else
        drop = ax > az ? 0 : 2;
    auto project = [drop](const CVector3& v, float& a, float& b) {
        if (drop == 2)
            a = v.x, b = v.y;
        else if (drop == 1)
            a = v.x, b = v.z;
        else
            a = v.y, b = v.z;
    };
    float pa, pb;
    project(p, pa, pb);
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is tested first.
    for (int i = 0, j = m_cornerCount - 1; i < m_cornerCount; j = i++) {
        float ia, ib, ja, jb;
        project(getCornerPosition(i), ia, ib);
        project(getCornerPosition(j), ja, jb);
        const float lo = std::min(ib, jb), hi = std::max(ib, jb);
        // The range is half open: a height that passes exactly through a corner shared by a rising
        // pair of edges counts once, not twice. Level edges have lo == hi and are skipped, so the
        // division below never has a zero divisor.
        if (!(pb >= lo && pb < hi))
            continue;
        // Where the edge meets the point's height. An edge from (0, 0) to (4, 2) at height 1
        // crosses at 0 + 1 * 4 / 2 = 2, so a point at 1 toggles and a point at 3 does not.
        const float crossing = ia + (pb - ib) * (ja - ia) / (jb - ib);
        if (crossing > pa)
            inside = !inside;
    }
    return inside;
}

void CPolygon::intersectRay(SRayRecord* ray, CGroup* parent)
{
    if (!ray || m_cornerCount < 3)
        return;
    for (int i = 0; i < m_cornerCount; ++i)
        if (!hasCornerVertex(i))
            return;
    const CVector3 n = getFaceNormal();
    // Large polygons are split into a fan around corner 0: 21 corners make 19 triangles. The query
    // is rebuilt for each triangle so that it starts from the ray's current best distance.
    if (m_cornerCount > kMaxDirectRayCorners) {
        for (int i = 2; i < m_cornerCount; ++i) {
            SRayQuery query(ray->origin, ray->direction, ray->bestDistance);
            if (rayHitsTriangleOnPlane(getCornerPosition(0), getCornerPosition(i - 1), getCornerPosition(i), m_plane,
                                       this, 0, query)
                && ray->recordHit(query.nearest, query.hitPoint, n, this, parent))
                ray->subElement = 0;
        }
        return;
    }
    // Origins behind the plane never hit, so the direct test is one-sided.
    if (n.dotProduct(ray->origin) - m_plane.w < 0.0f)
        return;
    const float facing = n.dotProduct(ray->direction);
    // A ray parallel to the plane would divide by zero in the next step.
    if (facing == 0.0f)
        return;
    // Solves n . (origin + t * direction) = w. With n = (0, 0, 1), w = 0, an origin at z = 5 and a
    // direction of z = -1, t = -5 / -1 = 5.
    const float t = (m_plane.w - n.dotProduct(ray->origin)) / facing;
    // A ray pointing away gives a negative t. Writing the test as a negated range also rejects a t
    // that is not a number.
    if (!(t > 0.0f && t < ray->bestDistance))
        return;
    const CVector3 point(ray->origin.x + t * ray->direction.x, ray->origin.y + t * ray->direction.y,
                         ray->origin.z + t * ray->direction.z);
    if (containsPoint(point) && ray->recordHit(t, point, n, this, parent))
        ray->subElement = 0;
}

void CPolygon::getCollisionGeometry(SCollisionGeometry& out)
{
    // The result is reset first and its kind set only after all corners pass, so an early return
    // leaves an empty default and not a partial piece.
    out = SCollisionGeometry();
    for (int i = 0; i < m_cornerCount; ++i)
        if (!hasCornerVertex(i))
            return;
    out.kind = SCollisionGeometry::Polygon;
    for (int i = 0; i < m_cornerCount; ++i)
        out.positions.push_back(getCornerPosition(i));
    if (CMaterial* material = getMaterial())
        out.material = material->getPhysicsMaterial();
}

void CPolygon::paint()
{
    if (auto* port = getWorld() ? getWorld()->getSystemPort() : nullptr)
        paintWith(*port);
}

void CPolygon::paintWith(scenemanager::SystemPort& port)
{
    CMaterial* material = getMaterial();
    if (!isMaterialVisible(material) || m_cornerCount < 3)
        return;
    // Everything that can refuse the polygon is tested before a material is bound or a primitive
    // begun, so each begin below meets its end.
    for (int i = 0; i < m_cornerCount; ++i)
        if (!hasCornerVertex(i))
            return;
    const CVertices& list = *m_vertices;
    const int pairs = list.getPairsPerVertex();
    if (CMaterial* lightmap = getLightmapMaterial())
        port.invokePaintCallback(material, lightmap, 0);
    else
        port.bindRenderModeMaterial(material, pairs != 0 ? 1 : 0, pairs);
    port.beginPrimitive(scenemanager::kBuilderPolygon);
    const int n = m_cornerCount;
    // The list may announce pairs per vertex yet hold none, so pair data is read only when both
    // agree.
    const bool hasPairs = !list.pairs().empty() && pairs >= 1;
    for (int a = 0; a < n; ++a) {
        // Adding n before subtracting keeps the remainder from going negative: with n = 4, corner
        // 0 has neighbours 1 and 3.
        const int next = (a + 1) % n, prev = (n + a - 1) % n;
        const CVertex& v = cornerVertex(a);
        const CVector3 normal = getCornerNormal(a);
        const CVector3& uv = cornerUV(a);
        const CVector3& uvNext = cornerUV(next);
        const CVector3& uvPrev = cornerUV(prev);
        CVector3 tangent;
        float handedness = 1.0f;
        // The tangent comes from the two edges leaving this corner and the matching texture
        // differences, all taken relative to the corner itself.
        computeTangent(sub(getCornerPosition(next), v.position), sub(getCornerPosition(prev), v.position), normal,
                       uvNext.x - uv.x, uvPrev.x - uv.x, uvNext.y - uv.y, uvPrev.y - uv.y, tangent, handedness);
        port.setNormal(normal.x, normal.y, normal.z);
        port.setColor(tangent.x, tangent.y, tangent.z, handedness);
        const float bone = hasPairs ? static_cast<float>(getCornerPairIndex(a, 0)) : 0.0f;
        port.setTexCoord3(uv.x, uv.y, bone);
        // The second unit is shared: below two pairs it carries lightmap coordinates, otherwise
        // the weight and index of the second pair, then of the third. The first pair sends only
        // its index, above, and pairs past the third are not sent.
        if (pairs < 2) {
            port.setSecondTexCoord2(getLightmapU(a), getLightmapV(a));
        } else if (!hasPairs) {
            port.setSecondTexCoord4(0.0f, 0.0f, 0.0f, 0.0f);
        } else if (pairs == 2) {
            port.setSecondTexCoord4(getCornerPairWeight(a, 1), static_cast<float>(getCornerPairIndex(a, 1)), 0.0f, 0.0f);
        } else {
            port.setSecondTexCoord4(getCornerPairWeight(a, 1), static_cast<float>(getCornerPairIndex(a, 1)),
                                    getCornerPairWeight(a, 2), static_cast<float>(getCornerPairIndex(a, 2)));
        }
        port.addVertex3(v.position.x, v.position.y, v.position.z);
    }
    port.endPrimitive();
}

// --- polygon meshes

namespace {

// Attribute kinds by which mesh data is looked up. They must agree with the kinds the mesh
// descriptions use.
constexpr int kAttrPosition = 0;
constexpr int kAttrNormal = 1;
constexpr int kAttrBoneIndex = 5;
constexpr int kAttrBoneWeight = 6;
constexpr int kAttrMaterial = 7;
constexpr int kAttrLightmap = 8;
constexpr int kAttrLightmapIndex = 9;
constexpr int kAttrUV = 16;
// Material flag the mesh painter requires.
constexpr int32_t kMeshPaintableFlag = 0x4;

// The face's lightmap material, or none.
CMaterial* faceLightmap(const CPolyFace& face)
{
    const DataAccess data = face.getData();
    if (!data.hasAttribute(kAttrLightmap))
        return nullptr;
    // An attached object of another type casts to null and counts as no lightmap.
    return dynamic_cast<CMaterial*>(data.getObject(kAttrLightmap));
}

// Offset of face corner 0..3 inside its 32-texel tile along u (first) or v.
float tileOffset(int corner, bool alongV)
{
    // Corners go round the tile: 0 is near on both axes, 1 far in u, 2 far in both, 3 far in v.
    const bool far = alongV ? (corner == 2 || corner == 3) : (corner == 1 || corner == 2);
    // The atlas is 32 * 32 = 1024 texels wide, so 1/2048 is half a texel. Staying that far inside
    // keeps filtering from picking up the neighbouring tile.
    return far ? 1.0f / 32.0f - 1.0f / 2048.0f : 1.0f / 2048.0f;
}

float faceLightmapCoordinate(const CPolyFace& face, int corner, bool alongV)
{
    if (corner < 0 || corner > 3 || !faceLightmap(face))
        return 0.0f;
    const DataAccess data = face.getData();
    const int tile = data.hasAttribute(kAttrLightmapIndex) ? data.getInt(kAttrLightmapIndex) : 0;
    // Tiles are numbered row by row. Tile 70 lies in column 6, row 2, so its corner 0 has u = 6/32
    // + 1/2048, about 0.188.
    const int cell = alongV ? tile / 32 : tile % 32;
    return static_cast<float>(cell) / 32.0f + tileOffset(corner, alongV);
}

CVector3 vectorOf(const DataAccess& data, int kind) { return data.hasAttribute(kind) ? data.getVector(kind) : CVector3(); }

CVector3 cornerUVOf(const CPolyFace& face, int corner, bool fromVertex)
{
    return vectorOf(fromVertex ? face.getCornerVertexData(corner) : face.getCornerData(corner), kAttrUV);
}

} // namespace

float getFaceLightmapU(const CPolyFace& face, int corner) { return faceLightmapCoordinate(face, corner, false); }

float getFaceLightmapV(const CPolyFace& face, int corner) { return faceLightmapCoordinate(face, corner, true); }

void paintPolyMeshFaces(CPolyMesh* mesh, scenemanager::SystemPort& port)
{
    if (!mesh)
        return;
    const DataDescription* vertexLayout = mesh->getDescription()->getVertexLayout();
    // Both attributes are needed; indices without weights are painted as an unskinned mesh.
    const bool skinned =
        vertexLayout->getAttributeOfKind(kAttrBoneIndex) && vertexLayout->getAttributeOfKind(kAttrBoneWeight);
    for (int f = 0; f < mesh->getFaceCount(); ++f) {
        const CPolyFace face(mesh, f);
        const DataAccess faceData = face.getData();
        CMaterial* material =
            faceData.hasAttribute(kAttrMaterial) ? dynamic_cast<CMaterial*>(faceData.getObject(kAttrMaterial)) : nullptr;
        // The visibility test comes first because it rejects null, which lets the flags be read
        // after it.
        if (!isMaterialVisible(material) || !(material->flags & kMeshPaintableFlag))
            continue;
        if (CMaterial* lightmap = faceLightmap(face))
            port.invokePaintCallback(material, lightmap, 0);
        else
            port.bindRenderModeMaterial(material, skinned ? 1 : 0, skinned ? 1 : 0);
        port.beginPrimitive(scenemanager::kBuilderPolygon);
        const int c = face.getVertexCount();
        for (int j = 0; j < c; ++j) {
            const int next = (j + 1) % c, prev = (c + j - 1) % c;
            const DataAccess v = face.getCornerVertexData(j);
            const CVector3 position = vectorOf(v, kAttrPosition);
            const CVector3 normal = vectorOf(v, kAttrNormal);
            // Decided once per corner and applied to both neighbours, so the texture differences
            // never mix vertex and face-corner coordinates.
            const bool vertexUV = v.hasAttribute(kAttrUV);
            const CVector3 uv = cornerUVOf(face, j, vertexUV);
            const CVector3 uvNext = cornerUVOf(face, next, vertexUV);
            const CVector3 uvPrev = cornerUVOf(face, prev, vertexUV);
            CVector3 tangent;
            float handedness = 1.0f;
            computeTangent(sub(vectorOf(face.getCornerVertexData(next), kAttrPosition), position),
                           sub(vectorOf(face.getCornerVertexData(prev), kAttrPosition), position), normal,
                           uvNext.x - uv.x, uvPrev.x - uv.x, uvNext.y - uv.y, uvPrev.y - uv.y, tangent, handedness);
            port.setNormal(normal.x, normal.y, normal.z);
            port.setColor(tangent.x, tangent.y, tangent.z, handedness);
            const float bone =
                v.hasAttribute(kAttrBoneIndex) ? static_cast<float>(v.getIntVector4(kAttrBoneIndex).x) : 0.0f;
            port.setTexCoord3(uv.x, uv.y, bone);
            port.setSecondTexCoord2(getFaceLightmapU(face, j), getFaceLightmapV(face, j));
            port.addVertex3(position.x, position.y, position.z);
        }
        port.endPrimitive();
    }
}

scenemanager::TriMesh* buildPolyMeshTriMesh(CPolyMesh* mesh, scenemanager::SystemPort& port)
{
    // Closing would hand the faces to a mesh someone else opened.
    scenemanager::TriMesh* built = port.beginTriMesh(CQelString(u"mesh"));
    if (!built)
        return nullptr;
    // Painting has to happen between begin and end for the primitives to land in the new mesh. A
    // null mesh paints nothing and yields the newly begun mesh with no faces.
    paintPolyMeshFaces(mesh, port);
    port.endTriMesh();
    return built;
}

CLine::CLine(CGroup* parent, CWorld* world) : C3DObject(parent, world) {}

CLine::~CLine() = default;
