// The recording game layer (RecordingGameLayer.h) with a voxel controller of
// the test's own, which it answers as the running game's: the layer's and
// the menus' work on a world's files (autosave, Close Game, damaged
// terrain) runs on real files without a real session.
//
// The controller's headers clash with the class-table audit's in one
// compilation unit: test files that include this one are compiled alone
// (SKIP_UNITY_BUILD_INCLUSION in apps/space/CMakeLists.txt).
#pragma once

#include "RecordingGameLayer.h"
#include "voxel/world/OstrelController.h"

namespace spacetest {

class VoxelGameLayer : public TestGameLayer {
public:
    using TestGameLayer::TestGameLayer;
    // A layer added to the application as its game layer.
    static VoxelGameLayer* install(CGameApplication& app)
    {
        auto* game = new VoxelGameLayer(&app);
        app.addState(game);
        app.m_gamelayer = game;
        return game;
    }
    COstrelController* getVoxelController() const override { return controller.get(); }

    qel_refptr<COstrelController> controller;
};

} // namespace spacetest
