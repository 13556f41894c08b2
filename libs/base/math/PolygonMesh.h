// The editable polygon mesh: faces of any number of corners over shared
// vertices with half-edge connectivity (every corner of a face is a
// half-edge; two opposite half-edges share one edge record) and attribute
// blocks laid out per mesh by a CPolyMeshDescription.
//
// Records live in five tables (faces, loops, edges, half-edges, vertices),
// each one contiguous array with links stored as table indices. Every record
// has a permanent id; removing a record moves the table's last record into
// its place, and the id table maps the ids of moved records to their index.
// Callers hold value handles (CPolyFace, CPolyEdge, CPolyVertex) that carry
// the id and a cached index and stay usable across other insertions and
// removals. A mesh and its handles serve one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "math/VertexLayout.h"

class CPolyMesh;

// Record tables; the number is also what BaseAccessor::getType answers.
enum EPolyTable : int {
    ptFace = 0,
    ptLoop = 1,
    ptEdge = 2,
    ptHalfEdge = 3,
    ptVertex = 4,
};
constexpr int kPolyTableCount = 5;

// Field offsets in bytes inside the records (all int32 unless noted).
namespace PolyField {
// face
constexpr int faceFirstLoop = 4;
constexpr int faceSecondLoop = 8;
constexpr int faceNormal = 12;   // three floats
constexpr int faceDistance = 24; // float
constexpr int faceBlock = 28;
// loop
constexpr int loopFirstHalfEdge = 4;
constexpr int loopFace = 8;
constexpr int loopNext = 12;
constexpr int loopPrevious = 16;
constexpr int loopSize = 20;
// edge
constexpr int edgeFirst = 4;
constexpr int edgeSecond = 8;
constexpr int edgeBlock = 12;
// half-edge
constexpr int heEdge = 4;
constexpr int heVertex = 8;
constexpr int heLoop = 12;
constexpr int heNext = 16;
constexpr int hePrevious = 20;
constexpr int heNextAround = 24;
constexpr int hePreviousAround = 28;
constexpr int heBlock = 32;
// vertex
constexpr int vertexFirstHalfEdge = 4;
constexpr int vertexBlock = 8; // its first 12 bytes are the coordinate triple
constexpr int vertexExtra = 20; // record size beyond the vertex block: 8 + 12 unused
} // namespace PolyField

class CBaseMesh : public ReferenceQelOB {
public:
    CBaseMesh() = default;
};

// The six attribute layouts of a mesh: vertex, edge, edge side, face,
// half-edge and second half-edge. A new description reserves the first 12
// bytes of the vertex layout for the coordinate triple and adds Position.
class CPolyMeshDescription : public ReferenceQelOB {
public:
    CPolyMeshDescription();
    ~CPolyMeshDescription() override;

    DataDescription* getVertexLayout() const { return m_vertex.get(); }
    DataDescription* getEdgeLayout() const { return m_edge.get(); }
    DataDescription* getEdgeSideLayout() const { return m_edgeSide.get(); }
    DataDescription* getFaceLayout() const { return m_face.get(); }
    DataDescription* getHalfEdgeLayout() const { return m_halfEdge.get(); }
    DataDescription* getHalfEdge2Layout() const { return m_halfEdge2.get(); }

    int getVertexSize() const { return m_vertex->getSize(); }
    int getEdgeSize() const { return m_edge->getSize(); }
    int getEdgeSideSize() const { return m_edgeSide->getSize(); }
    int getFaceSize() const { return m_face->getSize(); }
    int getHalfEdgeSize() const { return m_halfEdge->getSize(); }
    int getHalfEdge2Size() const { return m_halfEdge2->getSize(); }

    // Finishes the six layouts.
    void finish();

    // The standard descriptions: built on the first call, the same object on
    // every later one, never released.
    // Vertex: Position, Normal, Flags, UV; face: Material.
    static CPolyMeshDescription* getUVDescription();
    // Vertex: Position, Normal, Flags; half-edge: UV; face: Material.
    static CPolyMeshDescription* getCornerUVDescription();
    // Vertex: Position, Normal, Flags, BoneIndex, BoneWeight; half-edge: UV;
    // face: Material.
    static CPolyMeshDescription* getSkinnedDescription();

private:
    qel_refptr<DataDescription> m_vertex;
    qel_refptr<DataDescription> m_edge;
    qel_refptr<DataDescription> m_edgeSide;
    qel_refptr<DataDescription> m_face;
    qel_refptr<DataDescription> m_halfEdge;
    qel_refptr<DataDescription> m_halfEdge2;
};

// ---------------------------------------------------------------------------
// Handles.

class BaseAccessor {
public:
    BaseAccessor() = default;
    BaseAccessor(const BaseAccessor&) = default;
    BaseAccessor& operator=(const BaseAccessor&) = default;
    ~BaseAccessor() = default;

    virtual int getType() const { return ptFace; }

    void reset()
    {
        m_id = -1;
        m_index = 0;
        m_mesh = nullptr;
    }
    // The record's current index (cached); -1 when the handle names no live
    // record.
    int getIndex() const { return resolve(getType()); }
    bool isValid() const;
    int getId() const { return m_id; }
    CPolyMesh* getMesh() const { return m_mesh; }

    bool operator==(const BaseAccessor& o) const { return m_mesh == o.m_mesh && m_id == o.m_id; }
    bool operator<(const BaseAccessor& o) const { return m_id < o.m_id; }

protected:
    // Refers to the record at the index of the table.
    void bind(CPolyMesh* mesh, int table, int index);
    int resolve(int table) const;

    int32_t m_id = -1;
    mutable int32_t m_index = 0;
    CPolyMesh* m_mesh = nullptr;
};

class CPolyVertex : public BaseAccessor {
public:
    CPolyVertex() = default;
    // Creates a new vertex in the mesh.
    explicit CPolyVertex(CPolyMesh* mesh);
    CPolyVertex(CPolyMesh* mesh, int index);
    // The record the base handle names, read as a vertex.
    explicit CPolyVertex(const BaseAccessor& handle) : BaseAccessor(handle) {}

    int getType() const override { return ptVertex; }

    DataAccess getData() const;
    bool isIsolated() const;
    int getCornerCount() const;
    // Deletes the vertex record; the vertex must have no corners.
    void remove();
};

class CPolyEdge : public BaseAccessor {
public:
    CPolyEdge() = default;
    CPolyEdge(CPolyMesh* mesh, int index);

    int getType() const override { return ptEdge; }

    bool hasFirstSide() const;
    bool hasSecondSide() const;
    // The vertex where the first (or second) half-edge starts.
    CPolyVertex getVertex(bool second) const;
    CPolyVertex getFirstVertex() const { return getVertex(false); }
    CPolyVertex getSecondVertex() const { return getVertex(true); }
    DataAccess getData() const;
    DataAccess getSideData(bool second) const;
};

class CPolyFace : public BaseAccessor {
public:
    CPolyFace() = default;
    // Creates a new face with its loop in the mesh.
    explicit CPolyFace(CPolyMesh* mesh);
    CPolyFace(CPolyMesh* mesh, int index);
    // The record the base handle names, read as a face.
    explicit CPolyFace(const BaseAccessor& handle) : BaseAccessor(handle) {}

    int getType() const override { return ptFace; }

    int getVertexCount() const;
    // The half-edge of the i-th corner; -1 for i outside 0 .. count - 1.
    int getCorner(int i) const;
    CPolyVertex getVertex(int i) const;
    // An empty handle when i is not a corner or the corner has no edge.
    CPolyEdge getEdge(int i) const;
    CVector3 getNormal() const;
    float getPlaneDistance() const;
    DataAccess getData() const;
    DataAccess getCornerData(int i) const;
    DataAccess getCornerData2(int i) const;
    DataAccess getCornerVertexData(int i) const;

    void addVertex(const BaseAccessor& vertex);
    void addVertex(const CPolyVertex& vertex) { addVertex(static_cast<const BaseAccessor&>(vertex)); }
    void setVertex(int i, const BaseAccessor& vertex);
    void setVertex(int i, const CPolyVertex& vertex) { setVertex(i, static_cast<const BaseAccessor&>(vertex)); }
    void swapVertices(int i, int j);
    void removeCorner(int i);
    void removeCornerHalfEdge(int halfEdge);
    // Removes every corner of the face that uses the vertex.
    void removeVertex(const BaseAccessor& vertex);
    // Deletes the face, its loop, its half-edges and the edges they leave
    // empty; the vertices stay. The handle becomes id -1, index -1, no mesh.
    void remove();

private:
    int vertexIndexOf(const BaseAccessor& vertex) const;
};

// ---------------------------------------------------------------------------

class CPolyMesh : public CBaseMesh {
public:
    // The description must outlive the mesh; its layouts must be complete.
    explicit CPolyMesh(CPolyMeshDescription* description);
    ~CPolyMesh() override;
    CPolyMesh(const CPolyMesh&) = delete;
    CPolyMesh& operator=(const CPolyMesh&) = delete;

    int getFaceCount() const { return m_count[ptFace]; }
    int getVertexCount() const { return m_count[ptVertex]; }
    int getCount(int table) const { return m_count[table]; }
    int getCapacity(int table) const { return m_capacity[table]; }
    int getRecordSize(int table) const { return m_recordSize[table]; }
    CPolyMeshDescription* getDescription() const { return m_description; }

    // Appends a record whose only filled field is its id (other bytes are 0).
    int newRecord(int table);
    int newFaceRecord();
    int newLoopRecord();
    int newEdgeRecord();
    int newHalfEdgeRecord();
    int newVertexRecord();
    void initFaceRecord(int index);
    void initLoopRecord(int index);
    void initHalfEdgeRecord(int index);
    void initVertexRecord(int index);

    // Removes the record; the table's last record moves into its place.
    void removeRecord(int table, int index);
    void removeFaceRecord(int index);
    void removeLoopRecord(int index);
    void removeEdgeRecord(int index);
    void removeHalfEdgeRecord(int index);
    void removeVertexRecord(int index);
    // The record now at index, formerly at oldIndex: every link naming
    // oldIndex is rewritten to newIndex. Returns newIndex.
    int renumber(int table, int index, int oldIndex, int newIndex);

    void linkToVertex(int vertex, int halfEdge);
    // vertex -1: the ring of the half-edge's own vertex.
    void unlinkFromVertex(int vertex, int halfEdge);
    void appendToLoop(int loop, int halfEdge);
    void insertAfter(int a, int b);
    // loop -1: the half-edge's own loop.
    void unlinkFromLoop(int loop, int halfEdge);
    void linkEdge(int halfEdge);
    void unlinkEdge(int halfEdge);
    // The edge of a half-edge from a to b, or -1; with eitherDirection also
    // from b to a.
    int findEdge(int a, int b) const;
    int findEdge(int a, int b, bool eitherDirection) const;
    bool isUnreferenced(int table, int index) const;

    void setCapacity(int table, int capacity);
    void copyRecord(int table, int from, int to);
    void dropLastRecord(int table);
    int nextId(int table) { return m_nextId[table]++; }
    // Recomputes the record sizes from the description. A table that holds
    // records keeps its size (its records were laid out with it); returns
    // false when that happened for a table whose size would change.
    bool updateRecordSizes();

    // Debug text: the face's corner vertices and its normal, the vertex's
    // coordinates and faces. The dump operations write it to the log.
    std::string faceText(int face) const;
    std::string vertexText(int vertex) const;
    void dumpFace(int face) const;
    void dumpVertex(int vertex) const;

    // Record access by table index.
    uint8_t* record(int table, int index) const
    {
        return m_records[table] + static_cast<size_t>(index) * static_cast<size_t>(m_recordSize[table]);
    }
    int32_t get(int table, int index, int field) const;
    void set(int table, int index, int field, int32_t value);
    float getFloat(int table, int index, int field) const;
    void setFloat(int table, int index, int field, float value);
    int32_t getRecordId(int table, int index) const { return get(table, index, 0); }
    // The index of the live record with the id, or -1.
    int findId(int table, int id) const;

    // Attribute views of the blocks of a record.
    DataAccess vertexData(int vertex) const;
    DataAccess faceData(int face) const;
    DataAccess edgeData(int edge) const;
    DataAccess edgeSideData(int edge, bool second) const;
    DataAccess halfEdgeData(int halfEdge) const;
    DataAccess halfEdge2Data(int halfEdge) const;

private:
    void computeRecordSizes(int32_t sizes[kPolyTableCount]) const;
    void reallocate(int table, int capacity, int keep);
    void shrinkAfterRemoval(int table, int oldCount);
    void releaseRecordObjects(int table, int index);
    void clearRecordObjects(int table, int index);
    // Follows a link of the record that moved from oldIndex to index: a link
    // naming the record itself now names index.
    static int self(int link, int oldIndex, int index) { return link == oldIndex ? index : link; }

    CPolyMeshDescription* m_description = nullptr;
    int32_t m_capacity[kPolyTableCount] = {};
    int32_t m_count[kPolyTableCount] = {};
    int32_t m_recordSize[kPolyTableCount] = {};
    int32_t m_nextId[kPolyTableCount] = {};
    std::map<int32_t, int32_t> m_ids[kPolyTableCount];
    uint8_t* m_records[kPolyTableCount] = {};
};
