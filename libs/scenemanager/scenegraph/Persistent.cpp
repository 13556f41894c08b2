/*
 * Implements a face of the world: corner indices into a vertex store, a texture coordinate per
 * corner, a material code that is resolved on demand, and an optional lightmap. read takes the
 * base record, the corners and the material code, then the legacy material list and the lightmap
 * if the flags announce them; xread fills the same state from a document node. Stored counts are
 * checked against the stream before memory is sized by them. Index array, coordinate array and
 * m_cornerCount describe the same corners and have to change together. The free functions at the
 * end extrude quads and read the number, material and lightmap blocks.
 */
#include "scenegraph/Persistent.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/SoftEngine.h"
#include "io/Stream.h"
#include "io/XNode.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"

namespace {

// The 44-byte corner record of old files: position, normal, texture
// coordinate, vertex flags, a reserved word.
constexpr int kCornerRecordSize = 44;

// "uv[" i "]", the document key of corner i's texture coordinate.
CQelString uvKey(int i)
{
    // to_string yields plain digits, so widening them one by one is enough: corner 12 gives
    // "uv[12]".
    std::u16string key = u"uv[";
    for (char c : std::to_string(i))
        key += static_cast<char16_t>(c);
    key += u"]";
    return CQelString(key.c_str());
}

// A binary property of any length; false when there is none.
bool readBinaryProperty(CXNode* node, const CQelString& name, std::vector<uint8_t>& out)
{
    if (!node->propExists(name))
        return false;
    const int size = std::max(node->getPropDataSize(name), 0);
    out.assign(static_cast<size_t>(size), 0);
    void* buffer = out.data();
    int length = size;
    // The data pointer of an empty vector may be null, so a property that exists but holds nothing
    // lends a static byte as its address.
    if (size == 0) {
        static uint8_t dummy = 0;
        buffer = &dummy;
    }
    if (!node->getPropBinary(name, &buffer, &length))
        return false;
    // The reported length may shorten the result but never extend it past the bytes allotted
    // above.
    out.resize(static_cast<size_t>(std::clamp(length, 0, size)));
    return true;
}

void logBad(const std::string& what) { qelLogLine("Stored geometry: " + what); }

// The head of a lightmap block (width, height, flags as int32): the side of
// the square map (1..255) and the bytes its texel blocks take, which the data
// must hold (side x side x 4 before version 8, two blocks of x 3 from it).
int readLightmapHead(CStream* stream, int version, int32_t& side, int32_t& flags, int64_t& stored)
{
    int32_t width = 0, height = 0;
    if (!scene_io::readInt(stream, &width) || !scene_io::readInt(stream, &height)
        || !scene_io::readInt(stream, &flags))
        return kSceneReadShort;
    if (width != height || height < 1 || height > C3DPersistent::kMaxLightmapSide) {
        logBad("a lightmap of " + std::to_string(width) + " x " + std::to_string(height) +
               " texels is not square with a side of 1 to 255");
        return kSceneReadBadValue;
    }
    // Side 16 has 256 texels, which take 1024 bytes up to version 7 and 1536 from version 8.
    const int64_t texels = static_cast<int64_t>(height) * height;
    stored = version <= 7 ? texels * 4 : texels * 6;
    if (!scene_io::fitsInStream(stream, stored, 1, stored)) {
        logBad("the lightmap block does not fit the data");
        return kSceneReadBadValue;
    }
    side = height;
    return kSceneReadOk;
}

} // namespace

SCode C3DPersistent::defaultMaterialCode()
{
    static const uint8_t bytes[8] = {0xb2, 0xd9, 0x88, 0x2f, 0xe4, 0xe9, 0x10, 0xe1};
    return SCode(static_cast<int32_t>(0x8bef00b1u), 0x836e, 0x4b89, bytes);
}

C3DPersistent::C3DPersistent(CGroup* parent, CWorld* world, CVertices* vertices)
    : C3DObject(parent, world), m_cornerIndices(4, 0u), m_cornerUVs(4), m_vertices(vertices)
{
}

C3DPersistent::~C3DPersistent() = default;

CMaterial* C3DPersistent::getMaterial()
{
    // The lookup waits for the first request. If it fails, for want of a world, an engine or the
    // material, the code is cleared: later calls do not search again, and write would then store
    // the cleared code. So ask only when the materials are there.
    if (!m_material && !m_materialCode.isNull()) {
        C3DEngine* engine = getWorld() ? getWorld()->get3DEngine() : nullptr;
        CMaterial* found = engine ? engine->findMaterialById(m_materialCode) : nullptr;
        if (found)
            m_material = found;
        else
            m_materialCode = SCode();
    }
    return m_material.get();
}

void C3DPersistent::setMaterial(CMaterial* material)
{
    m_material = material;
    m_materialCode = material ? material->getId() : SCode();
}

void C3DPersistent::setMaterialCode(const SCode& code)
{
    // Unlike getMaterial, this keeps a code that the engine does not know, which leaves
    // getMaterial one more try later.
    C3DEngine* engine = getWorld() ? getWorld()->get3DEngine() : nullptr;
    m_material = engine ? engine->findMaterialById(code) : nullptr;
    m_materialCode = code;
}

// --- corners

void C3DPersistent::setCornerCount(int n)
{
    // A negative count becomes 0. Corners that remain keep their index and coordinate; new ones
    // point at vertex 0 until they are set.
    n = std::max(n, 0);
    m_cornerIndices.resize(static_cast<size_t>(n), 0u);
    m_cornerUVs.resize(static_cast<size_t>(n), CVector3());
    m_cornerCount = n;
}

void C3DPersistent::setQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { setCorners({a, b, c, d}); }

void C3DPersistent::setTriangle(uint32_t a, uint32_t b, uint32_t c) { setCorners({a, b, c}); }

void C3DPersistent::setCorners(std::initializer_list<uint32_t> indices)
{
    // Replaces the indices but keeps the coordinates of the corners that remain: going from a quad
    // to a triangle drops the fourth one. The face plane is not recomputed here.
    setCornerCount(static_cast<int>(indices.size()));
    std::copy(indices.begin(), indices.end(), m_cornerIndices.begin());
}

bool C3DPersistent::hasCornerVertex(int i) const
{
    // The guard to pass before cornerVertex is used. The order matters: the store and the corner
    // number have to hold before the index is fetched and tested.
    return m_vertices && i >= 0 && i < m_cornerCount && m_vertices->isValidIndex(m_cornerIndices[static_cast<size_t>(i)]);
}

const CVector3* C3DPersistent::getCornerNormalPointer(int i) const
{
    // The corner must have a vertex (hasCornerVertex); this is not tested here.
    const CVertex& v = cornerVertex(i);
    if (v.flags & CVertex::kFlagOwnNormal)
        return &v.normal;
    // Reads the first three floats of the plane as a vector, so CVector4 has to start with x, y, z
    // laid out as in CVector3. The pointer aims at this face or into the vertex store and should
    // not be kept across changes to them.
    return reinterpret_cast<const CVector3*>(&m_plane);
}

float C3DPersistent::getCornerPairWeight(int i, int k) const
{
    const int per = m_vertices ? m_vertices->getPairsPerVertex() : 0;
    if (per == 0 || k < 0 || k >= per)
        return 0.0f;
    // Pairs lie vertex after vertex: with 4 per vertex, pair 2 of vertex 5 is entry 22. A table
    // too short for the vertex answers 0. The corner number i itself is not tested and must be in
    // range.
    const size_t at = static_cast<size_t>(m_cornerIndices[static_cast<size_t>(i)]) * per + k;
    return at < m_vertices->pairs().size() ? m_vertices->pairs()[at].weight : 0.0f;
}

int32_t C3DPersistent::getCornerPairIndex(int i, int k) const
{
    const int per = m_vertices ? m_vertices->getPairsPerVertex() : 0;
    if (per == 0 || k < 0 || k >= per)
        return 0;
    // A missing pair answers 0, which is also a possible bone number; the weight of the same pair
    // tells whether it counts.
    const size_t at = static_cast<size_t>(m_cornerIndices[static_cast<size_t>(i)]) * per + k;
    return at < m_vertices->pairs().size() ? m_vertices->pairs()[at].bone : 0;
}

int C3DPersistent::setCornerVertex(int i, const CVector3& position)
{
    // A face without a store gets one of its own. The position goes in through addVertex instead
    // of overwriting the corner's present vertex, which other corners may use.
    if (!m_vertices)
        m_vertices = new CVertices();
    const int index = m_vertices->addVertex(position);
    setCornerIndex(i, static_cast<uint32_t>(index));
    return index;
}

int C3DPersistent::setCornerVertex(int i, const CVector3& position, const CVector3& normal)
{
    if (!m_vertices)
        m_vertices = new CVertices();
    const int index = m_vertices->addVertex(position, normal);
    setCornerIndex(i, static_cast<uint32_t>(index));
    return index;
}

int C3DPersistent::splitCorner(int i, uint32_t v)
{
    setCornerIndex(i, v);
    // Taken as a copy, because setCornerVertex below adds to the very store this vertex lives in.
    // The store must exist and v must be a valid index.
    const CVertex source = m_vertices->vertex(v);
    // A vertex without its own normal has been using the face normal, so that one is handed to the
    // new vertex and the corner keeps its look.
    const CVector3 normal = (source.flags & CVertex::kFlagOwnNormal) ? source.normal : getFaceNormal();
    return setCornerVertex(i, source.position, normal);
}

CBox C3DPersistent::computeBoundingBox()
{
    // Starts inside out, so the first point sets both ends. If no corner has a vertex the box is
    // returned this way, with its minimum above its maximum.
    CBox box(1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f);
    for (int i = 0; i < m_cornerCount; ++i) {
        if (!hasCornerVertex(i))
            continue;
        const CVector3& p = cornerVertex(i).position;
        expandBoxByPoints(&p, 1, box);
    }
    return box;
}

void expandBoxByPoints(const CVector3* points, int count, CBox& box)
{
    // The box can only grow: 0..1 in x becomes 0..3 with a point at 3. A count of 0 leaves it as
    // it is.
    for (int i = 0; i < count; ++i) {
        const CVector3& p = points[i];
        box.m_min = CVector3(std::min(box.m_min.x, p.x), std::min(box.m_min.y, p.y), std::min(box.m_min.z, p.z));
        box.m_max = CVector3(std::max(box.m_max.x, p.x), std::max(box.m_max.y, p.y), std::max(box.m_max.z, p.z));
    }
}

void C3DPersistent::exportCorners(std::vector<float>& out)
{
    CGroup* parent = getParentGroup();
    CGroup* grandparent = parent ? parent->getParentGroup() : nullptr;
    CSoftEngine* engine = getWorld() ? getWorld()->getSoftEngine() : nullptr;
    for (int i = 0; i < m_cornerCount; ++i) {
        CVector3 position, normal;
        // A corner without a vertex still gets its record, with default position and normal, so
        // record i belongs to corner i.
        if (hasCornerVertex(i)) {
            const CVertex& v = cornerVertex(i);
            position = v.position;
            normal = getCornerNormal(i);
            // Positions flagged as being in parent space are brought back through the inverse of
            // the path transform between the parent and its own parent. The engine's matrix is
            // borrowed for this, hence the push and pop; when the push fails the position goes out
            // as stored.
            if ((v.flags & CVertex::kFlagParentSpace) && engine && parent && engine->pushMatrix()) {
                engine->loadIdentity();
                CGroup::multPathTransform(engine, parent, grandparent);
                engine->transformPointInverse(position);
                engine->popMatrix();
            }
        }
        const CVector3& uv = m_cornerUVs[static_cast<size_t>(i)];
        const float record[11] = {position.x, position.y, position.z, normal.x, normal.y, normal.z,
                                  uv.x,       uv.y,       uv.z,       0.0f,     1.0f};
        out.insert(out.end(), record, record + 11);
    }
}

// --- binary form

int C3DPersistent::readCompactIndices(CStream* stream, int version, int count, std::vector<uint32_t>& out)
{
    // From version 7 on, faces refer to vertices that are there already, so the store has to be
    // filled before the face is read. Without one the bound is 0 and the first index is refused.
    const int vertexCount = m_vertices ? m_vertices->getVertexCount() : 0;
    return readCompactNumbers(stream, version, count, vertexCount, "corner index", out);
}

int C3DPersistent::read(CStream* stream, int flags, int version)
{
    // The base comes first because its flags decide which blocks follow at the end of the record.
    if (const int r = C3DObject::read(stream, flags, version); r != kSceneReadOk)
        return r;
    int32_t n = 0;
    if (!scene_io::readInt(stream, &n))
        return kSceneReadShort;
    // From version 7 this is the least a corner can take, one index byte and 12 bytes of
    // coordinates: 10 corners need 130 bytes or more. The true index width is checked when the
    // indices are read.
    const int64_t perCorner = version <= 6 ? kCornerRecordSize : 1 + 12;
    if (!scene_io::fitsInStream(stream, n, perCorner, CVertices::kMaxVertices)) {
        logBad(std::to_string(n) + " corners do not fit the data");
        return kSceneReadBadValue;
    }
    // Everything sized by the stored count grows only with the bytes that
    // arrive: a stream that cannot tell its size may still end early.
    if (version <= 6) {
        std::vector<uint8_t> raw;
        if (!scene_io::readBlock(stream, raw, static_cast<int64_t>(n) * kCornerRecordSize))
            return kSceneReadShort;
        if (n != m_cornerCount)
            setCornerCount(n);
        if (!m_vertices)
            m_vertices = new CVertices();
        for (int i = 0; i < n; ++i) {
            S3DPoint r;
            std::memcpy(&r, raw.data() + static_cast<size_t>(i) * kCornerRecordSize, kCornerRecordSize);
            // The store may hold vertices of other faces already, so the index comes from
            // addVertex and not from i. Corners of old files share nothing: each adds a vertex.
            const int index = m_vertices->addVertex(CVector3(r.x, r.y, r.z), CVector3(r.nx, r.ny, r.nz));
            // Set after addVertex, so the stored flags have the last word on whether the normal is
            // the vertex's own.
            m_vertices->vertex(static_cast<uint32_t>(index)).flags = r.word;
            m_cornerIndices[static_cast<size_t>(i)] = static_cast<uint32_t>(index);
            m_cornerUVs[static_cast<size_t>(i)] = CVector3(r.u, r.v, r.w);
        }
    } else {
        // Indices and coordinates are collected in locals, and the corners are replaced once both
        // have arrived in full.
        std::vector<uint32_t> indices;
        if (const int r = readCompactIndices(stream, version, n, indices); r != kSceneReadOk)
            return r;
        std::vector<uint8_t> uvs;
        if (!scene_io::readBlock(stream, uvs, static_cast<int64_t>(n) * 12))
            return kSceneReadShort;
        if (n != m_cornerCount)
            setCornerCount(n);
        // The new array has n entries, as many as setCornerCount has just given the coordinates.
        m_cornerIndices = std::move(indices);
        for (int i = 0; i < n; ++i) {
            float uv[3];
            std::memcpy(uv, uvs.data() + static_cast<size_t>(i) * 12, sizeof uv);
            m_cornerUVs[static_cast<size_t>(i)] = CVector3(uv[0], uv[1], uv[2]);
        }
    }

    SCode code;
    if (!scene_io::readCode(stream, &code, version))
        return kSceneReadShort;
    // The material pointer is dropped with the old code, so the next getMaterial looks the new one
    // up.
    m_materialCode = code.isNull() ? defaultMaterialCode() : code;
    m_material = nullptr;
    // Needs the corners read above. afterRead runs before the material list and the lightmap are
    // taken from the stream, so an override cannot count on them.
    recomputeNormals();
    afterRead();

    // The list brings the material code a second time and that one wins. The list has to be
    // consumed in any case, or the lightmap would be read from the wrong place.
    if ((m_flags & kFlagMaterialList) && version <= 15) {
        SCode again;
        if (const int r = readLegacyMaterialList(stream, version, &again); r != kSceneReadOk)
            return r;
        m_materialCode = again.isNull() ? defaultMaterialCode() : again;
    }

    if (m_flags & kFlagLightmap)
        return readLightmap(stream, version);
    return kSceneReadOk;
}

int C3DPersistent::readLightmap(CStream* stream, int version)
{
    int32_t side = 0, lightmapFlags = 0;
    int64_t stored = 0;
    if (const int r = readLightmapHead(stream, version, side, lightmapFlags, stored); r != kSceneReadOk)
        return r;
    const int64_t texels = static_cast<int64_t>(side) * side;
    m_lightmapSide = side;
    m_lightmapFlags = static_cast<uint16_t>(lightmapFlags);
    freeLightmapBlocks();
    // Side and flags are kept even when the world wants no texels. The block is still skipped, so
    // that the stream stands at the next record.
    if (!worldKeepsLightmaps())
        return scene_io::skipExact(stream, stored) ? kSceneReadOk : kSceneReadShort;

    std::vector<uint8_t> colour(static_cast<size_t>(texels) * 4, 0);
    std::vector<uint8_t> second(static_cast<size_t>(texels) * 4, 0);
    if (version <= 7) {
        if (!scene_io::readExact(stream, colour.data(), texels * 4))
            return kSceneReadShort;
        // Old files have a single block, and an empty second block says so.
        second.clear();
    } else {
        std::vector<uint8_t> rgb(static_cast<size_t>(texels) * 3);
        // The blocks follow each other, colour first. Their 3-byte texels are spread to 4 bytes,
        // leaving the fourth for later.
        for (std::vector<uint8_t>* block : {&colour, &second}) {
            if (!scene_io::readExact(stream, rgb.data(), texels * 3))
                return kSceneReadShort;
            for (int64_t j = 0; j < texels; ++j)
                std::memcpy(block->data() + 4 * j, rgb.data() + 3 * j, 3);
        }
        if (!worldWantsRawLightmaps()) {
            for (int64_t j = 0; j < texels; ++j) {
                // Byte 1 of the second block scales the colour: 127 and below give black, 255
                // leaves it unchanged. With 191 the factor is (0.749 - 0.5) x 2 = 0.498, and a
                // colour byte of 200 becomes 99, the fraction being cut off.
                const float s = std::clamp((second[static_cast<size_t>(4 * j + 1)] / 255.0f - 0.5f) * 2.0f, 0.0f, 1.0f);
                for (int c = 0; c < 3; ++c) {
                    uint8_t& texel = colour[static_cast<size_t>(4 * j + c)];
                    texel = static_cast<uint8_t>(static_cast<float>(texel) * s);
                }
            }
        }
    }
    // Applies to old files too, whose stored fourth byte is overwritten.
    for (int64_t j = 0; j < texels; ++j)
        colour[static_cast<size_t>(4 * j + 3)] = 255;
    // Handed over at the very end, so a short stream leaves the face with no blocks instead of
    // half-filled ones.
    m_colourBlock = std::move(colour);
    m_secondBlock = std::move(second);
    return kSceneReadOk;
}

int C3DPersistent::write(CStream* stream, int flags, int version)
{
    // Neither the lightmap nor the legacy material list is written, so their
    // flags must not announce them.
    const uint32_t kept = m_flags;
    // The base writes m_flags straight from the member, so the bits are cleared for that call and
    // put back right after.
    m_flags &= ~(kFlagLightmap | kFlagMaterialList);
    C3DObject::write(stream, flags, version);
    m_flags = kept;

    stream->writeInt(m_cornerCount);
    if (version <= 6) {
        for (int i = 0; i < m_cornerCount; ++i) {
            S3DPoint r;
            // A corner without a vertex writes a default record, since the reader expects as many
            // records as the count says.
            if (hasCornerVertex(i)) {
                const CVertex& v = cornerVertex(i);
                r.x = v.position.x, r.y = v.position.y, r.z = v.position.z;
                r.nx = v.normal.x, r.ny = v.normal.y, r.nz = v.normal.z;
                r.word = v.flags;
            }
            const CVector3& uv = m_cornerUVs[static_cast<size_t>(i)];
            r.u = uv.x, r.v = uv.y, r.w = uv.z;
            stream->write(&r, kCornerRecordSize);
        }
    } else {
        // The reader derives the width from its own vertex count, so the same total has to be used
        // here. m_writeTotal, when not negative, replaces the count of this store: with a total of
        // 300, version 8 writes two bytes per index even if this store holds just 100.
        const int listed = m_writeTotal >= 0 ? m_writeTotal : (m_vertices ? m_vertices->getVertexCount() : 0);
        const int width = compactNumberWidth(version, listed);
        // This loop and the one below run over the arrays, not the count, so both arrays must be
        // as long as the m_cornerCount written above.
        for (uint32_t stored : m_cornerIndices) {
            // Moves the index by the base of this store in the written list: index 5 with base 200
            // goes out as 205.
            const uint32_t index = stored + m_writeBase;
            if (width == 1)
                stream->writeUChar(static_cast<uint8_t>(index));
            else if (width == 2)
                stream->writeUShort(static_cast<uint16_t>(index));
            else
                stream->writeUInt(index);
        }
        for (const CVector3& uv : m_cornerUVs) {
            stream->writeFloat(uv.x);
            stream->writeFloat(uv.y);
            stream->writeFloat(uv.z);
        }
    }
    writeCodeVersioned(stream, m_materialCode, version);
    return 0;
}

// --- document form

void C3DPersistent::xread(CXNode* node, CWriteReadInterface* info)
{
    C3DObject::xread(node, info);
    std::vector<uint8_t> index;
    if (readBinaryProperty(node, u"index", index)) {
        // Four bytes per corner, a remainder being dropped: 14 bytes give 3 corners. Without the
        // property the corners stay as they are. The indices are not compared with the store here;
        // hasCornerVertex does that on use.
        const int n = index.size() / 4;
        if (n != m_cornerCount)
            setCornerCount(n);
        if (n > 0)
            std::memcpy(m_cornerIndices.data(), index.data(), static_cast<size_t>(n) * 4);
    }
    for (int i = 0; i < m_cornerCount; ++i)
        m_cornerUVs[static_cast<size_t>(i)] =
            node->getPropVector(uvKey(i), CVector3());
    node->getPropInt(u"Material.count", 1);
    // A missing code stays null here, whereas the binary reader puts the default material in its
    // place.
    m_materialCode = node->getPropCode(u"Material", SCode());
    m_material = nullptr;

    int side = node->getPropInt(u"Lightmap.Width", 0);
    // The height wins when both are there, and the width serves when the height is missing.
    side = node->getPropInt(u"Lightmap.Height", side);
    m_lightmapFlags = static_cast<uint16_t>(node->getPropInt(u"Lightmap.Flags", 0));
    if (side < 0 || side > kMaxLightmapSide) {
        logBad("a lightmap side of " + std::to_string(side) + " is refused");
        side = 0;
    }
    m_lightmapSide = side;
    if (side == 0 || !worldKeepsLightmaps())
        return;
    std::vector<uint8_t> data;
    if (!readBinaryProperty(node, u"Lightmap.Data", data))
        return;
    const int texels = side * side;
    // Side 16 needs 768 bytes; surplus bytes are ignored.
    if (data.size() < static_cast<size_t>(texels) * 3) {
        logBad("\"Lightmap.Data\" holds " + std::to_string(data.size()) + " bytes where " +
               std::to_string(texels * 3) + " are needed");
        return;
    }
    // Filling with 255 sets the fourth byte of each texel, as the loop below overwrites the first
    // three.
    m_colourBlock.assign(static_cast<size_t>(texels) * 4, 255);
    for (int j = 0; j < texels; ++j)
        std::memcpy(&m_colourBlock[static_cast<size_t>(4 * j)], &data[3 * j], 3);
}

void C3DPersistent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    C3DObject::xwrite(node, info);
    node->setPropBinary(u"index", m_cornerIndices.data(), m_cornerCount * 4);
    for (int i = 0; i < m_cornerCount; ++i)
        node->setPropVector(uvKey(i), m_cornerUVs[static_cast<size_t>(i)]);
    node->setPropCode(u"Material", m_materialCode);
}

// --- lightmap

bool C3DPersistent::worldKeepsLightmaps() const { return !getWorld() || getWorld()->getKeepLightmaps(); }

// Without a world both answers are yes: lightmaps are kept, and their colour is not scaled by the
// second block.
bool C3DPersistent::worldWantsRawLightmaps() const { return !getWorld() || getWorld()->getRawLightmaps(); }

void C3DPersistent::freeLightmapBlocks()
{
    // Swapping with an empty vector gives the memory back; clear would keep the capacity.
    std::vector<uint8_t>().swap(m_colourBlock);
    std::vector<uint8_t>().swap(m_secondBlock);
}

void C3DPersistent::setLightmapPlacement(CMaterial* atlas, int32_t tileNumber)
{
    m_lightmap = atlas;
    m_lightmapTile = tileNumber;
}

void C3DPersistent::updateLightmap()
{
    if (!worldKeepsLightmaps()) {
        freeLightmapBlocks();
        return;
    }
    // A face without texels or without a world has nothing to pack and is left alone.
    if (!m_colourBlock.empty() && getWorld())
        getWorld()->packLightmap(this);
}

float C3DPersistent::getLightmapU(int corner) const
{
    if (corner < 0 || corner > 3 || !m_lightmap || m_lightmapSide <= 0)
        return 0.0f;
    // The tile number sits above the low 8 bits, and the atlas has 32 tiles per row: 0x2300 is
    // tile 35, which is column 3 of row 1.
    const int tile = m_lightmapTile >> 8;
    const float column = static_cast<float>(tile % 32);
    // Half a texel of an atlas 32 lightmaps wide, kept as a margin so that filtering does not pick
    // up the neighbouring tile. Side 16 gives 0.5 / 512, about 0.00098.
    const float half = 0.5f / (static_cast<float>(m_lightmapSide) * 32.0f);
    // Corners 0 and 3 lie on the left edge, 1 and 2 on the right. For column 3 and side 16 that is
    // about 0.0947 and 0.1240.
    if (corner == 0 || corner == 3)
        return column / 32.0f + half;
    return column / 32.0f + 1.0f / 32.0f - half;
}

float C3DPersistent::getLightmapV(int corner) const
{
    if (corner < 0 || corner > 3 || !m_lightmap || m_lightmapSide <= 0)
        return 0.0f;
    const int tile = m_lightmapTile >> 8;
    const float row = static_cast<float>(tile / 32);
    const float half = 0.5f / (static_cast<float>(m_lightmapSide) * 32.0f);
    // V falls as the row grows, so row 0 lies next to 1. For row 1 and side 16, corners 0 and 1
    // get about 0.9678, corners 2 and 3 about 0.9385.
    if (corner == 0 || corner == 1)
        return 1.0f - (row / 32.0f + half);
    return 1.0f - (row / 32.0f + 1.0f / 32.0f - half);
}

CVector3 C3DPersistent::pointOnFace(float s, float t) const
{
    // A corner without a vertex counts as a default position, so the face can be evaluated even
    // when indices are invalid.
    auto at = [this](int i) { return hasCornerVertex(i) ? cornerVertex(i).position : CVector3(); };
    auto mix = [](const CVector3& base, float a, const CVector3& da, float b, const CVector3& db) {
        return CVector3(base.x + a * da.x + b * db.x, base.y + a * da.y + b * db.y, base.z + a * da.z + b * db.z);
    };
    const CVector3 p0 = at(0), p1 = at(1), p2 = at(2);
    auto diff = [](const CVector3& a, const CVector3& b) { return CVector3(a.x - b.x, a.y - b.y, a.z - b.z); };
    if (m_cornerCount == 3)
        return mix(p0, s, diff(p1, p0), t, diff(p2, p0));
    const CVector3 p3 = at(3);
    // A quad is treated as two triangles that meet on the diagonal from corner 1 to corner 3,
    // where s + t is 1. Both formulas give s x p1 + t x p3 there, so the surface has no gap; s = t
    // = 1 reaches corner 2.
    if (s + t < 1.0f)
        return mix(p0, s, diff(p1, p0), t, diff(p3, p0));
    return mix(p2, 1.0f - t, diff(p1, p2), 1.0f - s, diff(p3, p2));
}

// --- extrusion

void extrudeQuads(const S3DPoint* quads, S3DPoint* out, int& count, const CVector3& offset)
{
    if (count <= 0) {
        count = 0;
        return;
    }
    // The output needs room for 20 points per quad and must not overlap the input, which is still
    // being read while results are written. Two quads (8 points) give 40 points and a count of 10.
    for (int q = 0; q < count; ++q) {
        const S3DPoint* c = quads + 4 * q;
        CVector4 plane;
        planeFromPoints(plane, CVector3(c[0].x, c[0].y, c[0].z), CVector3(c[1].x, c[1].y, c[1].z),
                        CVector3(c[2].x, c[2].y, c[2].z));
        // The offset is reversed unless it points to the normal's side, so the quad moves out
        // along its front whichever way the caller's offset runs.
        const float sign = plane.x * offset.x + plane.y * offset.y + plane.z * offset.z > 0.0f ? 1.0f : -1.0f;
        S3DPoint e[4];
        for (int k = 0; k < 4; ++k) {
            e[k] = c[k];
            e[k].x += sign * offset.x;
            e[k].y += sign * offset.y;
            e[k].z += sign * offset.z;
        }
        // The moved quad, then one side per edge. Each side runs along its edge of the moved quad
        // in the opposite direction, which keeps the winding consistent. The original quad itself
        // is not put out.
        const S3DPoint quadsOut[5][4] = {{e[0], e[1], e[2], e[3]},
                                         {e[1], e[0], c[0], c[1]},
                                         {e[2], e[1], c[1], c[2]},
                                         {e[3], e[2], c[2], c[3]},
                                         {e[0], e[3], c[3], c[0]}};
        std::memcpy(out + 20 * q, quadsOut, sizeof quadsOut);
    }
    count *= 5;
}

// --- compact numbers

int compactNumberWidth(int version, int64_t bound)
{
    // Version 8 alone packs its numbers. There a bound of 255 takes one byte, 256 takes two and
    // 65536 takes four. Writer and reader must pass the same bound, or they disagree on the width.
    if (version != 8)
        return 4;
    if (bound < 256)
        return 1;
    return bound <= 65535 ? 2 : 4;
}

int readCompactNumbers(CStream* stream, int version, int count, int64_t bound, const char* what,
                       std::vector<uint32_t>& out)
{
    const int width = compactNumberWidth(version, bound);
    if (count < 0 || !scene_io::fitsInStream(stream, count, width, CVertices::kMaxPairs)) {
        logBad(std::to_string(count) + " " + what + "s do not fit the data");
        return kSceneReadBadValue;
    }
    std::vector<uint8_t> raw;
    if (!scene_io::readBlock(stream, raw, static_cast<int64_t>(count) * width))
        return kSceneReadShort;
    // Cleared only after the block has arrived. If a number is refused further down, the list
    // holds those before it, so callers should use it on success only.
    out.clear();
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + static_cast<size_t>(i) * width;
        uint32_t number = 0;
        if (width == 1)
            number = p[0];
        else if (width == 2)
            number = static_cast<uint32_t>(p[0] | (p[1] << 8));
        else
            std::memcpy(&number, p, 4);
        // Compared in 64 bits, so a number such as 0xFFFFFFFF stays large and is refused instead
        // of turning negative.
        if (static_cast<int64_t>(number) >= bound) {
            logBad(std::string(what) + " " + std::to_string(number) + " is not below " + std::to_string(bound));
            return kSceneReadBadValue;
        }
        out.push_back(number);
    }
    return kSceneReadOk;
}

int readLegacyMaterialList(CStream* stream, int version, SCode* code)
{
    int32_t ignored = 0, c = 0;
    SCode again;
    if (!scene_io::readInt(stream, &ignored) || !scene_io::readCode(stream, &again, version)
        || !scene_io::readInt(stream, &ignored) || !scene_io::readInt(stream, &ignored)
        || !scene_io::readInt(stream, &c))
        return kSceneReadShort;
    // Handed out before the entries are read, so the caller's code is set even if the list then
    // ends short.
    if (code)
        *code = again;
    // c says whether another entry follows, and each entry brings the next value. The count is not
    // known beforehand, but each turn consumes bytes, so the end of the data stops the loop too.
    // With 16-byte codes an entry takes 28 bytes, or 76 when b is not 0.
    while (c != 0) {
        SCode entry;
        int32_t b = 0;
        if (!scene_io::readCode(stream, &entry, version) || !scene_io::readInt(stream, &ignored)
            || !scene_io::readInt(stream, &b) || !scene_io::readInt(stream, &c))
            return kSceneReadShort;
        // The 48 extra bytes lie behind c, which is why c is read before they are skipped.
        if (b != 0 && !scene_io::skipExact(stream, 48))
            return kSceneReadShort;
    }
    return kSceneReadOk;
}

int skipLightmapBlock(CStream* stream, int version)
{
    int32_t side = 0, lightmapFlags = 0;
    int64_t stored = 0;
    // Uses the same head check as readLightmap, so both refuse the same blocks and leave the
    // stream at the same place after a good one.
    if (const int r = readLightmapHead(stream, version, side, lightmapFlags, stored); r != kSceneReadOk)
        return r;
    return scene_io::skipExact(stream, stored) ? kSceneReadOk : kSceneReadShort;
}
