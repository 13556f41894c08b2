#include "voxel/jobs/VoxelJobFactory.h"

#include "voxel/jobs/DebugPaintVoxelArray.h"
#include "voxel/jobs/FlagJobs.h"
#include "voxel/jobs/RecalcVoxelArray.h"
#include "voxel/jobs/ReduceVoxelArray.h"
#include "voxel/query/FireVoxelArray.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/query/WaterVoxelArray.h"
#include "voxel/storage/RootNode.h"

CVoxelJobFactory& CVoxelJobFactory::instance()
{
    static CVoxelJobFactory factory;
    return factory;
}

namespace {

// World units per voxel of the request's world.
float voxelSizeOf(const SVoxelJobRequest& request) { return request.root ? request.root->getVoxelSize() : 0.25f; }

} // namespace

qel_refptr<COzeOctreeTraverse> CVoxelJobFactory::create(const SVoxelJobRequest& request)
{
    switch (request.kind) {
    case EVoxelJob::Recalc: {
        qel_refptr<COzeRecalcVoxelArray> v(new COzeRecalcVoxelArray(
            request.controller, request.root, request.box, request.targetBox, request.container.get(),
            request.engine.get(), request.level, request.markForDeletion));
        v->m_updateList = request.updateList;
        return qel_refptr<COzeOctreeTraverse>(v.get());
    }
    case EVoxelJob::FastRecalc: {
        qel_refptr<COzeFastRecalcVoxelArray> v(
            new COzeFastRecalcVoxelArray(request.controller, request.root, request.box));
        v->m_updateList = request.updateList;
        return qel_refptr<COzeOctreeTraverse>(v.get());
    }
    case EVoxelJob::SuperSpeedRecalc: {
        auto* engine = dynamic_cast<COzeSuperSpeedRecalc*>(request.engine.get());
        if (!engine)
            return nullptr;
        return qel_refptr<COzeOctreeTraverse>(new COzeSuperSpeedRecalc_Write(engine));
    }
    case EVoxelJob::Reduce: {
        qel_refptr<COzeReduceVoxelArray> v(new COzeReduceVoxelArray(request.controller, request.root, request.box,
                                                                    request.level, request.limit,
                                                                    request.engine.get(), request.markForDeletion));
        v->m_updateList = request.updateList;
        return qel_refptr<COzeOctreeTraverse>(v.get());
    }
    case EVoxelJob::MarkForDeletion:
    case EVoxelJob::EraseUpdate:
    case EVoxelJob::EraseTempData:
    case EVoxelJob::CollectNodes:
    case EVoxelJob::CreateUpdateList:
        return createFlagJob(request);
    case EVoxelJob::Fire:
        return qel_refptr<COzeOctreeTraverse>(
            new COzeFireVoxelArray(request.box, request.fireOutput, request.fireCapacity, voxelSizeOf(request)));
    case EVoxelJob::Water:
        return qel_refptr<COzeOctreeTraverse>(new COzeWaterVoxelArray(request.box, request.worldBox, request.point,
                                                                      voxelSizeOf(request), request.water));
    case EVoxelJob::DebugPaint:
        return qel_refptr<COzeOctreeTraverse>(new COzeDebugPaintVoxelArray(
            request.box, request.worldBox, request.controller, request.target, request.value, voxelSizeOf(request)));
    // The triangle readers have no visitors yet.
    default:
        return nullptr;
    }
}

void installVoxelJobFactory()
{
    COzeRootNode::setJobFactory(&CVoxelJobFactory::instance());
}
