// The visitors the root's box operations build themselves: reading a box out,
// writing a box in, writing one value over a box, the lock bracket of
// background work, the random position, the shared mesher's state and the
// terrain's triangle source. The voxel-job visitors extend this set through
// the root's job factory (VoxelJobs.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/Array.h"
#include "containers/OstrelData.h"
#include "containers/PropertyElement.h"
#include "shape/TriangleSource.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelJobs.h"

class COzeRootNode;
struct SCubeSummary;

// Copies the part of every leaf inside the box into the destination. With an
// update list a full leaf whose cells are not marked is skipped (the list's
// marks belong to the job library; without it every leaf is copied).
// Read-only.
class COzeGetVoxelArray : public COzeOctreeTraverse {
public:
    COzeGetVoxelArray(Array3DYContainer<TOstrelData>* destination, const CIVector3& destinationOffset,
                      const CIntBox& box, CVoxelUpdateList* updateList);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    qel_refptr<Array3DYContainer<TOstrelData>> m_destination;
    // Container position of the box's minimum corner.
    CIVector3 m_destinationOffset;
    CIntBox m_box;
    qel_refptr<CVoxelUpdateList> m_updateList;
    // Full leaves without a decoded array are read straight from their runs
    // (an immediate read of a few cells: no array is taken from the cache).
    bool m_readRuns = false;

private:
    void copyLeaf(COzeLeafNode* leaf, const CIntBox& leafBox);
};

// Writes the source cells into every leaf inside the box; single leaves that
// the box cuts are split (down to full leaves of edge 8). With
// replaceOnlyType7 only cells of type 7 are replaced; inside the second box
// (when set) full leaves take the source cells directly.
class COzeSetVoxelArray : public COzeOctreeTraverse {
public:
    COzeSetVoxelArray(Array3DYContainer<TOstrelData>* source, const CIVector3& sourceOffset, bool replaceOnlyType7,
                      const CIntBox& box);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    void setSecondBox(const CIntBox& box)
    {
        m_secondBox = box;
        m_hasSecondBox = true;
    }

    qel_refptr<Array3DYContainer<TOstrelData>> m_source;
    // Container position of the box's minimum corner.
    CIVector3 m_sourceOffset;
    bool m_replaceOnlyType7 = false;
    CIntBox m_box;
    CIntBox m_secondBox;
    bool m_hasSecondBox = false;
    // Leaves without a decoded array are coded at once however small the
    // box (a recalculation of the box follows; see COzeFullNode::writeBox).
    bool m_codeAtOnce = false;
    // A leaf coded at once by the write before is decoded when written again.
    bool m_decodeRewrittenLeaf = false;

private:
    // Whether the source cells of the leaf's cube (of edge 8, inside the
    // box) are one value, and which, as a summarised source tells.
    bool uniformSource(const COzeSingleNode* leaf, const CIntBox& cube, TOstrelData* value) const;

    // The summary of a summarised source's cubes, as it was when the write
    // was made.
    std::shared_ptr<const SCubeSummary> m_summary;
};

// One value over a box: single leaves inside the box take it, single leaves
// the box cuts are split until their parts fit, inner nodes are offered for
// merging afterwards; full leaves stay as they are.
class COzeSetSingleVoxelArray : public COzeOctreeTraverse {
public:
    COzeSetSingleVoxelArray(const TOstrelData& value, const CIntBox& box);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    TOstrelData m_value;
    CIntBox m_box;
};

// Lock: at its start enters {key, box} in the root's lock map. Unlock: at its
// finish removes the key. Its per-node step sets (lock) or clears (unlock)
// own-flags bit value 2 of the property nodes of edge 8 in the box.
class COzeLockUnLockUpdateArray : public COzeOctreeTraverse {
public:
    COzeLockUnLockUpdateArray(COzeRootNode* root, int32_t key, bool lock, const CIntBox& box);

    void start() override;
    void finish() override;
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_targetBox; }

    COzeRootNode* m_root = nullptr;
    int32_t m_key = 0;
    bool m_lock = true;
    CIntBox m_box;
    CIntBox m_targetBox;
    CIntBox m_lockBox;
};

// A random voxel of the box whose flags meet the masks: in each node it
// chooses, with randomInt, one of the children that meet the box and may
// hold such a voxel, and descends into that one only; at the voxel it writes
// the position into the result and sets its found flag. A draw can end
// without an answer (found stays false).
//
// The flags above a voxel are the OR of everything below, so a region passes
// when it has a required bit; the excluded bits are tested only where the
// flags are a voxel's own (a cell, or a property node without children).
// Tested on the OR, one excluded voxel would hide its whole big segment.
class COzeRandomPositionArray : public COzeOctreeTraverse {
public:
    COzeRandomPositionArray(COzeRootNode* root, CVoxelWorldController* controller, int kind,
                            SRandomPositionResult* result, int32_t requiredFlags, int32_t excludedFlags,
                            const CIntBox& box);

    // The required and excluded masks of a kind.
    static void masksOfKind(int kind, int32_t* required, int32_t* excluded);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    COzeRootNode* m_root = nullptr;
    CVoxelWorldController* m_controller = nullptr;
    int m_kind = 0;
    SRandomPositionResult* m_result = nullptr;
    int32_t m_requiredFlags = -1;
    int32_t m_excludedFlags = 0;
    CIntBox m_box;

private:
    bool mayHold(int32_t flags) const { return (flags & m_requiredFlags) != 0; }
    bool accepts(int32_t flags) const { return mayHold(flags) && (flags & m_excludedFlags) == 0; }
    // One child, drawn among those that meet the box and whose flags pass.
    int32_t drawChild(const STraverseNodeInfo* info, bool ownFlags) const;
    void found(const CIVector3& position);
};

// A pool block of the mesher's face masks: exactly 8096 masks, zero when a
// run first hands them out.
class CFlagCreateInfos : public ReferenceQelOB {
public:
    static constexpr int kMaskCount = 8096;
    CFlagCreateInfos() : m_masks(kMaskCount) { clearMasks(); }
    CQelString getClassName() override { return CQelString(u"CFlagCreateInfos"); }
    void clearMasks()
    {
        for (int i = 0; i < kMaskCount; ++i)
            m_masks[i] = SFlagVoxelInfo();
    }

    int32_t m_used = 0;
    Array<SFlagVoxelInfo> m_masks;
};

// The shared mesher: the run state that createMesh prepares (prepareRun,
// here reset) and the pass sequence. The meshing passes belong to the voxel
// meshing, which installs a subclass through the job factory
// (createMesher); a plain mesher walks its passes over the box without
// output. Passes: 0 smooth cells, 1 block faces, 3 water (only with a water
// binding); a water-only run walks pass 3 alone. Each object serves one run
// at a time, on the main thread.
class COzeCreateVoxelArray : public COzeOctreeTraverse {
public:
    static constexpr int kPassSmooth = 0;
    static constexpr int kPassBlocks = 1;
    static constexpr int kPassWater = 3;
    static constexpr int kLevelCount = 32;
    static constexpr int kNoLevel = 32;

    COzeCreateVoxelArray();

    // The two meshers held for the program's life (immediate and
    // background); made on first use, through the job factory when one is
    // installed.
    static qel_refptr<COzeCreateVoxelArray>& shared(bool immediate);
    // Releases both (tests and exit).
    static void releaseShared();
    // The root goes: a run of a shared mesher over it is over.
    static void forgetRoot(const COzeRootNode* root);
    // The arrays the two shared meshers keep from run to run (face masks,
    // cell cache, hider words), in bytes, main thread.
    static int64_t sharedScratchBytes();
    // Frees the kept arrays of each shared mesher that began no run since
    // the previous call and is not running (the memory watch's step, after a
    // burst of meshing); the next run makes them again. Gives the bytes
    // freed. Main thread.
    static int64_t releaseIdleSharedScratch();
    // What this mesher keeps between runs, and the release of it (only
    // between runs).
    virtual int64_t scratchBytes() const { return 0; }
    virtual void releaseScratch() {}

    // Before a run: root, controller, useFlags, the bindings and the box; a
    // new face-mask generation, run stamp and level table; the pool refilled
    // from its start. False (and nothing changes) while a run of this object
    // is still going or off the main thread.
    bool reset(COzeRootNode* root, CVoxelWorldController* controller, const SMeshRequest& request);
    bool isRunning() const { return m_running; }

    void setFinished(CTraverseOctree* walker, bool finished) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    // The face mask of a voxel for this run, zero on first use.
    SFlagVoxelInfo* getFaceFlags(const CIVector3& position);
    // levelTable and minLevel from the current bindings.
    void rebuildLevelTable();
    // The binding of the level, or null.
    SOzeCreateInfo* bindingOfLevel(int level) const
    {
        return level >= 0 && level < kLevelCount ? m_levelTable[level] : nullptr;
    }

    COzeRootNode* m_root = nullptr;
    CVoxelWorldController* m_controller = nullptr;
    bool m_useFlags = false;
    bool m_waterOnly = false;
    // The bindings as the run was asked for, those of the current pass and
    // the water pass's.
    std::vector<SOzeCreateInfo> m_runBindings;
    std::vector<SOzeCreateInfo> m_bindings;
    std::vector<SOzeCreateInfo> m_waterBindings;
    CIntBox m_box;
    SOzeCreateInfo* m_levelTable[kLevelCount] = {};
    int32_t m_minLevel = kNoLevel;
    int32_t m_pass = kPassSmooth;
    // Face masks of the run: position -> mask in the pool blocks.
    CFlagVoxelHash m_faceFlags{kFlagVoxelHashSize};
    std::vector<qel_refptr<CFlagCreateInfos>> m_flagPool;
    size_t m_flagBlock = 0;
    // Increased by every run (starts at 1 with the first); the sample cache
    // of the passes keys its entries on it.
    int32_t m_runStamp = 0;
    int64_t m_runCount = 0;

private:
    bool m_running = false;
    // m_runCount at the previous releaseIdleSharedScratch.
    int64_t m_runCountAtRelease = -1;
};

// The voxel terrain as a source of collision triangles for the physics layer:
// collectTriangles runs the root's triangle query over the box relative to
// the origin (world units); with the full flag the water form runs and no
// block boxes are sent.
class CQelOzeTriCallback : public CTriCallback {
public:
    explicit CQelOzeTriCallback(COzeRootNode* root) : m_root(root) {}
    CQelOzeTriCallback(COzeRootNode* root, int32_t x, int32_t y, int32_t z, uint8_t full)
        : m_root(root), m_origin{x, y, z}, m_full(full)
    {
    }

    void collectTriangles(const CBox& box, CTriSender* sender) override;

    COzeRootNode* m_root = nullptr;
    int32_t m_origin[3] = {};
    uint8_t m_full = 0;
};
