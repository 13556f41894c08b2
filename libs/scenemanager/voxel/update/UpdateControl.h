// CUpdateControl: the walker of one timed update pass. It lists the blocks
// of the 7 x 7 columns around each player whose octree carries a node flag
// of its mask (1024 for the slow pass, 256 for the fast one), walks their
// 8 x 8 x 8-voxel sub-cubes with pending flags and loads each, grown by one
// voxel on every side, into the pass's voxel container.
//
// Order: blocks by z, then x, then y; inside a block the sub-cubes by key
// ySub + ny xSub + 16 ny zSub (ny = sub-cubes per block height, 8 in the
// default world), so y fastest, then x, then z. A sub-cube whose grown box
// the storage reports locked is skipped.
//
//   qel_refptr<CUpdateControl> walk(new CUpdateControl(controller, 1024, work));
//   walk->advance();
//   while (walk->loadNextSubCube()) use(walk->getCurrentBox(), work);
//   walk->clearKeys();
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

template <class T>
class Array3DYContainer;
class COstrelController;

class CUpdateControl : public ReferenceQelOB {
public:
    static constexpr int kSubCubeEdge = 8;

    // The controller is not counted; the container is.
    CUpdateControl(COstrelController* controller, int updateMask, Array3DYContainer<TOstrelData>* container);
    ~CUpdateControl() override;
    CQelString getClassName() override { return CQelString(u"CUpdateControl"); }

    // At the start of a pass: a new block list once the previous one is used
    // up, then the first block with pending sub-cubes after the last key.
    void advance();
    // Loads the next pending sub-cube; false when the pass has no more.
    bool loadNextSubCube();
    // The next pending sub-cube's box; empty (0, 0, 0, -1, -1, -1) when none.
    CIntBox nextSubCubeBox();
    void clearKeys() { m_keys.clear(); }

    const CIntBox& getCurrentBox() const { return m_currentBox; }
    Array3DYContainer<TOstrelData>* getContainer() const { return m_container.get(); }
    int getUpdateMask() const { return m_updateMask; }
    bool hasWork() const { return m_hasWork; }
    const std::vector<CIVector3>& getBlockList() const { return m_blockList; }
    const CIVector3& getCurrentBlock() const { return m_currentBlock; }

    // The voxel box of a sub-cube of a block.
    CIntBox subCubeBox(const CIVector3& block, int key) const;
    // The pending sub-cubes of the current block with keys above `after`,
    // ascending.
    void listDirtySubCubes(int after, std::vector<int>& keys);
    void rebuildBlockList();
    // Sub-cubes per block height.
    int subCubesPerHeight() const;

private:
    CIntBox blockBox(const CIVector3& block) const;

    bool m_hasWork = false;
    std::vector<CIVector3> m_blockList;
    size_t m_blockIndex = 0;
    CIVector3 m_currentBlock;
    int m_lastKey = 0;
    size_t m_keyIndex = 0;
    int m_updateMask = 0;
    std::vector<int> m_keys;
    qel_refptr<Array3DYContainer<TOstrelData>> m_container;
    COstrelController* m_controller = nullptr;
    CIntBox m_currentBox;
};
