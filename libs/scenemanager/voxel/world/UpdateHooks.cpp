// The controller's call points into the timed voxel update passes: the
// per-frame step of the update queue and the tick's slow step, which swaps
// the update lists and applies the queued voxel writes.
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/OstrelController.h"

void COstrelController::stepUpdates(double dt)
{
    if (m_slowFastUpdate)
        m_slowFastUpdate->step(dt);
}

void COstrelController::slowStepUpdates()
{
    if (m_slowFastUpdate)
        m_slowFastUpdate->applySlowStep();
}
