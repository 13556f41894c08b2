// The controller's call points into the timed voxel update passes. The
// update bookkeeping (update lists, queued voxel writes, fast-update set and
// the building jobs) fills these in; until then they do nothing.
#include "voxel/world/OstrelController.h"

void COstrelController::stepUpdates(double) {}

void COstrelController::slowStepUpdates() {}
