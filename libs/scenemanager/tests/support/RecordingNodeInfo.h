// A node type that records each paint call of the mesher (cell position,
// painter, level of detail, block record) and paints nothing.
//
//   qel_refptr<scenetest::RecordingNodeInfo> info(new scenetest::RecordingNodeInfo(controller.get()));
//   tables->setNodeInfo(4, info.get());
#pragma once

#include <vector>

#include "containers/OstrelData.h"
#include "math/Vector.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/types/NodeInfo.h"

namespace scenetest {

class RecordingNodeInfo : public COstrelNodeInfo {
public:
    struct Call {
        CIVector3 position;
        TOstrelData cell;
        COstrelPainter* painter;
        int lod;
        COstrelInfo* blockInfo;
        // Where the painter was placed when it was handed over.
        CIVector3 painterOrigin;
    };
    using COstrelNodeInfo::COstrelNodeInfo;
    void paint(TOstrelPaintContext& context) override
    {
        calls.push_back({*context.position, *context.cell, context.painter, context.lod, context.blockInfo,
                         context.painter ? context.painter->getVoxelOrigin() : CIVector3(0, 0, 0)});
    }
    std::vector<Call> calls;
};

} // namespace scenetest
