// Runs the block job the working set makes (hash column 0, asynchronous,
// with or without the reduced levels) to its end, as the controller's
// workers and the storage's background walk would; beforeFinish runs when
// the mesh is painted, before the main thread's completion step collects it.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "voxel/mesh/MeshDataJob.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"

namespace scenetest {

inline void runWorkingSetBlockJob(COstrelTerrain* terrain, COstrelController* controller, const CIVector3& block,
                                  int buildLevels, const std::function<void()>& beforeFinish = {})
{
    qel_refptr<CBaseOstrelJob> base =
        terrain->getListener()->createBlockJob(controller, block, 0, buildLevels, false, 0, 0);
    auto* job = dynamic_cast<CMeshDataJob*>(base.get());
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(job->canStart(100000));
    job->executeJob(0, 0);
    job->startMesh();
    for (int i = 0; i < 1000 && !job->isMeshDone(); ++i)
        controller->getStorage()->runBackgroundTraversal(100000, 1000.0);
    ASSERT_TRUE(job->isFinished() && job->isMeshDone());
    if (beforeFinish)
        beforeFinish();
    job->finishMesh();
}

} // namespace scenetest
