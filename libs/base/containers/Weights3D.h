// normalizeWeights3D: scales a 3D array of weights so that they add up to 1
// (the smoothing kernel of the octree recalculation is built with it).
#pragma once

#include "containers/Array3D.h"

// Divides every weight by the sum of all weights. A sum that is 0 or not
// finite (or an empty array) is refused: the weights stay as they were and
// the answer is false.
bool normalizeWeights3D(Array3D<float>& weights);
