// Painting the foliage node types (small plants, leaves) of one cell the way
// the block mesher does: a paint context per cell with the mesher's defaults,
// the node type painted once per level of detail into a recording painter,
// the draw counter set only before the first level.
//
//   class Plants : public scenetest::FoliagePaintFixture {};
//   TEST_F(Plants, Paints)
//   {
//       auto polygons = paintCell(*plant, CIVector3(3, 40, 7), cellOfType(90));
//   }
#pragma once

#include <vector>

#include "containers/OstrelData.h"
#include "support/RecordingPainter.h"
#include "support/VoxelPainterFixture.h"
#include "voxel/types/NodeInfo.h"
#include "voxel/types/FoliagePaint.h"

namespace scenetest {

// The polygons of each of `levels` levels of detail, painted in turn with
// one context (counter 0 before the first) as the block mesher does.
inline std::vector<std::vector<COstrelPaintPolygon>> paintFoliageLevels(COstrelNodeInfo& node,
                                                                        TOstrelPaintContext context, int levels)
{
    std::vector<std::vector<COstrelPaintPolygon>> out(static_cast<size_t>(levels));
    for (int lod = 0; lod < levels; ++lod) {
        RecordingPainter painter;
        context.painter = &painter;
        context.lod = lod;
        node.paint(context);
        for (const auto& p : painter.polygons)
            out[size_t(lod)].push_back(p.polygon);
    }
    return out;
}

class FoliagePaintFixture : public VoxelPainterFixture {
protected:
    static TOstrelData cellOfType(uint32_t type, uint32_t word2 = 0, uint32_t growLevel = 0)
    {
        TOstrelData cell;
        cell.setType(type);
        cell.setData2(word2);
        cell.setGrowLevel(growLevel);
        return cell;
    }

    // The context the mesher fills for a cell (painter and lod unset).
    TOstrelPaintContext contextFor(const CIVector3& position, TOstrelData& cell)
    {
        m_position = position;
        TOstrelPaintContext c;
        c.position = &m_position;
        c.cell = &cell;
        c.controller = controller.get();
        c.blockInfo = controller->getBlockInfo(int32_t(cell.getType()));
        return c;
    }

    // The polygons of one level of detail; `startCounter` is the draw
    // counter the call starts with.
    std::vector<COstrelPaintPolygon> paintCell(COstrelNodeInfo& node, const CIVector3& position, TOstrelData cell,
                                               int lod = 0, int startCounter = 0)
    {
        TOstrelPaintContext c = contextFor(position, cell);
        c.drawCounter = startCounter;
        RecordingPainter painter;
        c.painter = &painter;
        c.lod = lod;
        node.paint(c);
        lastDrawCounter = c.drawCounter;
        std::vector<COstrelPaintPolygon> out;
        for (const auto& p : painter.polygons)
            out.push_back(p.polygon);
        return out;
    }

    // paintFoliageLevels for the cell.
    std::vector<std::vector<COstrelPaintPolygon>> paintLevels(COstrelNodeInfo& node, const CIVector3& position,
                                                              TOstrelData cell, int levels)
    {
        return paintFoliageLevels(node, contextFor(position, cell), levels);
    }

    // A controller whose scene manager draws deferred: its materials are
    // the advanced ones.
    qel_refptr<COstrelController> makeDeferredController()
    {
        const int32_t cellSize[2] = {128, 128};
        return new COstrelController(nullptr, entities.get(), &deferredPort, cellSize,
                                     tablesSetup(path("lowres_deferred") + CQelString(u"/")));
    }

    int lastDrawCounter = 0;

private:
    struct DeferredMode : testsupport::RecordingRenderMode {
        using RecordingRenderMode::RecordingRenderMode;
        bool isDeferred() override { return true; }
    };
    qel_refptr<DeferredMode> m_deferredMode = new DeferredMode(&recordingCanvas.journal());

protected:
    scenemanager::SystemPort deferredPort{&recordingCanvas, m_deferredMode.get(), nullptr};

private:
    CIVector3 m_position{0, 0, 0};
};

} // namespace scenetest
