// Render blocks for mesh-mode voxel rays without a terrain renderer: each
// block index gets an empty render block on first use; fetches are counted.
#pragma once

#include <map>
#include <tuple>

#include "voxel/query/VoxelRay.h"

namespace scenetest {

class RenderBlocksStandIn : public CVoxelRenderBlocks {
public:
    CVoxelRenderBlock* getBlockData(const CIVector3& block) override
    {
        ++m_fetches;
        qel_refptr<CVoxelRenderBlock>& b = m_blocks[{block.x, block.y, block.z}];
        if (!b)
            b = new CVoxelRenderBlock();
        return b.get();
    }
    std::map<std::tuple<int, int, int>, qel_refptr<CVoxelRenderBlock>> m_blocks;
    int m_fetches = 0;
};

} // namespace scenetest
