// The surface reduction over the levels of the octree: for every node (or
// voxel) of levels 0 to 4 whose flags carry the surface bit 0x20 it samples
// the representatives of the 4 x 4 x 4 nodes of its width around it, drops
// the surface bit where its own cube turned all open or all closed, and
// queues the neighbouring cubes the surface now crosses; when the walk ends,
// the queued cubes of edge 8 or less get the mark word and 0x20.
//
// Representatives of neighbours come from one of the root's two per-level
// caches, whose generation is advanced at every start (the counter wraps in
// unsigned arithmetic); five bit grids keep each neighbouring cube queued at
// most once per walk.
//
// Main thread only, like the octree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/BitArray3D.h"
#include "containers/PropertyElement.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/storage/VoxelJobs.h"

class COzeRootNode;
class CVoxelWorldController;

class COzeReduceVoxelArray : public COzeOctreeTraverse {
public:
    using SUpdateVoxelData = COzeSuperSpeedRecalc::SUpdateVoxelData;
    static constexpr int kDoneLevels = 5;
    static constexpr int kQueueStart = 128;
    static constexpr size_t kQueueKeep = 16384;

    // box: the box whose nodes are reduced; levels lowestLevel to
    // highestLevel - 1 (without an engine); engine: a fast recalculation
    // record whose region is left to its own reduce.
    COzeReduceVoxelArray(CVoxelWorldController* controller, COzeRootNode* root, const CIntBox& box, int lowestLevel,
                         int highestLevel, CVoxelRecalcEngine* engine, bool mark);
    // Hands the done grids and the queue on to the next visitor.
    ~COzeReduceVoxelArray() override;

    // Copies the box (grown by 4 with grow) and sets the target box to it
    // grown by 32 below and 48 above.
    void setBox(const CIntBox& box, bool grow);

    void start() override;
    void finish() override;
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_targetBox; }

    int getRemovedCount() const { return m_removed; }
    const std::vector<SUpdateVoxelData>& getQueue() const { return m_walk->queue; }

    CIntBox m_box;
    CIntBox m_targetBox;
    int m_lowestLevel = 0;
    int m_highestLevel = 1000;
    qel_refptr<CVoxelRecalcEngine> m_engineHold;
    const COzeSuperSpeedRecalc* m_engine = nullptr;
    CVoxelWorldController* m_controller = nullptr;
    COzeRootNode* m_root = nullptr;
    qel_refptr<CVoxelUpdateList> m_updateList;
    CPropertyModuloHash* m_cache = nullptr;
    // 0: the root's second cache, any other value its first.
    int m_cacheChoice = 0;
    uint16_t m_mark = 1;
    // The cubes reduced or queued per level (cleared at start) and the
    // queue of cubes to mark. A visitor that goes leaves them to the next
    // one made on the main thread, so that the short walks after single
    // writes allocate neither.
    struct SWalkScratch {
        Array3DYBin done[kDoneLevels];
        std::vector<SUpdateVoxelData> queue;
    };
    std::unique_ptr<SWalkScratch> m_walk;
    SPropertyRecord m_scratch;
    int m_removed = 0;

private:
    static constexpr size_t kSpareScratch = 4;
    // Grids of larger boxes (one big write) are not kept for the run.
    static constexpr long kSpareCellsKeep = 80L * 80L * 80L;
    static std::vector<std::unique_ptr<SWalkScratch>>& spareScratch();
    // Reduces the node with record header (own: its own flag word) at
    // corner p of width a and level b.
    void reduce(uint16_t* own, const SPropertyRecord& header, const CIVector3& p, int a, int b);
    const SPropertyRecord& representative(int level, const CIVector3& p, int width);
    // Tests and sets the done bit of the cube at corner c of level b; true
    // when it was set already (or lies outside the grid).
    bool testAndSetDone(int b, const CIVector3& c);
    bool selectsBelow(int level, const CIntBox& box) const;
};
