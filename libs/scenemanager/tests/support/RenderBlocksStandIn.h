// Render blocks for mesh-mode voxel rays without a terrain renderer: each
// block index gets a render block on first use whose solid painter (unbound,
// no scene, no controller) holds the pools a test fills; fetches are counted.
#pragma once

#include <map>
#include <tuple>

#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/query/VoxelRay.h"

namespace scenetest {

class RenderBlockStandIn : public CVoxelRenderBlock {
public:
    explicit RenderBlockStandIn(const CIVector3& block)
        : m_solid(new CStdOstrelPainter(nullptr, nullptr, 0, -1, block))
    {
    }
    CStdOstrelPainter* meshPainter(bool water) const override { return water ? nullptr : m_solid.get(); }
    qel_refptr<CStdOstrelPainter> m_solid;
};

class RenderBlocksStandIn : public CVoxelRenderBlocks {
public:
    CVoxelRenderBlock* getBlockData(const CIVector3& block) override
    {
        ++m_fetches;
        return standIn(block);
    }
    RenderBlockStandIn* standIn(const CIVector3& block)
    {
        qel_refptr<RenderBlockStandIn>& b = m_blocks[{block.x, block.y, block.z}];
        if (!b)
            b = new RenderBlockStandIn(block);
        return b.get();
    }
    // The solid pool of global material g of the block (made on first use).
    CGlobalMaterialInstance* solidPool(const CIVector3& block, int g)
    {
        return standIn(block)->m_solid->getMaterialInstance(g);
    }
    std::map<std::tuple<int, int, int>, qel_refptr<RenderBlockStandIn>> m_blocks;
    int m_fetches = 0;
};

} // namespace scenetest
