/*
 * Turns a job request into the visitor that carries it out, chosen by the request's kind, and
 * hands it back as a counted pointer to the common traversal base. Settings put in after
 * construction, such as the update list, are in place before the visitor is returned. A request
 * that fits no visitor yields null, and no walk is started here.
 */
#include "voxel/jobs/VoxelJobFactory.h"

#include "voxel/jobs/DebugPaintVoxelArray.h"
#include "voxel/jobs/FlagJobs.h"
#include "voxel/jobs/RecalcVoxelArray.h"
#include "voxel/jobs/ReduceVoxelArray.h"
#include "voxel/query/FireVoxelArray.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/mesh/TriangleReader.h"
#include "voxel/mesh/VoxelMesher.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/query/WaterVoxelArray.h"
#include "voxel/storage/RootNode.h"
#include "voxel/world/OstrelController.h"

// Built at the first call and kept until the program ends, so the pointer stored by
// installVoxelJobFactory stays valid.
CVoxelJobFactory& CVoxelJobFactory::instance()
{
    static CVoxelJobFactory factory;
    return factory;
}

namespace {

// World units per voxel of the request's world.
float voxelSizeOf(const SVoxelJobRequest& request) { return request.root ? request.root->getVoxelSize() : 0.25f; }

} // namespace

// Null comes back for an unlisted kind and for a SuperSpeedRecalc request whose engine is missing
// or of another class; callers have to test for it.
qel_refptr<COzeOctreeTraverse> CVoxelJobFactory::create(const SVoxelJobRequest& request)
{
    switch (request.kind) {
    case EVoxelJob::Recalc: {
        qel_refptr<COzeRecalcVoxelArray> v(new COzeRecalcVoxelArray(
            request.controller, request.root, request.box, request.targetBox, request.container.get(),
            request.engine.get(), request.level, request.markForDeletion));
        v->m_updateList = request.updateList;
        if (request.immediate)
            v->m_speedUp->readWholeBoxOnce();
        // The count lives in the object, so a second counted pointer made from the raw one keeps
        // the visitor alive when v goes.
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
        // Without an engine, level and limit become the lowest level and the exclusive upper one:
        // 0 and 5 reduce levels 0 to 4.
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
        // The request may lack a root here: voxelSizeOf then falls back to 0.25.
        return qel_refptr<COzeOctreeTraverse>(
            new COzeFireVoxelArray(request.box, request.fireOutput, request.fireCapacity, voxelSizeOf(request)));
    case EVoxelJob::Water:
        return qel_refptr<COzeOctreeTraverse>(new COzeWaterVoxelArray(request.box, request.worldBox, request.point,
                                                                      voxelSizeOf(request), request.water));
    case EVoxelJob::DebugPaint:
        return qel_refptr<COzeOctreeTraverse>(new COzeDebugPaintVoxelArray(
            request.box, request.worldBox, request.controller, request.target, request.value, voxelSizeOf(request)));
    case EVoxelJob::Triangles:
    case EVoxelJob::TrianglesFull: {
        auto* controller = dynamic_cast<COstrelController*>(request.controller);
        CVoxelRenderBlocks* terrain = controller ? controller->getTerrain() : nullptr;
        // The query box is made relative to the request's point: a minimum of 10 with the point at
        // 4 becomes 6.
        const CBox query(request.worldBox.m_min - request.point, request.worldBox.m_max - request.point);
        // The flag is a template argument, so the run-time kind has to pick between two
        // instantiations.
        if (request.kind == EVoxelJob::TrianglesFull)
            return qel_refptr<COzeOctreeTraverse>(new COzeTriangleVoxelArray<true>(
                request.root, controller, terrain, request.box, query, request.point, request.receiver));
        return qel_refptr<COzeOctreeTraverse>(new COzeTriangleVoxelArray<false>(
            request.root, controller, terrain, request.box, query, request.point, request.receiver));
    }
    default:
        return nullptr;
    }
}

// The immediate flag has no effect; a new mesher is made per call.
qel_refptr<COzeCreateVoxelArray> CVoxelJobFactory::createMesher(bool)
{
    return qel_refptr<COzeCreateVoxelArray>(new COzeMeshVoxelArray());
}

void installVoxelJobFactory()
{
    COzeRootNode::setJobFactory(&CVoxelJobFactory::instance());
}
