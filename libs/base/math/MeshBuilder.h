// Builders of the polygon mesh: bulk attribute edits, triangulation and
// reversal of faces, fans, polygons and bridges made from sequences of
// vertices and edges, grids over parametric surfaces and over the sides of a
// cube, and a terrain grid from a height array with an optional cell mask and
// a skirt.
//
// Every function takes the mesh first and, where it creates faces, an
// optional list to which each new face handle is appended in creation order.
// New vertices are made with CPolyVertex(mesh), new faces with
// CPolyFace(mesh) and addVertex per corner. Position is attribute kind 0,
// Normal kind 1 and UV kind 16; an attribute the vertex layout lacks is not
// written.
#pragma once

#include <utility>
#include <vector>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "math/Matrix.h"
#include "math/PolygonMesh.h"
#include "math/Vector.h"

using CPolyFaceList = std::vector<CPolyFace>;
using CPolyVertexList = std::vector<CPolyVertex>;

// A sequence of handles: reset first, then next() while hasNext().
class AccessorSequence {
public:
    virtual ~AccessorSequence() = default;
    virtual BaseAccessor next() = 0;
    virtual bool hasNext() = 0;
    virtual void reset() = 0;
};

// A sequence over a list of handles held by value.
template <class Handle>
class HandleListSequence : public AccessorSequence {
public:
    HandleListSequence() = default;
    explicit HandleListSequence(std::vector<Handle> handles) : m_handles(std::move(handles)) {}
    void add(const Handle& h) { m_handles.push_back(h); }
    BaseAccessor next() override { return m_handles[m_position++]; }
    bool hasNext() override { return m_position < m_handles.size(); }
    void reset() override { m_position = 0; }

private:
    std::vector<Handle> m_handles;
    size_t m_position = 0;
};

// A sequence of edges given by their two vertices: advance() moves to the
// next edge (the first call to the first one) and answers false at the end.
class EdgeSequence {
public:
    virtual ~EdgeSequence() = default;
    virtual CPolyVertex firstVertex() = 0;
    virtual CPolyVertex secondVertex() = 0;
    virtual bool advance() = 0;
    virtual void reset() = 0;
};

// The edges between consecutive vertices of a polyline.
class PolylineEdgeSequence : public EdgeSequence {
public:
    explicit PolylineEdgeSequence(std::vector<CPolyVertex> vertices) : m_vertices(std::move(vertices)) {}
    CPolyVertex firstVertex() override { return m_vertices[m_edge]; }
    CPolyVertex secondVertex() override { return m_vertices[m_edge + 1]; }
    bool advance() override
    {
        m_edge = m_started ? m_edge + 1 : 0;
        m_started = true;
        return m_edge + 1 < m_vertices.size();
    }
    void reset() override
    {
        m_edge = 0;
        m_started = false;
    }

private:
    std::vector<CPolyVertex> m_vertices;
    size_t m_edge = 0;
    bool m_started = false;
};

class PointTransform {
public:
    virtual ~PointTransform() = default;
    virtual CVector3 transform(const CVector3& p) const = 0;
};

// The shape description family of the grid builders.
struct STransformInfo {
    CVector3 position;
    CVector3 size = CVector3(1.0f, 1.0f, 1.0f);
    CMatrix matrix;
    virtual ~STransformInfo() = default;
};

struct SBoxTransform : STransformInfo {
    int nu = 1;
    int nv = 1;
    int nw = 1;
    bool flip = false;
};

struct SObjectInfo : SBoxTransform {
    // Maps a parameter point to a position; the base form is the identity.
    virtual CVector3 getPosition(const CVector3& p) const { return p; }
    virtual CVector3 getPoint(const CVector3& p) const { return getPosition(p); }
    virtual CVector3 getNormal(const CVector3& direction, const CVector3& position) const
    {
        return getPosition(direction);
    }
};

// A surface grid of nu x nv segments. Border lists, when set, need nu + 1
// (bottom, top) or nv + 1 (left, right) entries: empty handles collect the
// border's vertices, valid handles are reused, so neighbouring grids can
// share a border. A list shorter than that is not used.
struct SPlaneInfo : SObjectInfo {
    Array<CPolyVertex>* bottom = nullptr;
    Array<CPolyVertex>* top = nullptr;
    Array<CPolyVertex>* left = nullptr;
    Array<CPolyVertex>* right = nullptr;
};

// One side (0 .. 5) of the unit cube, mapped into space by the shape.
struct SCubeInfo : SPlaneInfo {
    const SObjectInfo* shape = nullptr;
    int side = 0;
    // The side's point of the parameter, handed to the shape (returned
    // as it is without a shape).
    CVector3 getPosition(const CVector3& p) const override;
};

struct SHeightfieldInfo {
    float sizeX = 1.0f;
    float sizeZ = 1.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float originZ = 0.0f;
    bool skirt = false;
};

// Every face gets the object in that object attribute of its face block.
void setFaceObjectAttribute(CPolyMesh* mesh, int kind, ReferenceQelOB* object);
// Rewrites a three-component vertex attribute: as a point a' = T(a), as a
// direction a' = T(p + a) - T(p) with p the vertex's Position.
void transformVertexAttribute(AccessorSequence& vertices, const PointTransform& transform, bool asDirection,
                              int kind);
// Rewrites a direction attribute through a probe of the given step length,
// scaled back to the attribute's length; a zero attribute stays zero.
void transformVertexDirection(AccessorSequence& vertices, const PointTransform& transform, float step, int kind);
void removeFaces(AccessorSequence& faces);
// Adds the fan triangles (0, i - 1, i) of every face with more than two
// corners; the source faces stay.
void triangulateFaces(CPolyMesh* mesh, AccessorSequence& faces, CPolyFaceList* out);
// Adds a copy of every face with the corners in reverse order.
void reverseFaces(CPolyMesh* mesh, AccessorSequence& faces, CPolyFaceList* out);
// Adds a copy of every face over the same vertices in the same order.
void duplicateFaces(CPolyMesh* mesh, AccessorSequence& faces, CPolyFaceList* out);
// A triangle fan over the vertices, or one polygon of them (three or more).
void facesFromVertices(CPolyMesh* mesh, AccessorSequence& vertices, bool fan, bool reverse, CPolyFaceList* out);
// Rows of quadrilaterals between matching edges of the two sequences; with
// more than one segment the ends of the a edges own columns of new vertices
// that neighbouring strips share.
void bridgeEdges(CPolyMesh* mesh, int segments, EdgeSequence& a, EdgeSequence& b, CPolyFaceList* out);
void makeSurfaceGrid(CPolyMesh* mesh, const SPlaneInfo& info, CPolyFaceList* out);
void makeCubeSide(CPolyMesh* mesh, const SCubeInfo& info, CPolyFaceList* out);
// The six sides of the unit cube mapped by the shape, sharing the vertices
// along their common edges.
void makeCube(CPolyMesh* mesh, const SObjectInfo& shape, CPolyFaceList* out);
// Terrain grid: height (row r, column c) = heights.get(c, r). The optional
// mask holds one entry per cell (column c, row r for the cell between
// columns c, c + 1 and rows r, r + 1); entries outside it are disabled.
// Nothing is made for arrays below 2 x 2.
void makeHeightfield(CPolyMesh* mesh, const SHeightfieldInfo& info, const Array2D<float>& heights,
                     const Array2D<bool>* mask);
// count = info.nu vertices on the circle of radius 0.5 around (0.5, 0.5) of
// the parameter square, one per 1 / count of a turn, mapped by getPosition.
void makeCirclePoints(CPolyMesh* mesh, const SPlaneInfo& info, CPolyVertexList& out);
