// The deferred render mode on a real OpenGL context: targets sized for the
// canvas and made anew when it changes size, the single- and two-buffer
// paths with the stencil-limited water light pass, materials and lights with
// built programs, and the release of the global data.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/CasterShares.h"
#include "engine/DeferredRenderMode.h"
#include "engine/HDRChain.h"
#include "engine/IntLight.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureObject.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/DrawAbleSurface.h"
#include "shader/forward/SceneShader.h"

namespace {

using scenemanager::PixelMaterial;

// One paint pass as the scene saw it.
struct SeenPass {
    int32_t stage = 0;
    int32_t flags = 0;
    bool stencilTest = false;
    GLint stencilBits = 0;
    GLint viewport[4] = {};
};

// A scene manager that draws nothing, answers the frame flags the test sets
// and runs a finalizer it is given, as the retained scene manager does; its
// frame's collection pass runs what the test gives it (as the retained
// scene paints its lights there).
class PortScene : public scenemanager::SceneManager, public IDeferredScenePort {
public:
    explicit PortScene(CQelCanvas* canvas) : scenemanager::SceneManager(canvas) {}

    void paintPass(int32_t stage, int32_t flags, ReferenceQelOB* object) override
    {
        if (flags == RenderMode::kPassCollect && collect)
            collect();
        if (stage == 1 && inSurfaceView)
            drawCasters();
        SeenPass seen;
        seen.stage = stage;
        seen.flags = flags;
        seen.stencilTest = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
        glGetIntegerv(GL_STENCIL_BITS, &seen.stencilBits);
        glGetIntegerv(GL_VIEWPORT, seen.viewport);
        passes.push_back(seen);
        if (auto* finalizer = dynamic_cast<scenemanager::CPaintCustomFinalizer*>(object))
            finalizer->finishFrame(this, stage, flags);
    }
    bool saw(int32_t stage, int32_t flags) const
    {
        for (const SeenPass& p : passes)
            if (p.stage == stage && p.flags == flags)
                return true;
        return false;
    }

    CVector3 getCameraPosition() const override { return CVector3(0.0f, 0.0f, 0.0f); }
    CVector3 getCameraDirection() const override { return CVector3(0.0f, 0.0f, -1.0f); }
    float getNearPlane() const override { return 0.1f; }
    float getFarPlane() const override { return 100.0f; }
    float getAspect() const override { return 4.0f / 3.0f; }
    float getFieldOfView() const override { return 60.0f; }
    void saveViewSettings() override {}
    void restoreViewSettings() override {}
    void beginSurfaceView(const SDrawAbleViewInfo& view) override
    {
        surfaceViews.push_back(view);
        inSurfaceView = true;
    }
    void endSurfaceView() override { inSurfaceView = false; }
    void setShadowFilter(scenemanager::SceneView*) override {}
    void resetShadowFilter() override {}
    void setLeftOutLevel(int32_t) override {}
    void setNearDistanceTest(bool, float) override {}
    void setCasterShares(CasterShares* table) override { casterShares = table; }
    bool getWaterFlag() const override { return water; }
    bool getLastBufferFlag() const override { return lastBuffer; }
    int32_t getLastBufferLevel() const override { return lastBufferLevel; }

    // Horizontal squares (x0, z0, x1, z1 at height y) drawn into depth maps;
    // like the scene, a square wholly outside the view's orthographic
    // rectangle is left out, and while a table of shares is set the pass
    // draws the squares it draws (planned over the squares in the view) and
    // tells it each square's four vertices.
    struct Caster {
        float x0, z0, x1, z1, y;
    };
    void drawCasters()
    {
        if (surfaceViews.empty())
            return;
        const SDrawAbleViewInfo& v = surfaceViews.back();
        std::vector<const void*> inView;
        for (const Caster& c : casters) {
            const CVector3 corners[4] = {{c.x0, c.y, c.z0}, {c.x1, c.y, c.z0}, {c.x1, c.y, c.z1}, {c.x0, c.y, c.z1}};
            CRect eye(1e9f, 1e9f, -1e9f, -1e9f);
            for (const CVector3& p : corners) {
                const CVector3 e = v.m_modelview.TransformP(p);
                eye = CRect(std::min(eye.m_min.x, e.x), std::min(eye.m_min.y, e.y), std::max(eye.m_max.x, e.x),
                            std::max(eye.m_max.y, e.y));
            }
            const CRect& r = v.m_orthogonalrect;
            if (!v.m_orthogonal || (eye.m_max.x >= r.m_min.x && eye.m_min.x <= r.m_max.x &&
                                    eye.m_max.y >= r.m_min.y && eye.m_min.y <= r.m_max.y))
                inView.push_back(&c);
        }
        if (casterShares && casterShares->needsPlan())
            casterShares->planShares(inView);
        for (const void* drawn : inView) {
            if (casterShares && !casterShares->draws(drawn))
                continue;
            const Caster& c = *static_cast<const Caster*>(drawn);
            ++castersDrawn;
            glBegin(GL_QUADS);
            for (const CVector3& p : {CVector3(c.x0, c.y, c.z0), CVector3(c.x1, c.y, c.z0), CVector3(c.x1, c.y, c.z1),
                                      CVector3(c.x0, c.y, c.z1)})
                glVertex3f(p.x, p.y, p.z);
            glEnd();
            if (casterShares)
                casterShares->noteDrawn(drawn, 4);
        }
    }

    std::vector<SeenPass> passes;
    std::function<void()> collect;
    bool inSurfaceView = false;
    std::vector<SDrawAbleViewInfo> surfaceViews;
    std::vector<Caster> casters;
    int castersDrawn = 0;
    CasterShares* casterShares = nullptr;
    bool water = false;
    bool lastBuffer = false;
    int32_t lastBufferLevel = 0;
};

class GLDeferredRenderMode : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(160, 120, 160, 120);
        scene = std::make_unique<PortScene>(canvas.get());
        engine = new COpenGLEngine(canvas.get(), scene.get());
        // The passes are looked at without the HDR chain unless a test
        // switches it on.
        settings.hdrActive = false;
        mode = new DeferredRenderMode(&settings);
        scene->setRenderMode(mode.get());
        mode->attachScene(scene.get(), engine.get());
    }
    void TearDown() override
    {
        mode = nullptr;
        engine = nullptr;
        scene.reset();
        CDeferredGlobalData::shutdown();
        CFrameBufferObject::clearCaches();
        canvas = nullptr;
        GLTest::TearDown();
    }
    CDeferredGlobalData& data() { return *CDeferredGlobalData::getInstance(); }
    // The sun of the shadow tests, high above the scene, and the view of
    // the 100 m cube round the origin it lights.
    static IntLight* addSun(IntLightController& controller)
    {
        IntLight* sun = controller.createLight();
        sun->setType(IntLight::kDirectional);
        sun->setPosition(CVector3(0.3f, 1.0f, 0.2f));
        sun->setRadius(200.0f);
        return sun;
    }
    static scenemanager::SceneView viewOfTheSunsCube()
    {
        scenemanager::SceneView view;
        view.boxMinimum = CVector3(-50.0f, -50.0f, -50.0f);
        view.boxMaximum = CVector3(50.0f, 50.0f, 50.0f);
        return view;
    }

    RenderSettingsValues settings;
    qel_refptr<CGLCanvas> canvas;
    std::unique_ptr<PortScene> scene;
    qel_refptr<COpenGLEngine> engine;
    qel_refptr<DeferredRenderMode> mode;
};

TEST_F(GLDeferredRenderMode, TargetsArePaddedAndFollowTheCanvasSize)
{
    ASSERT_TRUE(mode->isUsable());
    EXPECT_EQ(chooseAttachedRenderMode(RenderModeKind::Deferred, mode.get()), RenderModeKind::Deferred);
    mode->paintFrame(nullptr);
    EXPECT_EQ(data().paddedWidth, 256);
    EXPECT_EQ(data().paddedHeight, 128);
    expectNoGLError("first frame");

    // The window grows: the next frame's targets have the new padded size.
    canvas->setCanvasSize(300, 200, 300, 200);
    mode->paintFrame(nullptr);
    EXPECT_EQ(data().width, 300);
    EXPECT_EQ(data().height, 200);
    EXPECT_EQ(data().paddedWidth, 512);
    EXPECT_EQ(data().paddedHeight, 256);
    EXPECT_EQ(mode->getLightSystem()->getScreenWidth(), 300);
    EXPECT_TRUE(mode->isUsable());
    expectNoGLError("after the resize");
}

TEST_F(GLDeferredRenderMode, WaterAndLastBufferFlagsChooseThePath)
{
    for (int i = 0; i < 100; ++i)
        mode->paintFrame(nullptr);
    EXPECT_FALSE(mode->lastFrameUsedTwoBuffers());
    EXPECT_TRUE(scene->saw(3, RenderMode::kPassOpaque));
    EXPECT_FALSE(scene->saw(2, RenderMode::kPassWater));
    expectNoGLError("100 single-buffer frames");

    scene->passes.clear();
    scene->water = true;
    mode->paintFrame(nullptr);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    EXPECT_TRUE(scene->saw(2, RenderMode::kPassWater));
    EXPECT_TRUE(scene->saw(3, RenderMode::kPassWater));
    EXPECT_TRUE(scene->saw(3, RenderMode::kPassTransparent));
    // The second light pass (for the water) is limited by the stencil.
    int lightPasses = 0;
    for (const SeenPass& p : scene->passes)
        if (p.stage == 4 && p.flags == RenderMode::kPassCollect && lightPasses++ == 2) {
            EXPECT_TRUE(p.stencilTest);
            EXPECT_EQ(p.stencilBits, 8);
        }
    EXPECT_EQ(lightPasses, 3); // collection, opaque lights, water lights
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    expectNoGLError("water frame");

    scene->passes.clear();
    scene->water = false;
    scene->lastBuffer = true;
    scene->lastBufferLevel = 2;
    mode->paintFrame(nullptr);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    EXPECT_FALSE(scene->saw(2, RenderMode::kPassWater));
    EXPECT_TRUE(scene->saw(3, RenderMode::kPassTransparent));
    scene->lastBufferLevel = 1; // level 1 does not need the last buffer
    mode->paintFrame(nullptr);
    EXPECT_FALSE(mode->lastFrameUsedTwoBuffers());
    expectNoGLError("last-buffer frames");
}

TEST_F(GLDeferredRenderMode, MaterialsAreBuiltAndSitInTheirTableCell)
{
    SVoxelMaterialDesc desc;
    desc.diffuse = canvas->CreateCBitmap();
    for (int kind : {0, 1, 2, 3, 4}) {
        qel_refptr<PixelMaterial> made = mode->createVoxelMaterialOfKind(kind, desc);
        ASSERT_NE(made, nullptr) << kind;
        auto* shaderMaterial = dynamic_cast<AdvancedShader_Material*>(made->getParameters());
        ASSERT_NE(shaderMaterial, nullptr) << kind;
        ASSERT_NE(shaderMaterial->getCombination(2), nullptr) << kind;
        EXPECT_TRUE(shaderMaterial->getCombination(2)->hasProgram()) << kind;
        EXPECT_TRUE(shaderMaterial->getCombination(3)->hasProgram()) << kind;
        EXPECT_EQ(made->getShader(),
                  mode->getTableShader(shaderMaterial->transparencyKind, shaderMaterial->getVertexLevel()))
            << kind;
        if (kind == 3)
            EXPECT_GT(shaderMaterial->transparencyKind, 0);
        else
            EXPECT_EQ(shaderMaterial->transparencyKind, 0) << kind;
    }
    expectNoGLError("materials");
}

TEST_F(GLDeferredRenderMode, ALightGetsAProgramAndJoinsTheLightPass)
{
    qel_refptr<IntLightController> controller = new IntLightController(nullptr);
    IntLight* light = controller->createLight();
    light->setType(IntLight::kPoint);
    light->setPosition(CVector3(0.0f, 0.0f, -5.0f));
    light->setRadius(4.0f);
    scenemanager::SceneView view;
    view.boxMinimum = CVector3(-4.0f, -4.0f, -9.0f);
    view.boxMaximum = CVector3(4.0f, 4.0f, -1.0f);
    mode->paintLight(&view, light);
    ASSERT_NE(light->getLightShader(), nullptr);
    ASSERT_NE(light->getAdvancedLight(), nullptr);
    EXPECT_EQ(light->getAdvancedLight()->getSurfaceCount(), 7);
    EXPECT_EQ(light->getShadowMapWidth(), 128);

    CDeferredLightSystem* system = mode->getLightSystem();
    system->clear();
    mode->paintLight(&view, light);
    EXPECT_EQ(system->getLightCount(), 1);

    // Collected in a frame, its six new cube faces are queued and drawn in
    // the frame's surface update, each into a complete frame buffer (the
    // scene paints its lights in the collection and in the light pass).
    int queued = -1;
    scene->collect = [&] {
        mode->paintLight(&view, light);
        if (mode->isCollecting())
            queued = mode->getQueuedSurfaceCount();
    };
    scene->passes.clear();
    mode->paintFrame(nullptr);
    scene->collect = nullptr;
    EXPECT_EQ(queued, 6);
    EXPECT_EQ(mode->getSurfacesDrawnLastFrame(), 6);
    for (int i = 1; i < 7; ++i)
        EXPECT_TRUE(light->getAdvancedLight()->getSurface(i)->isRendered()) << i;
    // Each face is drawn over the whole of its 128 x 128 surface, whatever
    // the canvas's size (160 x 120).
    int faces = 0;
    for (const SeenPass& p : scene->passes)
        if (p.stage == 5) {
            ++faces;
            EXPECT_EQ(std::vector<GLint>(p.viewport, p.viewport + 4), (std::vector<GLint>{0, 0, 128, 128}));
        }
    EXPECT_EQ(faces, 6);
    controller->removeLight(light);
    expectNoGLError("light");
}

// One frame whose collection (and light pass) paints the light in the view,
// as the scene paints its lights; what the scene's depth-map passes drew
// is counted from the frame's surface update on.
void frameCollecting(PortScene* scene, DeferredRenderMode* mode, scenemanager::SceneView* view, IntLight* light)
{
    scene->collect = [&] { mode->paintLight(view, light); };
    scene->surfaceViews.clear();
    scene->castersDrawn = 0;
    mode->paintFrame(nullptr);
    scene->collect = nullptr;
}

// The depth texture of a map as floats, rows from the bottom.
std::vector<float> readDepthMap(CBaseDrawAbleSurface* surface)
{
    auto* bitmap = dynamic_cast<CGLBitmap*>(surface->getBitmap());
    auto* object = bitmap ? dynamic_cast<CBaseGLObject*>(bitmap->getTextureObject()) : nullptr;
    if (!object)
        return {};
    std::vector<float> depth(static_cast<size_t>(surface->getWidth() * surface->getHeight()));
    glBindTexture(GL_TEXTURE_2D, object->getTextureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return depth;
}

int differingTexels(const std::vector<float>& a, const std::vector<float>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-6f)
            ++n;
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST_F(GLDeferredRenderMode, ASunMapDirtyInPartIsRedrawnThereAsAWholeRedrawWould)
{
    const SunMapSlicesScope wholeInOneFrame(1);
    qel_refptr<IntLightController> controller = new IntLightController(nullptr);
    IntLight* sun = addSun(*controller);
    scenemanager::SceneView view = viewOfTheSunsCube();
    scene->casters = {{-15.0f, -15.0f, 15.0f, 15.0f, 0.0f}, {-6.0f, -2.0f, -4.0f, 0.0f, 3.0f}, {8.0f, 8.0f, 10.0f, 9.0f, 5.0f}};
    mode->paintLight(&view, sun);
    ASSERT_NE(sun->getAdvancedLight(), nullptr);
    CBaseDrawAbleSurface* nearMap = sun->getAdvancedLight()->getSurface(0);
    ASSERT_NE(nearMap, nullptr);
    const int texels = nearMap->getWidth() * nearMap->getHeight();
    auto update = [&] { frameCollecting(scene.get(), mode.get(), &view, sun); };
    update();
    ASSERT_TRUE(nearMap->isRendered());
    const std::vector<float> before = readDepthMap(nearMap);
    ASSERT_EQ(static_cast<int>(before.size()), texels);

    // The small square moves: only the map's part under its old and new
    // places is due. It is drawn there, with a view cut to that part that
    // leaves the far square out.
    const CBox moved(-6.0f, 3.0f, -2.0f, -1.0f, 3.0f, 1.0f);
    scene->casters[1] = {-3.0f, -1.0f, -1.0f, 1.0f, 3.0f};
    nearMap->invalidateRegion(moved, nullptr, 0);
    const STexelRect part = nearMap->getTexelRect();
    ASSERT_TRUE(isPartialTexelRect(part, nearMap->getWidth(), nearMap->getHeight()));
    update();
    ASSERT_EQ(scene->surfaceViews.size(), 1u);
    const CRect& cut = scene->surfaceViews[0].m_orthogonalrect;
    const CRect& whole = nearMap->getViewInfo().m_orthogonalrect;
    EXPECT_GT(cut.m_min.x, whole.m_min.x);
    EXPECT_LT(cut.m_max.x - cut.m_min.x, 0.5f * (whole.m_max.x - whole.m_min.x));
    EXPECT_EQ(scene->castersDrawn, 2); // the ground and the moved square
    const std::vector<float> partial = readDepthMap(nearMap);
    const int changed = differingTexels(before, partial);
    EXPECT_GT(changed, 0);
    EXPECT_LE(changed, (part.x1 - part.x0) * (part.y1 - part.y0));

    // A whole redraw of the same scene gives the same map.
    nearMap->invalidate();
    update();
    EXPECT_EQ(scene->castersDrawn, 3);
    EXPECT_EQ(differingTexels(partial, readDepthMap(nearMap)), 0);

    // Both squares move, far apart: each place is redrawn in its own part,
    // with a view cut to it, not the rectangle around both.
    scene->casters[1] = {-4.0f, -1.0f, 0.0f, 1.0f, 3.0f};
    scene->casters[2] = {9.0f, 8.0f, 11.0f, 9.0f, 5.0f};
    nearMap->invalidateRegion(CBox(-4.0f, 3.0f, -1.0f, 1.0f, 3.0f, 3.0f), nullptr, 0);
    nearMap->invalidateRegion(CBox(8.0f, 5.0f, 8.0f, 11.0f, 5.0f, 9.0f), nullptr, 0);
    const STexelRect around = nearMap->getTexelRect();
    update();
    ASSERT_EQ(scene->surfaceViews.size(), 2u);
    const CRect cuts[2] = {scene->surfaceViews[0].m_orthogonalrect, scene->surfaceViews[1].m_orthogonalrect};
    EXPECT_TRUE(cuts[0].m_max.x < cuts[1].m_min.x || cuts[1].m_max.x < cuts[0].m_min.x ||
                cuts[0].m_max.y < cuts[1].m_min.y || cuts[1].m_max.y < cuts[0].m_min.y);
    EXPECT_EQ(scene->castersDrawn, 4); // the ground and one square in each
    const std::vector<float> twoParts = readDepthMap(nearMap);
    const int redrawn = differingTexels(partial, twoParts);
    EXPECT_GT(redrawn, 0);
    EXPECT_LT(redrawn, (around.x1 - around.x0) * (around.y1 - around.y0));
    nearMap->invalidate();
    update();
    EXPECT_EQ(scene->castersDrawn, 3);
    EXPECT_EQ(differingTexels(twoParts, readDepthMap(nearMap)), 0);
    controller->removeLight(sun);
    expectNoGLError("partial sun map");
}

bool sameMatrix(const CMatrix& a, const CMatrix& b) { return std::equal(a.m, a.m + 16, b.m); }

TEST_F(GLDeferredRenderMode, ASunMapDueWholeIsDrawnBehindTheShownOneCastersShareByShareAsAOneFrameRedraw)
{
    qel_refptr<IntLightController> controller = new IntLightController(nullptr);
    IntLight* sun = addSun(*controller);
    scenemanager::SceneView view = viewOfTheSunsCube();
    // The ground and squares spread over the near map's rows.
    scene->casters = {{-15.0f, -15.0f, 15.0f, 15.0f, 0.0f}, {-6.0f, -12.0f, -2.0f, -9.0f, 3.0f},
                      {4.0f, -3.0f, 7.0f, 1.0f, 2.0f},     {-9.0f, 5.0f, -5.0f, 8.0f, 4.0f},
                      {6.0f, 10.0f, 11.0f, 13.0f, 5.0f}};
    mode->paintLight(&view, sun);
    CAdvancedLight* advanced = sun->getAdvancedLight();
    ASSERT_NE(advanced, nullptr);
    ASSERT_EQ(advanced->getSurfaceCount(), 2);
    CBaseDrawAbleSurface* maps[2] = {advanced->getSurface(0), advanced->getSurface(1)};
    auto update = [&] { frameCollecting(scene.get(), mode.get(), &view, sun); };
    const int slices = DeferredRenderMode::getSunMapSlices();
    ASSERT_GT(slices, 2);
    // Not drawn yet: drawn whole at once.
    update();
    std::vector<float> shown[2];
    CMatrix shownMatrix[2];
    for (int m = 0; m < 2; ++m) {
        ASSERT_TRUE(maps[m]->isRendered()) << m;
        EXPECT_FALSE(maps[m]->isDirty()) << m;
        shown[m] = readDepthMap(maps[m]);
        shownMatrix[m] = maps[m]->getViewInfoDirect().m_renderedtexturematrix;
    }

    // The sun turns past the maps' turn: each frame draws one share of the
    // casters into each map behind it, with the map's whole view, while the
    // lighting still gets the old map and the matrix it was drawn with.
    const CVector3 turned(0.5f, 1.0f, -0.1f);
    advanced->setPosition(turned);
    for (int frame = 0; frame + 1 < slices; ++frame) {
        update();
        ASSERT_EQ(scene->surfaceViews.size(), 2u) << frame;
        for (int m = 0; m < 2; ++m) {
            EXPECT_TRUE(maps[m]->isDirty()) << frame;
            EXPECT_EQ(differingTexels(shown[m], readDepthMap(maps[m])), 0) << m << " frame " << frame;
            EXPECT_TRUE(sameMatrix(maps[m]->getViewInfoDirect().m_renderedtexturematrix, shownMatrix[m])) << m;
            const CRect& drawn = scene->surfaceViews[size_t(m)].m_orthogonalrect;
            const CRect& whole = maps[m]->getViewInfoDirect().m_orthogonalrect;
            EXPECT_EQ(drawn.m_min.y, whole.m_min.y);
            EXPECT_EQ(drawn.m_max.y, whole.m_max.y);
        }
        // One share a frame, and the depth passes draw all again after it.
        EXPECT_LE(scene->castersDrawn, 2) << frame;
        EXPECT_EQ(scene->casterShares, nullptr);
        // Before the last share two squares move, in shares already drawn,
        // marked as the scene marks them.
        if (frame + 2 == slices)
            for (CBaseDrawAbleSurface* map : maps) {
                map->invalidateRegion(CBox(-7.0f, 3.0f, -12.0f, -2.0f, 3.0f, -8.0f), nullptr, 0);
                map->invalidateRegion(CBox(5.0f, 5.0f, 9.0f, 11.0f, 5.0f, 13.0f), nullptr, 0);
                scene->casters[1] = {-7.0f, -12.0f, -3.0f, -8.0f, 3.0f};
                scene->casters[4] = {5.0f, 9.0f, 10.0f, 12.0f, 5.0f};
            }
    }
    // The last share: the new maps are shown with the turned view's matrix.
    update();
    std::vector<float> spread[2];
    for (int m = 0; m < 2; ++m) {
        const SDrawAbleViewInfo& v = maps[m]->getViewInfoDirect();
        EXPECT_TRUE(sameMatrix(v.m_renderedtexturematrix, v.m_texturematrix)) << m;
        EXPECT_FALSE(sameMatrix(v.m_renderedtexturematrix, shownMatrix[m])) << m;
        spread[m] = readDepthMap(maps[m]);
        EXPECT_GT(differingTexels(shown[m], spread[m]), 0) << m;
    }
    // What moved meanwhile is due again where it was marked, and drawn
    // there the next frame.
    for (CBaseDrawAbleSurface* map : maps) {
        ASSERT_TRUE(map->isDirty());
        EXPECT_TRUE(isPartialTexelRect(map->getTexelRect(), map->getWidth(), map->getHeight()));
    }
    update();
    for (int m = 0; m < 2; ++m) {
        EXPECT_FALSE(maps[m]->isDirty()) << m;
        spread[m] = readDepthMap(maps[m]);
    }

    // Texel for texel what a whole redraw in one frame draws.
    {
        const SunMapSlicesScope wholeInOneFrame(1);
        for (int m = 0; m < 2; ++m)
            maps[m]->invalidate();
        update();
    }
    for (int m = 0; m < 2; ++m) {
        EXPECT_FALSE(maps[m]->isDirty()) << m;
        EXPECT_EQ(differingTexels(spread[m], readDepthMap(maps[m])), 0) << m;
    }

    // The sun turns back and, while those shares are drawn, on again (as a
    // walking player's map is due whole every few steps): the shares go on
    // with the view they began with, that map is shown whole, and then the
    // map is due whole again for the newest view.
    advanced->setPosition(CVector3(0.3f, 1.0f, 0.2f));
    update();
    CMatrix backMatrix[2];
    for (int m = 0; m < 2; ++m)
        backMatrix[m] = maps[m]->getViewInfoDirect().m_texturematrix;
    update();
    EXPECT_EQ(maps[0]->spreadSlice, 2);
    advanced->setPosition(turned);
    update();
    EXPECT_EQ(maps[0]->spreadSlice, 3);
    for (int frame = 3; frame < slices; ++frame)
        update();
    for (int m = 0; m < 2; ++m) {
        EXPECT_TRUE(sameMatrix(maps[m]->getViewInfoDirect().m_renderedtexturematrix, backMatrix[m])) << m;
        EXPECT_GT(differingTexels(spread[m], readDepthMap(maps[m])), 0) << m;
        EXPECT_TRUE(maps[m]->isDirty()) << m;
        EXPECT_FALSE(maps[m]->isSpreading()) << m;
    }
    for (int frame = 0; frame < slices; ++frame)
        update();
    for (int m = 0; m < 2; ++m) {
        EXPECT_FALSE(maps[m]->isDirty()) << m;
        EXPECT_EQ(differingTexels(spread[m], readDepthMap(maps[m])), 0) << m;
    }
    controller->removeLight(sun);
    expectNoGLError("sun map in shares");
}

// A sun collected in a frame queues both its new maps; once they are
// drawn, the next frame queues the near map again, with the smallest turn
// allowed, only when the setting asks for it every frame.
TEST_F(GLDeferredRenderMode, TheNearSunMapIsQueuedEveryFrameWhenTheSettingAsks)
{
    const SunMapSlicesScope wholeInOneFrame(1);
    for (int update : {0, 1, 2}) {
        settings.skyShadowMapUpdate = update;
        qel_refptr<IntLightController> controller = new IntLightController(nullptr);
        IntLight* sun = addSun(*controller);
        scenemanager::SceneView view = viewOfTheSunsCube();
        int queued = -1;
        float nearTurn = 0.0f;
        scene->collect = [&] {
            mode->paintLight(&view, sun);
            if (!mode->isCollecting())
                return;
            queued = mode->getQueuedSurfaceCount();
            if (CAdvancedLight* advanced = sun->getAdvancedLight())
                nearTurn = advanced->getSurface(0)->getViewInfo().m_maxturn;
        };
        mode->paintFrame(nullptr);
        EXPECT_EQ(queued, 2) << update << ": new maps are dirty";
        CAdvancedLight* advanced = sun->getAdvancedLight();
        ASSERT_NE(advanced, nullptr);
        for (int i = 0; i < advanced->getSurfaceCount(); ++i)
            EXPECT_TRUE(advanced->getSurface(i)->isRendered()) << update << " map " << i;
        mode->paintFrame(nullptr);
        scene->collect = nullptr;
        EXPECT_EQ(queued, update > 0 ? 1 : 0) << update;
        if (update > 0) {
            EXPECT_FLOAT_EQ(nearTurn, 0.00001f) << update;
        }
        controller->removeLight(sun);
        mode->clearQueuedSurfaces();
    }
    expectNoGLError("sun maps");
}

TEST_F(GLDeferredRenderMode, ASpotMapDirtyInPlacesApartIsRedrawnOnceAroundThem)
{
    qel_refptr<IntLightController> controller = new IntLightController(nullptr);
    IntLight* spot = controller->createLight();
    spot->setType(IntLight::kSpot);
    spot->setPosition(CVector3(0.0f, 20.0f, 0.0f));
    spot->setDirection(CVector3(0.0f, -1.0f, 0.0f));
    spot->setSpotCutoff(45.0f);
    spot->setRadius(60.0f);
    scenemanager::SceneView view;
    view.boxMinimum = CVector3(-50.0f, -50.0f, -50.0f);
    view.boxMaximum = CVector3(50.0f, 50.0f, 50.0f);
    scene->casters = {{-15.0f, -15.0f, 15.0f, 15.0f, 0.0f}, {-8.0f, -8.0f, -6.0f, -6.0f, 2.0f}, {6.0f, 6.0f, 8.0f, 8.0f, 2.0f}};
    mode->paintLight(&view, spot);
    ASSERT_NE(spot->getAdvancedLight(), nullptr);
    CBaseDrawAbleSurface* map = spot->getAdvancedLight()->getSurface(0);
    ASSERT_NE(map, nullptr);
    auto update = [&] { frameCollecting(scene.get(), mode.get(), &view, spot); };
    update();
    ASSERT_TRUE(map->isRendered());
    ASSERT_FALSE(map->getViewInfo().m_orthogonal);

    // Its view cannot be cut to a part, so the two places are drawn in one
    // pass over the scene, not in one pass each.
    map->invalidateRegion(CBox(-8.0f, 2.0f, -8.0f, -6.0f, 2.0f, -6.0f), nullptr, 0);
    map->invalidateRegion(CBox(6.0f, 2.0f, 6.0f, 8.0f, 2.0f, 8.0f), nullptr, 0);
    ASSERT_EQ(map->getTexelParts().size(), 2u);
    ASSERT_TRUE(isPartialTexelRect(map->getTexelRect(), map->getWidth(), map->getHeight()));
    update();
    EXPECT_EQ(scene->surfaceViews.size(), 1u);
    EXPECT_EQ(scene->castersDrawn, 3);
    controller->removeLight(spot);
    expectNoGLError("partial spot map");
}

// Counts the stages the chain hands over; draws nothing.
class CountingStageRenderer : public IHDRStageRenderer {
public:
    bool renderToBitmap(scenemanager::SceneManager*, scenemanager::PixelMaterial*, CQelBitmap*, int,
                        const SStageRect&, int, const CQelString&) override
    {
        ++stages;
        return false;
    }
    int stages = 0;
};

TEST_F(GLDeferredRenderMode, WithHDRTheFrameGoesThroughTheChainAlsoAfterAResize)
{
    // The fixture's mode was made with HDR off: it has no chain to run.
    EXPECT_FALSE(mode->isHDRActive());
    EXPECT_EQ(data().hdrActive, 0);

    CountingStageRenderer renderer;
    installHDRStageRenderer(&renderer);
    mode = nullptr;
    settings.hdrActive = true;
    mode = new DeferredRenderMode(&settings);
    scene->setRenderMode(mode.get());
    mode->attachScene(scene.get(), engine.get());
    ASSERT_TRUE(mode->isUsable());
    ASSERT_TRUE(mode->isHDRActive());
    EXPECT_EQ(data().hdrActive, 1);

    mode->paintFrame(nullptr);
    EXPECT_EQ(mode->getHDRChain()->getFrameCounter(), 1);
    EXPECT_GT(renderer.stages, 0);

    // After a resize the chain works on the new targets.
    canvas->setCanvasSize(320, 180, 320, 180);
    mode->paintFrame(nullptr);
    EXPECT_EQ(data().paddedWidth, 512);
    EXPECT_TRUE(mode->isHDRActive());
    EXPECT_EQ(mode->getHDRChain()->getLevels().at(0).iViewWidth, 320);
    scene->water = true;
    mode->paintFrame(nullptr);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    installHDRStageRenderer(nullptr);
    expectNoGLError("HDR frames");
}

// A world's main light, or none.
class FixedSun : public IDeferredSunSource {
public:
    bool getSunColours(CVector4& skyColour, CVector4& ambient) const override
    {
        if (!present)
            return false;
        skyColour = CVector4(0.9f, 0.8f, 0.7f, 1.0f);
        ambient = CVector4(0.1f, 0.2f, 0.3f, 1.0f);
        return true;
    }
    bool present = true;
};

TEST_F(GLDeferredRenderMode, TheSunColourComesFromTheMainLightOrDefaults)
{
    FixedSun sun;
    mode->setSunSource(&sun);
    mode->paintFrame(nullptr);
    EXPECT_FLOAT_EQ(data().sunColour.x, 0.9f);
    EXPECT_FLOAT_EQ(data().sunColour.z, 0.7f);
    sun.present = false;
    mode->paintFrame(nullptr);
    EXPECT_FLOAT_EQ(data().sunColour.x, 1.0f);
    EXPECT_FLOAT_EQ(data().sunColour.z, 1.0f);
    mode->setSunSource(nullptr);
    expectNoGLError("sun");
}

TEST_F(GLDeferredRenderMode, DestructionReleasesTheGlobalData)
{
    mode->paintFrame(nullptr);
    ASSERT_TRUE(CDeferredGlobalData::hasInstance());
    mode = nullptr;
    EXPECT_FALSE(CDeferredGlobalData::hasInstance());
    CDeferredGlobalData* fresh = CDeferredGlobalData::getInstance();
    EXPECT_EQ(fresh->initialised, 0);
}

} // namespace
