/*
 * Turns one changed voxel into the cells to be looked at again. Both schedulers work around
 * m_position and test openness through isOpen, which reads the type from the window with typeAt
 * and then asks the table. The flow variant schedules some cells without that test.
 */
#include "voxel/query/NeighbourScheduling.h"

#include "voxel/query/BlockTypeTable.h"

bool CVoxelCellUpdatePass::typeAt(const CIVector3& p, uint32_t* type) const
{
    const CIVector3 l(p.x - m_windowOrigin.x, p.y - m_windowOrigin.y, p.z - m_windowOrigin.z);
    // On failure *type is left untouched, so callers must check the result.
    if (!m_words || l.x < 0 || l.y < 0 || l.z < 0 || l.x >= m_windowSize.x || l.y >= m_windowSize.y ||
        l.z >= m_windowSize.z)
        return false;
    // Strides count cells, not words: strides (1, 16, 256) and local (2, 1, 0) give cell 18, word
    // 54.
    const int64_t cell = int64_t(l.x) * m_stride.x + int64_t(l.y) * m_stride.y + int64_t(l.z) * m_stride.z;
    *type = m_words[cell * 3] & 0xFFFFu;
    return true;
}

bool CVoxelCellUpdatePass::isOpen(const CIVector3& p) const
{
    uint32_t type = 0;
    if (!typeAt(p, &type))
        return false;
    // Answered before the table, so empty cells are open even without one.
    if (type == 0)
        return true;
    return m_blockTypes && m_blockTypes->isOpen(type);
}

void scheduleNeighbours(CVoxelCellUpdatePass& pass)
{
    const CIVector3 c = pass.m_position;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                const CIVector3 p(c.x + dx, c.y + dy, c.z + dz);
                if (pass.isOpen(p))
                    pass.scheduleUpdate(p);
            }
}

void scheduleFlowNeighbours(CVoxelCellUpdatePass& pass, int code)
{
    static const int kOffsets[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    const CIVector3 c = pass.m_position;
    const CIVector3 below(c.x, c.y - 1, c.z);
    if (code == 8) {
        // Spreading goes straight down when it can; the four sides are scheduled only when the
        // cell below isn't open.
        if (pass.isOpen(below)) {
            pass.scheduleUpdate(below);
            return;
        }
        pass.scheduleUpdate(CIVector3(c.x + 1, c.y, c.z));
        pass.scheduleUpdate(CIVector3(c.x - 1, c.y, c.z));
        pass.scheduleUpdate(CIVector3(c.x, c.y, c.z + 1));
        pass.scheduleUpdate(CIVector3(c.x, c.y, c.z - 1));
        return;
    }
    int dx = 0, dz = 0;
    if (code >= 0 && code < 8) {
        dx = kOffsets[code][0];
        dz = kOffsets[code][1];
    }
    // Code 3 schedules (x - 1, z + 1); a code outside 0..8 schedules the voxel itself.
    pass.scheduleUpdate(CIVector3(c.x + dx, c.y, c.z + dz));
    if (pass.isOpen(below))
        pass.scheduleUpdate(below);
    pass.scheduleUpdate(CIVector3(c.x, c.y + 1, c.z));
}
