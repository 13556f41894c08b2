// The voxel storage of the voxel fuzz targets: one per process (one voxel
// world at a time), over a world controller stand-in, never destroyed. A
// target makes and removes its big segments per input.
#pragma once

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelWorldStandIns.h"

inline CWorldControllerStandIn* fuzzVoxelController()
{
    static CWorldControllerStandIn* controller = new CWorldControllerStandIn;
    return controller;
}

// A grid of 8 x 8 big segments of edge 1024.
inline COzeVoxelStorage* fuzzVoxelStorage()
{
    CWorldControllerStandIn* controller = fuzzVoxelController();
    static auto* storage =
        new qel_refptr<COzeVoxelStorage>(new COzeVoxelStorage(CIVector3(8, 1024, 8), nullptr, 0.25f, controller));
    return storage->get();
}

// The storage, with the log silenced and this thread as the main thread
// (the initialiser and every input call it).
inline COzeVoxelStorage* fuzzVoxelSetUp()
{
    fuzzQuiet();
    rememberMainThread();
    return fuzzVoxelStorage();
}
