/*
 * Provides bounded reads from a stream and, on top of them, a vertex list with a fixed number of
 * bone influences per vertex. Influences lie in one flat array in which those of vertex i start at
 * i times the per-vertex count, so the methods that change either count resize that array too.
 * Reading accepts a plain and a quantised layout and replaces the list only after the whole record
 * has arrived; writing produces the plain layout. Corners of other objects refer to vertices by
 * number, so renumbering vertices calls for a remap of the owner's children.
 */
#include "scenegraph/Vertices.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "io/Stream.h"
#include "scenegraph/Group.h"
#include "scenegraph/Persistent.h"

namespace scene_io {

int64_t bytesLeft(CStream* stream)
{
    const int64_t size = stream->getSize();
    // -1 stands for an unknown size, which a reported size of 0 also counts as; a known size with
    // nothing left gives 0.
    if (size <= 0)
        return -1;
    return std::max<int64_t>(0, size - stream->tellRead());
}

bool fitsInStream(CStream* stream, int64_t count, int64_t recordSize, int64_t limit)
{
    // Testing the limit before the multiplication keeps the product small as long as the caller
    // passes a modest limit.
    if (count < 0 || count > limit)
        return false;
    const int64_t left = bytesLeft(stream);
    // An unknown size passes, so true does not promise that the bytes will arrive and callers must
    // still check their reads. With 300 bytes left, 10 records of 32 bytes need 320 and are
    // refused.
    return left < 0 || count * recordSize <= left;
}

bool readExact(CStream* stream, void* target, int64_t n)
{
    auto* out = static_cast<uint8_t*>(target);
    while (n > 0) {
        // Split because the stream takes an int count; a chunk is at most 1 MB.
        const int chunk = static_cast<int>(std::min<int64_t>(n, 1 << 20));
        const int got = stream->read(out, chunk);
        // Bytes delivered before the failure stay consumed and may already be in the target. A
        // count of 0 or less succeeds without touching the stream.
        if (got != chunk)
            return false;
        out += chunk;
        n -= chunk;
    }
    return true;
}

bool readBlock(CStream* stream, std::vector<uint8_t>& out, int64_t n)
{
    // Grows with what arrives, so a count from a stream of unknown size
    // allocates no more than about twice what the stream delivers: steps
    // start at 4 KB and double up to 1 MB.
    out.clear();
    while (static_cast<int64_t>(out.size()) < n) {
        // For n = 10000 the chunks are 4096, 4096 and 1808 bytes: the step stays at its minimum
        // once, then would be 8192 but is cut to what is missing.
        const int64_t step = std::clamp<int64_t>(static_cast<int64_t>(out.size()), 4096, 1 << 20);
        const int64_t chunk = std::min<int64_t>(n - static_cast<int64_t>(out.size()), step);
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(chunk));
        // The address is taken after the resize, which may have moved the buffer. On failure the
        // vector keeps its grown size, so its content is of use only when true is returned.
        if (!readExact(stream, out.data() + at, chunk))
            return false;
    }
    return true;
}

bool skipExact(CStream* stream, int64_t n)
{
    // Skips by reading and discarding, so a stream that ends early is noticed.
    uint8_t scratch[4096];
    while (n > 0) {
        const int chunk = static_cast<int>(std::min<int64_t>(n, sizeof scratch));
        if (stream->read(scratch, chunk) != chunk)
            return false;
        n -= chunk;
    }
    return true;
}

} // namespace scene_io

namespace {

template <class T>
T take(const uint8_t*& p)
{
    T v;
    // Copied bytewise because the packed records leave values at unaligned addresses. There is no
    // bounds check: the caller must have read enough bytes for every take.
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// The influence part of both forms: int32 k, then n x k pairs when k != 0.
int readPairs(CStream* stream, int64_t n, int& pairsPerVertex, std::vector<SInflInfo>& pairs)
{
    int32_t k = 0;
    if (!scene_io::readInt(stream, &k))
        return kSceneReadShort;
    if (k == 0) {
        // A stored count of 0 keeps the caller's count per vertex and fills default pairs: 10
        // vertices in a list with 4 per vertex get 40 of them.
        pairs.assign(static_cast<size_t>(n) * static_cast<size_t>(pairsPerVertex), SInflInfo{});
        return kSceneReadOk;
    }
    // The product is formed in 64 bits, and the limit applies to the total number of pairs, not to
    // k alone. Each pair takes 8 bytes: a float weight and a 32-bit bone number.
    if (k < 0 || !scene_io::fitsInStream(stream, n * k, 8, CVertices::kMaxPairs)) {
        qelLogLine("Vertex list: influence count " + std::to_string(k) + " per vertex does not fit the data");
        return kSceneReadBadValue;
    }
    std::vector<uint8_t> raw;
    if (!scene_io::readBlock(stream, raw, n * k * 8))
        return kSceneReadShort;
    pairs.resize(static_cast<size_t>(n * k));
    const uint8_t* p = raw.data();
    for (SInflInfo& pair : pairs) {
        pair.weight = take<float>(p);
        pair.bone = take<int32_t>(p);
    }
    pairsPerVertex = k;
    return kSceneReadOk;
}

// Bytes one quantised coordinate takes. It must agree with the branches that decode the modes in
// read, or every value after the first mismatch would be taken from the wrong place.
int axisSize(uint8_t mode) { return mode == 0 ? 1 : mode == 1 ? 2 : 4; }

} // namespace

void CVertices::setVertexCount(int n)
{
    n = std::max(n, 0);
    if (static_cast<size_t>(n) != m_vertices.size())
        m_vertices.resize(static_cast<size_t>(n));
    // Runs even when the vertex count is unchanged, so the pair array is brought to its proper
    // size in any case.
    m_pairs.resize(static_cast<size_t>(n) * static_cast<size_t>(m_pairsPerVertex));
}

void CVertices::setPairsPerVertex(int k)
{
    // A negative count becomes 0, which also empties the pair array.
    m_pairsPerVertex = std::max(k, 0);
    m_pairs.resize(m_vertices.size() * static_cast<size_t>(m_pairsPerVertex));
}

int CVertices::addVertex(const CVector3& position)
{
    setVertexCount(getVertexCount() + 1);
    // The reference is taken after the list has grown; one taken earlier could dangle once the
    // storage moves.
    CVertex& v = m_vertices.back();
    v.flags = 0;
    v.position = position;
    return getVertexCount() - 1;
}

int CVertices::addVertex(const CVector3& position, const CVector3& normal)
{
    const int index = addVertex(position);
    m_vertices[static_cast<size_t>(index)].normal = normal;
    return index;
}

void CVertices::setPositions(std::initializer_list<CVector3> positions)
{
    m_vertices.clear();
    for (const CVector3& p : positions)
        m_vertices.push_back(CVertex{0, 0.0f, p, CVector3()});
    // All influences fall back to defaults, since the old ones belonged to the replaced vertices;
    // the count per vertex stays.
    m_pairs.assign(m_vertices.size() * static_cast<size_t>(m_pairsPerVertex), SInflInfo{});
}

void CVertices::remapIndices(const std::vector<uint32_t>& table)
{
    if (!m_owner)
        return;
    for (int i = 0; i < m_owner->getChildCount(); ++i) {
        C3DObject* child = m_owner->getChild(i);
        // The type check is what permits the cast below. Only direct children are visited.
        if (!child || !child->isPersistent())
            continue;
        auto* p = static_cast<C3DPersistent*>(child);
        for (int c = 0; c < p->getCornerCount(); ++c) {
            const uint32_t old = p->getCornerIndex(c);
            // The table maps old number to new, and a number beyond its end is left alone. Each
            // corner is looked up once, so a table {1, 0} swaps vertices 0 and 1 without chaining.
            // The vertices themselves are not moved here.
            if (old < table.size())
                p->setCornerIndex(c, table[old]);
        }
    }
}

int CVertices::read(CStream* stream, int flags, int /*version*/)
{
    int32_t value = 0, n = 0;
    if (!scene_io::readInt(stream, &value) || !scene_io::readInt(stream, &n))
        return kSceneReadShort;
    // An empty list has no modes or bounds even under the quantised flag. A negative count also
    // takes the plain branch, where the fit test refuses it.
    const bool quantised = (flags & kReadQuantised) != 0 && n > 0;

    std::vector<CVertex> vertices;
    std::vector<SInflInfo> pairs;
    int pairsPerVertex = m_pairsPerVertex;

    if (!quantised) {
        // 20 bytes for the leading value, flags and position, and 12 for the normal.
        if (!scene_io::fitsInStream(stream, n, 20 + 12, kMaxVertices)) {
            qelLogLine("Vertex list: " + std::to_string(n) + " vertices do not fit the data");
            return kSceneReadBadValue;
        }
        std::vector<uint8_t> raw;
        if (!scene_io::readBlock(stream, raw, static_cast<int64_t>(n) * 32))
            return kSceneReadShort;
        vertices.resize(static_cast<size_t>(n));
        const uint8_t* p = raw.data();
        for (CVertex& v : vertices) {
            take<int32_t>(p); // the leading 1.0
            v.flags = take<uint32_t>(p);
            v.position.x = take<float>(p);
            v.position.y = take<float>(p);
            v.position.z = take<float>(p);
        }
        // All normals follow all positions, so this loop continues with the pointer where the
        // first one left it.
        for (CVertex& v : vertices) {
            v.normal.x = take<float>(p);
            v.normal.y = take<float>(p);
            v.normal.z = take<float>(p);
        }
    } else {
        uint8_t modes[3];
        float bounds[6];
        if (!scene_io::readExact(stream, modes, 3) || !scene_io::readExact(stream, bounds, sizeof bounds))
            return kSceneReadShort;
        // The 2 covers the flags byte and the byte after it; the 3 added below is the normal.
        // Modes 0, 1 and 2 give 1 + 2 + 4 + 2 = 9, so 12 bytes per vertex in all.
        const int64_t perVertex = axisSize(modes[0]) + axisSize(modes[1]) + axisSize(modes[2]) + 2;
        if (!scene_io::fitsInStream(stream, n, perVertex + 3, kMaxVertices)) {
            qelLogLine("Vertex list: " + std::to_string(n) + " vertices do not fit the data");
            return kSceneReadBadValue;
        }
        std::vector<uint8_t> raw;
        if (!scene_io::readBlock(stream, raw, n * (perVertex + 3)))
            return kSceneReadShort;
        vertices.resize(static_cast<size_t>(n));
        const uint8_t* p = raw.data();
        for (CVertex& v : vertices) {
            float* axes[3] = {&v.position.x, &v.position.y, &v.position.z};
            for (int a = 0; a < 3; ++a) {
                // The bounds hold the three low values first, then the three high ones. In mode 0
                // a byte of 51 between -10 and 10 gives -10 + 0.2 * 20 = -6. The float mode stores
                // an offset from the low value and ignores the high one.
                const float lo = bounds[a], hi = bounds[3 + a];
                if (modes[a] == 0)
                    *axes[a] = lo + static_cast<float>(take<uint8_t>(p)) / 255.0f * (hi - lo);
                else if (modes[a] == 1)
                    *axes[a] = lo + static_cast<float>(take<uint16_t>(p)) / 65535.0f * (hi - lo);
                else
                    *axes[a] = lo + take<float>(p);
            }
            v.flags = take<uint8_t>(p);
            // Not used, but it must be consumed to stay in step with the record size.
            take<uint8_t>(p);
        }
        for (CVertex& v : vertices) {
            v.normal.x = static_cast<float>(take<int8_t>(p)) / 127.0f;
            v.normal.y = static_cast<float>(take<int8_t>(p)) / 127.0f;
            v.normal.z = static_cast<float>(take<int8_t>(p)) / 127.0f;
        }
    }

    if (const int r = readPairs(stream, n, pairsPerVertex, pairs); r != kSceneReadOk)
        return r;
    // Nothing in the list has changed up to here, so a failed read leaves the old vertices and
    // influences intact.
    m_storedValue = value;
    m_vertices = std::move(vertices);
    m_pairs = std::move(pairs);
    m_pairsPerVertex = pairsPerVertex;
    return kSceneReadOk;
}

CVertices* CVertices::joinedWith(const std::vector<const CVertices*>& others) const
{
    // The caller receives ownership of the new list.
    auto* joined = new CVertices();
    joined->m_storedValue = m_storedValue;
    int pairs = m_pairsPerVertex;
    size_t count = m_vertices.size();
    for (const CVertices* other : others) {
        // The widest list sets the count per vertex for the whole result, so no influence is cut
        // off.
        pairs = std::max(pairs, other->m_pairsPerVertex);
        count += other->m_vertices.size();
    }
    joined->m_pairsPerVertex = pairs;
    joined->m_vertices.reserve(count);
    joined->m_pairs.reserve(count * static_cast<size_t>(pairs));
    const auto append = [&](const CVertices& list) {
        const size_t stride = static_cast<size_t>(list.m_pairsPerVertex);
        for (size_t i = 0; i < list.m_vertices.size(); ++i) {
            joined->m_vertices.push_back(list.m_vertices[i]);
            for (size_t k = 0; k < static_cast<size_t>(pairs); ++k) {
                const size_t at = i * stride + k;
                // A narrower list is padded: a vertex with one influence joined to a list with two
                // keeps its own and gains a default one. Each list is read with its own stride.
                joined->m_pairs.push_back(k < stride && at < list.m_pairs.size() ? list.m_pairs[at] : SInflInfo{});
            }
        }
    };
    // This list comes first and keeps its vertex numbers; vertex j of the first other list becomes
    // getVertexCount() + j, and so on in the given order.
    append(*this);
    for (const CVertices* other : others)
        append(*other);
    return joined;
}

int CVertices::write(CStream* stream, int /*flags*/, int /*version*/)
{
    stream->writeInt(m_storedValue);
    stream->writeInt(getVertexCount());
    for (const CVertex& v : m_vertices) {
        // Fills the leading four bytes that the plain read skips.
        stream->writeFloat(1.0f);
        stream->writeInt(static_cast<int32_t>(v.flags));
        stream->writeFloat(v.position.x);
        stream->writeFloat(v.position.y);
        stream->writeFloat(v.position.z);
    }
    for (const CVertex& v : m_vertices) {
        stream->writeFloat(v.normal.x);
        stream->writeFloat(v.normal.y);
        stream->writeFloat(v.normal.z);
    }
    stream->writeInt(m_pairsPerVertex);
    if (m_pairsPerVertex != 0) {
        const size_t total = m_vertices.size() * static_cast<size_t>(m_pairsPerVertex);
        for (size_t i = 0; i < total; ++i) {
            // Missing pairs are written as defaults, so the number of pairs always matches the
            // count written before them.
            const SInflInfo pair = i < m_pairs.size() ? m_pairs[i] : SInflInfo{};
            stream->writeFloat(pair.weight);
            stream->writeInt(pair.bone);
        }
    }
    return 0;
}
