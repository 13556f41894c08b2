// The deferred render mode over the recording canvas and scene manager: the
// layout levels and the shader table, the surface, water, model and engine
// materials, the render-slot check, the lights' collection and shader
// hand-over, the per-frame limit of surface updates, the light range scale,
// the shadow-size clamp, the fallback when the targets cannot be built and
// the destruction notice.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "engine/DeferredRenderMode.h"
#include "engine/IntLight.h"
#include "engine/Material.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "scene/RecordingSceneManager.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/advanced/AdvancedShaderShader.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/DrawAbleSurface.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/TexturedShaders.h"

namespace {

using scenemanager::PixelMaterial;

// The mode over a recording canvas and scene manager, attached.
struct DeferredFixture {
    // The members below depend on their order: the scene takes the address of this canvas, so the
    // canvas must be declared first and is destroyed after it.
    testsupport::RecordingCanvas canvas{160, 120};
    testsupport::RecordingSceneManager scene{&canvas};
    // The mode receives the address of this copy, not of the caller's values. A test that changes
    // a limit after construction must therefore change it here, as the light range test does.
    RenderSettingsValues settings;
    qel_refptr<COpenGLEngine> engine;
    qel_refptr<DeferredRenderMode> mode;

    // The settings must be complete before the fixture is built, because attaching the mode hands
    // values such as the shadow sizes to the global data.
    explicit DeferredFixture(const RenderSettingsValues& values = RenderSettingsValues()) : settings(values)
    {
        // The global data is one instance shared by the whole test program. The scales go back to
        // 1 here because the light range test moves them, and otherwise results would depend on
        // the order in which tests run.
        CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
        for (float& v : g->renderScale)
            v = 1.0f;
        engine = new COpenGLEngine(&canvas, &scene);
        mode = new DeferredRenderMode(&settings);
        scene.setRenderMode(mode.get());
        mode->attachScene(&scene, engine.get());
    }
    ~DeferredFixture()
    {
        // Drops the fixture's references to the mode and then the engine while the canvas, scene
        // and settings they were given still exist.
        mode = nullptr;
        engine = nullptr;
    }

    // Yields null both for a null material and for one whose parameters are of another record
    // type, such as the plain texture material that models get without deferred blending. Callers
    // assert on the result before using it where that is in question.
    CAdvancedMaterial* advancedOf(PixelMaterial* material)
    {
        auto* shaderMaterial = dynamic_cast<AdvancedShader_Material*>(material ? material->getParameters() : nullptr);
        return shaderMaterial ? shaderMaterial->getMaterial() : nullptr;
    }
};

// Number of journal calls that start with the name.
int callCount(testsupport::RecordingCanvas& canvas, const std::string& name)
{
    // The cast keeps comparisons with plain int literals free of signed/unsigned mixing.
    return static_cast<int>(canvas.journal().calls(name).size());
}

TEST(DeferredRenderModeSetup, LayoutLevelsShaderTableAndLightShader)
{
    DeferredFixture f;
    CVertexDescDestinationManager* manager = CVertexDescDestinationManager::getInstance();
    // Asserted rather than expected, since the loop below fetches entries 0 to 6.
    ASSERT_EQ(manager->getCount(), 7);
    // Stride alone does not identify a level: levels 1 and 6 are both 24 and differ here only in
    // their texture coordinate count, 0 against 2. Levels 3 and 4 agree in both tables.
    const int strides[7] = {12, 24, 36, 52, 52, 72, 24};
    const int texCoords[7] = {0, 0, 1, 2, 2, 3, 2};
    for (int level = 0; level < 7; ++level) {
        CVertexDescInfo* info = manager->getEntry(level);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->description->getStride(), strides[level]) << level;
        EXPECT_TRUE(info->description->isFinished()) << level;
        EXPECT_EQ(info->texCoordCount, texCoords[level]) << level;
    }

    ASSERT_EQ(f.mode->getTableColumns(), 7);
    // One distinct bit per row, in row order and not ascending. The same value is expected as
    // category and as pass mask.
    const int categories[3] = {1, 4, 2};
    // stages served by each row
    const bool serves[3][6] = {
        {false, true, true, true, false, true},
        {false, false, true, true, false, false},
        {false, false, false, true, false, false},
    };
    // Each of the 21 row and level pairs must have its own filled entry. The level decides only
    // the vertex layout, while category, header and stages depend on the row.
    for (int row = 0; row < 3; ++row)
        for (int level = 0; level < 7; ++level) {
            scenemanager::Shader* shader = f.mode->getTableShader(row, level);
            ASSERT_NE(shader, nullptr);
            EXPECT_EQ(shader->getCategory(), categories[row]);
            EXPECT_EQ(shader->getPassMask(), categories[row]);
            EXPECT_EQ(shader->header[0], row); // level: 0, 1, 2
            EXPECT_EQ(shader->getVertexDescription()->getStride(), strides[level]);
            for (int stage = 0; stage < 6; ++stage) {
                auto* face = dynamic_cast<AdvancedShader_Shader*>(shader->getShaderInterface(stage));
                // Compares in both directions, so a stage that is served without being listed
                // fails just like a listed stage with no interface.
                EXPECT_EQ(face != nullptr, serves[row][stage]) << row << "," << stage;
                if (face) {
                    EXPECT_EQ(face->getPassIndex(), stage);
                }
            }
        }
    // The first row and the first column past the 3 by 7 table give null instead of reading beyond
    // it.
    EXPECT_EQ(f.mode->getTableShader(3, 0), nullptr);
    EXPECT_EQ(f.mode->getTableShader(0, 7), nullptr);

    // The light shader is kept apart from the table. It serves stage 4, which no table row serves,
    // and uses the 12 byte layout of level 0.
    scenemanager::Shader* light = f.mode->getLightShader();
    ASSERT_NE(light, nullptr);
    EXPECT_NE(dynamic_cast<AdvancedShader_Shader*>(light->getShaderInterface(4)), nullptr);
    EXPECT_EQ(light->getShaderInterface(2), nullptr);
    EXPECT_EQ(light->getVertexDescription()->getStride(), 12);
}

TEST(DeferredRenderModeSetup, SettingsReachTheGlobalDataClamped)
{
    RenderSettingsValues values;
    values.shadowQuality = 1;
    values.shadowMapMaxSize = 100;   // not a power of two
    values.skyShadowMapSize = 100000; // beyond every texture
    values.deferredAlphaBlending = false;
    DeferredFixture f(values);
    CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
    // Quality passes through unchanged, while the sizes are adjusted: 100 is rounded up to 128,
    // and 100000 is cut to the ceiling of 4096. The boolean arrives as an integer 0.
    EXPECT_EQ(g->shadowQuality, 1);
    EXPECT_EQ(g->shadowMapMaxSize, 128);
    EXPECT_EQ(g->skyShadowMapSize, 4096);
    EXPECT_EQ(g->deferredAlphaBlending, 0);
}

TEST(DeferredRenderModeSetup, ShadowSizeClamp)
{
    // One requested size, the texture limit it meets and the size that must result.
    struct Case {
        int32_t size, maxTexture, expected;
    };
    // Sizes go up to the next power of two, within 16 and 4096: 17 gives 32, and 5000 would give
    // 8192 but stops at 4096. A texture limit that is no power of two is rounded down, so 3000
    // with limit 3000 gives 2048. A limit of 0 does not restrict the size, and the minimum of 16
    // wins even over a limit of 8. INT_MAX covers a size whose next power of two does not fit in
    // 32 bits.
    const Case cases[] = {
        {-5, 16384, 16},   {0, 16384, 16},     {16, 16384, 16},    {17, 16384, 32},
        {512, 16384, 512}, {5000, 16384, 4096}, {INT_MAX, 0, 4096}, {4096, 2048, 2048},
        {3000, 3000, 2048}, {64, 8, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredRenderMode::clampShadowSize(c.size, c.maxTexture), c.expected)
            << c.size << " max " << c.maxTexture;
}

TEST(DeferredRenderModeSetup, WithoutCompleteTargetsTheGameUsesTheMultitextureMode)
{
    DeferredFixture f; // a canvas without OpenGL cannot hold the targets
    EXPECT_FALSE(f.mode->isUsable());
    // The requested kind is granted only if the mode can be used. A null mode counts as unusable,
    // and a request for the multitexture mode stays as it is.
    EXPECT_EQ(chooseAttachedRenderMode(RenderModeKind::Deferred, f.mode.get()), RenderModeKind::MultiTexture);
    EXPECT_EQ(chooseAttachedRenderMode(RenderModeKind::Deferred, nullptr), RenderModeKind::MultiTexture);
    EXPECT_EQ(chooseAttachedRenderMode(RenderModeKind::MultiTexture, f.mode.get()), RenderModeKind::MultiTexture);
    // and no frame draws into them
    f.canvas.journal().clear();
    // The null argument is harmless here because an unusable mode neither paints a pass nor
    // advances its frame counter.
    f.mode->paintFrame(nullptr);
    EXPECT_EQ(callCount(f.canvas, "scene.paintPass"), 0);
    EXPECT_EQ(f.mode->getFrameCounter(), 0);
}

TEST(DeferredRenderModeMaterials, ShadingSettingsSelectNormalMapModes)
{
    // Indexed by the shading setting. The nonzero results are 1 to 1, 5 to 2, 10 to 5, 11 to 7, 16
    // to 6 and 17 to 8; the other settings in the range select mode 0.
    const int32_t expected[18] = {0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 5, 7, 0, 0, 0, 0, 6, 8};
    for (int32_t s = 0; s <= 17; ++s)
        EXPECT_EQ(DeferredRenderMode::normalMapModeOfShading(s), expected[s]) << s;
    // The neighbours of the valid range 0 to 17 fall back to mode 0 and must not index past a
    // table.
    EXPECT_EQ(DeferredRenderMode::normalMapModeOfShading(18), 0);
    EXPECT_EQ(DeferredRenderMode::normalMapModeOfShading(-1), 0);

    // Through a material: the solid setting decides kind 1; without a
    // normal bitmap the mode is left alone.
    RenderSettingsValues values;
    // Setting 10 maps to mode 5 in the table above, which is the value expected from the material
    // below.
    values.shadingSolid = 10;
    DeferredFixture f(values);
    SVoxelMaterialDesc desc;
    desc.diffuse = f.canvas.CreateCBitmap();
    desc.normal = f.canvas.CreateCBitmap();
    qel_refptr<PixelMaterial> solid = f.mode->createVoxelMaterial2(desc);
    CAdvancedMaterial* m = f.advancedOf(solid.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getNormalMapMode(), 5);
    EXPECT_NE(dynamic_cast<CBitmapNormalMapType*>(m->getNormalMapType()), nullptr);

    // Same settings, but no normal bitmap. Mode 1 is what the material has when nobody sets it, so
    // seeing 1 and not 5 shows that the shading setting was ignored.
    desc.normal = nullptr;
    qel_refptr<PixelMaterial> plain = f.mode->createVoxelMaterial2(desc);
    EXPECT_EQ(f.advancedOf(plain.get())->getNormalMapType(), nullptr);
    EXPECT_EQ(f.advancedOf(plain.get())->getNormalMapMode(), 1);
}

TEST(DeferredRenderModeMaterials, VoxelKinds)
{
    DeferredFixture f;
    SVoxelMaterialDesc desc;
    desc.diffuse = f.canvas.CreateCBitmap();
    desc.flag = 0;

    struct Case {
        int kind;
        int32_t alphaTest, animationKind, materialType, blendMode;
        bool castsShadow;
        float flatSpecular; // < 0: no specular source
    };
    // Kind 2 alone is animated and has a material type other than 0, and kind 5 alone blends and
    // casts a shadow. The flat specular level is 0.25, 0.5 and 1 for kinds 1, 4 and 5.
    const Case cases[] = {
        {0, 0, 0, 0, 0, false, -1.0f}, {1, 0, 0, 0, 0, false, 0.25f}, {2, 1, 1, 95, 0, false, -1.0f},
        {4, 1, 0, 0, 0, false, 0.5f},  {5, 0, 0, 0, 1, true, 1.0f},
    };
    for (const Case& c : cases) {
        qel_refptr<PixelMaterial> made = f.mode->createVoxelMaterialOfKind(c.kind, desc);
        CAdvancedMaterial* m = f.advancedOf(made.get());
        ASSERT_NE(m, nullptr) << c.kind;
        EXPECT_EQ(m->getAlphaTest(), c.alphaTest) << c.kind;
        EXPECT_EQ(m->getAnimationKind(), c.animationKind) << c.kind;
        EXPECT_EQ(m->getMaterialType(), c.materialType) << c.kind;
        EXPECT_EQ(m->getBlendMode(), c.blendMode) << c.kind;
        EXPECT_EQ(m->getCastsShadow(), c.castsShadow) << c.kind;
        EXPECT_TRUE(m->getHasVertexColors());
        auto* diffuse = dynamic_cast<CBitmapColorSource*>(m->getDiffuseSource());
        ASSERT_NE(diffuse, nullptr);
        // Compares addresses: the colour source must refer to the very bitmap from the
        // description.
        EXPECT_EQ(diffuse->getBitmap(), desc.diffuse.get());
        auto* flat = dynamic_cast<CFlatColorSource*>(m->getSpecularSource());
        if (c.flatSpecular < 0.0f) {
            // Looks at the source itself and not at the cast result, because a null cast could
            // also mean a source of some other type.
            EXPECT_EQ(m->getSpecularSource(), nullptr) << c.kind;
        } else {
            ASSERT_NE(flat, nullptr) << c.kind;
            EXPECT_FLOAT_EQ(flat->getColor().x, c.flatSpecular);
            EXPECT_FLOAT_EQ(flat->getColor().w, 1.0f);
        }
    }
    // A specular bitmap replaces the flat colour.
    desc.specular = f.canvas.CreateCBitmap();
    qel_refptr<PixelMaterial> withSpecular = f.mode->createVoxelMaterial4(desc);
    auto* specular = dynamic_cast<CBitmapColorSource*>(f.advancedOf(withSpecular.get())->getSpecularSource());
    ASSERT_NE(specular, nullptr);
    EXPECT_EQ(specular->getBitmap(), desc.specular.get());
}

TEST(DeferredRenderModeMaterials, ModelMaterialWithoutDeferredBlendingIsAPlainTexture)
{
    RenderSettingsValues values;
    values.deferredAlphaBlending = false;
    DeferredFixture f(values);
    SVoxelMaterialDesc desc;
    desc.diffuse = f.canvas.CreateCBitmap();
    qel_refptr<PixelMaterial> made = f.mode->createModelMaterial(desc);
    ASSERT_NE(made, nullptr);
    // The type of the parameter record tells the two paths apart. Without deferred blending the
    // material bypasses the advanced shader, so advancedOf would return null for it.
    auto* record = dynamic_cast<OzeTexture_Material*>(made->getParameters());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture.get(), desc.diffuse.get());
}

TEST(DeferredRenderModeMaterials, WaterMaterial)
{
    DeferredFixture f;
    // The description stays empty, since water needs no bitmap from it.
    SVoxelMaterialDesc desc;
    qel_refptr<PixelMaterial> first = f.mode->createWaterMaterial(desc);
    qel_refptr<PixelMaterial> second = f.mode->createWaterMaterial(desc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    CAdvancedMaterial* m = f.advancedOf(first.get());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->getTwoSided());
    EXPECT_TRUE(m->getHasVertexColors());
    auto* water = dynamic_cast<CBackgroundRefractionType*>(m->getRefractionType());
    ASSERT_NE(water, nullptr);
    EXPECT_TRUE(water->getIsWater());
    EXPECT_FLOAT_EQ(water->getRefractionAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(water->getRefractionStrength(), 0.02f);
    EXPECT_FLOAT_EQ(water->getWaterDepthScale(), 32.0f);
    const CVector4 c = water->getWaterColor();
    // The components are stored as fractions of 1, so 22 is held as about 0.0863. Scaling by 255
    // and rounding avoids an exact comparison of floats.
    EXPECT_EQ(std::lround(c.x * 255.0f), 22);
    EXPECT_EQ(std::lround(c.y * 255.0f), 174);
    EXPECT_EQ(std::lround(c.z * 255.0f), 253);
    EXPECT_EQ(std::lround(c.w * 255.0f), 255);
    // Each call builds its own advanced material, so a change to one water material does not reach
    // another.
    EXPECT_NE(f.advancedOf(second.get()), m);
}

TEST(DeferredRenderModeBinding, RenderSlotIndexIsCheckedAndRepeatsAreSkipped)
{
    DeferredFixture f;
    CMaterial* material = f.engine->createMaterial();
    // A refused index has to return false before anything is stored, which is why all slots are
    // checked for null afterwards.
    for (int index : {-1, 4, 100})
        EXPECT_FALSE(f.mode->bindMaterialIndexed(material, DeferredRenderMode::kBindSkinned, index)) << index;
    for (qel_refptr<ReferenceQelOB>& slot : material->renderSlots)
        EXPECT_EQ(slot, nullptr);

    ASSERT_TRUE(f.mode->bindMaterialIndexed(material, DeferredRenderMode::kBindSkinned, 2));
    // The slot was null until this bind, which built the material and stored it. Slots hold a
    // general reference type, hence the cast.
    auto* skinned = dynamic_cast<PixelMaterial*>(material->renderSlots[2].get());
    ASSERT_NE(skinned, nullptr);
    // The slot index arrives in the material as its bone count, so slot 2 gives 2 bones.
    EXPECT_EQ(f.advancedOf(skinned)->getSkinningBones(), 2);
    EXPECT_EQ(f.mode->getLastMaterial(), material);

    f.canvas.journal().clear();
    // The same material, flags and slot count as already bound: the call still reports success but
    // sends nothing to the scene.
    EXPECT_TRUE(f.mode->bindMaterialIndexed(material, DeferredRenderMode::kBindSkinned, 2));
    EXPECT_EQ(callCount(f.canvas, "scene.setCurrentMaterial"), 0);
    // another slot is another binding
    EXPECT_TRUE(f.mode->bindMaterialIndexed(material, DeferredRenderMode::kBindSkinned, 1));
    // The journal has not been cleared since the repeated bind, so the single call comes from the
    // change to slot 1.
    EXPECT_EQ(callCount(f.canvas, "scene.setCurrentMaterial"), 1);

    // A destroyed material is forgotten, and so is any at the start of a frame.
    f.mode->materialDestroyed(material);
    EXPECT_EQ(f.mode->getLastMaterial(), nullptr);
    ASSERT_TRUE(f.mode->bindMaterialIndexed(material, 0, 0));
    EXPECT_EQ(f.mode->getLastMaterial(), material);
    // The binding is forgotten even though the mode is unusable and draws no frame, so this reset
    // must come before that check.
    f.mode->paintFrame(nullptr);
    EXPECT_EQ(f.mode->getLastMaterial(), nullptr);
}

// --- lights

struct LightFixture : DeferredFixture {
    qel_refptr<IntLightController> controller = new IntLightController(nullptr);
    scenemanager::SceneView view;

    LightFixture(const RenderSettingsValues& values = RenderSettingsValues()) : DeferredFixture(values)
    {
        // The box must enclose a region, because a light is skipped for a view that has none.
        view.boxMinimum = CVector3(-4.0f, -4.0f, -4.0f);
        view.boxMaximum = CVector3(4.0f, 4.0f, 4.0f);
    }
    ~LightFixture()
    {
        // Takes the first light until none is left, since the list shrinks with each removal and a
        // rising index would skip entries. This runs before the base fixture releases the mode.
        while (controller->getLightCount() > 0)
            controller->removeLight(controller->getLight(0));
    }
};

TEST(DeferredRenderModeLights, ADarkLightIsNeverAdded)
{
    LightFixture f;
    IntLight* light = f.controller->createLight();
    // Light this weak is rejected before anything is built for it, so there is no advanced light,
    // no record and no queued surface.
    light->setColor(CVector3(0.005f, 0.005f, 0.005f));
    f.mode->paintLight(&f.view, light);
    EXPECT_EQ(light->getAdvancedLight(), nullptr);
    EXPECT_EQ(f.mode->getLightSystem()->getLightCount(), 0);
    EXPECT_EQ(f.mode->getQueuedSurfaceCount(), 0);
    // and a view without a box region neither
    light->setColor(CVector3(1.0f, 1.0f, 1.0f));
    // The light is now bright, so the default view is the only reason left for skipping it.
    scenemanager::SceneView empty;
    f.mode->paintLight(&empty, light);
    EXPECT_EQ(light->getAdvancedLight(), nullptr);
}

TEST(DeferredRenderModeLights, ALightWithoutAProgramIsSkippedAndNotRebuilt)
{
    LightFixture f; // no OpenGL: no light program can be built
    IntLight* light = f.controller->createLight();
    light->setType(IntLight::kSpot);
    f.mode->paintLight(&f.view, light);
    CAdvancedLight* built = light->getAdvancedLight();
    // The advanced light is built even though its program is not. It stays attached to the light
    // as the mark that building was already tried.
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(light->getLightShader(), nullptr);
    EXPECT_EQ(f.mode->getLightSystem()->getLightCount(), 0);
    f.mode->paintLight(&f.view, light);
    // The same address after a second paint shows that the failure is remembered and the build is
    // not repeated on each frame.
    EXPECT_EQ(light->getAdvancedLight(), built);
    EXPECT_EQ(f.mode->getLightSystem()->getLightCount(), 0);
}

TEST(DeferredRenderModeLights, ShadowSurfacesOfEachLightType)
{
    RenderSettingsValues values;
    values.shadowMapMaxSize = 64;
    values.skyShadowMapSize = 256;
    LightFixture f(values);
    // Expected shadow kind, number of surfaces and map width for one light type.
    struct Case {
        int32_t type;
        int32_t shadowKind;
        int surfaces;
        int32_t size;
    };
    const Case cases[] = {{IntLight::kPoint, 2, 7, 64}, {IntLight::kSpot, 1, 1, 64}, {IntLight::kDirectional, 3, 2, 256}};
    for (const Case& c : cases) {
        IntLight* light = f.controller->createLight();
        light->setType(c.type);
        // For point and spot lights the wish for 128 is cut to the maximum of 64. The directional
        // light ignores it and takes the sky size of 256.
        light->setWantedSize(128);
        f.mode->paintLight(&f.view, light);
        CAdvancedLight* advanced = light->getAdvancedLight();
        ASSERT_NE(advanced, nullptr) << c.type;
        EXPECT_EQ(advanced->getShadowKind(), c.shadowKind) << c.type;
        // Asserted because the next line reads surface 0.
        ASSERT_EQ(advanced->getSurfaceCount(), c.surfaces) << c.type;
        EXPECT_EQ(advanced->getSurface(0)->getWidth(), c.size) << c.type;
        EXPECT_EQ(light->getShadowMapWidth(), c.size) << c.type;
    }
    // Lights keep their creation order, so index 2 is the directional light from the third case.
    IntLight* sun = f.controller->getLight(2);
    auto* nearMap = dynamic_cast<CShadowMapSimpleSurface*>(sun->getAdvancedLight()->getSurface(0));
    auto* farMap = dynamic_cast<CShadowMapSimpleSurface*>(sun->getAdvancedLight()->getSurface(1));
    ASSERT_TRUE(nearMap && farMap);
    EXPECT_EQ(nearMap->isNear, 1);
    EXPECT_EQ(farMap->isNear, 0);
    // The far map covers five times the extent of the near map.
    EXPECT_FLOAT_EQ(farMap->viewInfo.m_orthogonalrect.m_max.x, 5.0f * nearMap->viewInfo.m_orthogonalrect.m_max.x);

    // Without a shadow the advanced light is still built, but with shadow kind 0 and no surfaces.
    IntLight* noShadow = f.controller->createLight();
    noShadow->setCastShadow(0);
    f.mode->paintLight(&f.view, noShadow);
    ASSERT_NE(noShadow->getAdvancedLight(), nullptr);
    EXPECT_EQ(noShadow->getAdvancedLight()->getShadowKind(), 0);
    EXPECT_EQ(noShadow->getAdvancedLight()->getSurfaceCount(), 0);
}

TEST(DeferredRenderModeLights, PreviousShaderDrawsUntilTheNewMapsWereDrawn)
{
    LightFixture f;
    IntLight* light = f.controller->createLight();
    light->setType(IntLight::kSpot);
    // The light's first shader and maps (programs stand in as plain materials).
    qel_refptr<PixelMaterial> oldShader = f.scene.createMaterial(f.mode->getLightShader(), nullptr, 1);
    qel_refptr<CAdvancedLight> oldLight = new CAdvancedLight;
    light->setAdvancedLight(oldLight.get());
    light->setLightShader(oldShader.get());
    // Must come after the first light and shader are set and before their replacements: it keeps
    // the current shader as the previous one, which the mode can fall back on.
    light->retireShadow();
    // its replacement, whose map is not drawn yet
    qel_refptr<PixelMaterial> newShader = f.scene.createMaterial(f.mode->getLightShader(), nullptr, 2);
    qel_refptr<CAdvancedLight> newLight = new CAdvancedLight;
    // A new surface counts as not rendered, and that is what holds back the new shader.
    qel_refptr<CShadowMapSimpleSurface> map = new CShadowMapSimpleSurface(newLight.get(), &f.canvas, 16, 16);
    newLight->addSurface(map.get());
    newLight->setPosition(CVector3(0.0f, 0.0f, 0.0f));
    light->setAdvancedLight(newLight.get());
    light->setLightShader(newShader.get());

    CDeferredLightSystem* system = f.mode->getLightSystem();
    // Painting a light appends a record, so the system is emptied before each paint to keep the
    // light at index 0.
    system->clear();
    f.mode->paintLight(&f.view, light);
    ASSERT_EQ(system->getLightCount(), 1);
    EXPECT_EQ(system->getRecord(0)->shader.get(), oldShader.get());
    EXPECT_EQ(system->getRecord(0)->previousShaderInUse, 1);
    EXPECT_EQ(light->getPreviousLightShader(), oldShader.get());

    // Stands in for drawing the map. The next paint then takes the new shader and releases the
    // previous one.
    map->markRendered();
    system->clear();
    f.mode->paintLight(&f.view, light);
    ASSERT_EQ(system->getLightCount(), 1);
    EXPECT_EQ(system->getRecord(0)->shader.get(), newShader.get());
    EXPECT_EQ(system->getRecord(0)->previousShaderInUse, 0);
    EXPECT_EQ(light->getPreviousLightShader(), nullptr);
}

TEST(DeferredRenderModeFrame, AtMostSixSurfacesPerFrameByPriority)
{
    DeferredFixture f;
    std::vector<qel_refptr<CBaseDrawAbleSurface>> surfaces;
    for (int i = 0; i < 7; ++i) {
        qel_refptr<CBaseDrawAbleSurface> s = new CBaseDrawAbleSurface(&f.canvas, 16, 16);
        s->viewInfo.m_mode = 2;
        // The distances run from 70 for the first surface down to 10 for the last, the reverse of
        // the queue order, so drawing in queue order would fail the checks below.
        s->viewInfo.m_position = CVector3(float(7 - i) * 10.0f, 0.0f, 0.0f); // the last is nearest
        s->invalidate();
        surfaces.push_back(s);
        f.mode->queueSurface(s.get());
    }
    // Far from the time the surfaces became dirty, distance decides.
    CBaseDrawAbleSurface::setSurfaceClock(1000.0);
    EXPECT_EQ(f.mode->updateSurfaces(nullptr), 6);
    // The queue is emptied even though one surface was not drawn. That surface keeps its dirty
    // flag and has to be queued again to get its turn.
    EXPECT_EQ(f.mode->getQueuedSurfaceCount(), 0);
    int dirty = 0;
    for (const auto& s : surfaces)
        dirty += s->isDirty();
    // Seven queued less six drawn leaves one.
    EXPECT_EQ(dirty, 1);
    EXPECT_FALSE(surfaces[6]->isDirty()); // nearest first
    EXPECT_TRUE(surfaces[0]->isDirty());  // farthest waits

    // the next frame's collection queues what is still dirty
    for (const auto& s : surfaces)
        if (s->isDirty())
            f.mode->queueSurface(s.get());
    // With the leftover as the only entry, the limit no longer matters and it is drawn.
    EXPECT_EQ(f.mode->updateSurfaces(nullptr), 1);
    EXPECT_FALSE(surfaces[0]->isDirty());
}

TEST(DeferredRenderModeFrame, LightRangeScaleAdapts)
{
    RenderSettingsValues values;
    values.maxLightArea = -1; // an empty pass covers more than that
    DeferredFixture f(values);
    CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
    // Ten passes over the limit take the first scale from 1 to 0.5, on average 0.05 a pass. The
    // other three move much less in the same time.
    for (int i = 0; i < 10; ++i)
        f.mode->adaptRenderScale();
    EXPECT_NEAR(g->renderScale[0], 0.5f, 1e-4f);
    EXPECT_NEAR(g->renderScale[1], 0.97331f, 1e-4f);
    EXPECT_NEAR(g->renderScale[2], 0.97809f, 1e-4f);
    EXPECT_NEAR(g->renderScale[3], 0.99357f, 1e-4f);
    // Far more passes than needed to reach the floor of 0.05. The check inside the loop also
    // catches a scale that dips below it for a single pass.
    for (int i = 0; i < 200; ++i) {
        f.mode->adaptRenderScale();
        ASSERT_GE(g->renderScale[0], 0.05f);
    }
    EXPECT_FLOAT_EQ(g->renderScale[0], 0.05f);

    // Changes the fixture's copy, which the mode reads on each pass; changing the local values
    // would have no effect.
    f.settings.maxLightArea = 100; // below the limit: +0.02 per pass up to 1
    f.mode->adaptRenderScale();
    EXPECT_NEAR(g->renderScale[0], 0.07f, 1e-6f);
    // From 0.07, steps of 0.02 reach 1 after 47 passes, and the remaining passes check that the
    // scale stays there.
    for (int i = 0; i < 100; ++i)
        f.mode->adaptRenderScale();
    EXPECT_FLOAT_EQ(g->renderScale[0], 1.0f);
}

TEST(DeferredRenderModeFrame, LightRectangleInViewSpace)
{
    DeferredFixture f;
    qel_refptr<CDeferredPaintInfo> record = new CDeferredPaintInfo;
    record->shader = f.scene.createMaterial(f.mode->getLightShader(), nullptr, 0);
    // The rectangle holds minimum x, minimum y, maximum x and maximum y at depth 1, and the
    // corners are scaled by this depth. Its y range is not symmetric, so swapped or mirrored
    // corners would show.
    record->depth = 2.0f;
    record->rect[0] = -0.5f;
    record->rect[1] = -0.25f;
    record->rect[2] = 0.5f;
    record->rect[3] = 0.75f;
    f.canvas.journal().clear();
    f.mode->paintLightRect(record.get());
    // the start projection: aspect 1, focal factor 1
    const float* q = f.mode->getLightQuad();
    // Corners as x, y, z, starting at maximum x and maximum y and going round through minimum x.
    // The first is 0.5 * 2 = 1, 0.75 * 2 = 1.5 and the depth 2; the lower edge is -0.25 * 2 =
    // -0.5.
    const float expected[12] = {1.0f, 1.5f, 2.0f, -1.0f, 1.5f, 2.0f, -1.0f, -0.5f, 2.0f, 1.0f, -0.5f, 2.0f};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(q[i], expected[i]) << i;
}

TEST(DeferredRenderModeLifecycle, DestructionIsLogged)
{
    // Declared outside the inner block so that it is still capturing when the fixture is destroyed
    // at the end of that block.
    testsupport::LogCapture log;
    {
        DeferredFixture f;
    }
    // Exactly one message means the mode was destroyed once, and that no reference to it outlived
    // the fixture.
    EXPECT_EQ(log.countContaining("Freeing DeferredRenderer"), 1);
}

} // namespace
