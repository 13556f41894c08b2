// CGlobalMaterialInstance: the vertex and triangle pool of one global
// material inside one painter. Compressed vertices, indices, the
// block material of every triangle and a use count per vertex; deleted
// triangles and vertices are reused smallest position first, and the pool
// becomes a scene mesh whose vertex buffers a deferred blaster builds only
// when the renderer asks for them.
//
// Positions are stored as 16-bit offsets in 1/1024 world units from the pool
// origin; a vertex outside that range is clamped into it with one log line
// per pool (never wrapped). A use count saturates at 255, and a saturated
// slot is never freed.
//
// Indices are kept in 16 bits until a vertex slot above 65535 is made, then
// in 32 bits (triangles name slots the pool made); the blaster gets the same
// values either way. A pool's arrays hold exactly what it has once its mesh
// is made (growth adds pages again). A container-mode pool is final: drawing
// is its only reader, so it keeps no triangle materials and no use counts.
//
// A final pool is packed (zlib, fastest level) on the pools' own worker
// thread once its level is not wanted (LODMesh::kLevelWantMargin) or its
// buffers are built, and then gives its vertices and indices up; they are
// unpacked on that thread ahead of the next build, when its level is wanted
// again. A pool wanted and not drawn yet keeps its arrays only, and only
// while the pools waiting so hold no more than their room
// (keepWaitingArraysWithin); those that waited longest are packed first and
// are unpacked by their first build, at once. A build that finds them away
// unpacks them at once.
//
// A pool in normal mode (a block's finest level, which edits, collision and
// rays read) whose mesh is made is packed the same way when no player is
// within its reach and nothing read it for a while (packEditablePoolsAway),
// and unpacked on the worker when a player comes within reach again; every
// reader (readyToRead), a new painting of its painter (bind) and a build of
// its buffers that find it away unpack it at once on the main thread, so
// nobody sees it away.
//
// Main thread only: pools are filled, turned into meshes and decoded there
// (the decoding shares one scratch buffer); the worker touches only the
// pool's shared store (SPoolStore).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "containers/Array.h"
#include "containers/ArrayAccess.h"
#include "containers/MinIndexHeap.h"
#include "containers/SegmentArray.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/DeferredVertexBlaster.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelVertexDescription;
class COstrelController;
class CStdOstrelPainter;
struct SGlobalMaterial;

namespace scenemanager {
class SceneManager;
class PixelMaterial;
class TriMesh;
} // namespace scenemanager

struct SGlobalCompressedVertex {
    uint16_t position[3];
    uint8_t normal[3];
    int16_t texture[2];
    uint8_t tangent[4];
    uint16_t colour;
};
static_assert(sizeof(SGlobalCompressedVertex) == 20, "a compressed vertex is 20 bytes");

// The encodings of the compressed vertex (values outside their range are
// clamped, the texture coordinate wraps in its 16 bits).
uint8_t encodeUnitByte(float c);
float decodeUnitByte(uint8_t b);
int16_t encodeTexCoord(float t);
float decodeTexCoord(int16_t t);
uint16_t encodeVertexColour(uint32_t rgba);
uint32_t decodeVertexColour(uint16_t c);

// Block material id of one triangle; CGlobalMaterialInstance::kFreeTriangle
// marks a free slot.
using SGlobal_TriData = uint16_t;

// Surface types of the pools' counters and the environment names of an
// environment weight vector.
inline constexpr int kSurfaceTypeCount = 22;
inline constexpr int kEnvironmentCount = 17;
const char* surfaceTypeName(int index);
const char* environmentName(int index);
// "----------------------", one "name: value" line per entry (surface types
// 0..20; environments 0..14, then 16, then 15) and a closing dash line.
void dumpSurfaceTypeCounts(const int32_t counts[kSurfaceTypeCount]);
void dumpEnvironmentWeights(const float weights[kEnvironmentCount]);

class CGlobalMaterialInstance;

// The arrays a pool is drawn from: the vertex records and the indices
// (shortIndexPages while the pool's indices are 16-bit, else indices; the
// other one is then empty).
struct SPoolArrays {
    Defrag_SegmentArray<SGlobalCompressedVertex, 13, 10> vertices;
    PagedIndexArray indices;
    PagedShortIndexArray shortIndexPages;
    int64_t getAllocatedBytes() const
    {
        return vertices.getAllocatedBytes() + indices.getAllocatedBytes() + shortIndexPages.getAllocatedBytes();
    }
};

// What a pool shares with the worker that packs and unpacks it; the pool or
// a job still running, whichever goes last, frees it. The members below the
// lock are guarded by it (arrays is also read without it by a pack job: no
// one changes or frees the arrays while a job runs and no packed block
// exists).
struct SPoolStore {
    ~SPoolStore();
    // Counts arrays and packed block in the terrain meshes' tally (lock held).
    void count();

    std::mutex lock;
    // Null while given up (the packed block holds them).
    std::unique_ptr<SPoolArrays> arrays = std::make_unique<SPoolArrays>();
    // arrays != null, readable without the lock.
    std::atomic<bool> hasArrays{true};
    // Empty until packed.
    std::vector<uint8_t> packed;
    // The pool's level is wanted soon (LODMesh::wantLevelsAt).
    bool wanted = true;
    // A pack or unpack job runs or waits.
    bool busy = false;
    // The job has begun (a waiting one may still be called off).
    bool running = false;
    // The job posted last; a job whose ticket is not this was called off.
    uint64_t ticket = 0;
    // Packing (the arrays stay) or unpacking (the level is not drawn from
    // this pool) failed: no further jobs.
    bool failed = false;
    // The buffers were built from the arrays since they came back.
    bool built = false;
    // The arrays were put away while the level was wanted and not built yet
    // (CGlobalMaterialInstance::keepWaitingArraysWithin), or the buffers
    // built from them were dropped over the geometry budget
    // (buildAtOnceAfterDrop): the pack gives them up all the same, and the
    // level's next build unpacks them.
    bool evicted = false;
    // When the arrays began to wait for a build (main thread; larger is later).
    uint64_t waitingOrder = 0;
    // A pool in normal mode: a pack gives the arrays up only while they are
    // not wanted (a reader may hold them meanwhile), whether built or not.
    bool editable = false;
    int64_t counted = 0;
    // What the arrays took when last counted with them here (the memory
    // report's figure of what a packed pool would hold unpacked).
    int64_t arrayBytesWhenHeld = 0;
};

// The blaster's callback of a pool in normal mode (not counting the pool).
class CGlobalMaterialInstance_DeferredVertexBlaster_Callback : public DeferredVertexBlaster_Callback {
public:
    explicit CGlobalMaterialInstance_DeferredVertexBlaster_Callback(CGlobalMaterialInstance* pool) : m_pool(pool) {}
    CQelString getClassName() override { return CQelString(u"CGlobalMaterialInstance_DeferredVertexBlaster_Callback"); }
    CQelString describe() override;
    void rebuild(DeferredVertexBlaster* blaster, DeferredVertexBlasterParts& parts) override;
    void detach() { m_pool = nullptr; }

private:
    CGlobalMaterialInstance* m_pool;
};

// The callback of a container-mode mesh: it keeps the pool alive.
class CGlobalMaterialInstance_Container_Callback : public DeferredVertexBlaster_Callback {
public:
    explicit CGlobalMaterialInstance_Container_Callback(CGlobalMaterialInstance* pool);
    ~CGlobalMaterialInstance_Container_Callback() override;
    CQelString getClassName() override { return CQelString(u"CGlobalMaterialInstance_Container_Callback"); }
    CQelString describe() override;
    void rebuild(DeferredVertexBlaster* blaster, DeferredVertexBlasterParts& parts) override;
    bool isSourceReady() override;
    bool canRebuildAtOnce() override;
    void wantSource(bool wanted) override;
    void geometryDropped() override;
    CGlobalMaterialInstance* getPool() const { return m_pool.get(); }

private:
    qel_refptr<CGlobalMaterialInstance> m_pool;
};

class CGlobalMaterialInstance : public ReferenceQelOB {
public:
    // Block materials run to 4095, so a free slot is marked outside them.
    static constexpr SGlobal_TriData kFreeTriangle = 0xFFFF;
    static constexpr int kStorageStep = 1024;
    static constexpr int kScratchBytes = 2 * 1024 * 1024;

    // controller: reads the block materials' surface types (none: type 0).
    // global: the render material and its shader's vertex layout (a shader
    // without one, or no material, takes defaultVertexDescription()).
    CGlobalMaterialInstance(COstrelController* controller, SGlobalMaterial* global, scenemanager::SceneManager* scene,
                            const CVector3& origin, CStdOstrelPainter* painter);
    ~CGlobalMaterialInstance() override;
    CGlobalMaterialInstance(const CGlobalMaterialInstance&) = delete;
    CGlobalMaterialInstance& operator=(const CGlobalMaterialInstance&) = delete;
    CQelString getClassName() override { return CQelString(u"CGlobalMaterialInstance"); }

    // A vertex slot (free slots smallest first, else appended); the caller
    // writes the record (vertex(slot) or writeVertex).
    int allocVertex();
    // Encodes a vertex at world position p into slot.
    void writeVertex(int slot, const CVector3& world, const CVector3& normal, float u, float v,
                     const CVector3& tangent, float handedness, uint32_t colour);
    SGlobalCompressedVertex& vertex(int slot) const { return arrays().vertices[slot]; }
    // The decoded position of a slot.
    CVector3 vertexPosition(int slot) const;
    CVector3 vertexNormal(int slot) const;

    // Position of the triangle's first index.
    int addTriangle(int i0, int i1, int i2, int blockMaterial);
    // Removes the triangles at first, first + 3, ... below end.
    void deleteIndices(int first, int end);

    // The mesh "CUBES" with one deferred part, or null without indices (or
    // when the scene is not a system port).
    virtual scenemanager::TriMesh* createSceneMesh(bool container);
    virtual CQelString describe();
    // Writes the vertices in the layout of the pool's shader and appends one
    // blaster with the indices: a compact layout (16-bit positions) takes the
    // records nearly as stored and the blaster hands the programs the
    // position decode; any other layout gets them decoded to floats.
    // The buffers also get the pool's index ranges (indexRanges).
    virtual void fillVertexBlaster(int ignored, DeferredVertexBlasterParts& list);
    // Triangles of one index range of the buffers.
    static constexpr int kRangeTriangles = 256;
    // The indices in runs of kRangeTriangles triangles (the last one shorter),
    // each with the box of the positions its triangles draw (triangles without
    // area left out, a run of none gets the point box at the origin); none
    // for a pool of one run. The arrays must be at hand.
    std::vector<SIndexRange> indexRanges() const;
    static bool isCompactLayout(const CQelVertexDescription& layout);

    int getVertexCount() const { return m_vertexCount; }
    int getSlotCount() const { return m_slotCount; }
    int getIndexCount() const { return m_indexCount; }
    // Triangles not deleted.
    int getLiveTriangleCount() const { return m_indexCount / 3 - m_freeTriangles.getCount(); }
    // Index, vertex and position readers need the arrays at hand: a final
    // pool's only while hasArrays() (wantArrays(true), then
    // finishBackgroundWork()).
    uint32_t getIndex(int i) const
    {
        return m_shortIndices ? uint32_t(arrays().shortIndexPages[i]) : arrays().indices[i];
    }
    // kFreeTriangle in a final pool, which keeps none.
    SGlobal_TriData getTriangleMaterial(int triangle) const
    {
        return triangle < m_triangleMaterials.getSize() ? m_triangleMaterials[triangle] : kFreeTriangle;
    }
    // The indices are held in 16 bits.
    bool hasShortIndices() const { return m_shortIndices; }
    int getRefCount(int slot) const { return slot < m_refCountSize ? m_vertexRefCounts[slot] : 0; }
    int getTypeCount(int type) const { return m_typeCounts[type]; }
    const Array<int>& getTypeCounts() const { return m_typeCounts; }
    const CMinIndexHeap& getFreeVertices() const { return m_freeVertices; }
    const CMinIndexHeap& getFreeTriangles() const { return m_freeTriangles; }
    bool isContainerMode() const { return m_containerMode; }
    const CVector3& getOrigin() const { return m_origin; }
    CQelVertexDescription* getVertexDescription() const { return m_vertexDescription.get(); }
    CStdOstrelPainter* getPainter() const { return m_painter; }
    void clearPainter() { m_painter = nullptr; }
    // Vertices clamped into the 16-bit range since the pool was made.
    int getClampedVertexCount() const { return m_clampedVertices; }
    // True the first time only: the painter logs its first dropped polygon.
    bool takeDropNotice() { return !std::exchange(m_dropNoticed, true); }

    // Position, first texture coordinates, normal, tangent (second texture
    // coordinates, 4 floats) and colour (4 bytes): 52 bytes.
    static CQelVertexDescription* defaultVertexDescription();

    // Bytes of the pool's arrays and packed block.
    int64_t getAllocatedBytes() const;
    // A final pool: its vertices and indices are here (not only packed).
    bool hasArrays() const { return m_store->hasArrays.load(); }
    // Its buffers can be built now: the arrays are here, or they were put
    // away while the level waited for its first build (the build unpacks
    // them at once, so the level is drawn as soon as it is chosen and no
    // other level is built in its place).
    bool canBuildNow() const;
    // Its buffers can be built now with the arrays unpacked at once if they
    // are away (false only when they would not unpack).
    bool canBuildAtOnce() const;
    // Its buffers went over the geometry budget while its level may still
    // be drawn: the next build unpacks the arrays at once (as for a level
    // put away before its first build), so the level stays ready and no
    // other level is built in its place.
    void buildAtOnceAfterDrop();
    // Bytes of the packed block (0 until packed).
    int64_t getPackedBytes() const;
    // Bytes of the vertex and index arrays (0 while given up).
    int64_t getArrayBytes() const;
    // A final pool's level will (true) or will not (false) be drawn soon: the
    // arrays are unpacked ahead on the worker, or given up once packed.
    // Nothing for a pool in normal mode.
    void wantArrays(bool wanted);
    // Waits for every pack and unpack job (tests, and before the program
    // ends).
    static void finishBackgroundWork();
    // Tests: while held, the jobs wait in their queue.
    static void holdBackgroundWork(bool held);
    // What the pools counted when their meshes were last made or filled
    // (the memory report's CPU side of the terrain meshes).
    static int64_t liveBytes();
    // A final pool's arrays wait for its level's first build while the level
    // is wanted and not drawn: blocks streamed in within reach of a coarser
    // level that the view or the occlusion culling has not shown yet. The
    // bytes of those arrays (a part of liveBytes).
    static int64_t waitingArrayBytes();
    // Puts the arrays of the pools that waited longest away (packed on the
    // worker, as for a level not wanted) until those still waiting hold at
    // most room bytes; a level put away is unpacked at once by its first
    // build when it is painted. The bytes still waiting. Main thread.
    static int64_t keepWaitingArraysWithin(int64_t room);
    void countMemory();

    // A reader of a normal-mode pool's arrays (triangles for collision,
    // rays, tests) calls this first: the arrays are here after it, unpacked
    // at once when the pool was packed away (false only when they do not
    // unpack, and then the pool holds nothing to read). The pool counts as
    // read now. Main thread.
    bool readyToRead() const;
    // Before the pool is written again (its painter bound for a new
    // painting): the arrays back at once, and no packed copy that could go
    // stale. Main thread.
    void prepareForWrite();
    // Normal-mode pools whose mesh is made, whose painter is not painting,
    // that nothing read (readyToRead, a build) in the last idleSweeps calls
    // and whose box lies farther than radius from every point of keepNear
    // are packed on the pools' worker and give their arrays up. A packed
    // pool within reach is unpacked there ahead of its readers; a pool read
    // or within reach drops a packed copy it still holds beside its arrays.
    // The number of pools sent away. Main thread, the controller's slow
    // step.
    static int packEditablePoolsAway(const std::vector<CVector3>& keepNear, float radius, int idleSweeps);
    // The normal-mode pools whose mesh is made: their arrays' bytes, their
    // packed blocks' bytes, how many and how many of them are packed away
    // (the game's memory report).
    static int64_t editableArrayBytes();
    static int64_t editablePackedBytes();
    // What the pools packed away held as arrays before.
    static int64_t editablePackedArrayBytes();
    static int editablePoolCount();
    static int editablePackedCount();

private:
    int surfaceTypeOf(int blockMaterial) const;
    // The origin of the compact layout's positions (offsets less 32768).
    CVector3 compactOrigin() const;
    void writeCompactVertices(const CQelVertexDescription& layout, uint8_t* data) const;
    void decodeVertices(const CQelVertexDescription& layout, uint8_t* data) const;
    // f(slot, record) for every slot below the vertex count, a page of the
    // vertex array (1024 records) at a time.
    template <typename F>
    void forEachVertex(F&& f) const
    {
        constexpr int kPage = 1024;
        for (int page = 0; page * kPage < m_vertexCount; ++page) {
            const SGlobalCompressedVertex* records = &arrays().vertices[page * kPage];
            const int end = std::min(kPage, m_vertexCount - page * kPage);
            for (int k = 0; k < end; ++k)
                f(page * kPage + k, records[k]);
        }
    }
    // Gives the arrays back their slack; a final pool also its triangle
    // materials and use counts.
    void trimArrays();
    // From 16-bit to 32-bit indices, for good.
    void widenIndices();
    void setIndex(int i, uint32_t value)
    {
        if (m_shortIndices)
            arrays().shortIndexPages[i] = uint16_t(value);
        else
            arrays().indices[i] = value;
    }
    SPoolArrays& arrays() const { return *m_store->arrays; }
    // A pack or unpack job for the store (main thread; its busy flag set).
    void postStoreJob(bool unpack);
    // The arrays back from the packed block, at once (lock held); false when
    // it does not unpack.
    bool unpackNow();
    // Waits until no job runs for the store (lock held through lk).
    void settleStore(std::unique_lock<std::mutex>& lk);

    Array<int> m_typeCounts;
    // Pages of 1024 entries like the vertices': most pools of a block hold a
    // few hundred triangles, and a page of 32768 made each of them keep
    // 96 KB it never used.
    Defrag_SegmentArray<SGlobal_TriData, 13, 10> m_triangleMaterials;
    qel_refptr<CGlobalMaterialInstance_DeferredVertexBlaster_Callback> m_blasterCallback;
    Defrag_SegmentArray<unsigned char, 13, 10> m_vertexRefCounts;
    int m_refCountSize = 0;
    std::shared_ptr<SPoolStore> m_store = std::make_shared<SPoolStore>();
    bool m_shortIndices = true;
    int m_indexCount = 0;
    int m_slotCount = 0;
    qel_refptr<CQelVertexDescription> m_vertexDescription;
    qel_refptr<scenemanager::PixelMaterial> m_material;
    SGlobalMaterial* m_globalMaterial = nullptr;
    int m_vertexCount = 0;
    CMinIndexHeap m_freeTriangles{32};
    CMinIndexHeap m_freeVertices{32};
    scenemanager::SceneManager* m_scene = nullptr;
    CVector3 m_origin;
    bool m_containerMode = false;
    CStdOstrelPainter* m_painter = nullptr;
    COstrelController* m_controller = nullptr;
    int m_clampedVertices = 0;
    bool m_dropNoticed = false;
    int64_t m_countedBytes = 0;
    // The mesh's box (world units), from createSceneMesh.
    CVector3 m_boxMin{0, 0, 0}, m_boxMax{0, 0, 0};
    // The sweep (packEditablePoolsAway) at which a reader last asked.
    mutable uint64_t m_lastRead = 0;
    // A pack job was posted for the store, or it may hold a packed copy:
    // a write settles it first (main thread).
    bool m_mayBePacked = false;
};
