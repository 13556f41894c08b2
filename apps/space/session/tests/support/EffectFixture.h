// The entity manager on a scene whose world paints through a system port
// (recording canvas and render mode), with sprite meshes and the world's
// free-particle container, for the effect tests:
//
//   struct MyTest : ::testing::Test, sessiontest::EffectFixture {};
//   NetEffect* e = manager->createDecalEffect(material, uv, 2, 1, 1, 1, -1, 0);
#pragma once

#include "canvas/RecordingCanvas.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "particles/FreeParticles.h"
#include "particles/SpriteMesh.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "scenegraph/Camera.h"
#include "scenegraph/World.h"
#include "support/ManagerFixture.h"

namespace sessiontest {

// The port outlives the manager and the world (a base before them).
struct PortHolder {
    PortHolder()
        : canvas(800, 600), mode(new testsupport::RecordingRenderMode(&canvas.journal())),
          port(&canvas, mode.get(), nullptr)
    {
        scenemanager::SystemPort::setSpriteMeshFactory(&scenemanager::SpriteMesh::create);
    }
    testsupport::RecordingCanvas canvas;
    qel_refptr<testsupport::RecordingRenderMode> mode;
    scenemanager::SystemPort port;
};

struct EffectFixture : PortHolder, ManagerFixture {
    EffectFixture()
    {
        qelSrand(7);
        scene.world.setSceneManager(&port);
    }
    scenemanager::Free_ParticleMeshContainer* particles()
    {
        auto* holder = dynamic_cast<CFreeParticleWorldContainer*>(scene.world.getFreeParticleContainer());
        return holder ? holder->getContainer() : nullptr;
    }
    void placeCamera(const CVector3& position) { scene.world.getCamera()->setPosition(position); }
};

} // namespace sessiontest
