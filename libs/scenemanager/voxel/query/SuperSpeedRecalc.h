// The fast recalculation of derived voxel data for one written box: per
// voxel a flag word, a material and a density byte, per octree level a
// summary cell (mean density, combined and own flags, dominant material, and
// whether the eight cells below are alike), all in flat arrays; then the
// surface search that lists the cells to mesh again.
//
// Coordinates are world voxel coordinates throughout. The level-k cell of a
// position p is (p >> k) - (level box min >> k) (arithmetic shifts), which is
// (p - min) >> k whenever the box minimum is aligned to 2^k and keeps cells on
// the octree's 2^k grid when it is not (an input with a one-voxel margin).
//
// Every table lookup is checked: block types the table does not know count
// as open and add nothing, with material 255; materials it does not know rank
// below every known one.
//
// One thread at a time: the engine reads only the block type table and its
// input, so a worker may run it on a box the main thread then writes.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Array.h"
#include "containers/Array3DY.h"
#include "containers/Array3DYContainer.h"
#include "containers/ArrayAccess.h"
#include "containers/BitArray3D.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelJobs.h"

class CVoxelBlockTypeTable;

class COzeSuperSpeedRecalc : public CVoxelRecalcEngine {
public:
    struct SFirstLayer {
        uint16_t flags = 0;
        uint16_t material = 0;
        uint8_t density = 255;
    };
    struct SSecondLayer {
        uint8_t uniform = 0;
        float density = 255.0f / 127.0f;
        uint16_t flags = 0;    // the cell's and everything below, ORed
        uint16_t ownFlags = 0; // set on this cell itself
        uint16_t material = 0;
    };
    struct SUpdateVoxelData {
        int x = 0, y = 0, z = 0;
        int size = 1;
    };

    static constexpr float kNoDensity = 255.0f / 127.0f;
    static constexpr int kListCut = 262144;
    // The list of one reduce never grows beyond this many entries; further
    // entries are counted in getOverflowCount and logged once per reduce.
    static constexpr int kDefaultListCap = 16 * kListCut;
    static constexpr int kQueuedLevels = 5;

    // levels: the number of halvings; the level count is levels + 1.
    COzeSuperSpeedRecalc(const CVoxelBlockTypeTable* controller, void* second, const CIVector3& size, int levels,
                         Array3DYContainer<TOstrelData>* input);

    // CVoxelRecalcEngine: the level count and pass box 0.
    int getLevelCount() const override { return m_levelCount; }
    CIntBox getBox() const override { return m_passBoxes.size() > 0 ? m_passBoxes[0] : CIntBox(); }

    void run()
    {
        recalc();
        reduce();
    }
    void recalc();
    void reduce();
    void recalc1();
    void recalc2();
    void recalcdown();
    void markUpdate(const CIVector3& position, int size, uint16_t mask, bool set);
    void flushUpdates();

    // -1 for sizes that are not powers of two up to 128.
    int sizeToLevel(int size) const { return size >= 0 && size <= 128 ? m_sizeToLevel[size] : -1; }

    // Checked cell access; null outside the arrays.
    SFirstLayer* firstCell(const CIVector3& p);
    SSecondLayer* levelCell(int level, const CIVector3& p);
    // The level-k cell index of a position (see above).
    CIVector3 cellIndex(int level, const CIVector3& p) const;

    int getUpdateCount() { return m_updateAccess.getCount(); }
    int getUpdateStorage() const { return m_updates.size(); }
    const SUpdateVoxelData& getUpdate(int i) const { return m_updates[i]; }
    int64_t getOverflowCount() const { return m_overflow; }
    void setListCap(int cap) { m_listCap = cap; }

    // Members in the engine's order.
    const CVoxelBlockTypeTable* m_controller = nullptr;
    void* m_second = nullptr;
    uint16_t m_mark = 1;
    CIntBox m_currentBox;
    TOstrelData m_neighbourhood[27];
    Array<SUpdateVoxelData> m_updates;
    QelArrayAccessGrow<SUpdateVoxelData, true> m_updateAccess{&m_updates};
    Array3DYBin m_queued[kQueuedLevels];
    CIVector3 m_size;
    int m_levelCount = 1;
    qel_refptr<Array3DYContainer<TOstrelData>> m_input;
    Array3DYContainer<SFirstLayer> m_firstLayer;
    std::vector<Array3DY<SSecondLayer>> m_secondLayers;
    std::vector<CIntBox> m_levelBoxes;
    std::vector<CIntBox> m_spareBoxes;
    int m_sizeToLevel[129] = {};
    SSecondLayer m_empty;
    CIntBox m_reduceBox;
    std::vector<CIntBox> m_passBoxes;
    std::vector<CIntBox> m_reduceLimits;

private:
    void addUpdate(const CIVector3& corner, int size);
    bool insideBit(int level, const CIVector3& cell);
    int listAround(int level, const CIVector3& cell);
    void levelSurfaceTest(int level, const CIVector3& cell);
    void descend(int level, const CIVector3& position);
    void mergeChildren(int level, const CIVector3& position);

    int m_listCap = kDefaultListCap;
    int64_t m_overflow = 0;
    bool m_overflowLogged = false;
    // Lower corners of the queued arrays, per level, in cell units.
    CIVector3 m_queuedOrigin[kQueuedLevels];
};

// Whether a box lies inside another (empty boxes lie nowhere).
bool boxInside(const CIntBox& inner, const CIntBox& outer);

// Builds an engine for a written box, fills its pass boxes (pass box 0 the
// input less its one-voxel margin, level k the largest box aligned to 2^k
// inside it), reduce limits (the pass boxes) and reduce box (pass box 0) and
// runs it. The result is handed to the storage's voxel-box write. Null when
// the input is missing, compressed or smaller than its margin.
qel_refptr<COzeSuperSpeedRecalc> runSuperSpeedRecalc(const CVoxelBlockTypeTable* controller,
                                                      Array3DYContainer<TOstrelData>* input, int levels);
// The same with pass box 0 the given box, cut to the input less its
// one-voxel margin (null when nothing is left): the written box of a larger
// buffer whose cells around that box are current. mark is the bit the
// surface search sets beside 0x20 (0: none, as for a write that marks
// nothing for the mesher's deletion pass).
qel_refptr<COzeSuperSpeedRecalc> runSuperSpeedRecalc(const CVoxelBlockTypeTable* controller,
                                                      Array3DYContainer<TOstrelData>* input, int levels,
                                                      const CIntBox& box, uint16_t mark = 1);

// The write-back of an engine's results into the octree (its box is pass
// box 0). Per node of a level below the level count whose cube lies in the
// pass box of its level: density, own flags and material of the level cell;
// a uniform cell also gives its combined flags and the walk goes on only
// where the node has children; otherwise the octants that meet the box are
// asked for with the split request. Per voxel: the first-layer cell.
class COzeSuperSpeedRecalc_Write : public COzeOctreeTraverse {
public:
    explicit COzeSuperSpeedRecalc_Write(COzeSuperSpeedRecalc* engine);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    qel_refptr<COzeSuperSpeedRecalc> m_engine;
    CIntBox m_box;

private:
    // Writes the level cell into the record; the mask to answer.
    int32_t write(SPropertyRecord* record, const CIntBox& cube, int level, bool hasChildren);
};
