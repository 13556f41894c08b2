/*
 * Turns binary polygon and triangle model records into faces of one editable mesh and paints that
 * mesh through the world's system port. A vertex list is loaded first; it replaces the mesh and
 * fills a table of vertex accessors, which the face records of version 7 and on refer to by
 * number. Older records carry their own vertices instead. Each record is read completely into a
 * temporary structure before its faces are added, so a record that fails adds nothing to the mesh.
 * Materials arrive later, through callbacks registered with the world.
 */
#include "scenegraph/PolyMeshObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "engine/Material.h"
#include "io/Stream.h"
#include "math/Plane.h"
#include "port/SystemPort.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/TriModel.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"

namespace {

// Size of a corner record in the stream up to version 6. readCorners copies this many bytes
// straight into an S3DPoint, so the fields of that struct must keep the stream's order and layout.
constexpr int kCornerRecordSize = 44;

int kindOf(DataAttribute* attribute) { return attribute->getKind(); }

void logBad(const std::string& what) { qelLogLine("Polygon mesh object: " + what); }

// The object header: code, a second code from version 10 on, flags.
int readHeader(CStream* stream, int version, uint32_t& flags)
{
    // Both codes are read only to move the stream on; the flags are all that is kept. Version 9
    // has code, flags; version 10 has code, code, flags.
    SCode code, second;
    int32_t value = 0;
    if (!scene_io::readCode(stream, &code, version) || (version >= 10 && !scene_io::readCode(stream, &second, version))
        || !scene_io::readInt(stream, &value)) {
        logBad("the record is cut short");
        return kSceneReadShort;
    }
    flags = static_cast<uint32_t>(value);
    return kSceneReadOk;
}

} // namespace

// The corners of one record: either numbers of existing vertices (with a
// texture coordinate each) or, up to version 6, corner records that become
// new vertices; then the material code.
struct C3DPolyMesh::SFaceRecord {
    // Filled from version 7 on; it stays empty when newVertices is filled, and addFace picks the
    // form by that.
    std::vector<uint32_t> vertexNumbers;
    std::vector<S3DPoint> newVertices;
    // One entry per corner in both forms, so its size serves as the corner count of the record.
    std::vector<CVector3> uvs;
    SCode material;
};

// Starts with an empty mesh without bone attributes; readVertices swaps in another when a vertex
// list arrives.
C3DPolyMesh::C3DPolyMesh(CGroup* parent, CWorld* world)
    : C3DObject(parent, world), m_mesh(new CPolyMesh(CPolyMeshDescription::getCornerUVDescription()))
{
}

C3DPolyMesh::~C3DPolyMesh()
{
    // The accessors refer to vertices of the mesh, so they go before it.
    m_accessors.clear();
    m_mesh.release();
}

// Builds the new mesh and accessor table in locals and stores them only at the end, so a failed
// read leaves the previous ones in place. Accessor i stands for vertex i of the list, which is
// what the vertex numbers in later records count on.
int C3DPolyMesh::readVertices(CStream* stream, int flags, int version)
{
    // The vertex list's reader checks every count against the bytes left.
    qel_refptr<CVertices> list = new CVertices;
    if (const int r = list->read(stream, flags & kReadQuantised, version); r != kSceneReadOk)
        return r;
    const int n = list->getVertexCount();
    const int per = list->getPairsPerVertex();
    const bool bones = per > 0;
    if (per > kMaxInfluences)
        qelLogLine("Polygon mesh object: " + std::to_string(per) + " influences per vertex keep the first " +
                   std::to_string(kMaxInfluences));

    // The attributes are fixed by the description when the mesh is created, so the choice has to
    // be made before the first vertex is added.
    qel_refptr<CPolyMesh> mesh = new CPolyMesh(bones ? CPolyMeshDescription::getSkinnedDescription()
                                                     : CPolyMeshDescription::getCornerUVDescription());
    const int kPosition = kindOf(DataAttribute::position()), kNormal = kindOf(DataAttribute::normal());
    const int kFlags = kindOf(DataAttribute::flags());
    const int kBoneIndex = kindOf(DataAttribute::boneIndex()), kBoneWeight = kindOf(DataAttribute::boneWeight());
    std::vector<CPolyVertex> accessors(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CVertex& source = list->vertex(static_cast<uint32_t>(i));
        CPolyVertex vertex(mesh.get());
        DataAccess data = vertex.getData();
        data.setVector(kPosition, source.position);
        data.setVector(kNormal, source.normal);
        data.setInt(kFlags, static_cast<int>(source.flags));
        if (bones) {
            // Zero-filled so that unused influences have bone 0 and weight 0. With 2 pairs per
            // vertex, vertex 3 takes pairs 6 and 7 and its last two slots stay zero.
            int32_t index[kMaxInfluences] = {};
            float weight[kMaxInfluences] = {};
            for (int k = 0; k < std::min(per, kMaxInfluences); ++k) {
                const SInflInfo& pair = list->pairs()[static_cast<size_t>(i) * static_cast<size_t>(per) + k];
                index[k] = pair.bone;
                weight[k] = pair.weight;
            }
            CIVector4 indices;
            indices.x = index[0], indices.y = index[1], indices.z = index[2], indices.w = index[3];
            data.setIntVector4(kBoneIndex, indices);
            data.setVector4(kBoneWeight, CVector4(weight[0], weight[1], weight[2], weight[3]));
        }
        accessors[static_cast<size_t>(i)] = vertex;
    }
    // The old accessors are dropped here while m_mesh still holds the mesh they belong to.
    m_accessors = std::move(accessors);
    m_mesh = mesh;
    return kSceneReadOk;
}

int C3DPolyMesh::readCorners(CStream* stream, int version, SFaceRecord& record)
{
    int32_t c = 0;
    if (!scene_io::readInt(stream, &c))
        return kSceneReadShort;
    // The smallest size a corner can have, used to refuse absurd counts before allocating. From
    // version 7 on that is a one-byte vertex number plus three floats; wider numbers are checked
    // again when they are read.
    const int64_t perCorner = version <= 6 ? kCornerRecordSize : 1 + 12;
    if (!scene_io::fitsInStream(stream, c, perCorner, CVertices::kMaxVertices)) {
        logBad(std::to_string(c) + " corners do not fit the data");
        return kSceneReadBadValue;
    }
    if (version <= 6) {
        std::vector<uint8_t> raw;
        if (!scene_io::readBlock(stream, raw, static_cast<int64_t>(c) * kCornerRecordSize))
            return kSceneReadShort;
        record.newVertices.resize(static_cast<size_t>(c));
        record.uvs.resize(static_cast<size_t>(c));
        for (int i = 0; i < c; ++i) {
            S3DPoint& r = record.newVertices[static_cast<size_t>(i)];
            std::memcpy(&r, raw.data() + static_cast<size_t>(i) * kCornerRecordSize, kCornerRecordSize);
            record.uvs[static_cast<size_t>(i)] = CVector3(r.u, r.v, r.w);
        }
        return kSceneReadOk;
    }
    // The bound is the size of the accessor table, so addFace can index it unchecked. Without a
    // vertex list read beforehand, every number is refused.
    if (const int r = readCompactNumbers(stream, version, c, getAccessorCount(), "vertex number", record.vertexNumbers);
        r != kSceneReadOk)
        return r;
    std::vector<uint8_t> raw;
    if (!scene_io::readBlock(stream, raw, static_cast<int64_t>(c) * 12))
        return kSceneReadShort;
    record.uvs.resize(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
        float uv[3];
        std::memcpy(uv, raw.data() + static_cast<size_t>(i) * 12, sizeof uv);
        record.uvs[static_cast<size_t>(i)] = CVector3(uv[0], uv[1], uv[2]);
    }
    return kSceneReadOk;
}

// Reads the tail shared by both record kinds. The optional blocks must be consumed in this order
// even though their content is dropped, or whatever follows in the stream would be read from the
// wrong place.
int C3DPolyMesh::readMaterialBlocks(CStream* stream, int version, uint32_t objectFlags, SFaceRecord& record)
{
    SCode code;
    if (!scene_io::readCode(stream, &code, version))
        return kSceneReadShort;
    record.material = code.isNull() ? C3DPersistent::defaultMaterialCode() : code;
    // Null is passed for the code, so a replacement named in the list is ignored and the material
    // read above stands.
    if ((objectFlags & kFlagMaterialList) && version < 16)
        if (const int r = readLegacyMaterialList(stream, version, nullptr); r != kSceneReadOk)
            return r;
    if (objectFlags & kFlagLightmap)
        return skipLightmapBlock(stream, version);
    return kSceneReadOk;
}

// Adds one face whose corners are picked from the record by the given numbers. Vertices from the
// accessor table are shared between faces, while corner records give a new vertex at each use: two
// triangles over four such corners create six vertices.
CPolyFace C3DPolyMesh::addFace(const SFaceRecord& record, const uint32_t* corners, int count)
{
    const int kPosition = kindOf(DataAttribute::position()), kNormal = kindOf(DataAttribute::normal());
    const int kFlags = kindOf(DataAttribute::flags()), kUV = kindOf(DataAttribute::uv());
    const int kMaterial = kindOf(DataAttribute::material());
    CPolyFace face(m_mesh.get());
    for (int j = 0; j < count; ++j) {
        const uint32_t corner = corners[j];
        if (record.newVertices.empty()) {
            face.addVertex(m_accessors[record.vertexNumbers[corner]]);
        } else {
            const S3DPoint& r = record.newVertices[corner];
            CPolyVertex vertex(m_mesh.get());
            DataAccess data = vertex.getData();
            data.setVector(kPosition, CVector3(r.x, r.y, r.z));
            data.setVector(kNormal, CVector3(r.nx, r.ny, r.nz));
            data.setInt(kFlags, static_cast<int>(r.word));
            face.addVertex(vertex);
        }
        // Texture coordinates belong to the corner of this face rather than to the vertex, so
        // faces sharing a vertex can map it differently. Corner j exists only after its vertex was
        // added.
        DataAccess cornerData = face.getCornerData(j);
        if (cornerData.hasAttribute(kUV))
            cornerData.setVector(kUV, record.uvs[corner]);
    }
    if (CWorld* world = getWorld()) {
        // The mesh is held with the face, so the entry stays valid until the
        // world resolves it even when readVertices replaces the mesh.
        qel_refptr<CPolyMesh> mesh = m_mesh;
        world->addFaceMaterial(
            [mesh, face, kMaterial](CMaterial* material) {
                // The callback may run after the face has gone from the mesh.
                if (face.isValid())
                    face.getData().setObject(kMaterial, material);
            },
            record.material);
    }
    return face;
}

// Reads the part that polygons and triangle models have in common. The flags are handed back
// because a triangle model needs them for its trailing blocks.
int C3DPolyMesh::readFaceRecord(CStream* stream, int version, uint32_t& objectFlags, SFaceRecord& record)
{
    if (const int r = readHeader(stream, version, objectFlags); r != kSceneReadOk)
        return r;
    if (const int r = readCorners(stream, version, record); r != kSceneReadOk)
        return r;
    return readMaterialBlocks(stream, version, objectFlags, record);
}

int C3DPolyMesh::readPolygon(CStream* stream, int /*flags*/, int version)
{
    uint32_t objectFlags = 0;
    SFaceRecord record;
    if (const int r = readFaceRecord(stream, version, objectFlags, record); r != kSceneReadOk)
        return r;
    // A polygon uses its corners in stored order, so the list is simply 0, 1, 2 and so on.
    std::vector<uint32_t> corners(record.uvs.size());
    for (size_t i = 0; i < corners.size(); ++i)
        corners[i] = static_cast<uint32_t>(i);
    addFace(record, corners.data(), static_cast<int>(corners.size()));
    return kSceneReadOk;
}

int C3DPolyMesh::readTriModel(CStream* stream, int /*flags*/, int version)
{
    uint32_t objectFlags = 0;
    SFaceRecord record;
    if (const int r = readFaceRecord(stream, version, objectFlags, record); r != kSceneReadOk)
        return r;
    const int corners = static_cast<int>(record.uvs.size());

    int32_t triangleCount = 0;
    if (!scene_io::readInt(stream, &triangleCount))
        return kSceneReadShort;
    // With 4 corners, version 8 stores each number in one byte, making a triangle 3 x 1 + 16 = 19
    // bytes; version 9 uses four bytes, making it 28.
    const int cornerWidth = compactNumberWidth(version, corners);
    if (!scene_io::fitsInStream(stream, triangleCount, 3 * cornerWidth + 16, CTriModel::kMaxTriangles)) {
        logBad(std::to_string(triangleCount) + " triangles do not fit the data");
        return kSceneReadBadValue;
    }
    std::vector<uint32_t> triangles;
    for (int t = 0; t < triangleCount; ++t) {
        std::vector<uint32_t> numbers;
        if (const int r = readCompactNumbers(stream, version, 3, corners, "corner number", numbers); r != kSceneReadOk)
            return r;
        // Sixteen bytes follow the corner numbers of each triangle and are not used here.
        if (!scene_io::skipExact(stream, 16))
            return kSceneReadShort;
        triangles.insert(triangles.end(), numbers.begin(), numbers.end());
    }

    if (const int r = skipTriangleEdges(stream, version, corners, triangleCount); r != kSceneReadOk)
        return r;
    if (objectFlags & kFlagSmoothing) {
        // Both counts precede both arrays. The first array is skipped as four-byte values; the
        // second is checked against the corner count and then dropped.
        int32_t a = 0, b = 0;
        if (!scene_io::readInt(stream, &a) || !scene_io::readInt(stream, &b))
            return kSceneReadShort;
        if (!scene_io::fitsInStream(stream, a, 4, CTriModel::kMaxTriangles)) {
            logBad(std::to_string(a) + " smoothing values do not fit the data");
            return kSceneReadBadValue;
        }
        if (!scene_io::skipExact(stream, static_cast<int64_t>(a) * 4))
            return kSceneReadShort;
        std::vector<uint32_t> numbers;
        if (const int r = readCompactNumbers(stream, version, b, corners, "smoothing corner number", numbers);
            r != kSceneReadOk)
            return r;
    }
    if ((objectFlags & kFlagPick) && !scene_io::skipExact(stream, 8))
        return kSceneReadShort;

    // Faces are added only now, once the trailing blocks have been read successfully. Six numbers
    // give triangles starting at 0 and 3.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        addFace(record, triangles.data() + t, 3);
    return kSceneReadOk;
}

void C3DPolyMesh::intersectRay(SRayRecord*, CGroup*)
{
    // Polygon meshes are not picked: no face reports a hit.
}

void C3DPolyMesh::paint()
{
    // Without a world, or with a world that has no port, nothing is painted.
    if (auto* port = getWorld() ? getWorld()->getSystemPort() : nullptr)
        paintPolyMeshFaces(m_mesh.get(), *port);
}
