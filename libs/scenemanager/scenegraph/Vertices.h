// The vertex list of a group (CVertices) with its records (CVertex) and the
// per-vertex bone influences (SInflInfo). The stored geometry of a group
// shares one list through corner indices. Stream forms: the plain form
// (read and written) and the quantised form (read only, reader flag 0x200).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/QelOB.h"
#include "math/Vector.h"

class CGroup;
class CStream;

struct CVertex {
    // Bit 0x4: the vertex has its own normal (else the face normal is used);
    // bit 0x1: its position is given in the grandparent group's space.
    static constexpr uint32_t kFlagParentSpace = 0x1;
    static constexpr uint32_t kFlagOwnNormal = 0x4;

    uint32_t flags = 0;
    // Read and written by the corner value accessors; not stored in streams.
    float value = 0.0f;
    CVector3 position;
    CVector3 normal;
};

struct SInflInfo {
    float weight = 0.0f;
    int32_t bone = 0;
};

class CVertices : public ReferenceQelOB {
public:
    // Reader flag of the quantised form.
    static constexpr int kReadQuantised = 0x200;
    // The most vertices and influences a stream may announce; a list beyond
    // these is refused before anything is allocated.
    static constexpr int64_t kMaxVertices = int64_t(1) << 24;
    static constexpr int64_t kMaxPairs = int64_t(1) << 26;

    CVertices() = default;
    explicit CVertices(CGroup* owner) : m_owner(owner) {}
    ~CVertices() override = default;
    // A new list without a group (count 0 for the caller).
    static CVertices* create() { return new CVertices(); }

    // Plain form, or the quantised form under kReadQuantised. Answers
    // kSceneReadOk, kSceneReadShort (the stream ended inside the list) or
    // kSceneReadBadValue (a negative count, or more vertices or influences
    // than the bytes left could hold); on an error the list is unchanged.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    // Vertex lists are not part of documents.
    void exchange(CTypeInterface*) override {}

    int getVertexCount() const { return static_cast<int>(m_vertices.size()); }
    // Resizes the list keeping the common prefix (new records zero), then the
    // influences to count x pairs per vertex. Negative counts become 0.
    void setVertexCount(int n);
    int getPairsPerVertex() const { return m_pairsPerVertex; }
    void setPairsPerVertex(int k);

    // Appends a vertex with flags 0 and answers its index; the normal is zero
    // unless given.
    int addVertex(const CVector3& position);
    int addVertex(float x, float y, float z) { return addVertex(CVector3(x, y, z)); }
    int addVertex(const CVector3& position, const CVector3& normal);
    // Replaces the list by vertices at the positions (flags 0, zero normals).
    void setPositions(std::initializer_list<CVector3> positions);

    bool isValidIndex(uint32_t index) const { return index < m_vertices.size(); }
    CVertex& vertex(uint32_t index) { return m_vertices[index]; }
    const CVertex& vertex(uint32_t index) const { return m_vertices[index]; }
    std::vector<CVertex>& vertices() { return m_vertices; }
    const std::vector<CVertex>& vertices() const { return m_vertices; }
    // Influence k of vertex v is element v x pairs per vertex + k.
    std::vector<SInflInfo>& pairs() { return m_pairs; }
    const std::vector<SInflInfo>& pairs() const { return m_pairs; }

    // A new list without owner: these vertices followed by those of each
    // other list, with as many influences per vertex as the widest of them
    // (missing ones empty) and this list's stored value.
    CVertices* joinedWith(const std::vector<const CVertices*>& others) const;

    // For every persistent child of the owning group, corner index i becomes
    // table[i]; indices outside the table are left alone.
    void remapIndices(const std::vector<uint32_t>& table);

    CGroup* getOwner() const { return m_owner; }
    int32_t getStoredValue() const { return m_storedValue; }
    void setStoredValue(int32_t value) { m_storedValue = value; }

private:
    int m_pairsPerVertex = 0;
    CGroup* m_owner = nullptr;
    int32_t m_storedValue = 0;
    std::vector<CVertex> m_vertices;
    std::vector<SInflInfo> m_pairs;
};

namespace scene_io {
// Bytes between the read position and the end of the stream when the stream
// knows its size, else -1.
int64_t bytesLeft(CStream* stream);
// True when count records of recordSize bytes fit into what is left (always
// true when that is unknown) and count is within 0..limit; 64-bit products.
bool fitsInStream(CStream* stream, int64_t count, int64_t recordSize, int64_t limit);
// Reads exactly n bytes; false on a short read.
bool readExact(CStream* stream, void* target, int64_t n);
bool skipExact(CStream* stream, int64_t n);
// Reads exactly n bytes into out, growing it as the bytes arrive.
bool readBlock(CStream* stream, std::vector<uint8_t>& out, int64_t n);
} // namespace scene_io
