// Every program the deferred generators can produce for the render mode's
// materials (the G-buffer's with and without the material colour) and lights
// compiles and links on Mesa and passes
// glslangValidator with both stages linked: the voxel material kinds under
// every shading setting and bone count, water with and without its depth and
// reflection bitmaps, and every light type, shadow kind and cube-shadow
// quality. Each distinct key is built exactly once, and uploading the
// uniforms of whole-number inputs raises no OpenGL error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "bitmap/QelBitmap.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/Composition.h"
#include "shader/deferred/DeferredGenerators.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/surface/DrawAbleSurface.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using testsupport::GLTest;

namespace {

// The normal-map mode a shading setting (1 to 17) gives; 0 for no normal map.
int32_t normalMapModeOf(int setting)
{
    static const int32_t kModes[17] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 5, 7, 0, 0, 0, 0, 6, 8};
    return setting >= 1 && setting <= 17 ? kModes[setting - 1] : 0;
}

// A surface material of a voxel kind as the render mode builds it, from a
// description with a diffuse, a normal and (optionally) a specular bitmap.
qel_refptr<CAdvancedMaterial> voxelMaterial(int kind, int setting, int bones, bool specularBitmap)
{
    qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
    m->setHasVertexColors(true);
    m->setSkinningBones(bones);
    m->setParallaxHeight(2.0f);
    qel_refptr<CBitmapColorSource> diffuse = new CBitmapColorSource;
    diffuse->setBitmap(new CQelBitmap);
    m->setDiffuseSource(diffuse);
    auto flat = [&](float v) {
        qel_refptr<CFlatColorSource> s = new CFlatColorSource;
        s->setColor(CVector4(v, v, v, 1.0f));
        m->setSpecularSource(s);
    };
    switch (kind) {
    case 1:
        flat(0.25f);
        break;
    case 2:
        m->setAlphaTest(1);
        m->setAnimationKind(1);
        m->setMaterialType(95);
        break;
    case 4:
        m->setAlphaTest(1);
        flat(0.5f);
        break;
    case 5:
        m->setBlendMode(1);
        flat(1.0f);
        break;
    default:
        break;
    }
    if (specularBitmap) {
        qel_refptr<CBitmapColorSource> s = new CBitmapColorSource;
        s->setBitmap(new CQelBitmap);
        m->setSpecularSource(s);
    }
    const int32_t mode = normalMapModeOf(setting);
    if (mode != 0) {
        qel_refptr<CBitmapNormalMapType> normal = new CBitmapNormalMapType;
        normal->setBitmap(new CQelBitmap);
        m->setNormalMapType(normal);
        m->setNormalMapMode(mode);
    }
    return m;
}

qel_refptr<CAdvancedMaterial> waterMaterial(bool depthBitmap, bool reflectionBitmap, int bones)
{
    qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
    m->setHasVertexColors(true);
    m->setTwoSided(true);
    m->setSkinningBones(bones);
    m->setDiffuseSource(new CBitmapColorSource);
    qel_refptr<CBackgroundRefractionType> r = new CBackgroundRefractionType;
    r->setRefractionAlpha(1.0f);
    r->setRefractionStrength(2.0f);
    r->setIsWater(true);
    r->setWaterDepthScale(32.0f);
    r->setRefractionBitmap(new CQelBitmap);
    if (depthBitmap)
        r->setWaterDepthBitmap(new CQelBitmap);
    if (reflectionBitmap)
        r->setWaterReflectionBitmap(new CQelBitmap);
    m->setRefractionType(r);
    return m;
}

class GLDeferredPrograms : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        shadertest::installVertexLevels();
        canvas = testsupport::makeGLTestCanvas();
        ASSERT_FALSE(folder.path().empty());
    }
    void TearDown() override
    {
        shadertest::releaseDeferredState();
        canvas = nullptr;
        GLTest::TearDown();
    }

    // Both stages through the reference compiler, linked together.
    void expectValidates(CComposeShaderConfiguration* c)
    {
        const std::string vert = folder.file("stage.vert");
        const std::string frag = folder.file("stage.frag");
        testsupport::writeFile(vert, "#version 110\n" + c->writeStageText(0));
        testsupport::writeFile(frag, "#version 110\n" + c->writeStageText(1));
        const testsupport::ProgramRun run = testsupport::runProcess({"glslangValidator", "-l", vert, frag});
        ASSERT_TRUE(run.started) << "glslangValidator is missing";
        EXPECT_TRUE(run.exited && run.exitStatus == 0)
            << run.output << c->writeStageText(0) << "----\n" << c->writeStageText(1);
    }

    // Every configuration of the generator: built with a program, valid for
    // the reference compiler, and its uniforms upload without error.
    template <class Generator>
    int checkAll(Generator& generator, CAdvancedMaterial* material, CAdvancedLight* light)
    {
        int n = 0;
        for (const auto& [key, c] : generator.cache) {
            SCOPED_TRACE("key byte 0 = " + std::to_string(key[0]));
            EXPECT_TRUE(c->isBuilt());
            if (!c->hasProgram()) {
                ADD_FAILURE() << "no program\n" << c->writeStageText(0) << "----\n" << c->writeStageText(1);
                continue;
            }
            expectValidates(c.get());
            CPropertyLoadInfo info;
            info.material = material ? material : c->getMaterial();
            info.light = light ? light : c->getLight();
            info.configuration = c.get();
            info.canvas = canvas.get();
            canvas->setProgram(c->getProgram());
            c->setUniforms(info);
            CPropertyLoadInfo leaveInfo;
            leaveInfo.canvas = canvas.get();
            c->leave(leaveInfo, nullptr);
            canvas->setProgram(nullptr);
            expectNoGLError("uniforms");
            ++n;
        }
        return n;
    }

    testsupport::TempFolder folder;
    qel_refptr<CGLCanvas> canvas;
};

TEST_F(GLDeferredPrograms, EveryMaterialProgramCompilesLinksAndValidates)
{
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    std::vector<qel_refptr<AdvancedShader_Material>> shaders;
    int built = 0;
    auto prepare = [&](CAdvancedMaterial* m) {
        qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(7);
        shader->setMaterial(m);
        shader->setCombination(1, global->depthGenerator.generate(m, 0));
        shader->setCombination(2, global->gbufferGenerator.generate(m, 0));
        shader->setCombination(3, global->shadingGenerator.generate(m, 0));
        shader->setCombination(5, global->depthColorCodedGenerator.generate(m, 0));
        if (deferredComposable(m))
            shader->setCombination(6, global->composedGBufferGenerator.generate(m, 0));
        built += shader->prepare(canvas);
        shaders.push_back(shader);
    };
    for (int kind = 0; kind <= 5; ++kind)
        for (int setting : {0, 1, 5, 10, 11, 16, 17})
            for (int bones = 0; bones <= 3; ++bones)
                for (bool specularBitmap : {false, true}) {
                    if (kind == 3)
                        prepare(waterMaterial(false, true, bones));
                    else
                        prepare(voxelMaterial(kind, setting, bones, specularBitmap));
                }
    for (bool depth : {false, true})
        for (bool reflection : {false, true})
            prepare(waterMaterial(depth, reflection, 0));
    // The terrain's materials in the compact layout take the compact level.
    for (int kind : {0, 1, 2, 4})
        for (int setting : {0, 1, 5, 10, 11, 16, 17})
            for (bool specularBitmap : {false, true}) {
                qel_refptr<CAdvancedMaterial> m = voxelMaterial(kind, setting, 0, specularBitmap);
                m->setCompactVertices(true);
                prepare(m);
                EXPECT_EQ(shaders.back()->getVertexLevel(), kCompactVertexLevel) << kind << ", " << setting;
            }
    // Skinned, the weights need level 5: such a material stays plain.
    qel_refptr<CAdvancedMaterial> skinned = voxelMaterial(0, 0, 2, false);
    skinned->setCompactVertices(true);
    prepare(skinned);
    EXPECT_EQ(shaders.back()->getVertexLevel(), 5);
    EXPECT_FALSE(skinned->getCompactVertices());
    expectNoGLError("prepare");

    const int keys = global->depthGenerator.getCacheSize() + global->gbufferGenerator.getCacheSize() +
                     global->shadingGenerator.getCacheSize() + global->depthColorCodedGenerator.getCacheSize() +
                     global->composedGBufferGenerator.getCacheSize();
    // One program per distinct key, each built once.
    EXPECT_EQ(built, keys);
    int checked = 0;
    checked += checkAll(global->depthGenerator, nullptr, nullptr);
    checked += checkAll(global->gbufferGenerator, nullptr, nullptr);
    checked += checkAll(global->shadingGenerator, nullptr, nullptr);
    checked += checkAll(global->depthColorCodedGenerator, nullptr, nullptr);
    checked += checkAll(global->composedGBufferGenerator, nullptr, nullptr);
    EXPECT_GT(global->composedGBufferGenerator.getCacheSize(), 0);
    EXPECT_EQ(checked, keys);
    // Four water variants in the shading pass, and a blended and a parallax
    // program among the rest.
    EXPECT_GT(global->shadingGenerator.getCacheSize(), 100);
}

TEST_F(GLDeferredPrograms, EveryLightProgramCompilesLinksAndValidates)
{
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    int built = 0;
    int keys = 0;
    for (int32_t quality = 0; quality <= 3; ++quality) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        global->shadowQuality = quality;
        // The quality is read when the text is written; a generator of its own
        // for each quality.
        CDeferredLightShaderGenerator generator;
        generator.generator = new CDeferredLightGenerator;
        std::vector<qel_refptr<CAdvancedLight>> lights;
        for (int32_t type = 0; type <= 2; ++type)
            for (int32_t kind = 0; kind <= 3; ++kind) {
                qel_refptr<CAdvancedLight> light = new CAdvancedLight;
                light->setType(type);
                light->setShadowKind(kind);
                light->setRadius(8.0f);
                light->setQuadraticAttenuation(2.0f);
                light->setSpotExponent(2.0f);
                light->setIntensity(3.0f);
                light->setPosition(CVector3(1.0f, 2.0f, 3.0f));
                const int surfaces = kind == 1 ? 1 : kind == 3 ? 2 : kind == 2 ? 7 : 0;
                for (int i = 0; i < surfaces; ++i)
                    light->addSurface(new CBaseDrawAbleSurface);
                qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
                shader->setLight(light);
                shader->setCombination(4, generator.generate(light.get(), 0));
                built += shader->prepare(canvas);
                lights.push_back(light);
            }
        EXPECT_EQ(generator.getCacheSize(), 12);
        keys += generator.getCacheSize();
        EXPECT_EQ(checkAll(generator, nullptr, nullptr), 12);
    }
    EXPECT_EQ(built, keys);
}

} // namespace
