// Composed deferred programs drawn over synthetic G-buffers and read back as
// floats: the normal packed into the normal target and unpacked again, the
// material type in its alpha, the water colour by the depth of water under
// the pixel with and without a depth bitmap, the Fresnel weight, and the
// parallax shift with its distance fade.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ComposeTestParts.h"
#include "bitmap/PixelFormat.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGenerators.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/GBufferModules.h"
#include "shader/deferred/MaterialModules.h"
#include "shader/deferred/WaterModules.h"
#include "shader/pipeline/VertexPipeline.h"

using composetest::LineModule;
using testsupport::FloatTarget;
using testsupport::GLTest;

namespace {

// Writes the Fresnel function of the water module and nothing else.
class FresnelOnly : public CComposeModul {
public:
    void writeFunctions(COutputDestination* out, CComposeContextInfo* context) override
    {
        m_water->writeFunctions(out, context);
    }

private:
    qel_refptr<CDeferredPixelWaterRefraction> m_water = new CDeferredPixelWaterRefraction(false, false);
};

class GLDeferredPixels : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        GLSLProgram::useNone();
        CVertexDescDestinationManager* table = CVertexDescDestinationManager::getInstance();
        table->clear();
        const int32_t sets[] = {0, 0, 1, 2, 2, 3};
        for (int32_t level = 0; level < 6; ++level)
            table->setEntry(level, new CVertexDescInfo(nullptr, sets[level]));
        canvas = testsupport::makeGLTestCanvas();
        global = CDeferredGlobalData::getInstance();
    }
    void TearDown() override
    {
        GLSLProgram::useNone();
        CDeferredGlobalData::shutdown();
        CVertexDescDestinationManager::getInstance()->clear();
        canvas = nullptr;
        GLTest::TearDown();
    }

    // Prepares the configuration for the material as one pass of it.
    void prepare(CComposeShaderConfiguration* c, CAdvancedMaterial* material)
    {
        ASSERT_NE(c, nullptr);
        qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
        shader->setMaterial(material);
        shader->setCombination(2, c);
        shader->prepare(canvas);
        shaders.push_back(shader);
        ASSERT_TRUE(c->hasProgram()) << c->writeStageText(0) << "----\n" << c->writeStageText(1);
    }

    // Draws one rectangle over the target with the configuration applied;
    // output selects which gl_FragData lands in the target. Fog is pushed far
    // away, so the fog block of the shading programs leaves the colour alone.
    std::vector<CVector4> draw(CComposeShaderConfiguration* c, CAdvancedMaterial* material, FloatTarget& target,
                               int output = 0)
    {
        // The program and its textures go on before the target saves the
        // state and come off after it restored it, so the canvas's record
        // of the texture units stays true.
        CComposeDrawProtocol protocol(canvas.get());
        CPropertyLoadInfo info;
        info.material = material;
        info.configuration = c;
        EXPECT_TRUE(protocol.apply(info));
        if (beforeDraw)
            beforeDraw(c->getProgram());
        EXPECT_TRUE(target.bind());
        target.clear(CVector4(0.25f, 0.25f, 0.25f, 0.25f));
        glFogf(GL_FOG_START, 1000.0f);
        glFogf(GL_FOG_END, 2000.0f);
        const GLenum buffers[2] = {output == 0 ? GLenum(GL_COLOR_ATTACHMENT0_EXT) : GLenum(GL_NONE),
                                   output == 1 ? GLenum(GL_COLOR_ATTACHMENT0_EXT) : GLenum(GL_NONE)};
        glDrawBuffersARB(2, buffers);
        testsupport::drawScreenRectangle(target.whole());
        target.unbind();
        protocol.end();
        expectNoGLError("draw");
        return target.read();
    }

    qel_refptr<CGLCanvas> canvas;
    CDeferredGlobalData* global = nullptr;
    std::vector<qel_refptr<AdvancedShader_Material>> shaders;
    std::function<void(GLSLProgram*)> beforeDraw;
};

TEST_F(GLDeferredPixels, NormalIsPackedAndUnpacked)
{
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    material->setMaterialType(255);
    CComposeShaderConfiguration* gbuffer = global->gbufferGenerator.generate(material, 0);
    prepare(gbuffer, material);

    // The real normal target is 8 bits per channel.
    qel_refptr<CGLBitmap> normals = new CGLBitmap(true);
    normals->setCompression(false);
    normals->setMinFilter(0);
    normals->setMagFilter(0);
    normals->setSize(1, 1, 3);
    FloatTarget normalTarget(normals.get());
    glNormal3f(0.0f, 0.0f, -1.0f);
    const CVector4 packed = draw(gbuffer, material, normalTarget, 1)[0];
    glNormal3f(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(packed.x, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(packed.y, 0.5f, 1.0f / 255.0f);
    EXPECT_EQ(packed.z, 0.0f);
    EXPECT_EQ(packed.w, 1.0f); // material type 255

    // The light pass's decoder reads it back.
    qel_refptr<CGLBitmap> positions = testsupport::makeFloatTexture(1, 1, {CVector4(1.0f, 2.0f, 3.0f, 0.0f)});
    global->positionTarget = positions.get();
    global->normalTarget = normals.get();
    qel_refptr<CComposeShaderConfiguration> decode = new CComposeShaderConfiguration;
    decode->setMaterial(material.get());
    decode->vertexStage.addModule(new CStartVertexPipeline);
    decode->vertexStage.addModule(new CEndVertexPipeline);
    decode->fragmentStage.addModule(new CDeferredDecodeData_Pixel_FloatBuffer(false));
    decode->fragmentStage.addModule(new LineModule({"gl_FragColor = deferred_normal;"}));
    prepare(decode, material);
    FloatTarget out(1, 1);
    const CVector4 unpacked = draw(decode, material, out)[0];
    EXPECT_NEAR(unpacked.x, 0.0f, 2.0f / 255.0f);
    EXPECT_NEAR(unpacked.y, 0.0f, 2.0f / 255.0f);
    EXPECT_EQ(unpacked.z, -1.0f);
    EXPECT_EQ(unpacked.w, 1.0f);
}

TEST_F(GLDeferredPixels, WaterColourByDepth)
{
    // The water surface at depth 0 over the pixel centre, the ground that
    // the G-buffer holds four units below it, a black opaque image behind.
    qel_refptr<CGLBitmap> ground = testsupport::makeFloatTexture(1, 1, {CVector4(0.5f, 0.5f, -4.0f, 0.0f)});
    qel_refptr<CGLBitmap> opaque = testsupport::makeFloatTexture(1, 1, {CVector4(0.0f, 0.0f, 0.0f, 1.0f)});
    qel_refptr<CGLBitmap> flatBump = testsupport::makeFloatTexture(1, 1, {CVector4(0.5f, 0.5f, 0.5f, 1.0f)});
    // A vertical gradient whose value is its own coordinate.
    qel_refptr<CGLBitmap> gradient = testsupport::makeFloatTexture(
        1, 4,
        {CVector4(0.125f, 0.125f, 0.125f, 1.0f), CVector4(0.375f, 0.375f, 0.375f, 1.0f),
         CVector4(0.625f, 0.625f, 0.625f, 1.0f), CVector4(0.875f, 0.875f, 0.875f, 1.0f)},
        true);
    global->positionTarget = ground.get();
    global->lastBuffer = opaque.get();
    global->sunColour = CVector4(1.0f, 1.0f, 1.0f, 1.0f);
    global->time = 0.0;

    const struct {
        bool depthBitmap;
        float expected;
    } cases[] = {{false, 0.575f}, {true, 0.5f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.depthBitmap ? "depth bitmap" : "water colour");
        qel_refptr<CAdvancedMaterial> water = new CAdvancedMaterial;
        qel_refptr<CBackgroundRefractionType> r = new CBackgroundRefractionType;
        r->setIsWater(true);
        r->setRefractionStrength(0.0f);
        r->setRefractionAlpha(1.0f);
        r->setWaterColor(CVector4(1.0f, 1.0f, 1.0f, 1.0f));
        r->setRefractionBitmap(flatBump.get());
        if (k.depthBitmap)
            r->setWaterDepthBitmap(gradient.get());
        water->setRefractionType(r);
        CComposeShaderConfiguration* c = global->shadingGenerator.generate(water, 0);
        prepare(c, water);
        FloatTarget target(1, 1);
        const CVector4 colour = draw(c, water, target)[0];
        EXPECT_NEAR(colour.x, k.expected, 1e-4f);
        EXPECT_NEAR(colour.y, k.expected, 1e-4f);
        EXPECT_NEAR(colour.w, 1.0f, 1e-4f);
    }
}

TEST_F(GLDeferredPixels, FresnelWeight)
{
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    c->vertexStage.addModule(new CStartVertexPipeline);
    c->vertexStage.addModule(new CEndVertexPipeline);
    c->fragmentStage.addModule(new FresnelOnly);
    c->fragmentStage.addModule(
        new LineModule({"gl_FragColor = vec4(fresnel(1.0, 0.2, 5.0), fresnel(0.0, 0.2, 5.0), 0.0, 1.0);"}));
    prepare(c, material);
    FloatTarget target(1, 1);
    const CVector4 v = draw(c, material, target)[0];
    EXPECT_NEAR(v.x, 0.2f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
}

TEST_F(GLDeferredPixels, ParallaxShiftAndDistanceFade)
{
    // A 4 x 4 normal map whose alpha 0 means height 1 everywhere; height
    // scale 2 over a width of 4 gives qel_parallax_height 0.5.
    qel_refptr<CGLBitmap> normalMap =
        testsupport::makeFloatTexture(4, 4, std::vector<CVector4>(16, CVector4(0.5f, 0.5f, 1.0f, 0.0f)));
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CBitmapNormalMapType> normal = new CBitmapNormalMapType;
    normal->setBitmap(normalMap.get());
    material->setNormalMapType(normal);
    material->setParallaxHeight(2.0f);

    auto makeProgram = [&](int32_t mode) {
        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        c->vertexStage.addModule(new CStartVertexPipeline);
        c->vertexStage.addModule(new LineModule({"parallax_viewdir = qel_test_viewdir;"},
                                                {"varying vec3 parallax_viewdir;", "uniform vec3 qel_test_viewdir;"}));
        c->vertexStage.addModule(new CEndVertexPipeline);
        c->fragmentStage.addModule(new CParallaxMapping_Pixel(mode, nullptr, new CStdVector2Source("vec2(0.5, 0.5)")));
        c->fragmentStage.addModule(
            new LineModule({"gl_FragColor = vec4(parallax_mapping_result, precisionfactor, 1.0);"}));
        prepare(c, material);
        return c;
    };
    CVector3 viewdir;
    beforeDraw = [&](GLSLProgram* program) {
        program->setUniformVec3(program->getUniformLocation("qel_test_viewdir"), viewdir);
    };
    FloatTarget target(1, 1);

    // A slanted view: mode 1 keeps the coordinate, mode 2 moves it by
    // height x 0.5 along the normalised view, into another texel.
    viewdir = CVector3(3.0f, 0.0f, 3.0f);
    qel_refptr<CComposeShaderConfiguration> plain = makeProgram(1);
    qel_refptr<CComposeShaderConfiguration> offset = makeProgram(2);
    const CVector4 kept = draw(plain, material, target)[0];
    const CVector4 moved = draw(offset, material, target)[0];
    EXPECT_FLOAT_EQ(kept.x, 0.5f);
    EXPECT_FLOAT_EQ(kept.y, 0.5f);
    EXPECT_NEAR(moved.x, 0.5f + 0.5f * 0.70710678f, 1e-5f);
    EXPECT_FLOAT_EQ(moved.y, 0.5f);
    EXPECT_NE(int(kept.x * 4.0f), int(moved.x * 4.0f));

    const struct {
        float distance, factor;
    } fades[] = {{1.0f, 1.0f}, {1.5f, 1.0f}, {4.0f, 0.5f}, {6.5f, 0.0f}};
    for (const auto& f : fades) {
        viewdir = CVector3(0.0f, 0.0f, f.distance);
        EXPECT_NEAR(draw(plain, material, target)[0].z, f.factor, 1e-5f) << f.distance;
    }
    beforeDraw = nullptr;
}

} // namespace
