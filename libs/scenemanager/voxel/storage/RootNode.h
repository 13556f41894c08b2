// The root of the voxel octree and owner of everything the storage keeps: the
// grid of big segments (each an octree with its 8 x 8 column records and wire
// circuits), the far-data grid, the map of locked boxes, the set of loaded
// big-segment indexes, a one-entry cache of the last leaf a lookup reached,
// the manager of compressed sub-trees, the world-wide electronics, and the two
// walkers that run visitors (immediate and background) besides a recursive
// walk of its own for visitors that never restructure the tree.
//
// Top nodes of big segments have the root as their parent and the linear grid
// index as their index in it; when a big segment goes, its top node is
// detached (parent null, index -1), so a node that a paused walk still holds
// can never reach a later big segment of the same grid cell.
//
// Main thread only; while a root exists, COzeRootNodeBase::current() names it
// and no second root may be made.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "containers/OstrelData.h"
#include "containers/PropertyElement.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/OctreeNode.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/far/FarData.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/storage/VoxelWorldSeams.h"

class CMemoryStream;
class COzeRootNode;
class COzeVoxelStorage;
class CScratchFile;
class CQelOzeTriCallback;
class CQelOzeWaterDepthCalculator;

// The state record of a big segment. The world controller reads and sets the
// bytes: the first while the big segment's file still has to be read, the
// second while it is being read; the third starts at 1. createdAt is the
// time of last use (sysGetTime seconds), set when the big segment is made.
struct TBigSegmentState {
    // A big segment unused for longer than this may be unloaded.
    static constexpr double kStaleSeconds = 60.0;

    uint8_t pendingLoad = 0;
    uint8_t loading = 0;
    uint8_t fresh = 1;
    // No version of its file could be read: the big segment is neither
    // generated over nor written back, so the file and its backups stay as
    // they are.
    uint8_t unreadable = 0;
    double createdAt = 0.0;
    CIVector2 index;

    bool isIdle() const { return pendingLoad == 0 && loading == 0; }
    // Marks the big segment used now.
    void touch();
    void touch(double now) { createdAt = now; }
    // Unused for more than kStaleSeconds.
    bool isStale() const;
    bool isStale(double now) const { return now - createdAt > kStaleSeconds; }
};

class COzeBigSegment : public ReferenceQelOB {
public:
    COzeBigSegment(COzeRootNode* root, const CIVector2& index, const CIntBox& box);
    // Takes the index out of the root's index set (non-empty boxes only),
    // detaches the circuits, then releases the octree and the column records.
    ~COzeBigSegment() override;

    // Local column (x, z), 0 .. width - 1 and 0 .. depth - 1; null outside.
    CVoxelColumnRecord* getColumn(int x, int z) const;
    int getColumnWidth() const { return m_columnWidth; }
    int getColumnDepth() const { return m_columnDepth; }

    CIntBox m_box;
    CIVector2 m_index;
    COzeRootNode* m_root = nullptr;
    TBigSegmentState m_state;
    // Row = local z, column = local x.
    std::vector<qel_refptr<CVoxelColumnRecord>> m_columns;
    int m_columnWidth = 0;
    int m_columnDepth = 0;
    qel_refptr<COzeOctreeNode> m_octree;
    qel_refptr<CVoxelLocalElectronics> m_electronics;
    // The octree section as the big segment was read (null for one made
    // here): the blocks with a stored form are written from it, but for the
    // cubes edits reached.
    qel_refptr<CMemoryStream> m_storedOctree;
    // The cubes of kEditedCube voxels (local x fastest, then z, then y)
    // that an edit reached since the big segment was read.
    static constexpr int kEditedCube = 32;
    std::vector<bool> m_editedCubes;
    // Counts the marks of edits (markEditedCubes): a changed count tells
    // that the voxels its file stores changed.
    uint64_t m_editMarks = 0;
    void markEditedCubes(const CIntBox& box);
    // Whether an edit reached a cube that the box (inside m_box) meets.
    bool isEditedWithin(const CIntBox& box) const;
    // The cells an edit reached, per leaf of kEditedLeaf voxels that an edit
    // met (key: the leaf's index in the big segment, local x fastest, then z,
    // then y; bit (z * 8 + y) * 8 + x of the leaf): an edited cube is written
    // cell by cell, the cells an edit reached as they are now and the others
    // in their stored form.
    static constexpr int kEditedLeaf = 8;
    using TLeafCells = std::bitset<kEditedLeaf * kEditedLeaf * kEditedLeaf>;
    std::unordered_map<uint32_t, TLeafCells> m_editedCells;
    // The cells an edit reached in the leaf with that lower corner (world
    // voxels); null when none.
    const TLeafCells* editedCellsOf(const CIVector3& leafOrigin) const;
    void clearEditedCubes()
    {
        m_editedCubes.assign(m_editedCubes.size(), false);
        m_editedCells.clear();
    }
};

// The manager of compressed sub-trees as the root uses it; the segment stream
// layer implements it and installs its maker with setManagerFactory.
class COzeCompressedManagerBase {
public:
    virtual ~COzeCompressedManagerBase() = default;
    // Once per frame: compresses at most the per-update budget while more
    // sub-trees than the target are expanded, then resets the count.
    virtual void update() = 0;
    // A compressed node (kind 4) in the tree: expands it in place and returns
    // the expanded inner node, or null when its bytes are damaged.
    virtual COzeOctreeNode* expand(COzeOctreeNode* compressed) = 0;
    // An inner node of edge 32: pins its companion and marks it recently used;
    // false when it has none.
    virtual bool pin(COzeInnerNode* node) = 0;
    virtual void unpin(COzeInnerNode* node) = 0;
    // Unlinks every entry without compressing anything.
    virtual void clear() = 0;
};

struct SLockRecord {
    int32_t operation[6] = {};
    CIntBox lockBox;
};

class COzeRootNode : public COzeRootNodeBase {
public:
    static constexpr int kImmediateSteps = 10000000;
    static constexpr double kImmediateSeconds = 20.0;

    COzeRootNode(const CIntBox& loadedBox, float voxelSize, COzeVoxelStorage* storage,
                 CVoxelWorldController* controller);
    ~COzeRootNode() override;
    COzeRootNode(const COzeRootNode&) = delete;
    COzeRootNode& operator=(const COzeRootNode&) = delete;

    // The walker's seam.
    COzeOctreeNode* getSegmentOctree(const CIVector2& index) const override;
    int getDepth() const override { return m_depth; }
    CIVector3 getSegmentEdge() const override { return m_segmentEdge; }
    CIntBox getRootBox() const override { return m_rootBox; }
    void replaceChild(COzeOctreeNode* oldChild, COzeOctreeNode* newChild) override;
    int readNode(SOctreeStreamContext&) override { return 0; }
    int writeNode(SOctreeStreamContext&) override { return 0; }
    // A leaf going away: clears the cache when it names it.
    void forgetLeaf(const COzeLeafNode* leaf) override;

    // Grid.
    int getGridWidth() const { return m_gridWidth; }
    int getGridDepth() const { return m_gridDepth; }
    CIVector2 getGridOrigin() const { return m_gridOrigin; }
    bool isInGrid(const CIVector2& index) const;
    COzeBigSegment* getBigSegment(const CIVector2& index) const;
    // Replaces (and releases) a previous occupant; the index must lie inside
    // the grid.
    COzeBigSegment* createBigSegmentAt(const CIVector2& index);
    // Detaches the circuits and the top node and clears the cell; false when
    // nothing was there.
    bool removeBigSegmentAt(const CIVector2& index);
    const std::set<std::pair<int, int>>& getSegmentIndexSet() const { return m_segmentIndexSet; }
    void eraseSegmentIndex(const CIVector2& index);
    // The big segment takes node as its octree (parent the root, index the
    // linear grid index); the previous top node is detached.
    void installOctree(COzeBigSegment* segment, COzeOctreeNode* node);
    int linearIndex(const CIVector2& index) const;
    // Null outside the grid.
    COzeFarData* getFarDataEntry(const CIVector2& index) const;

    // Lookups. Above the world: zero cell and an all-zero record; below: (7,
    // 0, 0) and the default record. A voxel whose big segment is not loaded
    // answers the zero cell and the default record (and asserts in debug
    // builds).
    void lookupVoxel(const CIVector3& voxel, TOstrelData* value, SPropertyRecord* property, int level);
    TOstrelData getVoxel(const CIVector3& voxel)
    {
        // The cached leaf answers most reads without a call into the tree.
        if (voxel.y >= 0 && voxel.y < m_segmentEdge.y && cachedLeafHolds(voxel))
            return m_cachedLeafKind != 0 ? static_cast<COzeSingleNode*>(m_cachedLeaf)->m_value
                                         : readCachedFullLeaf(voxel);
        TOstrelData value;
        lookupVoxel(voxel, &value, nullptr, 1);
        return value;
    }
    // The same answer, with the same caches filled, for reads that go on
    // from the leaf read last to one near it (the next cube up a column): a
    // read the caches do not answer descends from the lowest node above that
    // leaf whose cube holds the voxel, not from the big segment's top.
    TOstrelData getVoxelNear(const CIVector3& voxel)
    {
        if (voxel.y >= 0 && voxel.y < m_segmentEdge.y && cachedLeafHolds(voxel))
            return m_cachedLeafKind != 0 ? static_cast<COzeSingleNode*>(m_cachedLeaf)->m_value
                                         : readCachedFullLeaf(voxel);
        TOstrelData value;
        lookupVoxelFrom(voxel, &value, nullptr, 1, true);
        return value;
    }
    // The leaf holding a voxel of the world's rows, found as getVoxelNear
    // finds it (the cached leaf after), without reading the voxel; null
    // outside the rows or where no leaf is loaded.
    COzeLeafNode* leafNear(const CIVector3& voxel);
    bool isUniformRegion(const CIVector3& voxel, int level, const TOstrelData& value);
    // The same answer for a voxel of the world, asked from a leaf near it
    // (leafBox its cube): the descent starts at the lowest node above the
    // leaf whose cube holds the voxel instead of at the big segment's top.
    bool isUniformRegionNear(COzeLeafNode* leaf, const CIntBox& leafBox, const CIVector3& voxel, int level,
                             const TOstrelData& value);
    void setVoxelFlags(const CIVector3& voxel, int size, uint16_t mask, bool set);
    COzeLeafNode* getCachedLeaf() const { return m_cachedLeaf; }
    // Lookups that had to descend the tree (the cache did not answer).
    int64_t getDescentCount() const { return m_descentCount; }

    // Locks.
    bool isLocked(const CIntBox& box) const;
    std::map<int32_t, SLockRecord>& getLockMap() { return m_lockMap; }
    int32_t getNextLockKey() const { return m_nextLockKey; }

    void clampToRootBox(CIntBox& box) const;
    // Immediate: runs the visitor to its end on the immediate walker; else
    // queues it on the background walker.
    void runVisitor(COzeOctreeTraverse* visitor, bool immediate);
    // Runs a visitor that never restructures the tree over its box in one
    // recursive call.
    void walkBox(COzeOctreeTraverse* visitor);
    // walkBox for a visitor that only reads (selects the children its box
    // meets and changes nothing on the way): the walk starts at the lowest
    // node that holds the whole box, reached by one descent that unpacks and
    // pins on its way what walkBox would, so every leaf is met in the same
    // order.
    void walkReadBox(COzeOctreeTraverse* visitor);
    // Off: immediate reads and walks of a plain path start at the big
    // segments' tops as every other walk (the form the tests compare with).
    void setStartsAtLowestNode(bool on) { m_startsAtLowestNode = on; }
    // On: the recalculation after a single write reads its few cells of each
    // leaf from the runs, and a leaf written again right after its write was
    // coded at once is decoded for the writes along it. Off: the leaves are
    // decoded as for any other read (the form the tests compare with).
    void setSmallWritesReadRuns(bool on) { m_smallWritesReadRuns = on; }
    bool smallWritesReadRuns() const { return m_smallWritesReadRuns; }
    // On: the recalculation takes the fill classes of its neighbourhood
    // copies once per cell instead of once per neighbour of every voxel.
    // Off: every voxel's 27 cells are gathered for the derivation (the form
    // the tests compare with).
    void setRecalcReadsFillClasses(bool on) { m_recalcReadsFillClasses = on; }
    bool recalcReadsFillClasses() const { return m_recalcReadsFillClasses; }
    CTraverseOctree* getBackgroundWalker() const { return m_backgroundWalker.get(); }
    CTraverseOctree* getImmediateWalker() const { return m_immediateWalker.get(); }

    // Conversions.
    CIntBox getBigSegmentBox(const CIVector2& index) const;
    CIVector2 voxelToBigSegment(const CIVector3& voxel) const;
    CIVector3 positionToVoxel(const CVector3& position) const;

    // Box operations; background work is bracketed by a lock and an unlock
    // visitor and returns the unlock visitor.
    // fromRuns (immediate reads only): full leaves without a decoded array
    // are read from their runs instead of being decoded into the cache.
    qel_refptr<COzeOctreeTraverse> getVoxelArray(const CIntBox& box, const CIVector3& destinationOffset,
                                                 Array3DYContainer<TOstrelData>* destination, bool immediate,
                                                 CVoxelUpdateList* updateList, bool fromRuns = false);
    qel_refptr<COzeOctreeTraverse> setVoxelArray(const CIntBox& box, const CIVector3& sourceOffset,
                                                 Array3DYContainer<TOstrelData>* source, bool replaceOnlyType7,
                                                 bool markForDeletion, bool immediate, const CIntBox& secondBox,
                                                 int type, bool updateElectronics, CVoxelRecalcEngine* engine);
    qel_refptr<COzeOctreeTraverse> setData(const CIVector3& position, const TOstrelData& value,
                                           bool replaceOnlyType7, bool immediate);
    void setSingleData(const CIntBox& box, const TOstrelData& value);
    // The blocks of the loaded big segments that the box meets are edited
    // (CVoxelHeightSegment::markEdited), unless the writes are derived
    // (CVoxelStorage::m_derivedWrites). setVoxelArray, setData and
    // setSingleData mark the box they write; what their recalculation and
    // reduction passes change around it is derived.
    void markEdited(const CIntBox& box);
    qel_refptr<COzeOctreeTraverse> recalcBox(const CIntBox& box, bool immediate, bool markForDeletion,
                                             CVoxelUpdateList* updateList);
    qel_refptr<COzeOctreeTraverse> eraseUpdateArray(const CIntBox& box, bool immediate);
    qel_refptr<COzeOctreeTraverse> getRandomPositions(const CIntBox& box, int kind, SRandomPositionResult* result,
                                                      bool immediate);
    qel_refptr<COzeOctreeTraverse> collectNodes(const CIntBox& box, CVoxelUpdateList* list, int value,
                                                bool immediate);
    qel_refptr<COzeOctreeTraverse> eraseTempData(const CIntBox& box, bool immediate);
    void createUpdateList(CVoxelCellSet* cells, const CIntBox& box, int value, int mode);
    qel_refptr<COzeOctreeTraverse> createMesh(const CIntBox& box, const std::vector<SOzeCreateInfo>& bindings,
                                              const SOzeCreateInfo& water, bool useFlags, bool waterOnly,
                                              bool immediate);
    // Lists the burning voxels of the box into output while it holds fewer
    // than capacity entries.
    void spreadFire(const CIntBox& box, std::vector<CVector4>* output, int capacity);
    void debugPaint(const CBox& worldBox, CVoxelDebugTarget* target, Array3DYContainer<TOstrelData>* container,
                    int value);
    // Returns false when the box lies above the world (nothing written).
    bool queryWater(const CBox& worldBox, const CVector3& point, SVoxelWaterInfo* info, int* outCount);
    // The triangles of the box (world units relative to origin) for the
    // physics layer: blocks whose height segment is missing or not ready get
    // their 12 box triangles (unless full), then the triangle pass runs.
    void queryTriangles(const CBox& worldBox, const CVector3& origin, bool full, CTriSender* receiver,
                        CTriCallback* callback = nullptr);
    // Internal: queues a lock or unlock visitor on the background walker.
    qel_refptr<COzeOctreeTraverse> lockBox(const CIntBox& box, bool lock, int32_t* key);

    // Per frame (from the storage's update).
    void update(double dt);

    // Moves the packed bytes of every compressed sub-tree whose cube keep
    // does not keep to the world's scratch file (made in folder, a UTF-8
    // path, at the first move; without a folder nothing moves). Expanded,
    // parked and pinned sub-trees stay as they are. At most limit move; the
    // sub-trees moved. The file is compacted first (kCompactBytesPerSpill at
    // most), and a file at its bound takes no more: those bytes stay in
    // memory (logged once).
    int spillPackedSubtrees(const std::string& folder, const std::function<bool(const CIntBox&)>& keep,
                            int limit);
    static constexpr int64_t kCompactBytesPerSpill = int64_t(4) << 20;
    // The scratch file's length (0 without one).
    int64_t scratchFileBytes() const;
    // The bound of the scratch file's length (CScratchFile::kDefaultLimit
    // unless set; for the file made later too).
    void setScratchFileLimit(int64_t bytes);
    // The scratch file; null before the first spill made it.
    CScratchFile* scratchFile() const { return m_scratchFile.get(); }
    double getElectronicsTime() const { return m_electronicsTime; }

    // The terrain's triangle source for the physics layer (origin 0, solid).
    CQelOzeTriCallback* getTriCallback();
    CVoxelGlobalElectronics* getElectronics() const { return m_electronics.get(); }
    COzeCompressedManagerBase* getCompressedManager() const { return m_compressedManager.get(); }
    CVoxelWorldController* getController() const { return m_controller; }
    COzeVoxelStorage* getStorage() const { return m_storage; }
    float getVoxelSize() const { return m_voxelSize; }
    const CIntBox& getLoadedBox() const { return m_loadedBox; }
    int getSegmentEdgeY() const { return m_segmentEdge.y; }

    // Seams: the voxel jobs and the compressed-sub-tree manager. Installed
    // once by the libraries that build them; null factories leave the
    // passes out.
    static void setJobFactory(COzeVoxelJobFactory* factory);
    static COzeVoxelJobFactory* getJobFactory();
    using ManagerFactory = std::unique_ptr<COzeCompressedManagerBase> (*)(COzeRootNode* root);
    static void setManagerFactory(ManagerFactory factory);

    // The two per-level caches of node representatives the reduce passes
    // read (which: 0 or 1); their generation counters wrap.
    CPropertyModuloHash& getRepresentativeCache(int which);

    // --- far view
    // The far data at the index when it lies in the grid and its mesh
    // texture is present; null otherwise.
    COzeFarData* getReadyFarData(const CIVector2& index) const;

    // --- voxel queries (voxel/query/)
    // The physics layer's water depth calculator over this root.
    CQelOzeWaterDepthCalculator* getWaterDepthCalculator();
    // Block x and z of the triangle query are packed into 8 bits (+128):
    // blocks outside -128 ... 127 are logged when the world is made and left
    // out of the query.
    static constexpr int kMinTriangleBlock = -128;
    static constexpr int kMaxTriangleBlock = 127;
    static bool isTriangleBlock(int bx, int bz)
    {
        return bx >= kMinTriangleBlock && bx <= kMaxTriangleBlock && bz >= kMinTriangleBlock &&
               bz <= kMaxTriangleBlock;
    }

private:
    // isUniformRegion's descent from a node whose cube (box) holds the voxel.
    bool uniformBelow(COzeOctreeNode* node, CIntBox box, const CIVector3& voxel, int level, const TOstrelData& value);
    qel_refptr<CQelOzeWaterDepthCalculator> m_waterCalculator;
    qel_refptr<CPropertyModuloHash> m_representativeCaches[2];

    qel_refptr<COzeOctreeTraverse> makeJob(SVoxelJobRequest request);
    void runVisitorChecked(const qel_refptr<COzeOctreeTraverse>& visitor, bool immediate);
    void walkNode(COzeOctreeTraverse* visitor, COzeOctreeNode* node, const CIntBox& box, int level);
    // An immediate walk of a visitor with a plain path (m_plainPath) from the
    // lowest node that holds its box; false (nothing done) where that node is
    // a big segment's top.
    bool runFromLowestNode(COzeOctreeTraverse* visitor);
    bool m_startsAtLowestNode = true;
    bool m_smallWritesReadRuns = true;
    bool m_recalcReadsFillClasses = true;
    void walkSingleProperties(COzeOctreeTraverse* visitor, COzeSingleNode* leaf, CSysIProperty* node,
                              PropertySlot* slot, const CIntBox& cube, STraverseLeafInfo* leafInfo, int level);
    COzeOctreeNode* expandIfCompressed(COzeOctreeNode* node);
    // lookupVoxel; near: a descent starts where getVoxelNear says.
    void lookupVoxelFrom(const CIVector3& voxel, TOstrelData* value, SPropertyRecord* property, int level, bool near);
    // The lowest node above the cached leaf whose cube holds the voxel (its
    // cube in *box, what the descent from the top has left of its depth
    // budget there in *depth); false when there is none below the big
    // segment's top or the cached leaf is not current.
    bool nodeNearCachedLeaf(const CIVector3& voxel, COzeOctreeNode** node, CIntBox* box, int* depth) const;
    // Up from node (its cube in box) to the lowest node above it whose cube
    // holds the voxel; false when that would leave a cube of edge stopWidth
    // or more, the top of a big segment, or a node its parent does not hold.
    bool climbToVoxel(const COzeOctreeNode*& node, CIntBox& box, const CIVector3& voxel, int stopWidth) const;
    CIntBox clipY(const CIntBox& box) const;

    std::map<int32_t, SLockRecord> m_lockMap;
    int32_t m_nextLockKey = 0;
    double m_electronicsTime = 0.0;
    CIntBox m_rootBox;
    CIVector3 m_segmentEdge;
    CIVector2 m_gridOrigin;
    CIntBox m_loadedBox;
    COzeLeafNode* m_cachedLeaf = nullptr;
    CIntBox m_cachedLeafBox;
    int32_t m_cachedLeafKind = 0;
    uint32_t m_cachedLeafStamp = 0;
    bool cachedLeafHolds(const CIVector3& voxel) const
    {
        return m_cachedLeaf && m_cachedLeafStamp == getStructureStamp() && m_cachedLeafBox.contains(voxel);
    }
    // Behind the last leaf: a direct-mapped table of the leaves lookups
    // reached, one slot per 8-voxel block of a 256 x 128 x 256 window
    // (wrapping). A mesh block's run reads its 128 x 64 x 128 voxels and one
    // beyond on every side, 18 x 10 x 18 blocks: the window holds them all
    // without two sharing a slot. A slot is good while the tree's structure
    // stamp is the one it was filled at (no child replaced, no leaf
    // destroyed since).
    struct SLeafSlot {
        COzeLeafNode* leaf = nullptr;
        CIVector3 min;
        int32_t edge = 0;
        uint32_t stamp = 0;
        int32_t kind = 0;
        // An edge-8 full leaf: its decoded cells, or without a decoded array
        // its runs, the walk steps and the eighths' starting runs; good
        // while CRunLengthCode::changeCount() is codeCount, so that a read
        // of the slot need not visit the leaf.
        const TOstrelData* cells = nullptr;
        const uint8_t* bytes = nullptr;
        uint32_t codeCount = 0;
        int32_t length = 0;
        uint8_t steps[3] = {};
        uint16_t runAt[8] = {};
        uint16_t runCovered[8] = {};
    };
    static constexpr int kLeafSlots = 16384;
    std::unique_ptr<SLeafSlot[]> m_leafSlots;
    static size_t leafSlotOf(const CIVector3& v)
    {
        return size_t(((v.x >> 3) & 31) | (((v.z >> 3) & 31) << 5) | (((v.y >> 3) & 15) << 10));
    }
    // The voxel's slot when its leaf still holds the voxel, that leaf made
    // the cached one; null otherwise.
    SLeafSlot* cacheLeafFromSlot(const CIVector3& voxel)
    {
        if (!m_leafSlots)
            return nullptr;
        SLeafSlot& slot = m_leafSlots[leafSlotOf(voxel)];
        if (!slot.leaf || slot.stamp != getStructureStamp())
            return nullptr;
        const CIntBox box(slot.min, slot.min.add(CIVector3(slot.edge, slot.edge, slot.edge)));
        if (!box.contains(voxel))
            return nullptr;
        m_cachedLeaf = slot.leaf;
        m_cachedLeafBox = box;
        m_cachedLeafKind = slot.kind;
        m_cachedLeafStamp = slot.stamp;
        return &slot;
    }
    // Makes the leaf the cached one and files it under the voxel's slot.
    void rememberLeaf(COzeLeafNode* leaf, const CIntBox& box, int kind, const CIVector3& voxel);
    // Keeps a full leaf's decoded cells or runs in its slot.
    static void keepRuns(SLeafSlot& slot);
    // A cell of the cached full leaf. Reads that move forward through the
    // leaf (up a column) go on from the run the last one found: the cursor
    // is good while the leaf is the cached one, the structure stamp the same
    // and its runs unchanged (the code's stamp).
    TOstrelData readCachedFullLeaf(const CIVector3& voxel);
    CRunLengthCode::SRunCursor m_runCursor;
    int m_cursorSteps[3] = {0, 0, 0};
    const COzeLeafNode* m_cursorLeaf = nullptr;
    uint32_t m_cursorStructure = 0;
    uint32_t m_cursorCodeStamp = 0;
    float m_voxelSize = 0.25f;
    int32_t m_depth = 0;
    std::unique_ptr<COzeCompressedManagerBase> m_compressedManager;
    std::shared_ptr<CScratchFile> m_scratchFile;
    bool m_scratchFailed = false;
    int64_t m_scratchLimit = -1;
    bool m_scratchFullTold = false;
    COzeVoxelStorage* m_storage = nullptr;
    CVoxelWorldController* m_controller = nullptr;
    std::set<std::pair<int, int>> m_segmentIndexSet;
    int m_gridWidth = 0;
    int m_gridDepth = 0;
    std::vector<qel_refptr<COzeBigSegment>> m_segmentGrid;
    std::vector<qel_refptr<COzeFarData>> m_farDataGrid;
    qel_refptr<CVoxelGlobalElectronics> m_electronics;
    qel_refptr<CTraverseOctree> m_backgroundWalker;
    qel_refptr<CTraverseOctree> m_immediateWalker;
    int64_t m_descentCount = 0;
    qel_refptr<CQelOzeTriCallback> m_triCallback;
};
