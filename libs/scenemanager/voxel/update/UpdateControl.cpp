/*
 * Finds the changed sub-cubes around the players and feeds them one at a time into a shared voxel
 * container. advance() resumes or rebuilds the block list and lists the keys of one block;
 * loadNextSubCube() then pulls boxes through nextSubCubeBox(), which moves on to later blocks when
 * the keys run out. The position lives in the block index and the last key handed out, so a pass
 * that stops early goes on from there. Until advance() has found work, no box is handed out.
 */
#include "voxel/update/UpdateControl.h"

#include <algorithm>
#include <set>

#include "containers/Array3DYContainer.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"

namespace {

constexpr int kColumn = 128;
constexpr int kSubCubesPerColumn = kColumn / CUpdateControl::kSubCubeEdge;

const CIntBox kNoBox(0, 0, 0, -1, -1, -1);

// y | (x + 65536) << 8 | (z + 65536) << 26: z, then x, then y.
int64_t blockOrder(const CIVector3& b)
{
    // The offset keeps negative columns positive: x = -1 gives 65535 and sorts before x = 0. The
    // fields do not overlap while y is in 0..255 and x + 65536 fits 18 bits.
    return int64_t(b.y) | (int64_t(b.x) + 65536) * (int64_t(1) << 8) | (int64_t(b.z) + 65536) * (int64_t(1) << 26);
}

} // namespace

CUpdateControl::CUpdateControl(COstrelController* controller, int updateMask, Array3DYContainer<TOstrelData>* container)
    : m_updateMask(updateMask), m_container(container), m_controller(controller)
{
}

CUpdateControl::~CUpdateControl() = default;

int CUpdateControl::subCubesPerHeight() const
{
    const int blockHeight = m_controller ? m_controller->getWorldVoxelHeight() / 16 : 0;
    // At least 1, because subCubeBox() divides by it. A height of 1024 gives 1024 / 16 / 8 = 8.
    return std::max(1, blockHeight / kSubCubeEdge);
}

CIntBox CUpdateControl::blockBox(const CIVector3& block) const
{
    const int h = m_controller ? m_controller->getWorldVoxelHeight() / 16 : 0;
    return CIntBox(block.x * kColumn, block.y * h, block.z * kColumn, (block.x + 1) * kColumn, (block.y + 1) * h,
                   (block.z + 1) * kColumn);
}

CIntBox CUpdateControl::subCubeBox(const CIVector3& block, int key) const
{
    const int ny = subCubesPerHeight();
    const CIntBox b = blockBox(block);
    // Undoes the key of listDirtySubCubes(). With ny = 8, key 300 gives y = 300 % 8 = 4, x = 37 %
    // 16 = 5 and z = 300 / 128 = 2, an offset of (40, 32, 16) voxels.
    const CIVector3 lo(b.m_min.x + ((key / ny) % kSubCubesPerColumn) * kSubCubeEdge,
                       b.m_min.y + (key % ny) * kSubCubeEdge,
                       b.m_min.z + ((key / (ny * kSubCubesPerColumn)) % kSubCubesPerColumn) * kSubCubeEdge);
    return CIntBox(lo, CIVector3(lo.x + kSubCubeEdge, lo.y + kSubCubeEdge, lo.z + kSubCubeEdge));
}

void CUpdateControl::rebuildBlockList()
{
    m_blockList.clear();
    m_blockIndex = 0;
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return;
    qel_refptr<CVoxelCellSet> cells(new CVoxelCellSet);
    const int height = m_controller->getWorldVoxelHeight();
    for (COstrelPlayer* p = m_controller->getFirstPlayer(); p; p = p->getNext()) {
        const CIVector3& b = p->getBlock();
        // Three columns on either side of the player's own: column 2 covers x from -128 up to, but
        // not including, 768.
        storage->createUpdateList(cells.get(),
                                  CIntBox(b.x * kColumn - 3 * kColumn, 0, (b.z - 3) * kColumn,
                                          b.x * kColumn + 4 * kColumn, height, (b.z - 3) * kColumn + 7 * kColumn),
                                  m_updateMask, 0);
    }
    for (const auto& [x, y, z] : cells->m_keys)
        m_blockList.emplace_back(x, y, z);
    std::sort(m_blockList.begin(), m_blockList.end(),
              [](const CIVector3& a, const CIVector3& b) { return blockOrder(a) < blockOrder(b); });
}

void CUpdateControl::listDirtySubCubes(int after, std::vector<int>& keys)
{
    keys.clear();
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return;
    qel_refptr<CVoxelCellSet> cells(new CVoxelCellSet);
    storage->createUpdateList(cells.get(), blockBox(m_currentBlock), m_updateMask, 1);
    const int ny = subCubesPerHeight();
    for (const auto& [x, y, z] : cells->m_keys) {
        // A cell outside the block would alias another key: with ny = 8, y = 8 in x = 0 has the
        // key of y = 0 in x = 1.
        if (x < 0 || y < 0 || z < 0 || x >= kSubCubesPerColumn || y >= ny || z >= kSubCubesPerColumn)
            continue;
        const int key = y + ny * x + ny * kSubCubesPerColumn * z;
        if (key > after)
            keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
}

void CUpdateControl::advance()
{
    // A list that is not used up is kept, even if the players have moved since it was built.
    if (m_blockIndex >= m_blockList.size()) {
        rebuildBlockList();
        m_lastKey = -1;
        m_hasWork = !m_blockList.empty();
    }
    while (m_blockIndex < m_blockList.size()) {
        m_currentBlock = m_blockList[m_blockIndex];
        // The flags are read afresh, and only keys above the last one handed out count, so a
        // resumed block does not start over.
        listDirtySubCubes(m_lastKey, m_keys);
        m_keyIndex = 0;
        if (!m_keys.empty())
            return;
        m_lastKey = -1;
        ++m_blockIndex;
    }
    m_hasWork = false;
}

CIntBox CUpdateControl::nextSubCubeBox()
{
    if (!m_hasWork)
        return kNoBox;
    // Also true right after clearKeys(), so a call without a new advance() would skip the rest of
    // the block.
    while (m_keyIndex >= m_keys.size()) {
        m_lastKey = -1;
        ++m_blockIndex;
        if (m_blockIndex >= m_blockList.size()) {
            // The index now equals the list size, which makes the next advance() build a new list.
            m_hasWork = false;
            m_keys.clear();
            return kNoBox;
        }
        m_currentBlock = m_blockList[m_blockIndex];
        listDirtySubCubes(-1, m_keys);
        m_keyIndex = 0;
    }
    const int key = m_keys[m_keyIndex++];
    m_lastKey = key;
    return subCubeBox(m_currentBlock, key);
}

bool CUpdateControl::loadNextSubCube()
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    for (;;) {
        const CIntBox box = nextSubCubeBox();
        if (box.m_min.x > box.m_max.x || !storage || !m_container)
            return false;
        m_currentBox = box;
        CIntBox load = box;
        // A container already 8 wide takes the bare sub-cube. Otherwise a box from (8, 0, 0) to
        // (16, 8, 8) loads (7, -1, -1) to (17, 9, 9), 10 voxels per axis.
        if (m_container->m_array.width() != kSubCubeEdge)
            load = CIntBox(box.m_min.x - 1, box.m_min.y - 1, box.m_min.z - 1, box.m_max.x + 1, box.m_max.y + 1,
                           box.m_max.z + 1);
        // The key is already spent, so a locked sub-cube is not tried again from this block list.
        if (storage->isLocked(load))
            continue;
        const CIVector3 size = load.size();
        if (m_container->m_array.width() != size.x || m_container->m_array.height() != size.y ||
            m_container->m_array.depth() != size.z)
            m_container->m_array.setSize(size.x, size.y, size.z);
        m_container->m_origin = load.m_min;
        storage->getVoxelArray(load, CIVector3(0, 0, 0), m_container.get(), true, nullptr);
        return true;
    }
}
