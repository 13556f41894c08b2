// CCSGCombiner: collects the flat polygons of a region of voxels before they
// reach the painter and makes the set smaller. Faces that lie back to back
// on one plane cancel each other; neighbouring coplanar faces of the same
// material, heat and normal merge into larger convex polygons (at most eight
// vertices), dropping vertices on straight edges. Nothing is clipped.
//
// Polygons refer to shared vertices of a vertex dictionary; every vertex
// knows at most eight (polygon, place) references. A merge whose result
// would need a ninth reference at one of its vertices is refused; a polygon
// added at a vertex that already has eight keeps that place unreferenced
// (it is output, but not found through that vertex).
//
//   combiner.setOrigin(regionCorner);
//   combiner.setOptimize(combiner.getOptimizeEnabled());
//   combiner.addPolygon(cell, polygon); ...
//   combiner.output(painter);
//   combiner.clear();
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Hash.h"
#include "containers/SegmentArray.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/mesh/PaintPolygon.h"

class CCSGCombiner;
class CCSGPolygon;
class COstrelPainter;

// The dictionary key of a combiner vertex: a paint vertex relative to the
// combiner's origin, its normal snapped to 1/1024.
using CCSGVertexKey = COstrelPaintVertex;
using CCacheHash_CCSGVertex = CCacheHash_TwoSum<CCSGVertexKey>;

// The key of a vertex moved by shift, with the normal given (the vertex's
// snapped), made word by word from the vertex's words (its producer has just
// written them so; a copy of the whole vertex would read them back in wider
// pieces than they were stored in).
inline void writeCombinerKey(CCSGVertexKey& k, const CIVector3& shift, const COstrelPaintVertex& v, float nx,
                             float ny, float nz)
{
    k.x = v.x + shift.x;
    k.y = v.y + shift.y;
    k.z = v.z + shift.z;
    k.u = v.u;
    k.v = v.v;
    k.layer = v.layer;
    k.nx = nx;
    k.ny = ny;
    k.nz = nz;
    k.colour = v.colour;
}

struct CCSGVertex {
    static constexpr int kMaxReferences = 8;
    CCSGVertexKey key;
    int32_t useCount = 0;
    struct Reference {
        CCSGPolygon* polygon;
        int32_t place;
    } references[kMaxReferences];

    CVector3 position() const { return CVector3(float(key.x) / 1024.0f, float(key.y) / 1024.0f, float(key.z) / 1024.0f); }
};

class CCSGPolygon : public ReferenceQelOB {
public:
    static constexpr int kMaxVertices = 8;

    explicit CCSGPolygon(CCSGCombiner* combiner);
    CCSGPolygon(CCSGCombiner* combiner, const CCSGPolygon& other);
    ~CCSGPolygon() override;
    CQelString getClassName() override { return CQelString(u"CCSGPolygon"); }

    // Places from n up to the old count lose their references and become -1.
    void setVertexCount(int n);
    // Moves place i's reference from its old vertex to the new one (-1
    // clears). False when the new vertex has no room for a reference: the
    // place then holds the vertex unreferenced.
    bool setVertex(int i, int vertex);
    int getVertex(int i) const { return m_vertices[i]; }
    int getCount() const { return m_count; }
    // Unit normal (v[i1] - v[i0]) x (v[i2] - v[i0]) of those places.
    CVector3 computeNormal(int i0, int i1, int i2) const;
    void print() const;

    int32_t m_material = 0;
    float m_heat = 0.0f;
    CVector3 m_normal;

private:
    friend class CCSGCombiner;
    void dropReference(int place);

    int32_t m_count = 0;
    int32_t m_vertices[kMaxVertices];
    bool m_referenced[kMaxVertices] = {};
    CCSGCombiner* m_combiner;
    CCSGPolygon* m_next = nullptr;
    CCSGPolygon* m_prev = nullptr;
    bool m_member = false;
};

class CCSGCombiner : public ReferenceQelOB {
public:
    static constexpr int kDictionarySize = 602057;
    static constexpr int kPoolKeep = 65536;

    // voxelSize: the world's voxel size, handed to the painters by output;
    // dictionarySize: the vertex dictionary's slots (a combiner of small
    // regions takes fewer, so its look-ups stay in the processor's caches).
    explicit CCSGCombiner(float voxelSize = 0.25f, int dictionarySize = kDictionarySize);
    ~CCSGCombiner() override;
    CCSGCombiner(const CCSGCombiner&) = delete;
    CCSGCombiner& operator=(const CCSGCombiner&) = delete;
    CQelString getClassName() override { return CQelString(u"CCSGCombiner"); }

    void setOrigin(const CIVector3& origin) { m_origin = origin; }
    const CIVector3& getOrigin() const { return m_origin; }
    void setOptimize(bool on)
    {
        if (on)
            settle();
        m_optimize = on;
    }
    bool getOptimize() const { return m_optimize; }
    void setOptimizeEnabled(bool on) { m_optimizeEnabled = on; }
    bool getOptimizeEnabled() const { return m_optimizeEnabled; }
    void setVoxelSize(float size) { m_voxelSize = size; }
    float getVoxelSize() const { return m_voxelSize; }

    // Vertex positions relative to the voxel cell.
    void addPolygon(const CIVector3& cell, const COstrelPaintPolygon& polygon);
    // addPolygon for a quad, kept waiting as it is without its corner-by-
    // corner tests when its four corners lie apart and share one normal
    // (the block faces' merged rectangles); any other quad goes through
    // addPolygon.
    void addQuad(const CIVector3& cell, const COstrelPaintPolygon& quad);
    // addQuad for a quad whose four corners the caller knows to lie apart
    // and to share one normal, given snapped (nx, ny, nz): false, with
    // nothing kept, unless such a quad waits for output (hand it to addQuad
    // then).
    bool addApartQuad(const CIVector3& cell, const COstrelPaintPolygon& quad, float nx, float ny, float nz)
    {
        CIVector3 shift;
        CCSGVertexKey* keys = addApartQuadKeys(cell, quad.material, quad.heat, shift);
        if (!keys)
            return false;
        for (int i = 0; i < 4; ++i)
            writeCombinerKey(keys[i], shift, quad.vertex[i], nx, ny, nz);
        return true;
    }
    // addApartQuad for a caller that writes the four keys itself, as
    // writeCombinerKey writes them with the shift set here (the cell
    // relative to the origin, in 1/1024): the keys to write, or null, with
    // nothing kept, unless such a quad waits for output.
    CCSGVertexKey* addApartQuadKeys(const CIVector3& cell, int32_t material, float heat, CIVector3& shift)
    {
        if (!waitsForOutput())
            return nullptr;
        SPendingPolygon& q = m_pending.emplace_back();
        q.material = material;
        q.heat = heat;
        q.shift = shiftOf(cell);
        q.count = 4;
        shift = q.shift;
        return q.keys;
    }
    // A normal's component as the keys hold it (snapped to 1/1024).
    static float snappedNormal(float v);
    // Whether the four corners of a quad lie at four different places.
    static bool cornersApart(const COstrelPaintVertex* v)
    {
        const auto apart = [v](int i, int j) { return v[i].x != v[j].x || v[i].y != v[j].y || v[i].z != v[j].z; };
        return apart(0, 1) && apart(0, 2) && apart(0, 3) && apart(1, 2) && apart(1, 3) && apart(2, 3);
    }
    int addVertex(const CIVector3& cell, const COstrelPaintVertex& vertex);
    void optimizePolygon(CCSGPolygon* polygon);
    CCSGPolygon* mergePolygons(CCSGPolygon* a, CCSGPolygon* b, int edgeA, int edgeB, bool& merged);
    int findOppositeVertex(int vertex);
    bool isConvex(const int* loop, int count) const;
    bool isOnSegment(int a, int b, int c) const;
    void removeVertexReference(int vertex, CCSGPolygon* polygon);
    void output(COstrelPainter& painter);
    void clear();
    void printVertices() const;

    int getVertexCount() const
    {
        settle();
        return m_vertexCount;
    }
    int getPolygonCount() const
    {
        settle();
        return m_polygonCount;
    }
    CCSGPolygon* getFirstPolygon() const
    {
        settle();
        return m_first;
    }
    static CCSGPolygon* nextPolygon(const CCSGPolygon* p) { return p->m_next; }
    CCSGVertex& vertex(int i) const
    {
        settle();
        return m_pool[i];
    }
    // Merges refused for want of room in a vertex's references.
    int getRefusedMerges() const { return m_refusedMerges; }

private:
    friend class CCSGPolygon;
    // A polygon as addPolygon prepared it: its distinct vertex keys in order
    // (fewer than three: the vertices are kept, the polygon is not), class,
    // heat and what the keys' positions were moved by (the cell relative to
    // the origin, in 1/1024): its normal is taken from the positions as
    // given when it is filed, as output paints pending polygons without it.
    // Only the first count keys are ever read: they are left unset until
    // addPolygon writes them (a polygon is made for every face quad).
    struct SPendingPolygon {
        SPendingPolygon() {}
        int32_t material = 0;
        float heat = 0.0f;
        CIVector3 shift{0, 0, 0};
        int32_t count = 0;
        union {
            CCSGVertexKey keys[4];
        };
    };
    // The normal of a pending polygon of three or more keys, from the
    // positions as added (relative to their cell).
    static CVector3 pendingNormal(const SPendingPolygon& q);
    // Polygons added while nothing is optimised and nothing is in the
    // dictionary wait in m_pending: output paints them as they are, which is
    // what the dictionary and polygon list would give. Anything that looks
    // at the vertices or polygons, or turns optimising on, first files them
    // (settle), in their order, as addPolygon would have.
    void settle() const
    {
        if (!m_pending.empty())
            const_cast<CCSGCombiner*>(this)->fileAll();
    }
    // Whether a polygon added now waits in m_pending.
    bool waitsForOutput() const { return !m_optimize && !m_first && m_vertexCount == 0; }
    void fileAll();
    void filePolygon(const SPendingPolygon& q);
    // What a vertex of the cell is moved by (the cell relative to the
    // origin, in 1/1024), and the key of a vertex so moved (normal snapped).
    CIVector3 shiftOf(const CIVector3& cell) const
    {
        return CIVector3((cell.x - m_origin.x) * 1024, (cell.y - m_origin.y) * 1024, (cell.z - m_origin.z) * 1024);
    }
    CCSGVertexKey keyOf(const CIVector3& shift, const COstrelPaintVertex& vertex) const;
    int fileKey(const CCSGVertexKey& key);
    std::vector<SPendingPolygon> m_pending;
    std::vector<SPendingPolygon> m_filing;
    void appendPolygon(CCSGPolygon* p);
    void removePolygon(CCSGPolygon* p);
    int findKey(const CCSGVertexKey& key);
    bool roomForMerge(const int* loop, int count, const CCSGPolygon* a, const CCSGPolygon* b) const;

    CLinearHash<CCSGVertexKey, int, CCacheHash_CCSGVertex, true, 4> m_dictionary;
    CIVector3 m_origin{0, 0, 0};
    bool m_optimize = false;
    bool m_optimizeEnabled = true;
    float m_voxelSize;
    Defrag_SegmentArray<CCSGVertex, 13, 10> m_pool;
    int m_vertexCount = 0;
    CCSGPolygon* m_first = nullptr;
    CCSGPolygon* m_last = nullptr;
    int m_polygonCount = 0;
    int m_refusedMerges = 0;
};
