// The sky: the sun from the clock and the day wrap, the light and HDR values
// the sun height gives, the sky colour (finite just below the horizon), the
// dome grid and its recolouring, the materials of both modes, the celestial
// sprites and stars, the clouds and the paint order.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "builder/VertexGrow.h"
#include "canvas/RecordingCanvas.h"
#include "core/Random.h"
#include "io/FileSystem.h"
#include "engine/DeferredRenderMode.h"
#include "engine/Engine3D.h"
#include "engine/IntLight.h"
#include "engine/RenderSettings.h"
#include "engine/VertexCollection.h"
#include "port/SystemPort.h"
#include "scene/Mesh.h"
#include "scene/RecordingRenderMode.h"
#include "scene/RecordingSceneManager.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "core/LogCapture.h"
#include "scenegraph/World.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "shader/GLSLProgram.h"
#include "shader/hdr/HDRPrograms.h"
#include "sky/Sky.h"
#include "sky/WorldSky.h"

using namespace scenemanager;

namespace {

constexpr float kDegree = 3.14159265358979f / 180.0f;

class SkyRenderMode : public testsupport::RecordingRenderMode {
public:
    using RecordingRenderMode::RecordingRenderMode;
    bool isHDRActive() override { return hdr; }
    void invalidateEnvironmentMap() override { ++invalidations; }
    bool hdr = false;
    int invalidations = 0;
};

class TestLight : public CSkyLight {
public:
    void setDiffuse(const CVector4& c) override { diffuse = c; }
    CVector4 getDiffuse() const override { return diffuse; }
    void setAmbient(const CVector4& c) override { ambient = c; }
    CVector4 getAmbient() const override { return ambient; }
    void setIntensity(float i) override { intensity = i; }
    void setDirection(const CVector3& p) override { position = p; }
    void setSkyColor(const CVector4& c) override { sky = c; }
    CVector4 getSkyColor() const override { return sky; }
    CVector4 diffuse, ambient, sky;
    float intensity = -1.0f;
    CVector3 position;
};

// Position, normal, texture coordinate and colour: stride 36.
qel_refptr<CQelVertexDescription> skyLayout()
{
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(36, 4);
    layout->setElement(0, 0, 0, 3, 0);
    layout->setElement(1, 1, 12, 3, 0);
    layout->setElement(2, 5, 24, 2, 0);
    layout->setElement(3, 2, 32, 4, 1);
    layout->finish();
    return layout;
}

// A world on the recording canvas with one plain shader per engine member.
class TestSkyWorld : public CSkyWorld {
public:
    explicit TestSkyWorld(bool hdr = false)
        : mode(new SkyRenderMode(&canvas.journal())), port(&canvas, mode.get(), nullptr)
    {
        canvas.keepBuffers = true;
        mode->hdr = hdr;
        for (auto& shader : shaders) {
            shader = port.createShader();
            shader->setVertexDescription(skyLayout());
            shader->setShaderInterface(0, new testsupport::RecordingShaderInterface(&canvas.journal(), "sky"));
            shader->setPassMask(4); // blended, like the engine's sky shaders
        }
        settings.hdrBrightness = 3.0f;
        settings.hdrColorfullness = 0.5f;
    }
    SystemPort* getSkyPort() override { return &port; }
    CSkyShaders getSkyShaders() override
    {
        CSkyShaders s;
        s.colorShaderAlpha = shaders[0].get();
        s.colorShaderAlphaHDR = shaders[1].get();
        s.spriteNoZBufferChange = shaders[2].get();
        s.spriteNoZBufferChangeHDR = shaders[3].get();
        s.spriteNoZBufferChangeColor = shaders[4].get();
        s.spriteNoZBufferChangeColorHDR = shaders[5].get();
        return s;
    }
    CSkyLight* getSkyLight() override { return withLight ? &light : nullptr; }
    float getUndergroundFade(const CVector3&) override { return fade; }
    const IRenderSettings* getRenderSettings() override { return &settings; }
    // Every image is there (a plain bitmap each) unless its file is named
    // in missing.
    CQelBitmap* loadSkyBitmap(const CQelString& name) override { return image(toUtf8(name)); }
    CQelBitmap* loadSkyBitmapWithAlpha(const CQelString& rgb, const CQelString&) override
    {
        return image(toUtf8(rgb));
    }
    CQelBitmap* loadMoonBitmap(CVector4& rectangle) override
    {
        rectangle = CVector4(0.0f, 0.0f, 1.0f, 1.0f);
        return image("hud/sky.png");
    }
    CQelBitmap* image(const std::string& file)
    {
        if (std::find(missing.begin(), missing.end(), file) != missing.end())
            return nullptr;
        images.emplace_back(new CQelBitmap);
        return images.back().get();
    }

    testsupport::RecordingCanvas canvas;
    qel_refptr<SkyRenderMode> mode;
    SystemPort port;
    qel_refptr<Shader> shaders[6];
    TestLight light;
    bool withLight = true;
    float fade = 1.0f;
    RenderSettingsValues settings;
    std::vector<std::string> missing;
    std::vector<qel_refptr<CQelBitmap>> images;
};

float elevationDegrees(const CSkyClass& sky) { return sky.getSunElevation() / kDegree; }

uint8_t byteOf(uint32_t packed, int n) { return uint8_t(packed >> (8 * n)); }

} // namespace

TEST(Sky, TheClockPlacesTheSunAndSetsTheLight)
{
    qelSrand(1);
    TestSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 32, 16);
    EXPECT_EQ(sky->getDay(), 180);
    EXPECT_DOUBLE_EQ(sky->getTimeOfDay(), 28800.0);

    // 08:00 of day 180: morning sun, full day.
    sky->updateSunFromClock();
    EXPECT_NEAR(elevationDegrees(*sky), 29.5, 0.3);
    EXPECT_FLOAT_EQ(sky->getDaylight(), 1.0f);
    EXPECT_FLOAT_EQ(sky->getSunIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(world.light.diffuse.y, 1.0f);
    EXPECT_FLOAT_EQ(world.light.sky.x, 1.0f);
    EXPECT_FLOAT_EQ(world.light.ambient.x, 0.2f);
    EXPECT_FLOAT_EQ(world.light.intensity, 1.0f);
    const CVector3 sun = sky->getSunPosition();
    const float sunLength = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
    EXPECT_NEAR(sunLength, 4.0f, 1e-4f);
    EXPECT_NEAR(world.light.position.x, sun.x / sunLength, 1e-5f);
    EXPECT_NEAR(world.light.position.y, sun.y / sunLength, 1e-5f);
    // HDR parameters: (daylight x brightness + 1, 0, daylight x colourfulness + 1, 2.5 - 2 x daylight).
    const float* hdr = sky->getHDRParameters();
    EXPECT_FLOAT_EQ(hdr[0], 4.0f);
    EXPECT_FLOAT_EQ(hdr[1], 0.0f);
    EXPECT_FLOAT_EQ(hdr[2], 1.5f);
    EXPECT_FLOAT_EQ(hdr[3], 0.5f);

    // Midnight: deep below the horizon; the moon lights the world dimly blue.
    sky->setTimeOfDay(0.0);
    sky->updateSunFromClock();
    EXPECT_NEAR(elevationDegrees(*sky), -67.5, 0.5);
    EXPECT_FLOAT_EQ(sky->getDaylight(), 0.0f);
    EXPECT_FLOAT_EQ(sky->getSunIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(world.light.diffuse.x, 0.0f);
    EXPECT_NEAR(world.light.diffuse.y, 0.0353f, 1e-4f);
    EXPECT_NEAR(world.light.diffuse.z, 0.196f, 1e-3f);
    EXPECT_FLOAT_EQ(world.light.intensity, 0.3f);
    EXPECT_FLOAT_EQ(world.light.ambient.y, 0.08f);
    EXPECT_NEAR(world.light.position.x, 0.25f, 1e-5f); // the moon at 60 degrees azimuth and elevation
    EXPECT_NEAR(world.light.position.y, 0.8660254f, 1e-5f);
    EXPECT_NEAR(world.light.position.z, 0.4330127f, 1e-5f);
    EXPECT_FLOAT_EQ(hdr[0], 1.0f);
    EXPECT_FLOAT_EQ(hdr[3], 2.5f);
}

TEST(Sky, DaylightFollowsTheSunHeightAndHalfDaylightIsADarkDay)
{
    TestSkyWorld world;
    world.fade = 0.5f; // underground fade scales the light colour
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    const struct {
        float degrees;
        float daylight;
        float intensity;
    } cases[] = {{-30.0f, 0.0f, 0.5f}, {-5.0f, 0.25f, 0.25f}, {0.0f, 0.5f, 0.0f}, {5.0f, 0.75f, 0.25f},
                 {45.0f, 1.0f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        sky->setSun(2.0f, 1.0f, c.degrees * kDegree);
        EXPECT_NEAR(sky->getDaylight(), c.daylight, 1e-5f);
        EXPECT_NEAR(sky->getSunIntensity(), c.intensity, 1e-5f);
    }
    // Exactly 0.5 is day: grey light of strength 0, not moonlight.
    sky->setSun(2.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(world.light.diffuse.z, 0.0f);
    EXPECT_FLOAT_EQ(world.light.diffuse.w, 1.0f);

    // Without a sun light nothing is set, but the sky still follows.
    world.withLight = false;
    world.light.intensity = -1.0f;
    sky->setSun(2.0f, 1.0f, 45.0f * kDegree);
    EXPECT_FLOAT_EQ(world.light.intensity, -1.0f);
    EXPECT_FLOAT_EQ(sky->getDaylight(), 1.0f);
}

TEST(Sky, ThinkRunsTheClockWrapsTheDayAndRecoloursTheDome)
{
    TestSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    const int recoloursAtStart = sky->getDomeRecolourCount();
    sky->setTimeOfDay(86400.0 - 30.0);
    sky->think(1.0); // one real second is one game minute
    EXPECT_EQ(sky->getDay(), 181);
    EXPECT_NEAR(sky->getTimeOfDay(), 30.0, 1e-9);
    EXPECT_EQ(sky->getDomeRecolourCount(), recoloursAtStart + 1);
    EXPECT_EQ(world.mode->invalidations, 1);
    // The next recolouring comes 5 real seconds later.
    sky->think(4.0);
    EXPECT_EQ(world.mode->invalidations, 1);
    sky->think(1.0);
    EXPECT_EQ(world.mode->invalidations, 2);
    EXPECT_EQ(sky->getDomeRecolourCount(), recoloursAtStart + 2);
    EXPECT_FLOAT_EQ(sky->toGameSeconds(2.0), 120.0f);
}

TEST(Sky, SkyColourIsFiniteJustBelowTheHorizonAndPacksClamped)
{
    TestSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    sky->setSun(2.0f, 0.3f, 20.0f * kDegree);
    for (float e : {-0.0999f, -0.05f, -0.01f, -0.002f, -0.0015f, -0.0011f, 0.0f, 0.0005f, 0.3f, 1.5f}) {
        SCOPED_TRACE(e);
        const CVector4 c = sky->getSkyColor(0.7f, e);
        for (float v : {c.x, c.y, c.z, c.w}) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
    const CVector4 below = sky->getSkyColor(0.7f, -0.2f);
    EXPECT_EQ(packSkyColour(below), 0u);
    const CVector4 zenith = sky->getSkyColor(0.0f, 1.5f);
    EXPECT_GT(zenith.z, zenith.x); // a blue day sky

    const float inf = INFINITY;
    const struct {
        CVector4 colour;
        uint32_t packed;
    } packing[] = {{CVector4(NAN, 0.5f, 1.0f, 1.0f), 0xffff7f00u},
                   {CVector4(inf, -inf, 2.0f, -1.0f), 0x00ff0000u},
                   {CVector4(0.999f, 0.0f, 0.0f, 0.0f), 0x000000feu}};
    for (const auto& p : packing)
        EXPECT_EQ(packSkyColour(p.colour), p.packed);
}

TEST(Sky, DomeGridIsTransparentBelowTheCutAndFadesWithDaylight)
{
    TestSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 32, 16);
    qel_refptr<BaseMesh> dome = sky->getMesh(CSkyClass::kDome); // kept alive to compare
    ASSERT_NE(dome, nullptr);
    EXPECT_EQ(dome->getName(), CQelString(u"SKYDOME"));
    auto* mesh = static_cast<TriMesh*>(dome.get());
    ASSERT_EQ(mesh->getPartCount(), 1);
    EXPECT_EQ(mesh->getPart(0)->collection->getVertexCount(), 32 * 19 + 1);
    // Quads over rows -2 .. rings - 1, one apex and one nadir triangle per
    // column.
    EXPECT_EQ(mesh->getPart(0)->collection->getIndexCount(), 32 * (17 * 6 + 6));

    // Built with the sun on the horizon: daylight 0.5 in every alpha.
    EXPECT_EQ(byteOf(sky->getDomeColour(3, 5), 3), 127);
    // At 08:00 the recoloured dome is opaque above the cut.
    sky->updateSunFromClock();
    sky->recolorDome();
    for (int i : {0, 9, 31}) {
        // Below the horizon each column keeps the horizon's colour.
        EXPECT_EQ(sky->getDomeColour(i, -2), sky->getDomeColour(i, 0)) << i;
        EXPECT_EQ(sky->getDomeColour(i, -1), sky->getDomeColour(i, 0)) << i;
        EXPECT_NE(sky->getDomeColour(i, -1) & 0x00ffffffu, 0u) << i;
        EXPECT_EQ(byteOf(sky->getDomeColour(i, -1), 3), 255) << i;
        EXPECT_EQ(byteOf(sky->getDomeColour(i, 16), 3), 255) << i;
    }
    EXPECT_NE(sky->getMesh(CSkyClass::kDome), dome.get()); // a new mesh each recolouring
}

TEST(Sky, MaterialsFollowTheModeOfTheTable)
{
    for (bool hdr : {false, true}) {
        SCOPED_TRACE(hdr);
        TestSkyWorld world(hdr);
        qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
        const struct {
            CSkyClass::Element element;
            int plainShader;
            int hdrShader;
            float factor;
            int32_t mode;
        } rows[] = {{CSkyClass::kDome, 0, 1, 1.375f, 1},  {CSkyClass::kMoon, 2, 3, 2.0f, 1},
                    {CSkyClass::kSun, 2, 3, 5.0f, 3},     {CSkyClass::kStars, 2, 3, 0.5f, 3},
                    {CSkyClass::kMoonGlow, 2, 2, 0.0f, 3}, {CSkyClass::kClouds, 4, 5, 1.25f, 1}};
        for (const auto& row : rows) {
            SCOPED_TRACE(int(row.element));
            PixelMaterial* material = sky->getMaterial(row.element);
            ASSERT_NE(material, nullptr);
            const int shader = hdr ? row.hdrShader : row.plainShader;
            EXPECT_EQ(material->getShader(), world.shaders[shader].get());
            ReferenceQelOB* p = material->getParameters();
            if (row.element == CSkyClass::kDome) {
                if (hdr) {
                    auto* values = dynamic_cast<ColorShaderAlphaHDR_Material*>(p);
                    ASSERT_NE(values, nullptr);
                    EXPECT_FLOAT_EQ(values->HDRColor.x, row.factor);
                    EXPECT_EQ(values->AlphaBlend.blendMode, row.mode);
                } else {
                    auto* values = dynamic_cast<ColorShaderAlpha_Material*>(p);
                    ASSERT_NE(values, nullptr);
                    EXPECT_EQ(values->alphaBlend.blendMode, row.mode);
                }
            } else if (hdr && row.element != CSkyClass::kMoonGlow) {
                auto* values = dynamic_cast<CSpriteHDRMaterialValues*>(p);
                ASSERT_NE(values, nullptr);
                EXPECT_FLOAT_EQ(values->HDRColor.x, row.factor);
                EXPECT_EQ(values->AlphaBlend.blendMode, row.mode);
                EXPECT_EQ(dynamic_cast<SpriteNoZBufferChange_ColorHDR_Material*>(p) != nullptr,
                          row.element == CSkyClass::kClouds);
            } else {
                auto* values = dynamic_cast<SpriteBlendMaterial*>(p);
                ASSERT_NE(values, nullptr);
                EXPECT_EQ(values->alphaBlend.blendMode, row.mode);
                EXPECT_EQ(dynamic_cast<SpriteNoZBufferChange_Color_Material*>(p) != nullptr,
                          row.element == CSkyClass::kClouds);
            }
        }
    }
}

TEST(Sky, CelestialSpritesAndStarsLieOnTheSphere)
{
    qelSrand(7);
    TestSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    const struct {
        CSkyClass::Element element;
        const char16_t* name;
        float halfExtent;
    } sprites[] = {{CSkyClass::kMoon, u"MOON", 0.04f}, {CSkyClass::kMoonGlow, u"MOONGLOW", 0.2f},
                   {CSkyClass::kSun, u"SUN", 0.1f}};
    for (const auto& s : sprites) {
        auto* mesh = static_cast<TriMesh*>(sky->getMesh(s.element));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getName(), CQelString(s.name));
        VertexCollection* part = mesh->getPart(0)->collection.get();
        EXPECT_EQ(part->getVertexCount(), 4);
        EXPECT_EQ(part->getIndexCount(), 6);
    }
    // Almost every one of the 1024 attempts makes a star (four corners each),
    // all on the upper half of the radius-4 sphere.
    auto* stars = static_cast<TriMesh*>(sky->getMesh(CSkyClass::kStars));
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->getName(), CQelString(u"STARS"));
    EXPECT_GT(sky->getStarsMade(), 1000);
    EXPECT_EQ(stars->getPart(0)->collection->getVertexCount(), 4 * sky->getStarsMade());
    EXPECT_EQ(stars->getPart(0)->collection->getIndexCount(), 6 * sky->getStarsMade());

    // The same seed makes the same sky.
    qelSrand(7);
    qel_refptr<CSkyClass> again = new CSkyClass(&world, 8, 4);
    EXPECT_EQ(again->getStarsMade(), sky->getStarsMade());
}

TEST(Sky, CloudsRecolourAfterTheClockIsSetAndEveryTenthPaint)
{
    TestSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    ASSERT_EQ(sky->getCloudLayers().size(), 1u);
    CCloudLayer& clouds = *sky->getCloudLayers().front();
    auto* mesh = static_cast<TriMesh*>(clouds.getMesh());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), CQelString(u"CLOUD"));
    EXPECT_EQ(mesh->getPart(0)->collection->getVertexCount(), 121);
    EXPECT_EQ(mesh->getPart(0)->collection->getIndexCount(), 600);
    // Alpha by distance from the centre over radius 6: the corners (8.49)
    // vanish, the centre is opaque, (2.4, 3.6) ramps.
    const auto& colours = clouds.getPointColours();
    EXPECT_EQ(byteOf(colours[0], 3), 0);
    EXPECT_EQ(byteOf(colours[5 * 11 + 5], 3), 255);
    const float f = 1.0f - std::sqrt(2.4f * 2.4f + 3.6f * 3.6f) / 6.0f;
    EXPECT_EQ(byteOf(colours[8 * 11 + 7], 3), uint8_t(std::trunc(f * 2.0f * 255.0f)));

    const int before = clouds.getColorizeCount();
    sky->paint(); // countdown 0 -> recolour, then 10 paints
    EXPECT_EQ(clouds.getColorizeCount(), before + 1);
    for (int n = 0; n < 9; ++n)
        sky->paint();
    EXPECT_EQ(clouds.getColorizeCount(), before + 1);
    sky->paint();
    EXPECT_EQ(clouds.getColorizeCount(), before + 2);

    sky->setTimeOfDay(0.0); // midnight: grey-black clouds at the next paint
    sky->paint();
    EXPECT_EQ(clouds.getColorizeCount(), before + 3);
    EXPECT_EQ(byteOf(clouds.getPointColours()[5 * 11 + 5], 0), 0);
    sky->setDay(200);
    sky->paint();
    EXPECT_EQ(clouds.getColorizeCount(), before + 4);
}

namespace {

// What one buffer draw of a sky paint was, told apart by its size and spread.
std::string drawnElement(const testsupport::RecordingCanvas::BufferDraw& draw)
{
    const std::vector<CVector3> points = testsupport::RecordingCanvas::drawnPositions(draw);
    if (points.empty())
        return "?";
    if (draw.count == 600)
        return "clouds";
    if (draw.count > 6000)
        return "stars";
    if (draw.count != 6)
        return "dome";
    float spread = 0.0f;
    for (const CVector3& p : points)
        spread = std::max(spread, std::fabs(p.x - points[0].x) + std::fabs(p.y - points[0].y));
    // Moon 0.04, sun 0.1, glow 0.2 radians of half-extent on radius 4:
    // corner spreads of about 0.64, 1.6 and 3.2.
    return spread < 1.0f ? "moon" : spread < 2.5f ? "sun" : "glow";
}

std::vector<std::string> paintedElements(TestSkyWorld& world, CSkyClass& sky)
{
    const size_t before = world.canvas.bufferDraws().size();
    sky.paint();
    std::vector<std::string> out;
    for (size_t n = before; n < world.canvas.bufferDraws().size(); ++n)
        out.push_back(drawnElement(world.canvas.bufferDraws()[n]));
    return out;
}

} // namespace

TEST(Sky, PaintOrderFollowsDaylightAndMode)
{
    using V = std::vector<std::string>;
    for (bool hdr : {false, true}) {
        SCOPED_TRACE(hdr);
        TestSkyWorld world(hdr);
        qel_refptr<CSkyClass> sky = new CSkyClass(&world, 32, 16);
        // 08:00: no stars; the moon (and its glow without HDR) before the dome.
        EXPECT_EQ(paintedElements(world, *sky),
                  hdr ? V({"moon", "dome", "sun", "clouds"}) : V({"moon", "glow", "dome", "sun", "clouds"}));
        // Midnight: stars first, no dome; the sun sprite is drawn below the horizon too.
        sky->setTimeOfDay(0.0);
        EXPECT_EQ(paintedElements(world, *sky),
                  hdr ? V({"stars", "moon", "sun", "clouds"}) : V({"stars", "moon", "glow", "sun", "clouds"}));
    }
}

TEST(Sky, SpritesAndStarsAreBuiltOnTheSphereFacingPlusZ)
{
    qelSrand(3);
    TestSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    sky->setTimeOfDay(0.0);
    paintedElements(world, *sky);
    bool sawStars = false;
    for (const auto& draw : world.canvas.bufferDraws()) {
        const std::string element = drawnElement(draw);
        const std::vector<CVector3> points = testsupport::RecordingCanvas::drawnPositions(draw);
        if (element == "clouds")
            continue;
        for (const CVector3& p : points) {
            ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 4.0f, element == "stars" ? 0.01f : 1e-4f)
                << element;
            if (element == "moon" || element == "sun" || element == "glow") {
                EXPECT_GT(p.z, 3.8f) << element; // built around (pi/2, 0): +z
            }
            if (element == "stars") {
                EXPECT_GT(p.y, -0.1f); // the upper half of the sky
            }
        }
        sawStars |= element == "stars";
    }
    EXPECT_TRUE(sawStars);
}

namespace {

// The test world with textures: each file gets its own bitmap; the moon
// picture covers a quarter of the sky document.
class TexturedSkyWorld : public TestSkyWorld {
public:
    CQelBitmap* loadSkyBitmap(const CQelString& name) override
    {
        loaded.push_back(toUtf8(name));
        return keep(new CQelBitmap);
    }
    CQelBitmap* loadSkyBitmapWithAlpha(const CQelString& rgb, const CQelString& alpha) override
    {
        loaded.push_back(toUtf8(rgb) + "+" + toUtf8(alpha));
        CQelBitmap* bitmap = keep(new CQelBitmap);
        bitmap->setCompression(true);
        return bitmap;
    }
    CQelBitmap* loadMoonBitmap(CVector4& rectangle) override
    {
        rectangle = CVector4(0.25f, 1.0f, 0.5f, 0.75f);
        return keep(new CQelBitmap);
    }
    CQelBitmap* keep(CQelBitmap* bitmap)
    {
        bitmaps.emplace_back(bitmap);
        return bitmap;
    }
    std::vector<std::string> loaded;
    std::vector<qel_refptr<CQelBitmap>> bitmaps; // moon, then in load order
};

// The picture an element's sprite material draws; null without the material
// (an element left out), so a case reports it instead of crashing.
CQelBitmap* spriteTexture(CSkyClass& sky, CSkyClass::Element element)
{
    PixelMaterial* material = sky.getMaterial(element);
    auto* values = material ? dynamic_cast<SpriteBlendMaterial*>(material->getParameters()) : nullptr;
    return values ? values->texture.get() : nullptr;
}

// A world whose textures are 256 x 256 pixels and that leaves the moon to
// the sky document.
class DocumentSkyWorld : public TestSkyWorld {
public:
    CQelBitmap* loadMoonBitmap(CVector4& rectangle) override { return CSkyWorld::loadMoonBitmap(rectangle); }
    CQelBitmap* loadSkyBitmap(const CQelString& name) override
    {
        loaded.push_back(toUtf8(name));
        bitmaps.emplace_back(new CQelBitmap);
        bitmaps.back()->setSize(256, 256, 0);
        return bitmaps.back().get();
    }
    std::vector<std::string> loaded;
    std::vector<qel_refptr<CQelBitmap>> bitmaps;
};

// The moon's texture coordinates at its four corners.
std::vector<CVector2> moonCorners(CSkyClass& sky)
{
    auto* moon = static_cast<TriMesh*>(sky.getMesh(CSkyClass::kMoon));
    auto* part = moon ? dynamic_cast<VertexBlaster*>(moon->getPart(0)->collection.get()) : nullptr;
    std::vector<CVector2> corners;
    if (!part || !part->getCpuVertexData())
        return corners;
    for (int k = 0; k < 4; ++k) {
        CVector2 uv;
        std::memcpy(&uv, part->getCpuVertexData() + 36 * k + 24, sizeof uv);
        corners.push_back(uv);
    }
    return corners;
}

class NoPortWorld : public CSkyWorld {
public:
    SystemPort* getSkyPort() override { return nullptr; }
    CSkyShaders getSkyShaders() override { return {}; }
    CSkyLight* getSkyLight() override { return &light; }
    TestLight light;
};

} // namespace

TEST(Sky, TexturesComeFromTheWorldAndTheMoonUsesItsRectangle)
{
    TexturedSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    EXPECT_EQ(world.loaded, (std::vector<std::string>{"hud/star.png", "hud/moonglow.png",
                                                      "hud/cloudrgb.png+hud/cloud.png"}));
    ASSERT_EQ(world.bitmaps.size(), 4u);
    EXPECT_EQ(spriteTexture(*sky, CSkyClass::kMoon), world.bitmaps[0].get());
    EXPECT_EQ(spriteTexture(*sky, CSkyClass::kStars), world.bitmaps[1].get());
    EXPECT_EQ(spriteTexture(*sky, CSkyClass::kSun), world.bitmaps[1].get());
    EXPECT_EQ(spriteTexture(*sky, CSkyClass::kMoonGlow), world.bitmaps[2].get());
    EXPECT_EQ(spriteTexture(*sky, CSkyClass::kClouds), world.bitmaps[3].get());
    EXPECT_FALSE(world.bitmaps[3]->getCompression());
    // The moon's corners (-w,-h), (w,-h), (w,h), (-w,h) take (left, top),
    // (right, top), (right, bottom), (left, bottom); the quad is drawn as
    // (2, 1, 0), (0, 3, 2).
    auto* moon = static_cast<TriMesh*>(sky->getMesh(CSkyClass::kMoon));
    auto* part = dynamic_cast<VertexBlaster*>(moon->getPart(0)->collection.get());
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->getCpuVertexData(), nullptr);
    const uint8_t* bytes = part->getCpuVertexData();
    const CVector2 expected[4] = {CVector2(0.25f, 1.0f), CVector2(0.5f, 1.0f), CVector2(0.5f, 0.75f),
                                  CVector2(0.25f, 0.75f)};
    for (int k = 0; k < 4; ++k) {
        CVector2 uv;
        std::memcpy(&uv, bytes + 36 * k + 24, sizeof uv);
        EXPECT_FLOAT_EQ(uv.x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(uv.y, expected[k].y) << k;
    }
    uint16_t indices[6];
    std::memcpy(indices, part->getCpuIndexData(), sizeof indices);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{2, 1, 0, 0, 3, 2}));
}

TEST(Sky, WithoutAPortTheClockAndLightStillRun)
{
    NoPortWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 32, 16);
    EXPECT_EQ(sky->getMesh(CSkyClass::kDome), nullptr);
    EXPECT_EQ(sky->getMaterial(CSkyClass::kSun), nullptr);
    EXPECT_EQ(sky->getMesh(CSkyClass::kClouds), nullptr);
    sky->think(10.0);
    sky->paint();
    EXPECT_FLOAT_EQ(sky->getDaylight(), 1.0f);
    EXPECT_FLOAT_EQ(world.light.intensity, 1.0f);
    // The dome colours are kept even without geometry; they lag the sun until
    // the next recolouring.
    EXPECT_EQ(byteOf(sky->getDomeColour(0, 16), 3), 127);
    sky->think(5.0);
    EXPECT_EQ(byteOf(sky->getDomeColour(0, 16), 3), 255);
    // The engine's members are the sky's shaders; no engine, none.
    const CSkyShaders none = skyShadersOf(nullptr);
    EXPECT_EQ(none.colorShaderAlpha, nullptr);
    EXPECT_EQ(none.spriteNoZBufferChangeColorHDR, nullptr);
}

// The sky's meshes belong to the port they were built on: while its world
// paints through another port the sky builds and paints none of them, and a
// port that went first (its address still held by the world) is not touched.
TEST(Sky, OnlyTheLivePortItWasBuiltOnIsUsed)
{
    struct MovingPortWorld : TestSkyWorld {
        SystemPort* getSkyPort() override { return current; }
        SystemPort* current = nullptr;
    };
    MovingPortWorld world;
    auto first = std::make_unique<SystemPort>(&world.canvas, world.mode.get(), nullptr);
    world.current = first.get();
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    ASSERT_NE(sky->getMesh(CSkyClass::kDome), nullptr);
    EXPECT_EQ(sky->getPort(), first.get());

    world.current = &world.port;
    EXPECT_EQ(sky->getPort(), nullptr);
    sky->think(10.0); // recolours: no dome for a port it was not built on
    sky->paint();
    EXPECT_EQ(sky->getMesh(CSkyClass::kDome), nullptr);
    world.current = first.get();
    sky->think(10.0);
    EXPECT_NE(sky->getMesh(CSkyClass::kDome), nullptr);

    first.reset(); // the world still answers the freed address
    EXPECT_EQ(sky->getPort(), nullptr);
    sky->think(10.0);
    for (const auto& layer : sky->getCloudLayers())
        layer->invalidateColors();
    sky->paint();
    EXPECT_EQ(sky->getMesh(CSkyClass::kDome), nullptr);
    EXPECT_EQ(sky->getMesh(CSkyClass::kClouds), nullptr);
    sky = nullptr;
}

// The game hands no settings to the world: the sky's HDR values come from
// the render mode's engine settings, and with none from the settings'
// defaults (full daylight: gain and saturation 2, threshold 0.5).
TEST(Sky, OnARealWorldTheHDRValuesFollowTheRenderModesSettings)
{
    struct SettingsMode : testsupport::RecordingRenderMode {
        using RecordingRenderMode::RecordingRenderMode;
        const IRenderSettings* getEngineSettings() const override { return settings; }
        const IRenderSettings* settings = nullptr;
    };
    RenderSettingsValues settings;
    settings.hdrBrightness = 0.5f;
    settings.hdrColorfullness = 1.5f;
    for (const bool withSettings : {true, false}) {
        SCOPED_TRACE(withSettings);
        testsupport::RecordingCanvas canvas(320, 240);
        qel_refptr<SettingsMode> mode = new SettingsMode(&canvas.journal());
        mode->settings = withSettings ? &settings : nullptr;
        SystemPort port(&canvas, mode.get(), nullptr);
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        CWorld world(nullptr, 0, engine.get(), &port, nullptr, &canvas);
        auto* sun = new CLight(nullptr, &world);
        sun->setGroup(world.getMainGroup());
        world.setSunLight(sun);
        qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
        sky->setTimeOfDay(28800.0); // 08:00, full daylight
        sky->paint();
        ASSERT_FLOAT_EQ(sky->getDaylight(), 1.0f);
        const float* hdr = sky->getHDRParameters();
        EXPECT_FLOAT_EQ(hdr[0], withSettings ? 1.5f : 2.0f);
        EXPECT_FLOAT_EQ(hdr[1], 0.0f);
        EXPECT_FLOAT_EQ(hdr[2], withSettings ? 2.5f : 2.0f);
        EXPECT_FLOAT_EQ(hdr[3], 0.5f);
        sky = nullptr;
    }
}

TEST(Sky, OnARealWorldTheSunLightAndPortAreTheWorlds)
{
    testsupport::RecordingCanvas canvas(320, 240);
    qel_refptr<testsupport::RecordingRenderMode> mode = new testsupport::RecordingRenderMode(&canvas.journal());
    SystemPort port(&canvas, mode.get(), nullptr);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(nullptr, 0, engine.get(), &port, nullptr, &canvas);
    auto* sun = new CLight(nullptr, &world);
    sun->setGroup(world.getMainGroup());
    sun->setPosition(CVector3(1, 2, 3)); // a lamp until the sky takes it over
    world.setSunLight(sun);
    RenderSettingsValues settings;
    settings.hdrBrightness = 3.0f;
    world.setSkyRenderSettings(&settings);
    world.getDefaultCamera()->getViewInfo().position = CVector3(4, 5, 6);

    CSkyWorld& skyWorld = world;
    EXPECT_EQ(skyWorld.getSkyPort(), &port);
    EXPECT_EQ(skyWorld.getSkyLight(), static_cast<CSkyLight*>(sun));
    EXPECT_EQ(skyWorld.getCameraPosition(), CVector3(4, 5, 6));
    EXPECT_EQ(skyWorld.getSkyShaders().colorShaderAlpha, nullptr); // not the OpenGL engine

    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    // Midnight: the moon lights the world, directionally.
    sky->setTimeOfDay(0.0);
    sky->paint(); // follows the clock
    EXPECT_FLOAT_EQ(sky->getDaylight(), 0.0f);
    EXPECT_NEAR(sun->getDiffuse().y, 0.0353f, 1e-4f);
    EXPECT_NEAR(sun->getDiffuse().z, 0.1961f, 1e-4f);
    EXPECT_EQ(sun->getPosition4().w, 0.0f);
    EXPECT_NEAR(sun->getPosition4().y, 0.8660254f, 1e-5f); // the moon's direction
    EXPECT_FLOAT_EQ(sun->getSkyColor().x, 1.0f);
    EXPECT_FLOAT_EQ(sun->getIntensity(), 0.3f);
    EXPECT_FLOAT_EQ(sky->getHDRParameters()[0], 1.0f);

    // 08:00: full daylight, the sun's direction, the settings' brightness.
    sky->setTimeOfDay(28800.0);
    sky->paint();
    EXPECT_FLOAT_EQ(sun->getDiffuse().x, 1.0f);
    EXPECT_EQ(sun->getSkyColor(), sun->getDiffuse());
    EXPECT_FLOAT_EQ(sun->getAmbient().x, 0.2f);
    EXPECT_FLOAT_EQ(sun->getIntensity(), 1.0f);
    const CVector3 direction = sky->getSunPosition();
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    EXPECT_NEAR(sun->getPosition4().y, direction.y / length, 1e-5f);
    EXPECT_EQ(sun->getPosition4().w, 0.0f);
    EXPECT_FLOAT_EQ(sky->getHDRParameters()[0], 4.0f);

    // The world's next paint makes the sun light a directional render light.
    world.getMainGroup()->paint();
    ASSERT_NE(sun->getRenderLight(), nullptr);
    EXPECT_EQ(sun->getRenderLight()->getType(), IntLight::kDirectional);
}

TEST(Sky, TheMoonIsThePictureOfTheSkyDocument)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    const CQelString data =
        fromUtf8((root ? std::string(root) : std::string(ORB_SOURCE_ROOT) + "/libs/scenemanager/tests/data") + "/");
    ASSERT_NE(CFileSystem::getInstance()->addArchive(data, u"filesystem"), nullptr);
    DocumentSkyWorld world;
    qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
    CFileSystem::getInstance()->removeArchive(data);
    ASSERT_FALSE(world.loaded.empty());
    EXPECT_EQ(world.loaded[0], "hud/sky.png");
    EXPECT_EQ(spriteTexture(*sky, CSkyClass::kMoon), world.bitmaps[0].get());
    // "MOON" covers pixels 128..192 x 0..64 of the 256 x 256 picture: u from
    // 0.5 to 0.75, v from 1 (top) down to 0.75.
    EXPECT_EQ(moonCorners(*sky), (std::vector<CVector2>{CVector2(0.5f, 1.0f), CVector2(0.75f, 1.0f),
                                                        CVector2(0.75f, 0.75f), CVector2(0.5f, 0.75f)}));

    // Without the document the moon has no picture and is left out.
    testsupport::LogCapture log;
    DocumentSkyWorld bare;
    qel_refptr<CSkyClass> plain = new CSkyClass(&bare, 8, 4);
    EXPECT_EQ(std::count(bare.loaded.begin(), bare.loaded.end(), "hud/sky.png"), 0);
    EXPECT_EQ(plain->getMaterial(CSkyClass::kMoon), nullptr);
    EXPECT_EQ(plain->getMesh(CSkyClass::kMoon), nullptr);
    EXPECT_EQ(log.countContaining("hud/sky.png"), 1);
}

TEST(Sky, AMissingImageLeavesItsElementOutWithOneLogLine)
{
    struct Row {
        std::vector<std::string> missing;
        std::vector<CSkyClass::Element> absent;
        std::vector<std::string> named;
    };
    const Row rows[] = {
        {{"hud/cloudrgb.png"}, {CSkyClass::kClouds}, {"hud/cloudrgb.png"}},
        {{"hud/star.png"}, {CSkyClass::kStars, CSkyClass::kSun}, {"hud/star.png"}},
        {{"hud/moonglow.png", "hud/sky.png"}, {CSkyClass::kMoonGlow, CSkyClass::kMoon},
         {"hud/moonglow.png", "hud/sky.png"}},
        {{}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.named.empty() ? std::string("none") : row.named.front());
        testsupport::LogCapture log;
        TestSkyWorld world;
        world.missing = row.missing;
        qel_refptr<CSkyClass> sky = new CSkyClass(&world, 8, 4);
        for (int e = 0; e < CSkyClass::kElementCount; ++e) {
            const auto element = static_cast<CSkyClass::Element>(e);
            const bool absent = std::find(row.absent.begin(), row.absent.end(), element) != row.absent.end();
            EXPECT_EQ(sky->getMaterial(element) == nullptr, absent) << e;
            EXPECT_EQ(sky->getMesh(element) == nullptr, absent) << e;
        }
        EXPECT_EQ(log.countStartingWith("Sky images missing"), row.named.empty() ? 0 : 1);
        for (const std::string& file : row.named)
            EXPECT_EQ(log.countContaining(file), 1) << file;
        // Painting draws what is there.
        sky->paint();
    }
}

TEST(Sky, TheGameHookGivesTheWorldItsSkyAndTheDeferredModeItsSunSource)
{
    testsupport::QuietLog quiet; // no sky images here
    testsupport::RecordingCanvas canvas(320, 240);
    RenderSettingsValues settings;
    qel_refptr<DeferredRenderMode> mode = new DeferredRenderMode(&settings);
    SystemPort port(&canvas, mode.get(), nullptr);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    {
        CWorld world(nullptr, 0, engine.get(), &port, nullptr, &canvas);
        auto* sun = new CLight(nullptr, &world);
        sun->setGroup(world.getMainGroup());
        world.setSunLight(sun);

        CWorldSkyOfSky* sky = createWorldSky(&world);
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(world.getSky(), sky);
        EXPECT_EQ(mode->getSunSource(), static_cast<IDeferredSunSource*>(sky));
        // The world's think runs the sky's clock: one real minute is one
        // game hour.
        const double before = sky->getSkyClass()->getTimeOfDay();
        world.think(60.0, 0, 1);
        EXPECT_NEAR(sky->getSkyClass()->getTimeOfDay() - before, 3600.0, 1e-6);

        // What the deferred frame reads: the sun light's colours and the
        // sky's HDR values.
        sky->getSkyClass()->setTimeOfDay(28800.0);
        sky->paint();
        CVector4 colour, ambient, hdr;
        ASSERT_TRUE(mode->getSunSource()->getSunColours(colour, ambient));
        EXPECT_EQ(colour, sun->getSkyColor());
        EXPECT_EQ(ambient, sun->getAmbient());
        ASSERT_TRUE(mode->getSunSource()->getSkyHDR(hdr));
        EXPECT_FLOAT_EQ(hdr.x, sky->getSkyClass()->getHDRParameters()[0]);
        EXPECT_FLOAT_EQ(hdr.w, sky->getSkyClass()->getHDRParameters()[3]);

        // The sky leaves with the world's; the mode no longer points at it.
        world.setSky(nullptr);
        EXPECT_EQ(mode->getSunSource(), nullptr);
    }
    mode->attachScene(nullptr, nullptr);
}

TEST(Sky, TheGameHookLeavesAnotherRenderModeAlone)
{
    testsupport::QuietLog quiet;
    testsupport::RecordingCanvas canvas(320, 240);
    qel_refptr<testsupport::RecordingRenderMode> mode = new testsupport::RecordingRenderMode(&canvas.journal());
    SystemPort port(&canvas, mode.get(), nullptr);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(nullptr, 0, engine.get(), &port, nullptr, &canvas);
    CWorldSkyOfSky* sky = createWorldSky(&world);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(world.getSky(), sky);
    EXPECT_FALSE(sky->attachToRenderMode());
    // Without a main light the deferred frame keeps its own defaults.
    CVector4 colour, ambient;
    EXPECT_FALSE(sky->getSunColours(colour, ambient));
}
