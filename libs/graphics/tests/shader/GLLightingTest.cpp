// The light pass on a real context: the uniforms the lighting property
// uploads (read back from the program), and the light targets it writes over
// a synthetic G-buffer: a plane lit by a point light against the lighting
// formula in 8-bit and 16-bit float targets, and a spot light whose exponent
// is not whole, which leaves the pixels behind it at exactly zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShaderTestSupport.h"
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
#include "shader/deferred/Lighting.h"
#include "shader/surface/DrawAbleSurface.h"

using testsupport::GLTest;

namespace {

struct V3 {
    double x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 scale(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
double smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

class GLLighting : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        shadertest::installVertexLevels();
        canvas = testsupport::makeGLTestCanvas();
        global = CDeferredGlobalData::getInstance();
    }
    void TearDown() override
    {
        shadertest::releaseDeferredState();
        canvas = nullptr;
        GLTest::TearDown();
    }

    // The light's program, prepared as the render mode prepares a light.
    CComposeShaderConfiguration* prepare(CAdvancedLight* light)
    {
        CComposeShaderConfiguration* c = global->lightGenerator.generate(light, 0);
        if (!c)
            return nullptr;
        qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
        shader->setLight(light);
        shader->setCombination(4, c);
        shader->prepare(canvas);
        shaders.push_back(shader);
        return c;
    }

    // Applies the light's program as the light pass does.
    void apply(CComposeShaderConfiguration* c, CAdvancedLight* light, CComposeDrawProtocol& protocol)
    {
        CPropertyLoadInfo info;
        info.light = light;
        info.configuration = c;
        ASSERT_TRUE(protocol.apply(info));
    }

    CVector4 uniform(CComposeShaderConfiguration* c, const char* name)
    {
        GLSLProgram* program = c->getProgram();
        GLfloat v[16] = {};
        const int location = program->getUniformLocation(name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0)
            glGetUniformfvARB(program->getHandle(), location, v);
        return CVector4(v[0], v[1], v[2], v[3]);
    }

    // A one-row G-buffer of the given camera-relative positions, all with
    // the normal n and no lighting from behind; float textures.
    void setGBuffer(const std::vector<V3>& positions, V3 n, float backside = 0.0f)
    {
        std::vector<CVector4> p, q;
        for (const V3& v : positions) {
            p.emplace_back(float(v.x), float(v.y), float(v.z), 0.0f);
            q.emplace_back(float(n.x * 0.5 + 0.5), float(n.y * 0.5 + 0.5), float(n.z * 0.5 + 0.5), backside);
        }
        const int w = static_cast<int>(positions.size());
        positionTexture = testsupport::makeFloatTexture(w, 1, p);
        normalTexture = testsupport::makeFloatTexture(w, 1, q);
        global->positionTarget = positionTexture.get();
        global->normalTarget = normalTexture.get();
    }

    // Draws the light over the target; specular chooses which of the two
    // results lands in the target's one colour attachment.
    std::vector<CVector4> drawLight(CComposeShaderConfiguration* c, CAdvancedLight* light,
                                    testsupport::FloatTarget& target, bool specular)
    {
        // The program and its textures go on before the target saves the
        // state and come off after it restored it, so the canvas's record
        // of the texture units stays true.
        CComposeDrawProtocol protocol(canvas.get());
        apply(c, light, protocol);
        EXPECT_TRUE(target.bind());
        target.clear(CVector4(0.25f, 0.25f, 0.25f, 0.25f));
        const GLenum buffers[2] = {specular ? GLenum(GL_NONE) : GLenum(GL_COLOR_ATTACHMENT0_EXT),
                                   specular ? GLenum(GL_COLOR_ATTACHMENT0_EXT) : GLenum(GL_NONE)};
        glDrawBuffersARB(2, buffers);
        testsupport::drawScreenRectangle(target.whole());
        target.unbind();
        protocol.end();
        expectNoGLError("light pass");
        return target.read();
    }

    qel_refptr<CGLCanvas> canvas;
    CDeferredGlobalData* global = nullptr;
    std::vector<qel_refptr<AdvancedShader_Material>> shaders;
    qel_refptr<CGLBitmap> positionTexture;
    qel_refptr<CGLBitmap> normalTexture;
};

TEST_F(GLLighting, UploadedLightValues)
{
    qel_refptr<CAdvancedLight> spot = new CAdvancedLight;
    spot->setType(CAdvancedLight::kSpot);
    spot->setRangeScale(0.25f);
    spot->setRadius(8.0f);
    spot->setQuadraticAttenuation(0.1f);
    spot->setColor(CVector3(1.0f, 0.5f, 0.0f));
    spot->setIntensity(3.0f);
    spot->setPosition(CVector3(1.0f, 2.0f, 3.0f));
    spot->setSpotCutoff(60.0f);
    spot->setSpotExponent(2.5f);
    CComposeShaderConfiguration* c = prepare(spot);
    ASSERT_TRUE(c && c->hasProgram());
    // The camera 10 units along x: positions move into G-buffer space.
    CMatrix view;
    view.m[3] = -10.0f;
    global->setViewMatrix(view);
    const CVector3 moved = global->viewTranslation.TransformP(CVector3(1.0f, 2.0f, 3.0f));

    const struct {
        bool hdr;
        CVector3 direction, expectedDirection;
        float expectedRed, expectedGreen;
    } cases[] = {
        {false, CVector3(0.005f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f), 1.0f, 0.5f},
        {true, CVector3(0.0f, 2.0f, 0.0f), CVector3(0.0f, 1.0f, 0.0f), 3.0f, 1.5f},
    };
    for (const auto& k : cases) {
        global->hdrActive = k.hdr ? 1 : 0;
        spot->setDirection(k.direction);
        CComposeDrawProtocol protocol(canvas.get());
        apply(c, spot, protocol);
        const CVector4 attenuation = uniform(c, "qel_Light_maxdis_attenuation");
        EXPECT_FLOAT_EQ(attenuation.x, 8.0f);
        EXPECT_FLOAT_EQ(attenuation.y, 0.2f);
        EXPECT_FLOAT_EQ(attenuation.z, 2.0f);
        const CVector4 colour = uniform(c, "qel_Light_color");
        EXPECT_FLOAT_EQ(colour.x, k.expectedRed);
        EXPECT_FLOAT_EQ(colour.y, k.expectedGreen);
        EXPECT_FLOAT_EQ(colour.z, 0.0f);
        const CVector4 direction = uniform(c, "qel_Light_SpotDirection");
        EXPECT_FLOAT_EQ(direction.x, k.expectedDirection.x);
        EXPECT_FLOAT_EQ(direction.y, k.expectedDirection.y);
        EXPECT_FLOAT_EQ(direction.z, k.expectedDirection.z);
        const CVector4 data = uniform(c, "qel_Light_SpotData");
        EXPECT_NEAR(data.x, 0.5f, 1e-6f);
        EXPECT_FLOAT_EQ(data.y, 2.5f);
        const CVector4 position = uniform(c, "qel_Light_position");
        EXPECT_FLOAT_EQ(position.x, moved.x);
        EXPECT_FLOAT_EQ(position.y, moved.y);
        protocol.end();
    }
    global->hdrActive = 0;

    // A range scale of 0 (a render scale that fell to nothing) stays finite.
    spot->setRangeScale(0.0f);
    CComposeDrawProtocol protocol(canvas.get());
    apply(c, spot, protocol);
    const CVector4 floored = uniform(c, "qel_Light_maxdis_attenuation");
    EXPECT_TRUE(std::isfinite(floored.y));
    EXPECT_FLOAT_EQ(floored.z, 0.4f);
    protocol.end();
    expectNoGLError("uniforms");
}

TEST_F(GLLighting, ShadowMatricesBiasAndViewPosition)
{
    // Directional light with a near and a far map: the near map's rendered
    // texture matrix is the bias matrix, so the camera at the origin projects
    // to (0.5, 0.5) and the view position in texture space is (0, 0).
    qel_refptr<CAdvancedLight> sun = new CAdvancedLight;
    sun->setType(CAdvancedLight::kDirectional);
    sun->setShadowKind(3);
    qel_refptr<CBaseDrawAbleSurface> nearMap = new CBaseDrawAbleSurface;
    qel_refptr<CBaseDrawAbleSurface> farMap = new CBaseDrawAbleSurface;
    CMatrix bias;
    bias.setRow(0, CVector4(0.5f, 0.0f, 0.0f, 0.5f));
    bias.setRow(1, CVector4(0.0f, 0.5f, 0.0f, 0.5f));
    bias.setRow(2, CVector4(0.0f, 0.0f, 0.5f, 0.5f));
    nearMap->getViewInfoDirect().m_renderedtexturematrix = bias;
    nearMap->getViewInfoDirect().m_near = 1.0f;
    nearMap->getViewInfoDirect().m_far = 33.0f;
    nearMap->getViewInfoDirect().m_basebias = 0.5f;
    sun->addSurface(nearMap);
    sun->addSurface(farMap);
    CComposeShaderConfiguration* c = prepare(sun);
    ASSERT_TRUE(c && c->hasProgram());

    CComposeDrawProtocol protocol(canvas.get());
    apply(c, sun, protocol);
    const CVector4 view = uniform(c, "qel_viewpositionintexturespace");
    EXPECT_FLOAT_EQ(view.x, 0.0f);
    EXPECT_FLOAT_EQ(view.y, 0.0f);
    EXPECT_FLOAT_EQ(uniform(c, "qel_shadowbias").x, 32.0f * 0.5f / 32.0f);
    protocol.end();

    // A camera one unit along x moves the projected point by half a unit.
    global->cameraPosition = CVector3(1.0f, 0.0f, 0.0f);
    // The G-buffer origin is the camera: the matrices take G-buffer space.
    CMatrix view2;
    view2.m[3] = -1.0f;
    global->setViewMatrix(view2);
    apply(c, sun, protocol);
    EXPECT_FLOAT_EQ(uniform(c, "qel_viewpositionintexturespace").x, 0.5f);
    GLfloat m[16] = {};
    glGetUniformfvARB(c->getProgram()->getHandle(), c->getProgram()->getUniformLocation("qel_shadowmapmatrix1"), m);
    // Row 0 of bias x inverse view translation: translation 0.5 + 0.5 x 1.
    EXPECT_FLOAT_EQ(m[12], 1.0f);
    // The far map is read through the near map's coordinates scaled by 0.2:
    // its own matrix is declared but not used, and the compiler drops it.
    EXPECT_EQ(c->getProgram()->getUniformLocation("qel_shadowmapmatrix2"), -1);
    protocol.end();

    // A point light's cube map: the bias is the far texel size of its bitmap,
    // 0 without one.
    qel_refptr<CAdvancedLight> lamp = new CAdvancedLight;
    lamp->setType(CAdvancedLight::kPoint);
    lamp->setShadowKind(2);
    qel_refptr<CBaseDrawAbleSurface> cube = new CBaseDrawAbleSurface;
    cube->getViewInfoDirect().m_far = 16.0f;
    lamp->addSurface(cube);
    CComposeShaderConfiguration* pc = prepare(lamp);
    ASSERT_TRUE(pc && pc->hasProgram());
    apply(pc, lamp, protocol);
    EXPECT_EQ(uniform(pc, "qel_shadowbias").x, 0.0f);
    cube->bitmap = testsupport::makeFloatTexture(64, 64).get();
    apply(pc, lamp, protocol);
    EXPECT_FLOAT_EQ(uniform(pc, "qel_shadowbias").x, 0.5f);
    protocol.end();
    cube->bitmap = nullptr;
    expectNoGLError("shadow uniforms");
}

TEST_F(GLLighting, PointLightOnAPlaneMatchesTheFormula)
{
    // Five surface points on the plane y = -1 in front of the camera, facing up.
    std::vector<V3> points;
    for (int i = 0; i < 5; ++i)
        points.push_back({double(i) - 2.0, -1.0, -3.0 - 0.5 * i});
    const V3 normal{0.0, 1.0, 0.0};
    setGBuffer(points, normal);
    qel_refptr<CAdvancedLight> lamp = new CAdvancedLight;
    lamp->setType(CAdvancedLight::kPoint);
    lamp->setPosition(CVector3(0.5f, 2.0f, -4.0f));
    lamp->setRadius(5.0f);
    lamp->setQuadraticAttenuation(0.1f);
    lamp->setColor(CVector3(1.0f, 0.5f, 0.25f));
    CComposeShaderConfiguration* c = prepare(lamp);
    ASSERT_TRUE(c && c->hasProgram());

    const V3 light{0.5, 2.0, -4.0};
    const CVector3 att = CLightingProperty::attenuationOf(*lamp);
    const struct {
        const char* name;
        int32_t format;
        float tolerance;
    } targets[] = {
        {"8-bit", 3, 1.0f / 255.0f},
        {"16-bit float", TBitmapFormat{2, 16, 16, true}.pack(), 1e-3f},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        qel_refptr<CGLBitmap> texture = new CGLBitmap(true);
        texture->setCompression(false);
        texture->setMinFilter(0);
        texture->setMagFilter(0);
        texture->setSize(5, 1, t.format);
        testsupport::FloatTarget target(texture.get());
        const std::vector<CVector4> diffuse = drawLight(c, lamp, target, false);
        const std::vector<CVector4> specular = drawLight(c, lamp, target, true);
        ASSERT_EQ(diffuse.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const V3 toLight = sub(light, points[size_t(i)]);
            const double d = length(toLight);
            const V3 l = scale(toLight, 1.0 / d);
            const double a = 1.0 / (1.0 + d * d * att.y) * (1.0 - smoothstep(att.z - 1.0, att.z, d));
            const double lit = std::max(0.0, dot(l, normal)) * a;
            EXPECT_NEAR(diffuse[size_t(i)].x, lit, t.tolerance) << i;
            EXPECT_NEAR(diffuse[size_t(i)].y, 0.5 * lit, t.tolerance) << i;
            EXPECT_NEAR(diffuse[size_t(i)].z, 0.25 * lit, t.tolerance) << i;
            EXPECT_NEAR(diffuse[size_t(i)].w, lit, t.tolerance) << i;
            EXPECT_GT(lit, 0.02) << i;
            // The specular term with its fixed exponent of 20.
            const V3 eye = scale(points[size_t(i)], -1.0 / length(points[size_t(i)]));
            const V3 reflected = sub(eye, scale(normal, 2.0 * dot(normal, eye)));
            const double s = std::pow(std::max(0.0, dot(l, scale(reflected, -1.0))) * a, 20.0);
            EXPECT_NEAR(specular[size_t(i)].w, s, t.tolerance) << i;
        }
    }
}

// Light through the back of a face (leaves, with their lighting from
// behind) fades with the distance as the front does: a point light beyond
// its reach lights no back face.
TEST_F(GLLighting, PointLightOnTheBackOfFacesFadesWithItsDistance)
{
    // Faces that look down, the lamp above them: only the back is lit.
    std::vector<V3> points;
    for (int i = 0; i < 4; ++i)
        points.push_back({0.0, -1.0, -2.0 - 3.0 * i});
    const V3 normal{0.0, -1.0, 0.0};
    setGBuffer(points, normal, 1.0f);
    qel_refptr<CAdvancedLight> lamp = new CAdvancedLight;
    lamp->setType(CAdvancedLight::kPoint);
    lamp->setPosition(CVector3(0.0f, 1.0f, -2.0f));
    lamp->setRadius(5.0f);
    lamp->setQuadraticAttenuation(0.1f);
    lamp->setColor(CVector3(1.0f, 1.0f, 1.0f));
    CComposeShaderConfiguration* c = prepare(lamp);
    ASSERT_TRUE(c && c->hasProgram());
    const V3 light{0.0, 1.0, -2.0};
    const CVector3 att = CLightingProperty::attenuationOf(*lamp);
    qel_refptr<CGLBitmap> texture = new CGLBitmap(true);
    texture->setCompression(false);
    texture->setMinFilter(0);
    texture->setMagFilter(0);
    texture->setSize(4, 1, TBitmapFormat{2, 16, 16, true}.pack());
    testsupport::FloatTarget target(texture.get());
    const std::vector<CVector4> diffuse = drawLight(c, lamp, target, false);
    ASSERT_EQ(diffuse.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const V3 toLight = sub(light, points[size_t(i)]);
        const double d = length(toLight);
        const V3 l = scale(toLight, 1.0 / d);
        const double a = 1.0 / (1.0 + d * d * att.y) * (1.0 - smoothstep(att.z - 1.0, att.z, d));
        const double back = std::min(1.0, std::max(0.0, -dot(l, normal)) * a);
        EXPECT_NEAR(diffuse[size_t(i)].w, back, 1e-3) << i << " at " << d;
    }
    EXPECT_GT(diffuse[0].w, 0.1f);
    EXPECT_NEAR(diffuse[3].w, 0.0f, 1e-3f) << "beyond the lamp's reach";
}

// The sun's highlight over its whole range: a row of points on a floor whose
// reflected view rays sweep past the sun's direction, so the specular term
// runs from 1 (the mirror direction) down to almost 0, each pixel against
// the formula with its exponent of 20. An exponent off by one is 5 % off.
TEST_F(GLLighting, TheSunsHighlightFollowsTheTwentiethPowerOverItsWholeRange)
{
    std::vector<V3> points;
    for (int i = 0; i < 33; ++i)
        points.push_back({(double(i) - 16.0) / 8.0, -1.0, -3.0});
    const V3 normal{0.0, 1.0, 0.0};
    setGBuffer(points, normal);
    const V3 sunDirection = scale(V3{0.0, 1.0, -3.0}, 1.0 / std::sqrt(10.0));
    qel_refptr<CAdvancedLight> sun = new CAdvancedLight;
    sun->setType(CAdvancedLight::kDirectional);
    sun->setPosition(CVector3(float(sunDirection.x), float(sunDirection.y), float(sunDirection.z)));
    sun->setColor(CVector3(1.0f, 1.0f, 1.0f));
    CComposeShaderConfiguration* c = prepare(sun);
    ASSERT_TRUE(c && c->hasProgram());
    qel_refptr<CGLBitmap> texture = new CGLBitmap(true);
    texture->setCompression(false);
    texture->setMinFilter(0);
    texture->setMagFilter(0);
    texture->setSize(33, 1, TBitmapFormat{2, 16, 16, true}.pack());
    testsupport::FloatTarget target(texture.get());
    const std::vector<CVector4> specular = drawLight(c, sun, target, true);
    ASSERT_EQ(specular.size(), 33u);
    double highest = 0.0, lowest = 1.0;
    for (int i = 0; i < 33; ++i) {
        const V3& p = points[size_t(i)];
        const V3 eye = scale(p, -1.0 / length(p));
        const V3 reflected = sub(eye, scale(normal, 2.0 * dot(normal, eye)));
        const double s = std::pow(std::max(0.0, -dot(sunDirection, reflected)), 20.0);
        highest = std::max(highest, s);
        lowest = std::min(lowest, s);
        // Half floats keep 11 bits.
        EXPECT_NEAR(specular[size_t(i)].w, s, 1e-4 + 1e-3 * s) << i;
        EXPECT_NEAR(specular[size_t(i)].x, s, 1e-4 + 1e-3 * s) << i;
    }
    EXPECT_GT(highest, 0.99);
    EXPECT_LT(lowest, 0.05);
}

TEST_F(GLLighting, SpotLightLeavesPixelsBehindItAtZero)
{
    // A spot light at (0, 0.5, -3) shining along +x over the floor y = -0.5;
    // the first three points lie behind it.
    std::vector<V3> points;
    for (int i = 0; i < 6; ++i)
        points.push_back({double(i) - 3.0 + 0.25, -0.5, -3.0});
    setGBuffer(points, {0.0, 1.0, 0.0});
    qel_refptr<CAdvancedLight> spot = new CAdvancedLight;
    spot->setType(CAdvancedLight::kSpot);
    spot->setPosition(CVector3(0.0f, 0.5f, -3.0f));
    spot->setDirection(CVector3(-1.0f, 0.0f, 0.0f)); // towards the light, as the light manager fills it
    spot->setSpotCutoff(60.0f);
    spot->setSpotExponent(2.5f);
    spot->setRadius(10.0f);
    CComposeShaderConfiguration* c = prepare(spot);
    ASSERT_TRUE(c && c->hasProgram());

    testsupport::FloatTarget target(6, 1);
    for (bool specular : {false, true}) {
        SCOPED_TRACE(specular ? "specular" : "diffuse");
        const std::vector<CVector4> texels = drawLight(c, spot, target, specular);
        ASSERT_EQ(texels.size(), 6u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(texels[size_t(i)].x, 0.0f) << i;
            EXPECT_EQ(texels[size_t(i)].w, 0.0f) << i;
        }
        for (const CVector4& t : texels)
            EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.w));
    }
    // In front, inside the cone, the floor is lit.
    const std::vector<CVector4> lit = drawLight(c, spot, target, false);
    EXPECT_GT(lit[4].x, 0.01f);
}

} // namespace
