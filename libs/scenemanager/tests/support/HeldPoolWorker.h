// Holds the mesh pools' background worker for a test's scope: queued packs
// and unpacks wait until the test runs them, and whatever is still queued
// at the end of the scope runs to its end (no job outlives the test).
#pragma once

#include "voxel/mesh/MaterialInstance.h"

namespace scenetest {

struct HeldPoolWorker {
    HeldPoolWorker() { CGlobalMaterialInstance::holdBackgroundWork(true); }
    ~HeldPoolWorker()
    {
        CGlobalMaterialInstance::holdBackgroundWork(false);
        CGlobalMaterialInstance::finishBackgroundWork();
    }
    HeldPoolWorker(const HeldPoolWorker&) = delete;
    HeldPoolWorker& operator=(const HeldPoolWorker&) = delete;
};

} // namespace scenetest
