// The voxel world as the physics layer's water depth calculator: water
// queries over boxes of voxels, and whether a point lies in a water voxel.
// Main thread only (the queries write the root's lookup cache).
#pragma once

#include "control/ForceField.h"
#include "math/Box.h"
#include "math/Vector.h"

class COzeRootNode;

class CQelOzeWaterDepthCalculator : public CQelPHWaterDepthCalculator {
public:
    explicit CQelOzeWaterDepthCalculator(COzeRootNode* root) : m_root(root) {}

    // The water query over point - halfHeight .. point + halfHeight on all
    // three axes.
    void getWaterDepth(const CVector3& point, float halfHeight, SQelPHWaterInfo* out) override;
    // Type 0 with a water amount; points outside 0 .. E - 1 in y, or in a big
    // segment that is not loaded, are not under water.
    bool isUnderWater(const CVector3& point) override;
    // The water query over the given box.
    void getWaterVolume(const CVector3& point, const CBox& box, SQelPHWaterInfo* out) override;

    COzeRootNode* m_root = nullptr;

private:
    void query(const CBox& box, const CVector3& point, SQelPHWaterInfo* out);
};
