// The game-side objects the voxel update rules talk to, as recording
// doubles: the update server (it only has to exist) and a burn listener
// that keeps every placeholder position fire reached, in call order.
#pragma once

#include <vector>

#include "math/Vector.h"
#include "voxel/world/EntityControl.h"

namespace scenetest {

class RecordingUpdateServer : public COstrelUpdateServer {};

class RecordingBurnListener : public COstrelBurnListener {
public:
    void placeholderBurning(const CIVector3& voxel) override { burning.push_back(voxel); }
    std::vector<CIVector3> burning;
};

} // namespace scenetest
