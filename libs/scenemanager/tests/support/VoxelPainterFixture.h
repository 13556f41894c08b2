// A world controller over the tables fixture and a system port on the
// recording canvas: what the voxel painter, its pools and the meshes made
// from them need. Block materials 1.. point at global materials set up by
// the test (setMaterial); the painter-grid cells are unbound after each test.
//
//   class Painter : public scenetest::VoxelPainterFixture {};
//   TEST_F(Painter, Shares)
//   {
//       setMaterial(1, 0, true, false);
//       CStdOstrelPainter painter(&port, controller.get(), 4, 0, CIVector3(0, 0, 0));
//   }
#pragma once

#include "canvas/RecordingCanvas.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "support/OstrelTablesFixture.h"
#include "support/RecordingEntityControl.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/OstrelController.h"

namespace scenetest {

class VoxelPainterFixture : public testsupport::OstrelTablesFixture {
protected:
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        rememberMainThread();
        entities = new RecordingEntityControl();
        const int32_t cellSize[2] = {128, 128};
        controller = new COstrelController(nullptr, entities.get(), controllerScene(), cellSize,
                                           tablesSetup(path("lowres") + CQelString(u"/")));
    }
    // The controller's scene manager (none here: the painters are given the
    // port themselves).
    virtual scenemanager::SceneManager* controllerScene() { return nullptr; }
    void TearDown() override
    {
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
        OstrelTablesFixture::TearDown();
    }

    // Block material `material` draws with global material `global`, whose
    // smoothing and two-sided flags are set here.
    void setMaterial(int material, int global, bool smooth, bool twoSided)
    {
        COstrelTables* t = controller->getTables();
        t->getMaterialInfo(material)->globalMaterial = global;
        SGlobalMaterial* g = t->getGlobalMaterial(global);
        g->smoothNormal = smooth;
        g->twoSided = twoSided;
    }

    testsupport::RecordingCanvas recordingCanvas;
    qel_refptr<testsupport::RecordingRenderMode> renderMode =
        new testsupport::RecordingRenderMode(&recordingCanvas.journal());
    scenemanager::SystemPort port{&recordingCanvas, renderMode.get(), nullptr};
    qel_refptr<RecordingEntityControl> entities;
    qel_refptr<COstrelController> controller;
};

} // namespace scenetest
