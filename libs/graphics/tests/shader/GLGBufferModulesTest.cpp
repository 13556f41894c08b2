// The G-buffer, material, parallax and water modules composed into programs
// on Mesa and drawn over float targets: the normal and material type go into
// the G-buffer and come back out, the uniforms carry the material's and the
// frame's values, water mixes its colour by the depth under it, parallax
// shifts the lookup, and the G-buffer programs that carry the texture
// coordinates in spare components write what they wrote with texture sets.
// Each program also passes glslangValidator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "bitmap/PixelFormat.h"
#include "core/LogCapture.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "math/Matrix.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredBaseProperties.h"
#include "shader/deferred/DeferredGenerators.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/DeferredModuleBase.h"
#include "shader/deferred/GBufferModules.h"
#include "shader/deferred/MaterialModules.h"
#include "shader/deferred/WaterModules.h"
#include "shader/pipeline/VertexPipeline.h"
#include "vertex/VertexDescription.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using testsupport::FloatTarget;
using testsupport::GLTest;

namespace {

// Writes one line of main: the test's view of the values before it.
class OutputModule : public CComposeModul {
public:
    explicit OutputModule(std::string line) : m_line(std::move(line)) {}
    void writeMainCode(COutputDestination* out, CComposeContextInfo*) override { writeLine(out, m_line); }

private:
    std::string m_line;
};

class GLGBufferModules : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        shadertest::installVertexLevels();
        canvas = testsupport::makeGLTestCanvas();
        // The deferred data names the G-buffer and material samplers the
        // modules read; a suite run alone has not made it yet.
        CDeferredGlobalData::getInstance();
        material = new CAdvancedMaterial;
    }
    void TearDown() override
    {
        GLSLProgram::useNone();
        shaders.clear();
        CDeferredGlobalData::shutdown();
        CFrameBufferObject::clearCaches();
        CVertexDescDestinationManager::getInstance()->clear();
        canvas = nullptr;
        GLTest::TearDown();
    }

    // Prepares the configuration for the material as a pass of a material
    // shader, checks that it links and that glslangValidator takes both
    // stages linked together.
    void prepare(CComposeShaderConfiguration* c)
    {
        qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
        shader->setMaterial(material);
        shader->setCombination(3, c);
        EXPECT_EQ(shader->prepare(canvas), 1);
        shaders.push_back(shader);
        ASSERT_TRUE(c->hasProgram()) << c->writeStageText(0) << c->writeStageText(1);
        expectNoGLError("build");

        testsupport::TempFolder folder;
        const std::string vert = folder.file("stage.vert");
        const std::string frag = folder.file("stage.frag");
        testsupport::writeFile(vert, "#version 110\n" + c->writeStageText(0));
        testsupport::writeFile(frag, "#version 110\n" + c->writeStageText(1));
        const testsupport::ProgramRun run = testsupport::runProcess({"glslangValidator", "-l", vert, frag});
        ASSERT_TRUE(run.started) << "glslangValidator is missing";
        EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output << c->writeStageText(1);
    }

    // Makes the program current and sets the material's uniforms. Called
    // before a target is bound: the target's unbind restores the texture
    // bindings it found, and the canvas would otherwise take textures that
    // the restore took away for still bound.
    void apply(CComposeShaderConfiguration* c)
    {
        c->getProgram()->use();
        CPropertyLoadInfo info;
        info.material = material;
        info.canvas = canvas;
        c->setUniforms(info);
        expectNoGLError("setUniforms");
    }

    std::vector<float> uniform(CComposeShaderConfiguration* c, const char* name, int count)
    {
        GLSLProgram* program = c->getProgram();
        const int location = program->getUniformLocation(name);
        EXPECT_GE(location, 0) << name;
        GLfloat v[16] = {};
        if (location >= 0)
            glGetUniformfvARB(program->getHandle(), location, v);
        return std::vector<float>(v, v + count);
    }

    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CAdvancedMaterial> material;
    std::vector<qel_refptr<AdvancedShader_Material>> shaders;
};

void expectTexel(const CVector4& got, const CVector4& want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
    EXPECT_NEAR(got.w, want.w, tolerance) << what;
}

TEST_F(GLGBufferModules, NormalAndMaterialTypeGoIntoTheGBufferAndComeBack)
{
    material->setMaterialType(255);
    qel_refptr<CComposeShaderConfiguration> encode = new CComposeShaderConfiguration;
    encode->vertexStage.addModule(new CStartVertexPipeline);
    encode->vertexStage.addModule(new CDeferredEncodeData_Vertex_FloatBuffer(1, false));
    encode->vertexStage.addModule(new CEndVertexPipeline);
    CComposeModul* encoder = encode->fragmentStage.addModule(new CDeferredEncodeData_Pixel_FloatBuffer(1));
    encoder->getPropertyList()->addProperty(new CMaterialTypeProperty);
    prepare(encode);

    FloatTarget positions(2, 2);
    FloatTarget normals(2, 2);
    ASSERT_TRUE(positions.bind());
    CFrameBufferObject::current()->attachTexture(1, 0, normals.texture());
    CFrameBufferObject::current()->setDrawBuffers({0, 1});
    apply(encode);
    glNormal3f(0.0f, 0.0f, -1.0f);
    testsupport::drawScreenRectangle(positions.whole());
    GLSLProgram::useNone();
    positions.unbind();
    expectNoGLError("encode");

    // The normal before quantisation, the material type 255 as 1.0; the
    // position of pixel (1, 0) relative to the camera.
    expectTexel(normals.texel(0, 1), CVector4(0.5f, 0.5f, 0.0f, 1.0f), 0.0f, "encoded normal");
    expectTexel(positions.texel(1, 0), CVector4(1.5f, 0.5f, 0.0f, 0.0f), 1e-5f, "encoded position");

    // Decoded from those targets: the normal unpacked, the type as stored.
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    global->positionTarget = positions.texture();
    global->normalTarget = normals.texture();
    qel_refptr<CComposeShaderConfiguration> decode = new CComposeShaderConfiguration;
    decode->vertexStage.addModule(new CStartVertexPipeline);
    decode->vertexStage.addModule(new CEndVertexPipeline);
    decode->fragmentStage.addModule(new CDeferredDecodeData_Pixel_FloatBuffer(false));
    decode->fragmentStage.addModule(
        new OutputModule("gl_FragColor = deferred_normal + vec4(0.0, 0.0, 0.0, deferred_position.x);"));
    prepare(decode);
    FloatTarget out(2, 2);
    apply(decode);
    ASSERT_TRUE(out.bind());
    testsupport::drawScreenRectangle(out.whole());
    GLSLProgram::useNone();
    out.unbind();
    expectTexel(out.texel(1, 1), CVector4(0.0f, 0.0f, -1.0f, 2.5f), 1e-6f, "decoded normal");
    expectTexel(out.texel(0, 0), CVector4(0.0f, 0.0f, -1.0f, 1.5f), 1e-6f, "decoded normal");
}

// A material without a specular colour is shaded by a program that never
// reads the specular light. Over light targets that hold a specular light,
// it gives every pixel as the same material with a zero flat specular colour
// (the program that reads the light and multiplies it by zero), with and
// without the fog; a flat colour composed after it still adds its specular.
TEST_F(GLGBufferModules, AMaterialWithoutSpecularShadesAsAZeroSpecularColourWithoutReadingTheLight)
{
    FloatTarget diffuseLight(4, 4), specularLight(4, 4), texture(4, 4);
    diffuseLight.clear(CVector4(0.25f, 0.5f, 0.125f, 1.0f));
    specularLight.clear(CVector4(0.75f, 0.5f, 0.25f, 0.5f));
    texture.clear(CVector4(0.5f, 0.25f, 1.0f, 1.0f));
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    global->diffuseLightTarget = diffuseLight.texture();
    global->specularLightTarget = specularLight.texture();
    global->positionTarget = diffuseLight.texture(); // the screen-UV scale
    const auto makeMaterial = [&](const CVector4* specular) {
        qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
        m->setHasVertexColors(true);
        qel_refptr<CBitmapColorSource> diffuse = new CBitmapColorSource;
        diffuse->setBitmap(texture.texture());
        m->setDiffuseSource(diffuse);
        if (specular) {
            qel_refptr<CFlatColorSource> flat = new CFlatColorSource;
            flat->setColor(*specular);
            m->setSpecularSource(flat);
        }
        return m;
    };
    const CVector4 zero(0.0f, 0.0f, 0.0f, 0.0f), grey(0.5f, 0.5f, 0.5f, 1.0f);
    qel_refptr<CAdvancedMaterial> none = makeMaterial(nullptr);
    qel_refptr<CAdvancedMaterial> zeroFlat = makeMaterial(&zero);
    qel_refptr<CAdvancedMaterial> greyFlat = makeMaterial(&grey);
    const auto shade = [&](CDeferredShadingShaderGenerator& generator, CAdvancedMaterial* m) {
        material = m;
        CComposeShaderConfiguration* c = generator.generate(m, 0);
        EXPECT_NE(c, nullptr);
        if (!c)
            return std::vector<CVector4>();
        if (!c->hasProgram())
            prepare(c);
        FloatTarget out(4, 4);
        apply(c);
        EXPECT_TRUE(out.bind());
        testsupport::drawScreenRectangle(out.whole());
        GLSLProgram::useNone();
        out.unbind();
        expectNoGLError("shading");
        return out.read();
    };
    for (CDeferredShadingShaderGenerator* generator : {&global->fogFreeShadingGenerator, &global->shadingGenerator}) {
        const bool fog = generator == &global->shadingGenerator;
        SCOPED_TRACE(fog ? "with the fog" : "fog-free");
        const std::vector<CVector4> unlit = shade(*generator, none.get());
        CComposeShaderConfiguration* noneProgram = generator->generate(none.get(), 0);
        ASSERT_NE(noneProgram, nullptr);
        EXPECT_EQ(noneProgram->getProgram()->getUniformLocation("qel_deferredspeculartexture"), -1);
        const std::vector<CVector4> zeroLit = shade(*generator, zeroFlat.get());
        const std::vector<CVector4> greyLit = shade(*generator, greyFlat.get());
        ASSERT_EQ(unlit.size(), 16u);
        ASSERT_EQ(zeroLit.size(), 16u);
        ASSERT_EQ(greyLit.size(), 16u);
        for (size_t i = 0; i < unlit.size(); ++i) {
            const std::string at = "texel " + std::to_string(i);
            expectTexel(unlit[i], zeroLit[i], 0.0f, at);
            if (!fog) {
                // (diffuse light + ambient 0.2) * texture, and the grey
                // colour's share of the specular light on top.
                expectTexel(unlit[i], CVector4(0.225f, 0.175f, 0.325f, 2.0f), 1e-5f, at);
                expectTexel(greyLit[i], CVector4(0.6f, 0.425f, 0.45f, 2.75f), 1e-5f, at);
            } else {
                EXPECT_GT(greyLit[i].x, unlit[i].x + 0.1f) << at;
            }
        }
    }
}

// A slope of 6 x 6 quads seen in perspective, every vertex with a normal,
// colour and texture coordinates of its own (some swaying, some not), in the
// compact layout (16-bit position with the decode on unit 7, normal bytes in
// the secondary colour, 16-bit texture coordinates and tangent) or the float
// one.
void drawSlope(bool compact)
{
    const float scale = 1.0f / 1024.0f;
    if (compact)
        glMultiTexCoord4f(GL_TEXTURE0 + kPositionDecodeUnit, -0.25f, 0.5f, -1.0f, scale);
    glBegin(GL_TRIANGLES);
    const auto vertex = [&](int i, int j) {
        const float x = (float(i) * 0.55f - 1.6f) * (1.0f + 0.3f * float(j));
        const float y = -1.1f + 0.5f * float(j) + 0.2f * std::sin(float(i * 3 + j));
        const float z = -1.4f - float(j) * 0.6f;
        const float u = -1.0f + float(i) * 0.37f + float(j) * 0.05f;
        const float v = -0.8f + float(j) * 0.33f;
        const uint8_t n[3] = {uint8_t(40 + 29 * i), uint8_t(200 + 9 * j), uint8_t(90 + 17 * ((i + j) % 7))};
        glColor4ub(uint8_t(255 - 20 * i), uint8_t(120 + 21 * j), uint8_t((i + j) % 3 == 0 ? 250 : 60 + 25 * i), 255);
        if (compact) {
            glSecondaryColor3ub(n[0], n[1], n[2]);
            glMultiTexCoord2s(GL_TEXTURE0, GLshort((u + 0.5f) * 16384.0f), GLshort((v + 0.5f) * 16384.0f));
            glMultiTexCoord2s(GL_TEXTURE1, GLshort(1000 * i - 20000), GLshort(700 * j + 3000));
            glVertex3s(GLshort((x + 0.25f) / scale), GLshort((y - 0.5f) / scale), GLshort((z + 1.0f) / scale));
        } else {
            glNormal3f(float(n[0]) / 127.5f - 1.0f, float(n[1]) / 127.5f - 1.0f, float(n[2]) / 127.5f - 1.0f);
            glMultiTexCoord2f(GL_TEXTURE0, u, v);
            glMultiTexCoord4f(GL_TEXTURE1, 0.3f, -0.2f, 0.9f, 1.0f);
            glVertex3f(x, y, z);
        }
    };
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1);
            vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1);
        }
    glEnd();
    glMultiTexCoord4f(GL_TEXTURE0 + kPositionDecodeUnit, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The G-buffer programs of the terrain and the plants carry texture set 0 in
// the spare components of the position and the normal and pass no texture
// set. Every target they write holds, texel for texel and bit for bit, what
// the same generator writes with the sets passed as gl_TexCoord: the
// position, the normal with the material type, the texel times the vertex
// colour with the fog factor, and the cut-out where the alpha test drops.
TEST_F(GLGBufferModules, PackedTextureCoordinatesWriteEveryTargetBitForBitAsTheTextureSets)
{
    // Texels of their own colour and alpha across 16 x 16, mipmapped, so the
    // lookup's coordinates and its level both show in the colour target.
    qel_refptr<CGLBitmap> texture = new CGLBitmap();
    texture->setSize(16, 16, 3);
    CBitmapLock lock;
    texture->lock(lock);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            lock.setPixel(x, y, CVector4(float(x) / 15.0f, float(y) / 15.0f, float((x * 7 + y * 3) % 16) / 15.0f,
                                         (x + 2 * y) % 5 < 2 ? 0.2f : 0.9f));
    texture->unlock(lock);
    qel_refptr<CBitmapColorSource> diffuse = new CBitmapColorSource;
    diffuse->setBitmap(texture.get());
    material->setDiffuseSource(diffuse);
    material->setHasVertexColors(true);
    material->setMaterialType(95);

    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    global->time = 1.7;
    CMatrix view;
    view.m[3] = 0.4f;
    global->setViewMatrix(view);
    const struct Case {
        const char* name;
        bool compact, colour, plant;
    } cases[] = {
        {"terrain, composed", true, true, false},
        {"plants, composed", true, true, true},
        {"plants, G-buffer of the two passes", true, false, true},
        {"float layout, composed", false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        material->setCompactVertices(k.compact);
        material->setAlphaTest(k.plant ? 1 : 0);
        material->setAnimationKind(k.plant ? 1 : 0);
        CDeferredNormalShaderGenerator& generator =
            k.colour ? global->composedGBufferGenerator : global->gbufferGenerator;
        qel_refptr<CComposeShaderConfiguration> packed = generator.generate(material.get(), 0);
        qel_refptr<CDeferredNormalGenerator> unpacking = new CDeferredNormalGenerator(k.colour, false);
        qel_refptr<CComposeShaderConfiguration> sets = unpacking->create(nullptr, material.get(), 0);
        ASSERT_TRUE(packed && sets);
        prepare(packed.get());
        prepare(sets.get());
        EXPECT_EQ(packed->writeStageText(0).find("gl_TexCoord"), std::string::npos);
        EXPECT_EQ(packed->writeStageText(1).find("gl_TexCoord"), std::string::npos);

        const auto draw = [&](CComposeShaderConfiguration* c) {
            FloatTarget positions(48, 40), normals(48, 40), colours(48, 40);
            for (FloatTarget* t : {&positions, &normals, &colours})
                t->clear(CVector4(-9.0f, -9.0f, -9.0f, -9.0f));
            apply(c);
            EXPECT_TRUE(positions.bind());
            CFrameBufferObject::current()->attachTexture(1, 0, normals.texture());
            CFrameBufferObject::current()->attachTexture(2, 0, colours.texture());
            CFrameBufferObject::current()->setDrawBuffers({0, 1, 2});
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glFrustum(-0.6, 0.6, -0.5, 0.5, 0.5, 20.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glRotatef(8.0f, 1.0f, 0.3f, 0.0f);
            glTranslatef(0.4f, 0.2f, 0.0f);
            glFogf(GL_FOG_START, 1.0f);
            glFogf(GL_FOG_END, 7.0f);
            drawSlope(k.compact);
            GLSLProgram::useNone();
            CFrameBufferObject::current()->setDrawBuffers({0});
            positions.unbind();
            expectNoGLError("draw");
            return std::vector<std::vector<CVector4>>{positions.read(), normals.read(), colours.read()};
        };
        const std::vector<std::vector<CVector4>> want = draw(sets.get());
        const std::vector<std::vector<CVector4>> got = draw(packed.get());
        // The slope covers most of the view, in many colours and fog
        // factors; the plants' alpha test cuts holes in it.
        int covered = 0;
        std::vector<float> reds;
        for (const CVector4& texel : want[0])
            covered += texel.x != -9.0f ? 1 : 0;
        EXPECT_GT(covered, 48 * 40 / 3);
        if (k.colour) {
            for (const CVector4& texel : want[2])
                if (texel.w != -9.0f)
                    reds.push_back(texel.x);
            std::sort(reds.begin(), reds.end());
            EXPECT_GT(std::unique(reds.begin(), reds.end()) - reds.begin(), 100);
        }
        if (k.plant)
            EXPECT_LT(covered, 48 * 40 * 2 / 5);
        for (size_t target = 0; target < want.size(); ++target) {
            if (target == 2 && !k.colour)
                continue;
            ASSERT_EQ(got[target].size(), want[target].size());
            int apart = 0;
            for (size_t i = 0; i < want[target].size(); ++i)
                apart += std::memcmp(&got[target][i], &want[target][i], sizeof(CVector4)) != 0 ? 1 : 0;
            EXPECT_EQ(apart, 0) << "texels apart in target " << target;
        }
    }
}

// The shading-pass values: colours of the material, target size, camera,
// time, water data.
class GLGBufferUniforms : public GLGBufferModules {
protected:
    void SetUp() override
    {
        GLGBufferModules::SetUp();
        refraction = new CBackgroundRefractionType;
        refraction->setIsWater(true);
        material->setRefractionType(refraction);
        c = makeWaterShading();
    }

    // Water in the shading pass with the light targets and both material
    // colours read as well.
    qel_refptr<CComposeShaderConfiguration> makeWaterShading()
    {
        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        c->vertexStage.addModule(new CStartVertexPipeline);
        CComposeModul* water = c->vertexStage.addModule(new CDeferredVertexWaterRefraction(false, false));
        water->getPropertyList()->addProperty(new CDeferredTime);
        water->getPropertyList()->addProperty(new CDeferredMatrixBackTransform);
        water->getPropertyList()->addProperty(new CDeferredMatrixBackTransformAlways);
        c->vertexStage.addModule(new CEndVertexPipeline);
        qel_refptr<CDeferredDecodeData_Pixel_FloatBuffer> position = new CDeferredDecodeData_Pixel_FloatBuffer(true);
        c->fragmentStage.addModule(position);
        c->fragmentStage.addModule(new CDeferredDecodeDiffuseSpecular_Pixel_Float);
        c->fragmentStage.addModule(new CDeferredColor(CDeferredColor::kEmission));
        c->fragmentStage.addModule(new CDeferredColor(CDeferredColor::kSpecular));
        qel_refptr<CDeferredPixelWaterRefraction> pixel = new CDeferredPixelWaterRefraction(false, false);
        pixel->setPositionSource(position->getPositionSource());
        c->fragmentStage.addModule(pixel);
        CComposeModul* out = c->fragmentStage.addModule(new OutputModule(
            "gl_FragColor = refraction_color + deferred_diffuse_color + deferred_specular_color + "
            "qel_materialemission + qel_materialspecular + vec4(qel_materialtype);"));
        out->getPropertyList()->addProperty(new CMaterialTypeProperty);
        prepare(c);
        return c;
    }

    qel_refptr<CBackgroundRefractionType> refraction;
    qel_refptr<CComposeShaderConfiguration> c;
};

TEST_F(GLGBufferUniforms, MaterialAndFrameValues)
{
    qel_refptr<CFlatColorSource> emission = new CFlatColorSource;
    emission->setColor(CVector4(1.0f, 0.5f, 0.0f, 1.0f));
    material->setEmissionSource(emission);
    material->setMaterialType(255);
    refraction->setRefractionStrength(0.25f);
    refraction->setRefractionAlpha(0.75f);
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    qel_refptr<CGLBitmap> padded = new CGLBitmap(true);
    padded->setSize(2048, 1024, TBitmapFormat{2, 32, 32, true}.pack());
    global->positionTarget = padded.get();
    global->sunColour = CVector4(1.0f, 0.8f, 0.6f, 1.0f);
    global->time = 2.5;
    CMatrix view;
    view.m[3] = 5.0f; // the camera at x = -5
    global->setViewMatrix(view);
    apply(c);

    EXPECT_EQ(uniform(c, "qel_materialemission", 4), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(uniform(c, "qel_materialspecular", 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(uniform(c, "qel_materialtype", 1), (std::vector<float>{1.0f}));
    EXPECT_EQ(uniform(c, "deferred_screen_uv_scal", 2), (std::vector<float>{1.0f / 2048.0f, 1.0f / 1024.0f}));
    EXPECT_EQ(uniform(c, "qel_deferredbacktransform", 3), (std::vector<float>{-5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(uniform(c, "qel_deferred_time", 1), (std::vector<float>{2.5f}));
    EXPECT_EQ(uniform(c, "qel_refraction_strength", 1), (std::vector<float>{0.25f}));
    EXPECT_EQ(uniform(c, "qel_refraction_alpha", 1), (std::vector<float>{0.75f}));
    const std::vector<float> water = uniform(c, "qel_water_color", 4);
    EXPECT_FLOAT_EQ(water[0], 0.0f);
    EXPECT_FLOAT_EQ(water[1], 0.12f);
    EXPECT_FLOAT_EQ(water[2], 0.069f);
    EXPECT_FLOAT_EQ(water[3], 1.0f);
    EXPECT_EQ(uniform(c, "qel_water_data", 2), (std::vector<float>{8.0f, 0.125f}));

    // A bitmap emission uploads zero.
    qel_refptr<CBitmapColorSource> bitmap = new CBitmapColorSource;
    material->setEmissionSource(bitmap);
    material->setMaterialType(0);
    apply(c);
    EXPECT_EQ(uniform(c, "qel_materialemission", 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(uniform(c, "qel_materialtype", 1), (std::vector<float>{0.0f}));
    GLSLProgram::useNone();
}

TEST_F(GLGBufferUniforms, ADepthScaleTooSmallUploadsTheDefaultWithOneLogLine)
{
    const struct {
        float scale;
        std::vector<float> uploaded;
        int logLines;
    } cases[] = {
        {0.0f, {8.0f, 0.125f}, 1},
        {-2.0f, {8.0f, 0.125f}, 1},
        {1e-6f, {8.0f, 0.125f}, 1},
        {0.5f, {0.5f, 2.0f}, 0},
    };
    for (const auto& k : cases) {
        // A fresh configuration each time: the line is logged once per
        // property.
        qel_refptr<CComposeShaderConfiguration> fresh = makeWaterShading();
        testsupport::LogCapture log;
        refraction->setWaterDepthScale(k.scale);
        apply(fresh);
        apply(fresh);
        EXPECT_EQ(uniform(fresh, "qel_water_data", 2), k.uploaded) << k.scale;
        EXPECT_EQ(log.countContaining("Water depth scale"), k.logLines) << k.scale;
    }
    GLSLProgram::useNone();
}

TEST_F(GLGBufferModules, WaterMixesItsColourByTheDepthUnderIt)
{
    // A G-buffer whose stored positions lie 4 units beyond the water surface
    // under every pixel; a neutral bump map; an empty opaque image.
    const int size = 4;
    std::vector<CVector4> below;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            below.emplace_back(float(x) + 0.5f, float(y) + 0.5f, -4.0f, 0.0f);
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    global->positionTarget = testsupport::makeFloatTexture(size, size, below).get();
    global->lastBuffer = testsupport::makeFloatTexture(size, size).get();
    qel_refptr<CGLBitmap> bump = testsupport::makeFloatTexture(1, 1, {{0.5f, 0.5f, 0.5f, 1.0f}});
    // A vertical gradient whose colour is its own coordinate.
    qel_refptr<CGLBitmap> gradient =
        testsupport::makeFloatTexture(1, 2, {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}, true);

    const struct {
        bool depthBitmap;
        float mix; // of the depth colour or of the water colour
    } cases[] = {{true, 0.5f}, {false, 0.575f}};
    for (const auto& k : cases) {
        qel_refptr<CBackgroundRefractionType> water = new CBackgroundRefractionType;
        water->setIsWater(true);
        water->setRefractionAlpha(0.0f);
        water->setRefractionStrength(0.0f);
        water->setWaterColor(CVector4(1.0f, 1.0f, 1.0f, 1.0f));
        water->setRefractionBitmap(bump);
        if (k.depthBitmap)
            water->setWaterDepthBitmap(gradient);
        material->setRefractionType(water);

        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        c->vertexStage.addModule(new CStartVertexPipeline);
        CComposeModul* vertex = c->vertexStage.addModule(new CDeferredVertexWaterRefraction(k.depthBitmap, false));
        vertex->getPropertyList()->addProperty(new CDeferredTime);
        vertex->getPropertyList()->addProperty(new CDeferredMatrixBackTransform);
        vertex->getPropertyList()->addProperty(new CDeferredMatrixBackTransformAlways);
        c->vertexStage.addModule(new CEndVertexPipeline);
        qel_refptr<CDeferredDecodeData_Pixel_FloatBuffer> position = new CDeferredDecodeData_Pixel_FloatBuffer(true);
        c->fragmentStage.addModule(position);
        qel_refptr<CDeferredPixelWaterRefraction> pixel = new CDeferredPixelWaterRefraction(k.depthBitmap, false);
        pixel->setPositionSource(position->getPositionSource());
        c->fragmentStage.addModule(pixel);
        c->fragmentStage.addModule(new OutputModule(
            "gl_FragColor = vec4(refraction_color.xw, fresnel(1.0, 0.2, 5.0), fresnel(0.0, 0.2, 5.0));"));
        prepare(c);

        FloatTarget out(size, size);
        apply(c);
        ASSERT_TRUE(out.bind());
        testsupport::drawScreenRectangle(out.whole());
        GLSLProgram::useNone();
        out.unbind();
        // With the gradient: the colour at 0.5, fully opaque. Without: 0.2 +
        // 0.5 * 0.75 of the water colour over a transparent black image.
        const float alpha = k.depthBitmap ? 1.0f : k.mix;
        for (const CVector4& t : out.read())
            expectTexel(t, CVector4(k.mix, alpha, 0.2f, 1.0f), 1e-4f, k.depthBitmap ? "depth bitmap" : "flat colour");
    }
}

// The reflection's weight against the Fresnel term of the water's own
// function (the fifth power through pow) at every pixel: a black opaque
// image under black water, a white cube map and a neutral bump map leave
// the weight itself as the colour. A view turned upside down puts the
// screen rectangle (pixels 0..16 at z 0) below the eye, so its eye
// directions run from near grazing to near straight down.
TEST_F(GLGBufferModules, WaterReflectsByTheFresnelTermOfItsAngle)
{
    const int size = 16;
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    global->positionTarget = testsupport::makeFloatTexture(size, size).get();
    global->lastBuffer = testsupport::makeFloatTexture(size, size).get();
    global->sunColour = CVector4(1.0f, 1.0f, 1.0f, 1.0f);
    CMatrix upsideDown;
    upsideDown.m[5] = -1.0f;
    upsideDown.m[10] = -1.0f;
    global->setViewMatrix(upsideDown);
    qel_refptr<CGLBitmap> bump = testsupport::makeFloatTexture(1, 1, {{0.5f, 0.5f, 0.5f, 1.0f}});
    qel_refptr<CGLBitmap> cube = new CGLBitmap(true);
    cube->setCompression(false);
    cube->setSizeCube(1, 1, 1); // RGB8
    cube->bind();
    const unsigned char white[4] = {255, 255, 255, 255};
    for (int face = 0; face < 6; ++face)
        glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    qel_refptr<CBackgroundRefractionType> water = new CBackgroundRefractionType;
    water->setIsWater(true);
    water->setRefractionAlpha(1.0f);
    water->setRefractionStrength(0.0f);
    water->setWaterColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    water->setRefractionBitmap(bump);
    water->setWaterReflectionBitmap(cube);
    material->setRefractionType(water);

    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    c->vertexStage.addModule(new CStartVertexPipeline);
    CComposeModul* vertex = c->vertexStage.addModule(new CDeferredVertexWaterRefraction(false, true));
    vertex->getPropertyList()->addProperty(new CDeferredTime);
    vertex->getPropertyList()->addProperty(new CDeferredMatrixBackTransform);
    vertex->getPropertyList()->addProperty(new CDeferredMatrixBackTransformAlways);
    c->vertexStage.addModule(new CEndVertexPipeline);
    qel_refptr<CDeferredDecodeData_Pixel_FloatBuffer> position = new CDeferredDecodeData_Pixel_FloatBuffer(true);
    c->fragmentStage.addModule(position);
    qel_refptr<CDeferredPixelWaterRefraction> pixel = new CDeferredPixelWaterRefraction(false, true);
    pixel->setPositionSource(position->getPositionSource());
    c->fragmentStage.addModule(pixel);
    c->fragmentStage.addModule(new OutputModule(
        "gl_FragColor = vec4(refraction_color.xyz, "
        "fresnel(max(dot(-normalize(water_position.xyz), vec3(0.0, 1.0, 0.0)), 0.0), 0.2, 5.0));"));
    prepare(c);

    FloatTarget out(size, size);
    apply(c);
    ASSERT_TRUE(out.bind());
    testsupport::drawScreenRectangle(out.whole());
    GLSLProgram::useNone();
    out.unbind();
    float lowest = 1.0f, highest = 0.0f;
    for (const CVector4& t : out.read()) {
        lowest = std::min(lowest, t.w);
        highest = std::max(highest, t.w);
        expectTexel(t, CVector4(t.w, t.w, t.w, t.w), 2e-6f, "the reflection's weight");
    }
    EXPECT_LT(lowest, 0.201f) << "no pixel looks straight down";
    EXPECT_GT(highest, 0.85f) << "no pixel looks along the surface";
}

// Parallax on a one-row normal map whose alpha 0 is the greatest height,
// over a diffuse row whose red is the texel index.
class GLParallax : public GLGBufferModules {
protected:
    void SetUp() override
    {
        GLGBufferModules::SetUp();
        qel_refptr<CBitmapNormalMapType> normalMap = new CBitmapNormalMapType;
        normalMap->setBitmap(testsupport::makeFloatTexture(4, 1, {{0.5f, 0.5f, 1.0f, 0.0f},
                                                                   {0.5f, 0.5f, 1.0f, 0.0f},
                                                                   {0.5f, 0.5f, 1.0f, 0.0f},
                                                                   {0.5f, 0.5f, 1.0f, 0.0f}})
                                 .get());
        material->setNormalMapType(normalMap);
        material->setParallaxHeight(2.0f); // 0.5 of the texture width
        qel_refptr<CBitmapColorSource> diffuse = new CBitmapColorSource;
        diffuse->setBitmap(testsupport::makeFloatTexture(4, 1, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}})
                               .get());
        material->setDiffuseSource(diffuse);
    }

    qel_refptr<CComposeShaderConfiguration> build(int32_t mode)
    {
        material->setNormalMapMode(mode);
        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        c->vertexStage.addModule(new CStartVertexPipeline);
        auto* encoder = static_cast<CDeferredEncodeData_Vertex_FloatBuffer*>(
            c->vertexStage.addModule(new CDeferredEncodeData_Vertex_FloatBuffer(1, false)));
        auto* vertex = static_cast<CParallaxMapping_Vertex*>(c->vertexStage.addModule(new CParallaxMapping_Vertex(mode)));
        vertex->setSources(encoder->getPositionSource(), encoder->getNormalSource(), encoder->getBinormalSource(),
                           encoder->getTangentSource());
        vertex->getPropertyList()->addProperty(new CDeferredMatrixBackTransformAlways);
        c->vertexStage.addModule(new CEndVertexPipeline);
        auto* pixel = static_cast<CParallaxMapping_Pixel*>(c->fragmentStage.addModule(
            new CParallaxMapping_Pixel(mode, nullptr, new CStdVector2Source("gl_TexCoord[0].xy"))));
        c->fragmentStage.addModule(new CDeferredTexture(CDeferredTexture::kDiffuse, pixel->getResultSource()));
        c->fragmentStage.addModule(
            new OutputModule("gl_FragColor = vec4(texture_color.x, precisionfactor, l, 0.0);"));
        prepare(c);
        return c;
    }

    // One pixel seen from the camera at the view-space offset (x, 0, -z),
    // texture coordinate u; tangent along x, normal towards the camera.
    CVector4 draw(CComposeShaderConfiguration* c, float x, float z, float u)
    {
        FloatTarget out(1, 1);
        apply(c);
        EXPECT_TRUE(out.bind());
        const double s = 1e-4; // the pixel's size in view space
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(x - s, x + s, -s, s, -100.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(x, 0.0, -z);
        glScaled(s, s, 1.0);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glMultiTexCoord4f(GL_TEXTURE0, u, 0.5f, 0.0f, 1.0f);
        glMultiTexCoord4f(GL_TEXTURE1, 1.0f, 0.0f, 0.0f, 1.0f);
        testsupport::drawDeviceRectangle();
        GLSLProgram::useNone();
        out.unbind();
        expectNoGLError("parallax");
        return out.texel(0, 0);
    }
};

TEST_F(GLParallax, OffsetMappingSamplesAnotherTexelOnASlantedView)
{
    // Seen at 45 degrees along the tangent: offset mapping moves the lookup
    // by 0.5 * 0.707 of the texture along the tangent.
    qel_refptr<CComposeShaderConfiguration> plain = build(1);
    qel_refptr<CComposeShaderConfiguration> offset = build(2);
    EXPECT_EQ(draw(plain, 1.0f, 1.0f, 0.875f).x, 3.0f);
    EXPECT_EQ(draw(offset, 1.0f, 1.0f, 0.875f).x, 2.0f);
    // Straight on, nothing moves.
    EXPECT_EQ(draw(offset, 0.0f, 1.0f, 0.875f).x, 3.0f);
}

TEST_F(GLParallax, PrecisionFallsFromFullAtOneAndAHalfToNoneAtSixAndAHalf)
{
    qel_refptr<CComposeShaderConfiguration> c = build(2);
    const struct {
        float distance;
        float factor;
    } cases[] = {{0.5f, 1.0f}, {1.5f, 1.0f}, {4.0f, 0.5f}, {6.5f, 0.0f}};
    for (const auto& k : cases) {
        const CVector4 t = draw(c, 0.0f, k.distance, 0.875f);
        EXPECT_NEAR(t.z, k.distance, 1e-3f);
        EXPECT_NEAR(t.y, k.factor, 1e-3f) << k.distance;
    }
    // Farther away the slanted view that moved the lookup moves nothing.
    EXPECT_EQ(draw(c, 7.0f, 7.0f, 0.875f).x, 3.0f);
}

} // namespace
