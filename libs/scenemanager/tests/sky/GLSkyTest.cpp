// The sky drawn with the engine's own shaders on the OpenGL canvas: by day
// the dome colours the view above the horizon and leaves the ground below
// the cut untouched; at midnight the dome is gone. No OpenGL error.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "port/SystemPort.h"
#include "sky/Sky.h"
#include "support/MultiTexturePort.h"

using namespace scenemanager;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

class GLSky : public testsupport::GLTest {};

class EngineSkyWorld : public CSkyWorld {
public:
    EngineSkyWorld(SystemPort* port, COpenGLEngine* engine) : m_port(port), m_engine(engine) {}
    SystemPort* getSkyPort() override { return m_port; }
    CSkyShaders getSkyShaders() override { return skyShadersOf(m_engine); }
    CSkyLight* getSkyLight() override { return nullptr; }
    // Clear clouds: without a texture the sheet just above the eye would be
    // white over the whole upper view.
    CQelBitmap* loadSkyBitmapWithAlpha(const CQelString& rgb, const CQelString& alpha) override
    {
        if (!clearClouds)
            return CSkyWorld::loadSkyBitmapWithAlpha(rgb, alpha);
        const CVector4 clear(1.0f, 1.0f, 1.0f, 0.0f);
        clouds = testsupport::makeFloatTexture(2, 2, {clear, clear, clear, clear});
        return clouds.get();
    }
    qel_refptr<CGLBitmap> clouds;
    // False: the images come from the game folder as in the game (none
    // exist here).
    bool clearClouds = true;

private:
    SystemPort* m_port;
    COpenGLEngine* m_engine;
};

struct Pixels {
    std::vector<uint8_t> data = std::vector<uint8_t>(size_t(kGLTestWidth) * kGLTestHeight * 4);
    void read() { glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, data.data()); }
    // Window row y counts from the bottom.
    const uint8_t* at(int x, int y) const { return &data[(size_t(y) * kGLTestWidth + size_t(x)) * 4]; }
};

// Looking along +z (azimuth pi/2) at the horizon with a 60 degree view.
Pixels paintSky(CGLCanvas& canvas, CSkyClass& sky)
{
    canvas.setMatrixMode(1);
    canvas.loadIdentity();
    canvas.perspective(60.0f, float(kGLTestWidth) / float(kGLTestHeight), 0.1f, 50.0f);
    canvas.setMatrixMode(0);
    canvas.loadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    sky.paint();
    Pixels pixels;
    pixels.read();
    return pixels;
}

} // namespace

TEST_F(GLSky, TheDomeColoursTheDaySkyAndVanishesAtNight)
{
    testsupport::QuietLog quiet;
    qelSrand(11);
    scenetest::MultiTexturePort rig;
    CGLCanvas* canvas = rig.canvas.get();
    {
        EngineSkyWorld world(&rig.port, rig.engine.get());
        qel_refptr<CSkyClass> sky = new CSkyClass(&world, 32, 16);
        ASSERT_NE(sky->getMesh(CSkyClass::kDome), nullptr);
        sky->updateSunFromClock(); // 08:00
        sky->recolorDome();

        const Pixels day = paintSky(*canvas, *sky);
        expectNoGLError("day");
        // Above the horizon: the dome's colour of that direction (azimuth
        // about pi/2, elevation about 0.3), blue over red.
        const uint8_t* above = day.at(kGLTestWidth / 2, kGLTestHeight * 3 / 4);
        const CVector4 expected = sky->getSkyColor(3.14159265f / 2.0f, 0.28f);
        EXPECT_NEAR(int(above[0]), int(expected.x * 255.0f), 25);
        EXPECT_NEAR(int(above[2]), int(expected.z * 255.0f), 25);
        EXPECT_GT(int(above[2]), int(above[0]) + 30);
        // Near the bottom (about 25 degrees down): the horizon's colour of
        // that azimuth carries on below it, never the black behind the sky.
        const uint8_t* below = day.at(kGLTestWidth / 2, kGLTestHeight / 20);
        const CVector4 horizon = sky->getSkyColor(3.14159265f / 2.0f, 0.0f);
        EXPECT_NEAR(int(below[0]), int(horizon.x * 255.0f), 25);
        EXPECT_NEAR(int(below[1]), int(horizon.y * 255.0f), 25);
        EXPECT_NEAR(int(below[2]), int(horizon.z * 255.0f), 25);
        EXPECT_GT(int(below[0]) + int(below[1]) + int(below[2]), 150);

        sky->setTimeOfDay(0.0);
        sky->updateSunFromClock();
        sky->recolorDome();
        const Pixels night = paintSky(*canvas, *sky);
        expectNoGLError("night");
        const uint8_t* dark = night.at(kGLTestWidth / 2, kGLTestHeight * 3 / 4);
        EXPECT_LT(int(dark[2]), 40);
    }
}

TEST_F(GLSky, WithoutItsImagesTheSkyShowsItsDomeAndLogsOnce)
{
    testsupport::LogCapture log;
    qelSrand(11);
    scenetest::MultiTexturePort rig;
    CGLCanvas* canvas = rig.canvas.get();
    {
        EngineSkyWorld world(&rig.port, rig.engine.get());
        world.clearClouds = false;
        qel_refptr<CSkyClass> sky = new CSkyClass(&world, 32, 16);
        EXPECT_EQ(sky->getMesh(CSkyClass::kClouds), nullptr);
        EXPECT_EQ(log.countStartingWith("Sky images missing"), 1);
        EXPECT_TRUE(log.contains("hud/cloudrgb.png"));
        sky->updateSunFromClock(); // 08:00
        sky->recolorDome();

        // The cloud sheet just above the eye would cover the whole upper
        // view; without its image the dome shows there as it is.
        const Pixels day = paintSky(*canvas, *sky);
        expectNoGLError("day without images");
        const CVector4 expected = sky->getSkyColor(3.14159265f / 2.0f, 0.28f);
        const uint8_t* above = day.at(kGLTestWidth / 2, kGLTestHeight * 3 / 4);
        EXPECT_NEAR(int(above[0]), int(expected.x * 255.0f), 25);
        EXPECT_NEAR(int(above[1]), int(expected.y * 255.0f), 25);
        EXPECT_NEAR(int(above[2]), int(expected.z * 255.0f), 25);
    }
}
