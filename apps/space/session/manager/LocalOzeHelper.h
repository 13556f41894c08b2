// CLocalOzeHelper: the voxel world's building jobs (a plant growing into a
// tree, for example) reach the live world through the session's entity
// manager: an area is buildable when it is not locked and no body of the
// monsters, players, solids and pushables stands in it, and writes go in
// mode 5 (structures being built). The voxel start gives the controller's
// update passes one helper for the manager (setBuildHelper); the jobs call
// it on the main thread from the controller's update step.
#pragma once

#include "voxel/world/BuildJob.h"

namespace QelGame {

class LocalEntityManager;

class CLocalOzeHelper : public COzeBuildHelper {
public:
    // The write mode of building jobs, and how far the world box of a tested
    // area grows on every side.
    static constexpr int kWriteMode = 5;
    static constexpr float kFreeMargin = 0.01f;

    // Not held: the manager outlives its controller's jobs.
    explicit CLocalOzeHelper(LocalEntityManager* manager) : m_manager(manager) {}
    CQelString getClassName() override { return CQelString(u"CLocalOzeHelper"); }

    COstrelController* getController() override;
    // False when the manager locks the box; otherwise whether the box's world
    // box grown by 0.01 is free of the bodies of VOXEL_WORLDCHECK.
    bool canBuild(const CIntBox& box) override;
    // The box of the world from the container's cells at the same voxels.
    void writeVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box) override;
    void readVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box) override;

    LocalEntityManager* getManager() const { return m_manager; }

private:
    LocalEntityManager* m_manager;
};

} // namespace QelGame
