// The voxel painter: the sink of every voxel geometry producer (node types,
// the polygon combiner, the marching-cubes polygoniser). It shares vertices
// and smooths normals through two hash tables taken from the shared grids,
// compresses vertices into one pool per global material and turns the pools
// into scene meshes.
//
// COstrelPainter is the abstract base with the triangle-texturing front end
// (paintTriangle); CStdOstrelPainter is the implementation.
//
// Threads: painting, binding and releasing run on the main thread only. The
// shared grids are not locked: a grid cell belongs to one live painter at a
// time (binding a cell that is bound is refused with an assertion report).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "containers/Array.h"
#include "containers/Hash.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/types/MaterialTypes.h"

class CGlobalMaterialInstance;
class CMatrix;
class COneMeshData;
class COstrelController;
class COstrelMaterialInfo;
struct SGlobalMaterial;

namespace scenemanager {
class SceneManager;
class TriMesh;
} // namespace scenemanager

// Not read by the painter; kept for the producers.
class COstrelPainterInternData : public ReferenceQelOB {
public:
    COstrelPainterInternData();
    CQelString getClassName() override { return CQelString(u"COstrelPainterInternData"); }
    float a = 0.5f;
    float b = 0.5f;
    struct Entry {
        float p[3];
        int32_t i[3];
    } entry[3];
};

// One smoothing group: the summed (negated) face normals at one position and
// up to eight member vertices.
struct COstrelPolygonInfoPoint_NormalInfo {
    static constexpr int kMaxMembers = 8;
    float sum[3] = {0, 0, 0};
    int32_t count = 0;
    int32_t vertex[kMaxMembers] = {};
    CGlobalMaterialInstance* instance[kMaxMembers] = {};
};

// What the terrain mesher hands the polygoniser and paintTriangle.
// cornerWeights points at the weight record of the cube's corner 0; a
// record holds materialCount floats, and the records of the neighbouring
// samples are weightStride[axis] floats apart.
struct TOstrelMesherState {
    int materialCount = 0;
    const float* cornerWeights = nullptr;
    int weightStride[3] = {0, 0, 0};
    // Three records of materialCount floats: the weights of the corners of
    // the triangle being painted (written by the polygoniser).
    std::vector<float> triangleWeights[3];
    // Material index -> block-material id.
    std::vector<int32_t> blockMaterials;
    bool normalsOnly = false;
    bool forceTop = false;
    int groundCover = 0;
    float heat = 0.0f;

    // Sizes the three triangle weight records.
    void setMaterialCount(int count);
};

// What addVertex knows of the polygon a vertex belongs to.
struct TOstrelVertexContext {
    CGlobalMaterialInstance* pool = nullptr;
    CVector3 faceNormal;
    bool backFace = false;
    bool uniqueVertices = false;
    bool flatNormals = false;
    float heat = 0.0f;
    COstrelMaterialInfo* material = nullptr;
    int32_t blockMaterial = 0;
    SGlobalMaterial* global = nullptr;
    // The polygon's collision flag: its triangles go to ranges of their own.
    bool collide = true;
};

class COstrelPainter : public ReferenceQelOB {
    using SetBlockFunction = void (*)(COstrelPainter*, const CIVector3&, float);

public:
    explicit COstrelPainter(COstrelController* controller);
    ~COstrelPainter() override;
    CQelString getClassName() override { return CQelString(u"COstrelPainter"); }

    virtual void paintPolygon(const COstrelPaintPolygon& polygon) = 0;
    virtual void emptyHookA(void*) {}
    virtual void correctNormal(const COstrelPaintVertex& vertex) = 0;
    // p0..p2: block-local positions in voxels. Textures the triangle from
    // the controller's material tables (only normal corrections without a
    // controller).
    virtual void paintTriangle(const CVector3& p0, const CVector3& p1, const CVector3& p2,
                               TOstrelMesherState& context);
    // The voxel origin and size of the geometry that follows: world
    // position = p * size + origin * size.
    virtual float getVoxelSize() { return m_voxelSize[0]; }
    virtual CVector3 toWorld(const CVector3& p);
    virtual void setBlock(const CIVector3& origin, float size);
    virtual void getBlock(CIVector3& origin, float& size);
    // setBlock for producers that place the painter at every cell they walk:
    // where the painter's type keeps this class's setBlock, what it does
    // inline, without the call; otherwise the painter's own setBlock.
    void placeAtBlock(const CIVector3& origin, float size)
    {
        if (keepsOwnSetBlock())
            placeBlock(origin, size);
        else
            setBlock(origin, size);
    }
    // True when the painter's setBlock is this class's (taken by the first
    // painter's constructor, while its type is this class): then only the
    // last of several setBlock calls in a row can be seen.
    bool keepsOwnSetBlock()
    {
        const SetBlockFunction own = s_ownSetBlock.load(std::memory_order_relaxed);
        return own && setBlockFunction() == own;
    }
    // Records the triangle ranges painted for an owner; nothing here.
    virtual void setOneMeshData(COneMeshData* owner) {}

    COstrelController* getController() const { return m_controller; }
    const CIVector3& getVoxelOrigin() const { return m_voxelOrigin; }
    // The dominant material index of the last painted triangle's first corner.
    int getDominant() const { return m_dominant[0]; }

protected:
    // What this class's setBlock does.
    void placeBlock(const CIVector3& origin, float size)
    {
        m_voxelOrigin = origin;
        m_voxelSize[0] = m_voxelSize[1] = m_voxelSize[2] = size;
        m_worldOffset = CVector3(size * float(origin.x), size * float(origin.y), size * float(origin.z));
    }

    qel_refptr<COstrelPainterInternData> m_internData;
    CIVector3 m_voxelOrigin{0, 0, 0};
    float m_voxelSize[3] = {0, 0, 0};
    CVector3 m_worldOffset{0, 0, 0};
    Array<int> m_dominant;
    COstrelController* m_controller;

private:
    // The function a call of setBlock reaches for this painter, by g++'s
    // bound member functions (a load from the painter's table, no call);
    // null where the compiler has no such form.
    SetBlockFunction setBlockFunction()
    {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
        return reinterpret_cast<SetBlockFunction>(this->*(&COstrelPainter::setBlock));
#pragma GCC diagnostic pop
#else
        return nullptr;
#endif
    }
    static std::atomic<SetBlockFunction> s_ownSetBlock;
};

// The shared hash tables: for vertex keys and for smoothing-group keys, a
// 5 x 5 grid each, indexed [column + row * 5]. Columns 0 and 1 serve the two
// mesh working slots, column 4 synchronous meshing; rows are the painter
// roles (0 solid, 1..3 reduced detail, 4 water). Each table is allocated
// when its cell is first bound.
using CPainterVertexHash = CLinearHash<COstrelPolygonInfoPoint, int, CCacheHash_OstrelPolygonInfoPoint, true, 4>;
using CPainterNormalHash =
    CLinearHash<COstrelPolygonInfoPoint_CorrectNormal, int, CCacheHash_OstrelPolygonInfoPoint_CorrectNormal, true, 4>;

class CPainterHashGrids {
public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 5;
    // The slots a table starts with; it grows with its keys, up to the
    // cell's bucket count.
    static constexpr int kStartBuckets = 65521;

    // The most buckets of a cell's tables (0 for the cells that stay empty).
    static int bucketCount(int column, int row);
    // Bytes of the two tables of every cell at their specified sizes (slots
    // only; the key stores grow with use).
    static int64_t specifiedBytes();
    // Bytes the tables allocated so far take (slots and key stores).
    static int64_t allocatedBytes();
    static int allocatedTableCount();
    // Frees every table (program exit or tests); no cell may be bound.
    static void destroy();
    // The tables are a cache of the meshing: a cell that no painter holds
    // is made again (empty) when it is next bound. dropIdle frees the
    // tables of the cells that nobody bound since its previous call (nor
    // held bound at it) and of the unbound cells whose last block would
    // have fitted into a quarter of a table that grew,
    // dropUnbound those of every cell not bound now; both give the bytes
    // freed. Main thread.
    static int64_t dropIdle();
    static int64_t dropUnbound();
    // For the streaming budget, main thread: the bytes of one grid
    // column's tables (a working slot's; a bound cell's as they were at its
    // binding, since its painter may grow them on a worker meanwhile),
    // whether a cell of the column is bound, and the drop of the cells not
    // bound now outside the column (-1: all of them).
    static int64_t columnBytes(int column);
    static bool isColumnBound(int column);
    static int64_t dropUnboundOutside(int column);

    // Takes the cell for a painter: resets its two tables (allocating them
    // on first use) and marks it bound. Refused (false, assertion report)
    // off the main thread, for an empty or unknown cell, and for a cell that
    // is bound.
    static bool bind(int column, int row, CPainterVertexHash*& vertices, CPainterNormalHash*& normals);
    static void release(int column, int row);
    static bool isBound(int column, int row);
};

class CStdOstrelPainter : public COstrelPainter {
public:
    static constexpr int kMaxPoolVertices = 0x3FFFF8;
    static constexpr int kGroundCoverMaterial = 202;

    // hashRow -1: bound later (bindHashTables).
    CStdOstrelPainter(scenemanager::SceneManager* scene, COstrelController* controller, int hashColumn, int hashRow,
                      const CIVector3& blockCoord);
    ~CStdOstrelPainter() override;
    CQelString getClassName() override { return CQelString(u"CStdOstrelPainter"); }

    void paintPolygon(const COstrelPaintPolygon& polygon) override;
    void correctNormal(const COstrelPaintVertex& vertex) override;
    void setOneMeshData(COneMeshData* owner) override;

    virtual int addVertex(TOstrelVertexContext& context, const COstrelPaintVertex& vertex,
                          const COstrelPaintVertex& previous, const COstrelPaintVertex& next);
    // Releases the meshes of the list, then appends a mesh of every pool
    // that has triangles not deleted.
    virtual void collectMeshes(std::vector<qel_refptr<scenemanager::TriMesh>>& meshList, bool container);
    virtual void emptyHookB() {}

    bool bindHashTables(int column, int row);
    void releaseHashTables();
    bool isBound() const { return m_bound; }
    bool hasPainted() const { return m_hasPainted; }

    CGlobalMaterialInstance* getMaterialInstance(int globalIndex);
    // Null when the pool was never used.
    CGlobalMaterialInstance* findMaterialInstance(int globalIndex) const;
    int getMaterialInstanceCount() const { return int(m_instances.size()); }
    void sumMaterialTypeCounts(int32_t out[QEL_MAT_COUNT]) const;
    void emitTriangle(CGlobalMaterialInstance* pool, int globalMaterial, const TOstrelVertexContext& context, int i0,
                      int i1, int i2);

    const CIVector3& getBlockCoord() const { return m_blockCoord; }
    const CVector3& getPoolOrigin() const { return m_poolOrigin; }
    int getNormalInfoCount() const { return m_normalInfoCount; }
    int getNormalInfoCapacity() const { return int(m_normalPages.size()) * kNormalInfoPage; }
    const COstrelPolygonInfoPoint_NormalInfo& getNormalInfo(int i) const { return normalInfo(i); }
    CPainterVertexHash* getVertexHash() const { return m_vertexHash; }
    CPainterNormalHash* getNormalHash() const { return m_normalHash; }

    // The smoothing group of an absolute position key, created empty when
    // missing; null while unbound.
    COstrelPolygonInfoPoint_NormalInfo* findSharedVertex(int32_t x, int32_t y, int32_t z);
    // The bytes of the smoothing records' pages all painters hold now: a
    // painter holds them from its first smoothed vertex to the release of
    // its hash tables at the end of its mesh job.
    static int64_t smoothingRecordBytes();
    // The smoothing records of the binding are held in pages of this many.
    static constexpr int kNormalInfoPage = 1024;
    static constexpr int64_t kNormalPageBytes =
        int64_t(kNormalInfoPage) * int64_t(sizeof(COstrelPolygonInfoPoint_NormalInfo));

private:
    scenemanager::SceneManager* m_scene;
    CPainterVertexHash* m_vertexHash = nullptr;
    CPainterNormalHash* m_normalHash = nullptr;
    // The smoothing records of the binding, in pages: a new page copies
    // nothing and leaves the records where they are; the release frees them.
    COstrelPolygonInfoPoint_NormalInfo& normalInfo(int i) const
    {
        return m_normalPages[size_t(i / kNormalInfoPage)][size_t(i % kNormalInfoPage)];
    }
    std::vector<std::unique_ptr<COstrelPolygonInfoPoint_NormalInfo[]>> m_normalPages;
    int m_normalInfoCount = 0;
    CVector3 m_fixedNormal{0, 1, 0};
    bool m_hasPainted = false;
    CIVector3 m_blockCoord;
    CVector3 m_poolOrigin;
    int m_hashColumn;
    int m_hashRow;
    int m_boundColumn = -1;
    int m_boundRow = -1;
    bool m_bound = false;
    std::vector<qel_refptr<CGlobalMaterialInstance>> m_instances;
    COneMeshData* m_oneMeshOwner = nullptr;
    COneMeshData* m_oneMeshTail = nullptr;
};

// Adds a face normal to a smoothing group, takes (pool, vertex) in as a
// member when it is new and the group holds fewer than eight, and writes the
// normalised sum (the sum itself when shorter than 0.00001) into the stored
// normal of every member. Nothing happens without a group.
void addSharedNormal(CGlobalMaterialInstance* pool, COstrelPolygonInfoPoint_NormalInfo* group, const CVector3& normal,
                     int vertex);

// A point of a bending plant stem: R = the Euler rotation (0.25 p.y b) in
// degrees, then the 3 x 4 matrix M (twelve floats, rows of four) applied to
// R p.
CVector3 transformStemPoint(const float M[12], CMatrix& R, const CVector3& b, const CVector3& p);
