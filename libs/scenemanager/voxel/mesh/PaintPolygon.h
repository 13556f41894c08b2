// The polygon record every voxel geometry producer fills and hands to a
// painter (COstrelPaintPolygon), and the packed keys of the painter's and the
// polygon combiner's hash tables with their hashers.
//
// Positions are block-local integers in 1/1024 voxel; a polygon has three or
// four vertices. A face normal is (c1 - c0) x (c2 - c0), which points into
// the solid with the producers' winding; stored vertex normals are its
// negation.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "containers/Hash.h"
#include "math/Vector.h"

// One vertex of a paint polygon; also the layout of the painter's vertex key
// and of the combiner's vertex key (ten 32-bit words).
struct COstrelPaintVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    float u = 0.0f;
    float v = 0.0f;
    int32_t layer = 0;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;

    CVector3 position() const { return CVector3(float(x), float(y), float(z)); }
    CVector3 normal() const { return CVector3(nx, ny, nz); }
    void setNormal(const CVector3& n)
    {
        nx = n.x;
        ny = n.y;
        nz = n.z;
    }
    // Whole-word equality (floats by their bits, as the hash tables compare).
    bool operator==(const COstrelPaintVertex& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
    bool operator<(const COstrelPaintVertex& o) const { return std::memcmp(this, &o, sizeof(*this)) < 0; }
};
static_assert(sizeof(COstrelPaintVertex) == 40, "a paint vertex is ten 32-bit words");
static_assert(std::is_trivially_copyable_v<COstrelPaintVertex>);

// A texture rectangle of a material face: corners (u0, v0) and (u1, v1) and
// the layer. The trim is the (s, t) range of the rectangle outside of which
// the alpha test passes no sample (the whole range for an opaque region).
// The card is the quad a foliage card is drawn over: corner q at (card[2q],
// card[2q + 1]), counterclockwise from near (0, 0) like the slots of a whole
// card; the trim's rectangle, or a slanted quad within the region that keeps
// clearly less of a sprite with slanted sides (CUploadAlpha::trim).
struct COstrelTextureRect {
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
    int32_t layer = 0;
    float trimS0 = 0.0f;
    float trimT0 = 0.0f;
    float trimS1 = 1.0f;
    float trimT1 = 1.0f;
    float card[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
};

struct COstrelPaintPolygon {
    COstrelPaintVertex vertex[4];
    int32_t material = 0;
    float heat = 0.0f;
    int32_t count = 0;
    uint8_t collide = 1;
    uint8_t diagonal02 = 1;
    uint8_t uniqueVertices = 0;
    uint8_t flatNormals = 0;
    uint8_t backMirrored = 1;

    // The face normal of vertices 0..2 (positions / 1024), normalised unless
    // shorter than 0.00001, written into the normal of every vertex.
    void calcPolygonNormal();
    // Vertex i gets u = u0 + (u1 - u0) s, v = v0 + (v1 - v0) t and the layer.
    void setTextureRect(int i, const COstrelTextureRect& rect, float s, float t);
    // Keeps a vertex only when it lies farther than d voxels from the vertex
    // kept before it; the kept vertices move to the front.
    void dropCloseVertices(float d);
    // The face normal of vertices 0..2 without writing it.
    CVector3 faceNormal() const;
};

// The painter's vertex key: position including the voxel origin.
using COstrelPolygonInfoPoint = COstrelPaintVertex;
using CCacheHash_OstrelPolygonInfoPoint = CCacheHash_TwoSum<COstrelPolygonInfoPoint>;

// The painter's smoothing-group key: an absolute position in 1/1024 voxel
// (back faces use x + 127).
struct COstrelPolygonInfoPoint_CorrectNormal {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    bool operator==(const COstrelPolygonInfoPoint_CorrectNormal& o) const
    {
        return x == o.x && y == o.y && z == o.z;
    }
    bool operator<(const COstrelPolygonInfoPoint_CorrectNormal& o) const
    {
        return std::memcmp(this, &o, sizeof(*this)) < 0;
    }
};
static_assert(sizeof(COstrelPolygonInfoPoint_CorrectNormal) == 12);
using CCacheHash_OstrelPolygonInfoPoint_CorrectNormal = CCacheHash_TwoSum<COstrelPolygonInfoPoint_CorrectNormal>;
