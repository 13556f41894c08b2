// The far mesh in the game's scene, in both render modes: a far data's mesh
// made by its own jobs (mesh texture, then far mesh over the port's render
// mode) and drawn through the port's frame ends in the fog as the voxel
// meshes do. Seen from 20 m above one edge of its tile, what lies beyond
// the fog's end shows the fog colour, what lies before its start shows the
// same pixels as without the fog.
//
// Its water, with the render mode's water material as the controller's far
// water, shows over the ground and ends in the fog the same way.
//
// ORB_SAVE_PICTURES=1 writes the fogged frames to far-fog-<mode>.ppm and
// the frames with water to far-water-<mode>.ppm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/RenderSettings.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "port/GameSceneStart.h"
#include "port/SystemPort.h"
#include "support/GLGameSceneFixture.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"

using namespace scenemanager;

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr float kFieldOfView = 60.0f;

// The sky behind the view: black, which neither the ground nor the fog is.
class BlackSky : public RenderMode_AdvancedPaintControl {
public:
    explicit BlackSky(CQelCanvas* canvas) : m_canvas(canvas) {}
    void paintBackground() override
    {
        m_canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
        m_canvas->clearColor();
    }
    void paintSkyView(const CVector3&, float, float, float, float) override {}
    void paintWorldObjects() override {}
    void paintWorldCallback() override {}

private:
    CQelCanvas* m_canvas;
};

struct Pixels {
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * kWidth + size_t(x)) * 4]; }
};

class GLFarMeshFog : public scenetest::GLGameSceneTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        rememberMainThread();
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(kWidth, kHeight, kWidth, kHeight);
        settings.renderMode = GetParam();
        settings.hdrActive = false; // the fog's colour reaches the window as it is
        const RenderModeKind kind = view.start(&settings, canvas.get());
        ASSERT_EQ(kind, GetParam() == IRenderSettings::kRenderModeHighEnd ? RenderModeKind::Deferred
                                                                             : RenderModeKind::MultiTexture);
        port = view.getPort();
        sky = new BlackSky(canvas.get());

        // A flat tile at 2 m, with its mesh texture from the generation
        // data, and its far mesh made over the port's render mode as the
        // far-mesh area of a world makes it.
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        ASSERT_TRUE(storage->isValid());
        storage->createBigSegment(CIVector2(0, 0));
        far = storage->getRoot()->getFarDataEntry(CIVector2(0, 0));
        ASSERT_NE(far, nullptr);
        far->allocateArrays();
        for (int j = 0; j < COzeFarData::kSamples; ++j)
            for (int i = 0; i < COzeFarData::kSamples; ++i) {
                far->m_heights.get(i, j) = 112; // 2 m: 0.25 m and 1/64 m a step
                unsigned char* n = &far->m_normals[size_t(j * COzeFarData::kSamples + i) * 3];
                n[0] = 127;
                n[1] = 255;
                n[2] = 127;
            }
        far->m_infoLoaded = true;
        ASSERT_TRUE(far->runMeshTextureJob());
        area = new COzeRoot2DInterface(COzeRoot2DInterface::KindFarMesh, storage->getRoot(), port);
        qel_refptr<CBaseJob> job(area->createLoadJob(far));
        ASSERT_NE(job, nullptr);
        job->executeJob(0, 0);
        job->finishJob();
        job = nullptr;
        ASSERT_NE(far->m_meshInstance, nullptr) << "the far mesh never reached the scene";
    }
    void TearDown() override
    {
        if (area && far)
            area->createFreeJob(far);
        area = nullptr;
        storage = nullptr;
        COzeCreateVoxelArray::releaseShared();
        sky = nullptr;
        GLGameSceneTest::TearDown();
        canvas = nullptr;
    }

    // The camera over the tile's edge at x = 128, z = 0 (20 m above
    // its ground), looking along +z and 10 degrees down; the canvas's
    // projection and model-view, and the port's view stack, as the world
    // places them.
    void placeCamera()
    {
        canvas->setMatrixMode(1);
        canvas->loadIdentity();
        canvas->perspective(kFieldOfView, float(kWidth) / float(kHeight), 0.5f, 2000.0f);
        canvas->setMatrixMode(0);
        canvas->loadIdentity();
        canvas->rotate(rotation);
        canvas->translate(CVector3() - eye);
        port->selectMatrixStack(SystemPort::kViewStack);
        port->loadIdentity();
        port->setPerspective(kFieldOfView, 0.0f, 0.5f, 2000.0f);
        port->rotateVector(rotation);
        port->translateVector(CVector3() - eye);
        port->computeCameraFrame();
        port->selectMatrixStack(SystemPort::kModelStack);
    }
    // The pixel (origin bottom left) a world point lands on.
    std::pair<int, int> pixelOf(const CVector3& world) const
    {
        const CVector3 e = port->getViewStack().top().matrix.TransformP(world);
        const float t = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float aspect = float(kWidth) / float(kHeight);
        const float x = e.x / (e.z * t * aspect), y = e.y / (e.z * t);
        return {int((x + 1.0f) * 0.5f * float(kWidth)), int((y + 1.0f) * 0.5f * float(kHeight))};
    }
    // One frame with the fog (green, from start to end) or without it.
    Pixels frame(bool fog, float start = 40.0f, float end = 150.0f)
    {
        placeCamera();
        canvas->setFog(fog);
        canvas->setFogColor(CVector3(0.0f, 1.0f, 0.0f));
        canvas->setFogRange(fog ? start : 2048.0f, fog ? end : 4096.0f);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The forward mode paints straight into the window: the canvas's
        // part of it.
        glViewport(0, 0, kWidth, kHeight);
        port->paintFrame(time += 0.05, sky.get());
        Pixels p;
        p.rgba.assign(size_t(kWidth) * kHeight * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        return p;
    }
    void save(const Pixels& p, const std::string& name) const
    {
        if (!std::getenv("ORB_SAVE_PICTURES"))
            return;
        if (FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
            for (int y = kHeight - 1; y >= 0; --y)
                for (int x = 0; x < kWidth; ++x)
                    std::fwrite(p.at(x, y), 1, 3, f);
            std::fclose(f);
        }
    }

    CWorldControllerStandIn controller;
    qel_refptr<CGLCanvas> canvas;
    SystemPort* port = nullptr;
    qel_refptr<BlackSky> sky;
    qel_refptr<COzeVoxelStorage> storage;
    qel_refptr<COzeRoot2DInterface> area;
    COzeFarData* far = nullptr;
    double time = 0.0;
    const CVector3 eye{128.0f, 22.0f, 0.0f};
    const CVector3 rotation{-10.0f, 0.0f, 0.0f};
};

} // namespace

TEST_P(GLFarMeshFog, FarTerrainBeyondTheFogsEndShowsTheFogColourAndNearTerrainKeepsItsOwn)
{
    frame(false); // the first frame makes the targets and programs
    const Pixels clear = frame(false);
    const Pixels fogged = frame(true);
    expectNoGLError("frames of the far mesh");
    save(fogged, GetParam() == IRenderSettings::kRenderModeHighEnd ? "far-fog-deferred.ppm" : "far-fog-forward.ppm");

    // The tile's ground is 2 m high; probes straight ahead along x = 128.
    struct Probe {
        float distance;
        bool fog; // beyond the fog's end: its colour; before its start: as without it
    };
    for (const Probe& probe : {Probe{25.0f, false}, Probe{35.0f, false}, Probe{180.0f, true}, Probe{200.0f, true}}) {
        const auto [x, y] = pixelOf(CVector3(eye.x, 2.0f, eye.z + probe.distance));
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << probe.distance;
        const uint8_t* without = clear.at(x, y);
        const uint8_t* with = fogged.at(x, y);
        SCOPED_TRACE(testing::Message() << "ground " << probe.distance << " m ahead at pixel (" << x << ", " << y
                                        << "): without fog " << int(without[0]) << "," << int(without[1]) << ","
                                        << int(without[2]) << ", with it " << int(with[0]) << "," << int(with[1])
                                        << "," << int(with[2]));
        // Something of the ground is drawn there at all.
        EXPECT_GT(int(without[0]) + without[1] + without[2], 6);
        if (probe.fog) {
            EXPECT_LE(int(with[0]), 12);
            EXPECT_GE(int(with[1]), 235);
            EXPECT_LE(int(with[2]), 12);
        } else {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(with[c]), int(without[c]), 4);
        }
    }
}

// The tile under water: with the render mode's water material as the
// controller's far water, the water surface over the tile (at the sea
// level, 10 m, 8 m over the ground) shows where the ground showed without
// it, and beyond the fog's end it takes the fog colour as the ground does.
TEST_P(GLFarMeshFog, FarWaterOverTheTileShowsInPlaceOfItsGroundAndEndsInTheFog)
{
    struct WaterController : CWorldControllerStandIn {
        float getSeaLevel() const override { return 10.0f; }
        ReferenceQelOB* getFarWaterMaterial() const override { return water.get(); }
        qel_refptr<scenemanager::PixelMaterial> water;
    } watered;
    SVoxelMaterialDesc desc;
    watered.water = port->getRenderModeObject()->createWaterMaterial(desc);
    ASSERT_NE(watered.water, nullptr);
    // The far mesh made again by the same job kind over the water controller.
    auto rebuild = [&](CVoxelWorldController* over) {
        qel_refptr<COzeCreateMeshJob> job(new COzeCreateMeshJob(far, nullptr, nullptr, nullptr, nullptr, over, port));
        job->executeJob(0, 0);
        job->finishJob();
        return job->getWaterMaterial();
    };
    rebuild(&controller);
    frame(false);
    const Pixels dry = frame(false);
    ASSERT_EQ(rebuild(&watered), watered.water.get());
    frame(false);
    const Pixels wet = frame(false);
    const Pixels fogged = frame(true);
    expectNoGLError("frames of the far water");
    save(wet, GetParam() == IRenderSettings::kRenderModeHighEnd ? "far-water-deferred.ppm" : "far-water-forward.ppm");

    for (float distance : {30.0f, 45.0f, 180.0f, 200.0f}) {
        const auto [x, y] = pixelOf(CVector3(eye.x, 10.25f, eye.z + distance));
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << distance;
        const uint8_t *ground = dry.at(x, y), *water = wet.at(x, y), *fog = fogged.at(x, y);
        SCOPED_TRACE(testing::Message() << "water " << distance << " m ahead at pixel (" << x << ", " << y
                                        << "): ground " << int(ground[0]) << "," << int(ground[1]) << ","
                                        << int(ground[2]) << ", water " << int(water[0]) << "," << int(water[1])
                                        << "," << int(water[2]) << ", fogged " << int(fog[0]) << "," << int(fog[1])
                                        << "," << int(fog[2]));
        if (distance < 100.0f) {
            // The water over the ground's colour: the deferred water's blue
            // (the forward mode's water takes the colour of its texture,
            // none here).
            if (GetParam() == IRenderSettings::kRenderModeHighEnd)
                EXPECT_GT(int(water[2]), int(water[0]) + 20);
            EXPECT_GT(std::abs(int(water[2]) - int(ground[2])) + std::abs(int(water[0]) - int(ground[0])), 20);
        } else {
            EXPECT_LE(int(fog[0]), 12);
            EXPECT_GE(int(fog[1]), 235);
            EXPECT_LE(int(fog[2]), 12);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GLRenderModes, GLFarMeshFog,
                         ::testing::Values(IRenderSettings::kRenderModeHighEnd, IRenderSettings::kRenderModeNoShader),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == IRenderSettings::kRenderModeHighEnd ? std::string("Deferred")
                                                                                      : std::string("Forward");
                         });
