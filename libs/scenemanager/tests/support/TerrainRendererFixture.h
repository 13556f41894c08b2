// A world controller over a new world in a temporary folder whose scene
// manager is a system port on the recording canvas, with the terrain
// renderer installed and the recording job factory (its test mesher paints
// what the test lists) in place of the voxel jobs, or the controller's own
// voxel jobs and mesher where the suite's realMesher() says so. Block
// material 1 draws with global material 0.
//
//   class Terrain : public scenetest::TerrainRendererFixture {};
//   TEST_F(Terrain, Meshes)
//   {
//       loadColumns(CIVector2(0, -1));
//       factory.script.cubes.push_back({CIVector3(1, 1, 1), 1});
//       controller->runBlockJobNow(CIVector3(3, 1, -2), 0);
//   }
#pragma once

#include "canvas/RecordingCanvas.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "support/OstrelTablesFixture.h"
#include "support/RecordingEntityControl.h"
#include "support/RecordingVoxelJobFactory.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/OstrelController.h"

namespace scenetest {

class TerrainRendererFixture : public testsupport::OstrelTablesFixture {
protected:
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        rememberMainThread();
        m_previousFactory = COzeRootNode::getJobFactory();
        entities = new RecordingEntityControl();
        ASSERT_EQ(openWorld(), 1); // a new world
    }
    void TearDown() override
    {
        terrain = nullptr;
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
        COzeRootNode::setJobFactory(m_previousFactory);
        OstrelTablesFixture::TearDown();
    }

    // True: the blocks are meshed by the real mesher the controller
    // installed.
    virtual bool realMesher() const { return false; }
    // A new controller over the fixture's world (the one saved there, or a
    // new one) with the terrain renderer installed; the previous controller
    // and renderer go first. Answers loadWorld's result.
    int openWorld()
    {
        terrain = nullptr;
        controller = nullptr;
        static const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, entities.get(), &port, cell,
                                           tablesSetup(path("lowres") + CQelString(u"/")));
        const int opened = controller->loadWorld(path("maps/W.ozemap"));
        // The controller installed the voxel jobs; the recording ones replace
        // them unless the suite meshes for real.
        if (!realMesher()) {
            COzeCreateVoxelArray::releaseShared();
            COzeRootNode::setJobFactory(&factory);
        }
        controller->getTables()->getMaterialInfo(1)->globalMaterial = 0;
        terrain = new COstrelTerrain(nullptr, nullptr, nullptr, controller.get());
        return opened;
    }
    // Creates the big segment: the controller reports its columns.
    void loadColumns(const CIVector2& bigSegment) { controller->createTerrainSegment(bigSegment); }
    COstrelBlockData* block(const CIVector3& b) { return terrain->getBlockData(b); }

    testsupport::RecordingCanvas recordingCanvas;
    qel_refptr<testsupport::RecordingRenderMode> renderMode =
        new testsupport::RecordingRenderMode(&recordingCanvas.journal());
    scenemanager::SystemPort port{&recordingCanvas, renderMode.get(), nullptr};
    RecordingFactory factory;
    qel_refptr<RecordingEntityControl> entities;
    qel_refptr<COstrelController> controller;
    qel_refptr<COstrelTerrain> terrain;

private:
    COzeVoxelJobFactory* m_previousFactory = nullptr;
};

} // namespace scenetest
