// The generation jobs of a new world: the block job, the column surface job
// and the object placing job.
#pragma once

#include "voxel/generate/CalculatedHeightJob.h"
#include "voxel/generate/GenerateDataJob.h"
#include "voxel/generate/PlaceObjects.h"
