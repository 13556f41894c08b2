// The recalculation visitors of the derived voxel data: the full one
// (COzeRecalcVoxelArray: flags, class and smoothed density of every voxel in
// its box and the representatives of the nodes above them, with the
// neighbourhood source CRecalcSpeedUp) and the class-only one
// (COzeFastRecalcVoxelArray). Both derive a voxel's data with deriveVoxel and
// combine children with combineChildren (voxel/query/VoxelDerivation.h), the
// rules the fast recalculation over flat arrays uses too.
//
// With a fast recalculation record the full visitor leaves alone what the
// record's write-back already gave: voxels inside its pass box 0, and nodes
// of a level below its level count inside that level's pass box (own flags
// included, so that the surface marks of the record's reduce stay).
//
// Main thread only, like the octree.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelJobs.h"

class COzeRootNode;
class COzeSuperSpeedRecalc;
class CVoxelBlockTypeTable;

// The 3 x 3 x 3 neighbourhood source of the voxels of one cube of edge 8:
// the array the caller wrote when it holds the cube grown by 1, else a copy
// of that box out of the octree into a 10 x 10 x 10 scratch array (cells the
// octree does not have read as type 7), made on first need.
class CRecalcSpeedUp : public ReferenceQelOB {
public:
    // source may be null (recalculation of stored voxels); sourceBox is the
    // written box grown by 2, cut to the cells the source really holds.
    CRecalcSpeedUp(COzeRootNode* root, const CIntBox& recalcBox, Array3DYContainer<TOstrelData>* source,
                   const CIntBox& sourceBox);

    // The neighbourhood of the part of a cube inside the recalculation box.
    void prepare(const CIntBox& nodeBox);
    // For a pass that runs to its end at once (nothing writes cells
    // meanwhile): a small recalculation box grown by 1 is copied out of the
    // octree once, at the first cube that needs a copy, instead of once per
    // cube. The cells are the same as the per-cube copies.
    void readWholeBoxOnce() { m_wholeOnce = true; }
    // A cell of the current neighbourhood; null outside it.
    const TOstrelData* cell(const CIVector3& p) const
    {
        if (!m_current || !m_neighbourBox.contains(p))
            return nullptr;
        return &m_current->getData(p);
    }

    // How many cubes read the source, and how many were copied.
    int getSourceUses() const { return m_sourceUses; }
    int getCopies() const { return m_copies; }
    bool isInside() const { return m_inside; }

    CIntBox m_recalcBox;
    // The recalculation box lies strictly inside the source box.
    bool m_inside = false;
    CIntBox m_neighbourBox;
    CIntBox m_activeBox;
    qel_refptr<Array3DYContainer<TOstrelData>> m_current;
    qel_refptr<Array3DYContainer<TOstrelData>> m_scratch;
    qel_refptr<Array3DYContainer<TOstrelData>> m_source;
    CIntBox m_sourceBox;
    COzeRootNode* m_root = nullptr;
    // The copies read full leaves from their runs (no decoded array taken).
    bool m_fewCells = false;
    // With a class table, the copies out of the octree carry each cell's
    // fill class (CVoxelBlockTypeTable::fillClass, kUnknownCell for type 7)
    // at the cell's offset in the copy; m_currentClasses is that of
    // m_current, null where m_current is the caller's array.
    static constexpr uint8_t kUnknownCell = 4;
    const CVoxelBlockTypeTable* m_classTable = nullptr;
    const uint8_t* m_currentClasses = nullptr;

private:
    // The copy of the whole recalculation box grown by 1 (readWholeBoxOnce).
    static constexpr int kWholeBoxCells = 16 * 16 * 16;
    bool m_wholeOnce = false;
    qel_refptr<Array3DYContainer<TOstrelData>> m_whole;
    std::vector<uint8_t> m_wholeClasses;
    std::vector<uint8_t> m_scratchClasses;
    void copyOut(Array3DYContainer<TOstrelData>* into, const CIntBox& box, std::vector<uint8_t>* classes);
    int m_sourceUses = 0;
    int m_copies = 0;
};

// What a fast recalculation record already wrote (none without a record).
struct SRecalcRecordCover {
    const COzeSuperSpeedRecalc* engine = nullptr;

    // The node (its own record and everything below) is the record's.
    bool ownsNode(int level, const CIntBox& box) const;
    // Everything below the node is the record's.
    bool ownsChildren(int level, const CIntBox& box) const;
    bool ownsVoxel(const CIVector3& p) const;
};

class COzeRecalcVoxelArray : public COzeOctreeTraverse {
public:
    // box: the written box grown by 1; writtenBox: the written box (its
    // grown-by-2 part of source is the neighbourhood source); source and
    // engine may be null.
    COzeRecalcVoxelArray(CVoxelWorldController* controller, COzeRootNode* root, const CIntBox& box,
                         const CIntBox& writtenBox, Array3DYContainer<TOstrelData>* source,
                         CVoxelRecalcEngine* engine, int lowestLevel, bool mark);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    void processNodeEx(CSysIProperty* node, STraverseNodeInfo* info, COzeLeafNode* leaf, const CIntBox& leafBox,
                       const TOstrelData& leafValue) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    void endPropertyNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    void endNode(COzeInnerNode* node, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    CIntBox m_box;
    int m_lowestLevel = 0;
    qel_refptr<CVoxelRecalcEngine> m_engine;
    SRecalcRecordCover m_cover;
    CVoxelWorldController* m_controller = nullptr;
    const CVoxelBlockTypeTable* m_table = nullptr;
    COzeRootNode* m_root = nullptr;
    qel_refptr<CVoxelUpdateList> m_updateList;
    qel_refptr<CRecalcSpeedUp> m_speedUp;
    uint16_t m_mark = 1;
    // The neighbourhood of the voxel in work (x fastest, then y, then z).
    TOstrelData m_localBlock[27];

    // Nodes recalculated as a whole (single leaves whose surroundings agree).
    int getUniformNodes() const { return m_uniformNodes; }

private:
    // The per-voxel selection of a node of a full leaf or a single leaf.
    void selectVoxels(CSysIProperty* node, STraverseNodeInfo* info);
    void recalcUniform(CSysIProperty* node, STraverseNodeInfo* info, const TOstrelData& value);
    // Whether the 27 cubes of the cube's edge around it (the cube's own
    // included) hold the value; leaf is the single leaf, leafBox its cube.
    bool surroundingsAgree(const CIntBox& cube, const TOstrelData& value, COzeLeafNode* leaf,
                           const CIntBox& leafBox) const;
    bool leftAlone(int level, const CIntBox& box) const;

    int m_uniformNodes = 0;
};

// The class-only pass: the class of every voxel in the box and the dominant
// class of the nodes above them; densities stay, own flags outside 0xC01A
// are cleared on the nodes walked.
class COzeFastRecalcVoxelArray : public COzeOctreeTraverse {
public:
    COzeFastRecalcVoxelArray(CVoxelWorldController* controller, COzeRootNode* root, const CIntBox& box);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    void processNodeEx(CSysIProperty* node, STraverseNodeInfo* info, COzeLeafNode* leaf, const CIntBox& leafBox,
                       const TOstrelData& leafValue) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    void endPropertyNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    void endNode(COzeInnerNode* node, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    CIntBox m_box;
    CVoxelWorldController* m_controller = nullptr;
    const CVoxelBlockTypeTable* m_table = nullptr;
    COzeRootNode* m_root = nullptr;
    qel_refptr<CVoxelUpdateList> m_updateList;
};

// Shared by the voxel jobs.
namespace voxeljobs {

// True (and no child selected) when an update list is given and holds no
// cell of the node: the node keeps what it has.
bool outsideUpdateList(const CVoxelUpdateList* list, STraverseNodeInfo* info);
// Clears a node's own flags but the bits recalculation keeps (a property
// node without children: its one flag word).
void clearOwnFlags(CSysIProperty* node);
void clearOwnFlags(COzeInnerNode* node);
// The representative (with classOnly its class only) of an inner node from
// its children's summaries, and of a property node from its voxels or
// children.
void combineOctreeChildren(const CVoxelBlockTypeTable* table, COzeInnerNode* node, bool classOnly = false);
void combinePropertyChildren(const CVoxelBlockTypeTable* table, CSysIProperty* node, bool classOnly = false);

} // namespace voxeljobs
