// The deferred frame on the system port with the port's HDR stages: what
// the frame paints reaches the whole canvas through the chain and the
// present, its top-left corner at the canvas's top-left, also after the
// canvas changed size; the reference scene is lit and shadowed by its sun
// and its point light; what marks the sun's maps for redrawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <memory>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "engine/DeferredRenderMode.h"
#include "engine/HDRChain.h"
#include "engine/MeshDescription.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLSeam.h"
#include "gl/GLTestContext.h"
#include "port/GameSceneStart.h"
#include "resource/BitmapReference.h"
#include "scene/Mesh.h"
#include "scene/RecordingRenderMode.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/RenderView.h"
#include "scenegraph/World.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderShader.h"
#include "shader/forward/SceneShader.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "sky/WorldSky.h"
#include "support/GLGameSceneFixture.h"
#include "support/ReferenceScene.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarMeshJob.h"

using namespace scenemanager;

namespace {

// The sky behind the view: one colour over the whole target, and with a
// marker a red square of 8 x 8 pixels in the view's top-left corner.
class ColourBackground : public RenderMode_AdvancedPaintControl {
public:
    ColourBackground(CQelCanvas* canvas, const CVector4& colour, bool marker = false)
        : m_canvas(canvas), m_colour(colour), m_marker(marker)
    {
    }
    void paintBackground() override
    {
        m_canvas->setClearColor(m_colour);
        m_canvas->clearColor();
        ++backgrounds;
        if (!m_marker)
            return;
        GLint view[4] = {};
        glGetIntegerv(GL_VIEWPORT, view);
        glEnable(GL_SCISSOR_TEST);
        glScissor(view[0], view[1] + view[3] - 8, 8, 8);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        m_canvas->setClearColor(m_colour);
    }
    void paintSkyView(const CVector3&, float, float, float, float) override {}
    void paintWorldObjects() override {}
    void paintWorldCallback() override {}
    int backgrounds = 0;

private:
    CQelCanvas* m_canvas;
    CVector4 m_colour;
    bool m_marker;
};

// The canvas's pixels (origin bottom left) after a frame.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    void read(int w, int h)
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h) * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool red(int x, int y) const { return at(x, y)[0] > 100 && at(x, y)[1] < at(x, y)[0] / 2; }
    int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
};

class GLDeferredFrame : public scenetest::GLGameSceneTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(160, 120, 160, 120);
        settings.hdrActive = true;
        ASSERT_EQ(view.start(&settings, canvas.get()), RenderModeKind::Deferred);
        mode = dynamic_cast<DeferredRenderMode*>(view.getRenderMode());
        ASSERT_NE(mode, nullptr);
    }
    void TearDown() override
    {
        GLGameSceneTest::TearDown();
        canvas = nullptr;
    }
    // Clears the window black, paints a frame and reads the canvas.
    Screen frame(RenderMode_AdvancedPaintControl* control, int width, int height)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view.getPort()->paintFrame(time += 0.05, control);
        Screen screen;
        screen.read(width, height);
        return screen;
    }

    // The applications of the table's shading interfaces so far: each
    // one's count and how many of them went through its fog-free twin.
    std::map<const AdvancedShader_Shader*, std::pair<int, int>> shadingApplications() const
    {
        std::map<const AdvancedShader_Shader*, std::pair<int, int>> counts;
        for (int row = 0; row < DeferredRenderMode::kShaderRows; ++row)
            for (int level = 0; level < mode->getTableColumns(); ++level) {
                scenemanager::Shader* shader = mode->getTableShader(row, level);
                auto* shading = shader ? dynamic_cast<AdvancedShader_Shader*>(shader->getShaderInterface(3)) : nullptr;
                if (shading)
                    counts[shading] = {shading->getApplications(), shading->getTwinApplications()};
            }
        return counts;
    }
    struct ShadingApplications {
        int interfaces = 0; // that applied a material
        int all = 0;
        int twin = 0; // through the fog-free twin
    };
    // The applications since the counts before.
    ShadingApplications shadingApplicationsSince(
        const std::map<const AdvancedShader_Shader*, std::pair<int, int>>& before) const
    {
        ShadingApplications since;
        for (const auto& [shading, now] : shadingApplications()) {
            const auto was = before.find(shading);
            const std::pair<int, int> old = was == before.end() ? std::pair<int, int>() : was->second;
            if (now.first == old.first)
                continue;
            ++since.interfaces;
            since.all += now.first - old.first;
            since.twin += now.second - old.second;
        }
        return since;
    }

    qel_refptr<CGLCanvas> canvas;
    DeferredRenderMode* mode = nullptr;
    double time = 0.0;
};

} // namespace

TEST_F(GLDeferredFrame, TheViewsTopLeftLandsAtTheCanvasTopLeftAlsoAfterAResize)
{
    qel_refptr<ColourBackground> marked =
        new ColourBackground(canvas.get(), CVector4(0.5f, 0.5f, 0.5f, 1.0f), true);
    struct Size {
        int width, height, paddedWidth, paddedHeight;
    };
    for (const Size& size : {Size{160, 120, 256, 128}, Size{300, 200, 512, 256}}) {
        canvas->setCanvasSize(size.width, size.height, size.width, size.height);
        Screen screen;
        for (int i = 0; i < 10; ++i)
            screen = frame(marked.get(), size.width, size.height);
        const int w = size.width, h = size.height;
        EXPECT_EQ(CDeferredGlobalData::getInstance()->paddedWidth, size.paddedWidth);
        EXPECT_EQ(CDeferredGlobalData::getInstance()->paddedHeight, size.paddedHeight);
        EXPECT_EQ(mode->getHDRChain()->getLevels().at(0).iViewHeight, h);
        EXPECT_EQ(mode->getHDRChain()->getFrameCounter(), 10); // built anew for the size
        // The marker in the top-left corner (origin bottom left), grey
        // everywhere else up to every edge.
        EXPECT_TRUE(screen.red(1, h - 2)) << w;
        EXPECT_TRUE(screen.red(6, h - 7)) << w;
        EXPECT_FALSE(screen.red(10, h - 2)) << w;
        EXPECT_FALSE(screen.red(1, h - 11)) << w;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w - 1, h - 1}, std::pair{w / 2, h / 2}}) {
            EXPECT_GT(screen.brightness(x, y), 60) << w << ": " << x << ", " << y;
            EXPECT_FALSE(screen.red(x, y)) << w << ": " << x << ", " << y;
        }
    }
    EXPECT_EQ(marked->backgrounds, 20);
    expectNoGLError("marked frames");
}

namespace {

void savePicture(const Screen& screen, const char* name)
{
    if (!std::getenv("ORB_SAVE_PICTURES"))
        return;
    FILE* f = std::fopen(name, "wb");
    if (!f)
        return;
    std::fprintf(f, "P6 %d %d 255\n", screen.width, screen.height);
    for (int y = screen.height - 1; y >= 0; --y)
        for (int x = 0; x < screen.width; ++x)
            std::fwrite(screen.at(x, y), 1, 3, f);
    std::fclose(f);
}

} // namespace

// The reference scene: a hundred frames without an OpenGL error; the sun
// (a global light) gets its near and far maps, the point light its cube map
// and faces; without water the frame takes the single-buffer path.
TEST_F(GLDeferredFrame, TheReferenceSceneRunsAHundredFramesWithTheShadowMapsOfItsLights)
{
    qel_refptr<ReferenceSky> sky = new ReferenceSky(canvas.get());
    ReferenceScene scene(canvas.get(), view.getPort(), mode);
    for (int i = 0; i < 100; ++i) {
        scene.placeCamera();
        frame(sky.get(), 160, 120);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << i;
    }
    ASSERT_NE(scene.sun->getAdvancedLight(), nullptr);
    EXPECT_EQ(scene.sun->getAdvancedLight()->getSurfaceCount(), 2);
    ASSERT_NE(scene.point->getAdvancedLight(), nullptr);
    EXPECT_EQ(scene.point->getAdvancedLight()->getSurfaceCount(), 7);
    for (int i = 1; i < 7; ++i) // the six faces after the cube container
        EXPECT_TRUE(scene.point->getAdvancedLight()->getSurface(i)->isRendered()) << i;
    EXPECT_FALSE(mode->lastFrameUsedTwoBuffers());
    expectNoGLError("reference scene");
}

// The reference scene after twenty frames, its last frame read back.
class GLDeferredReferenceFrame : public GLDeferredFrame {
protected:
    void SetUp() override
    {
        GLDeferredFrame::SetUp();
        sky = new ReferenceSky(canvas.get());
        scene = std::make_unique<ReferenceScene>(canvas.get(), view.getPort(), mode);
        for (int i = 0; i < 20; ++i) {
            scene->placeCamera();
            screen = frame(sky.get(), 160, 120);
        }
        savePicture(screen, "reference.ppm");
    }
    void TearDown() override
    {
        water = nullptr;
        scene.reset();
        sky = nullptr;
        GLDeferredFrame::TearDown();
    }
    int brightness(const CVector3& world)
    {
        const auto [x, y] = scene->pixelOf(world, 160, 120);
        EXPECT_TRUE(x >= 0 && x < 160 && y >= 0 && y < 120) << x << ", " << y;
        return screen.brightness(std::clamp(x, 0, 159), std::clamp(y, 0, 119));
    }
    // The settled frame's moment painted again, with or without the cuts;
    // with fog, a green fog from 1 to 30 over the scene (else the scene's own
    // range, 40 to 60, past the scene, with the fog off).
    Screen paintAgain(bool cuts, bool fog = false)
    {
        mode->setFrameCuts(cuts);
        scene->placeCamera();
        canvas->setFog(fog);
        if (fog) {
            canvas->setFogColor(CVector3(0.0f, 1.0f, 0.0f));
            canvas->setFogRange(1.0f, 30.0f);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view.getPort()->paintFrame(time, sky.get());
        Screen again;
        again.read(160, 120);
        return again;
    }
    // One quad of the material with the normal, its corners q in order and
    // white vertices, in the scene (its mesh and instance).
    std::pair<qel_refptr<TriMesh>, SceneInstance*> addQuad(PixelMaterial* material, const float (&q)[4][3],
                                                           const CVector3& normal, const char16_t* name)
    {
        qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(view.getPort(), material);
        for (int v = 3; v >= 0; --v) {
            grow->setVertex(CVector3(q[v][0], q[v][1], q[v][2]), normal,
                            CVector2(v == 1 || v == 2 ? 1.0f : 0.0f, v >= 2 ? 1.0f : 0.0f), 0xffffffffu);
            grow->nextVertex();
        }
        grow->addQuad(0, 1, 2, 3);
        qel_refptr<TriMesh> mesh = grow->createMesh(CQelString(name));
        SystemPort* port = view.getPort();
        port->selectMatrixStack(SystemPort::kModelStack);
        port->loadIdentity();
        return std::make_pair(mesh, port->addInstance(mesh.get(), {}, nullptr, nullptr));
    }
    // A sheet of the game's water, x0 to x0 + w and z0 to z0 + d at height y.
    std::pair<qel_refptr<TriMesh>, SceneInstance*> addPool(float x0, float z0, float w, float d, float y)
    {
        if (!water)
            water = mode->createWaterMaterial(ReferenceScene::whiteMaterial(canvas.get()));
        EXPECT_NE(water, nullptr);
        const float q[4][3] = {{x0, y, z0}, {x0, y, z0 + d}, {x0 + w, y, z0 + d}, {x0 + w, y, z0}};
        return addQuad(water.get(), q, CVector3(0, 1, 0), u"pool");
    }
    // How many pixels of two frames differ; the first of them in first.
    static int differing(const Screen& a, const Screen& b, std::pair<int, int>* first = nullptr)
    {
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                if (std::memcmp(a.at(x, y), b.at(x, y), 3) != 0 && n++ == 0 && first)
                    *first = {x, y};
        return n;
    }

    // Terrain blocks (coloured texture, coloured vertices) and a plant wall
    // with holes (alpha-tested, coloured): the materials the composed
    // shading shades; their instances are added to the scene.
    struct ComposedBlocks {
        qel_refptr<PixelMaterial> terrain, plants;
        qel_refptr<TriMesh> blockMesh, wall;
        SceneInstance* blockInstance = nullptr;
        SceneInstance* wallInstance = nullptr;
    };
    ComposedBlocks composedBlocks(bool added)
    {
        SystemPort* port = view.getPort();
        const auto texture = [&](bool holes) {
            SVoxelMaterialDesc desc = ReferenceScene::whiteMaterial(canvas.get());
            Array2D<CVector4> texels(8, 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    texels.get(x, y) = CVector4(0.3f + 0.08f * float(x), 0.9f - 0.07f * float(y), 0.5f,
                                                holes && x % 2 == 1 ? 0.0f : 1.0f);
            desc.diffuse->setAsArrayVec(texels, 4, nullptr);
            return desc;
        };
        ComposedBlocks b;
        b.terrain = mode->createVoxelMaterial(texture(false));
        b.plants = mode->createVoxelMaterial3(texture(true));
        EXPECT_NE(b.terrain, nullptr);
        EXPECT_NE(b.plants, nullptr);
        if (!b.terrain || !b.plants)
            return b;
        qel_refptr<CGeneralVertexGrow> blocks = new CGeneralVertexGrow(port, b.terrain.get());
        ReferenceScene::addBox(blocks.get(), CBox(1.0f, 0.0f, -1.0f, 3.0f, 1.0f, 1.0f), 0xff60a0e0u);
        ReferenceScene::addBox(blocks.get(), CBox(-4.0f, 0.0f, 1.0f, -2.0f, 2.0f, 3.0f), 0xffe0c080u);
        b.blockMesh = blocks->createMesh(CQelString(u"terrain"));
        qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(port, b.plants.get());
        const float q[4][3] = {{-4, 0, -2}, {-4, 2, -2}, {4, 2, -2}, {4, 0, -2}};
        ReferenceScene::addQuad(grow.get(), q, CVector3(0, 0, -1), 0xffc0ffa0u);
        b.wall = grow->createMesh(CQelString(u"plants"));
        if (added)
            addComposedBlocks(b);
        return b;
    }
    void addComposedBlocks(ComposedBlocks& b)
    {
        SystemPort* port = view.getPort();
        port->selectMatrixStack(SystemPort::kModelStack);
        port->loadIdentity();
        b.blockInstance = port->addInstance(b.blockMesh.get(), {}, nullptr, nullptr);
        b.wallInstance = port->addInstance(b.wall.get(), {}, nullptr, nullptr);
    }
    void removeComposedBlocks(ComposedBlocks& b)
    {
        view.getPort()->removeInstance(b.wallInstance);
        view.getPort()->removeInstance(b.blockInstance);
        b.wallInstance = b.blockInstance = nullptr;
    }
    // The largest difference of a colour channel between two frames, where
    // it is, and how many channels differ at all.
    struct Apart {
        int largest = 0, channels = 0;
        std::pair<int, int> at{-1, -1};
    };
    static Apart apart(const Screen& a, const Screen& b)
    {
        Apart r;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
                    r.channels += d > 0 ? 1 : 0;
                    if (d > r.largest) {
                        r.largest = d;
                        r.at = {x, y};
                    }
                }
        return r;
    }

    qel_refptr<ReferenceSky> sky;
    std::unique_ptr<ReferenceScene> scene;
    qel_refptr<PixelMaterial> water;
    Screen screen;
};

// The cube's face towards the point light is brighter than the ground
// behind the cube, which the point light reaches only at a grazing angle.
// ORB_SAVE_PICTURES=1 writes the last frame to reference.ppm.
TEST_F(GLDeferredReferenceFrame, TheFaceTowardsThePointLightIsLit)
{
    const int litFace = brightness(CVector3(-0.5f, 0.5f, 0.0f));
    EXPECT_GT(litFace, brightness(CVector3(2.0f, 0.0f, 0.0f)) + 30);
}

// The ground the cube hides from the point light is darker than its mirror
// point on the light's side: the point light's cube shadow (each face drawn
// with its own view, not the camera's).
TEST_F(GLDeferredReferenceFrame, TheCubeShadowsTheGroundBehindItFromThePointLight)
{
    const CVector3 hidden(2.0f, 0.0f, 0.0f); // the cube lies between it and the light
    const CVector3 mirror(-7.0f, 0.0f, 0.0f); // as far from the light on its side
    EXPECT_LT(brightness(hidden) + 30, brightness(mirror));
}

// A box behind a wall on the reference scene's plane: from the frame after
// its first query it is left out of the G-buffer, the shading and the later
// passes (its shadow maps keep it), and the settled moment painted again
// with and without the culling gives every pixel alike. The wall, the
// reference cube and the plane are drawn in every frame.
TEST_F(GLDeferredReferenceFrame, ABoxBehindAWallIsLeftOutOfTheViewsPassesWithTheSamePixels)
{
    SystemPort* port = view.getPort();
    SceneInstance* wall = scene->addBoxInstance(CBox(-1.5f, 0.0f, 3.0f, 1.5f, 2.5f, 3.3f), CQelString(u"wall"));
    SceneInstance* hidden = scene->addBoxInstance(CBox(-0.5f, 0.0f, 4.5f, 0.5f, 1.0f, 5.5f), CQelString(u"hidden"));
    qel_refptr<testsupport::RecordingFrameLog> log(new testsupport::RecordingFrameLog);
    port->setFrameLog(log.get());
    // How often a frame painted the mesh.
    auto paints = [&](const char* name) {
        return std::count(log->lines.begin(), log->lines.end(), std::string("Paint (") + name + ")<br>");
    };
    for (int i = 0; i < 3; ++i) {
        log->lines.clear();
        scene->placeCamera();
        screen = frame(sky.get(), 160, 120);
    }
    EXPECT_EQ(paints("hidden"), 0);
    EXPECT_GE(paints("wall"), 2); // the G-buffer and the shading
    EXPECT_GE(paints("reference"), 2);
    EXPECT_EQ(port->getOccludedCount(), 1);

    log->lines.clear();
    const Screen culled = paintAgain(true);
    EXPECT_EQ(paints("hidden"), 0);
    port->setOcclusionCulling(false);
    log->lines.clear();
    const Screen all = paintAgain(true);
    EXPECT_GE(paints("hidden"), 2);
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(culled, all, &first), 0) << "first at " << first.first << ", " << first.second;
    // Turned on again, the first frame asks for every box (the wall's too,
    // four frames after it was seen), and the boxes leave no pixel of their
    // own in the G-buffer.
    port->setOcclusionCulling(true);
    const Screen asked = paintAgain(true);
    EXPECT_GE(port->getOcclusionQueryCount(), 2);
    EXPECT_EQ(differing(asked, all, &first), 0) << "first at " << first.first << ", " << first.second;
    EXPECT_GT(brightness(CVector3(-0.5f, 0.5f, 0.0f)), 60); // lit, not two black frames
    port->setFrameLog(nullptr);
    port->removeInstance(hidden);
    port->removeInstance(wall);
    expectNoGLError("frames with a box behind a wall");
}

// The frame's cuts (clears of the view only, HDR targets cleared once, the
// lights tested against the far side of their reach and so kept off the
// background, nearest sampling at texel centres, the shading without the
// fog where it cannot reach) leave every pixel as the
// full work gives it: the settled frame's moment painted again without the
// cuts and then with them (the exposure and focus do not move within one
// moment).
TEST_F(GLDeferredReferenceFrame, TheFrameCutsLeaveEveryPixelAsTheFullWorkGivesIt)
{
    const Screen full = paintAgain(false);
    // Without the cuts the final HDR stage draws into the output, which the
    // present copies onto the canvas; with them it draws onto the canvas.
    EXPECT_FALSE(mode->getHDRChain()->getFrameValues().finalOnCanvas);
    const Screen cut = paintAgain(true);
    EXPECT_TRUE(mode->getHDRChain()->getFrameValues().finalOnCanvas);
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(full, cut, &first), 0) << "first at " << first.first << ", " << first.second;
    EXPECT_EQ(std::memcmp(full.pixels.data(), screen.pixels.data(), full.pixels.size()), 0)
        << "the moment painted again differs from the settled frame";
    // The scene is lit: the comparison is not one of two black frames.
    EXPECT_GT(brightness(CVector3(-0.5f, 0.5f, 0.0f)), 60);
    expectNoGLError("frames with and without the cuts");
}

// The deferred frame hands the canvas's draws to the rasteriser as their
// vertices reach the mode's share (with a share of one vertex, after every
// draw of the G-buffer, lights, shading and HDR passes), never once it is
// over, and every pixel is that of the frame handed over only at its end.
TEST_F(GLDeferredReferenceFrame, AFrameHandedToTheRasteriserInPartsLeavesEveryPixelAsBefore)
{
    struct CanvasDraws : orb::gl::GLDrawWatch {
        uint64_t count = 0;
        void drawn(unsigned, int, int, unsigned, const void*) override { ++count; }
    } draws;
    EXPECT_GT(mode->getFlushAfterVertices(), 0);
    mode->setFlushAfterVertices(0);
    orb::gl::GLCallCounter counter;
    const Screen whole = paintAgain(true);
    const uint64_t flushesWhole = counter.calls("glFlush");
    mode->setFlushAfterVertices(1);
    counter.restart();
    orb::gl::setGLDrawWatch(&draws);
    const Screen parts = paintAgain(true);
    orb::gl::setGLDrawWatch(nullptr);
    EXPECT_GT(draws.count, 10u);
    EXPECT_EQ(counter.calls("glFlush"), flushesWhole + draws.count);
    EXPECT_EQ(canvas->getFlushAfterVertices(), 0);
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(whole, parts, &first), 0) << "first at " << first.first << ", " << first.second;
    EXPECT_GT(brightness(CVector3(-0.5f, 0.5f, 0.0f)), 60);
    expectNoGLError("frames handed over in parts");
}

// A window pushed on the canvas moves and clips what the present draws: the
// final stage then draws into the output again for the present to copy. The
// window clips the present only: the frame's 3D passes and HDR stages never
// meet its clip planes (given in whatever eye space the canvas had when it
// was pushed), so inside the window every pixel is the one the frame without
// a window gives, byte for byte, and outside it the canvas keeps its clear
// (black). With or without the cuts; the window pushed while the canvas is
// in its 3D mode, as a frame leaves it.
TEST_F(GLDeferredReferenceFrame, APushedWindowKeepsThePresent)
{
    const Screen reference = paintAgain(true);
    EXPECT_TRUE(mode->getHDRChain()->getFrameValues().finalOnCanvas);
    struct Case {
        bool cuts;
        int right, bottom; // the window (0, 0, right, bottom), rows from the top
    };
    for (const Case& c : {Case{true, 160, 120}, Case{false, 160, 120}, Case{true, 100, 80}, Case{false, 100, 80}}) {
        SCOPED_TRACE(testing::Message() << "cuts " << c.cuts << ", window " << c.right << " x " << c.bottom);
        ASSERT_TRUE(canvas->PushWindow(0.0f, 0.0f, float(c.right), float(c.bottom)));
        const Screen pushed = paintAgain(c.cuts);
        EXPECT_FALSE(mode->getHDRChain()->getFrameValues().finalOnCanvas);
        EXPECT_NE(mode->getHDRChain()->getFrameValues().finalStage, nullptr);
        canvas->PopWindow();
        int inside = 0, differ = 0, lit = 0;
        std::pair<int, int> first(-1, -1);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool in = x < c.right && y >= 120 - c.bottom;
                const uint8_t black[3] = {0, 0, 0};
                const uint8_t* expected = in ? reference.at(x, y) : black;
                inside += in;
                lit += in && pushed.brightness(x, y) > 0;
                if (std::memcmp(pushed.at(x, y), expected, 3) != 0 && differ++ == 0)
                    first = {x, y};
            }
        EXPECT_EQ(differ, 0) << "first at " << first.first << ", " << first.second;
        EXPECT_GT(lit, inside / 2);
    }
    // Without the window the final stage draws onto the canvas again.
    const Screen after = paintAgain(true);
    EXPECT_TRUE(mode->getHDRChain()->getFrameValues().finalOnCanvas);
    EXPECT_EQ(differing(reference, after), 0);
    expectNoGLError("frames with and without a window");
}

// A plant material lights its back side from a point light, faded with the
// distance like the front: a plant wall far behind the point light's box,
// where the box holds the camera, shows every pixel with the cuts as the
// full work gives it, and the light does not reach it.
TEST_F(GLDeferredReferenceFrame, ThePointLightsBacksideLightOnPlantsEndsAtItsReachWithAndWithoutTheCuts)
{
    qel_refptr<PixelMaterial> plants = mode->createVoxelMaterial3(ReferenceScene::whiteMaterial(canvas.get()));
    ASSERT_NE(plants, nullptr);
    // Facing the camera, its normal turned away from it and from the light
    // (z = 30, 30 from the light of reach 12, beyond the far side of its box).
    const float q[4][3] = {{-20, -20, 30}, {-20, 0, 30}, {20, 0, 30}, {20, -20, 30}};
    auto [wall, instance] = addQuad(plants.get(), q, CVector3(0, 0, 1), u"plant wall");
    // Without a shadow: the cube shadow counts everything beyond the light's
    // reach as shadowed.
    scene->point->setCastShadow(0);
    const Screen full = paintAgain(false);
    const Screen cut = paintAgain(true);
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(full, cut, &first), 0) << "first at " << first.first << ", " << first.second;
    // The wall beyond the light's reach looks as with the point light dark.
    const auto [x, y] = scene->pixelOf(CVector3(0.0f, -1.0f, 30.0f), 160, 120);
    ASSERT_TRUE(x >= 0 && x < 160 && y >= 0 && y < 120) << x << ", " << y;
    scene->point->setColor(CVector3(0.0f, 0.0f, 0.0f));
    const Screen dark = paintAgain(false);
    EXPECT_NEAR(full.brightness(x, y), dark.brightness(x, y), 6);
    scene->point->setColor(CVector3(1.0f, 1.0f, 1.0f));
    scene->point->setCastShadow(1);
    view.getPort()->removeInstance(instance);
    expectNoGLError("the plant wall with and without the cuts");
}

// The world's own sky (its dome and clouds through the world's paint
// control) and a plant wall with holes in its texture over the reference
// scene. Drawn into the colour target over the G-buffer's depth, the cuts
// paint the sky only where no surface stands (at the far depth) and shade
// only the fragments the G-buffer kept (equal depth, no writes); the second
// buffer of the two-buffer path starts as a copy of the first instead of a
// draw of it. Every pixel as the full work gives it, with the sky showing
// beside the scene and the ground through the wall's holes; on the
// two-buffer path with nothing of the water in view, every pixel as the
// single buffer gives it.
TEST_F(GLDeferredReferenceFrame, TheSkyAndTheHolesOfAPlantWallShowEveryPixelAsTheFullWorkWithTheCuts)
{
    CWorld world(nullptr, 0, view.getEngine(), view.getPort(), nullptr, canvas.get());
    world.getMainGroup()->getMeshes(); // the sky waits for the main group's (here none)
    qel_refptr<CWorldSky> worldSky = createWorldSky(&world);
    ASSERT_NE(worldSky, nullptr);
    world.think(0.1, 0, 0); // the dome takes the colours of its hour
    world.getCamera()->setRotation(scene->rotation);
    World_AdvancedPaintControl control(&world);

    // Opaque texels in the even columns of eight, clear ones in the odd.
    SVoxelMaterialDesc desc = ReferenceScene::whiteMaterial(canvas.get());
    Array2D<CVector4> texels(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels.get(x, y) = CVector4(0.8f, 0.9f, 0.6f, x % 2 == 0 ? 1.0f : 0.0f);
    desc.diffuse->setAsArrayVec(texels, 4, nullptr);
    qel_refptr<PixelMaterial> plants = mode->createVoxelMaterial3(desc);
    ASSERT_NE(plants, nullptr);
    qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(view.getPort(), plants.get());
    // Upright across the ground in front of the cube, facing the camera.
    const float q[4][3] = {{-4, 0, -2}, {-4, 2, -2}, {4, 2, -2}, {4, 0, -2}};
    for (int v = 3; v >= 0; --v) {
        grow->setVertex(CVector3(q[v][0], q[v][1], q[v][2]), CVector3(0, 0, -1),
                        CVector2(v >= 2 ? 4.0f : 0.0f, v == 1 || v == 2 ? 1.0f : 0.0f), 0xffffffffu);
        grow->nextVertex();
    }
    grow->addQuad(0, 1, 2, 3);
    qel_refptr<TriMesh> wall = grow->createMesh(CQelString(u"plant wall"));
    SystemPort* port = view.getPort();
    port->selectMatrixStack(SystemPort::kModelStack);
    port->loadIdentity();
    SceneInstance* wallInstance = port->addInstance(wall.get(), {}, nullptr, nullptr);

    const auto paint = [&](bool cuts) {
        mode->setFrameCuts(cuts);
        scene->placeCamera();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view.getPort()->paintFrame(time, &control);
        Screen shown;
        shown.read(160, 120);
        return shown;
    };
    for (int i = 0; i < 10; ++i) // the exposure settles on the sky
        paint(true);
    const Screen full = paint(false);
    const Screen cut = paint(true);
    EXPECT_FALSE(mode->lastFrameUsedTwoBuffers());
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(full, cut, &first), 0) << "first at " << first.first << ", " << first.second;
    // The sky shows above the ground, and the wall has holes: along its
    // middle row, lit columns and darker ones behind the holes.
    savePicture(cut, "sky-and-plant-wall.ppm");
    const Screen noSky = paintAgain(true);
    EXPECT_GT(differing(cut, noSky), 160 * 10) << "the sky does not show";
    const auto [x0, y0] = scene->pixelOf(CVector3(-3.0f, 1.0f, -2.0f), 160, 120);
    const auto [x1, y1] = scene->pixelOf(CVector3(3.0f, 1.0f, -2.0f), 160, 120);
    ASSERT_TRUE(x0 >= 0 && x1 < 160 && x0 < x1 && y0 >= 0 && y0 < 120) << x0 << ", " << x1 << ", " << y0;
    int changes = 0;
    for (int x = x0 + 1; x <= x1; ++x)
        changes += std::abs(cut.brightness(x, y0) - cut.brightness(x - 1, y0)) > 20 ? 1 : 0;
    EXPECT_GE(changes, 8) << "the wall shows no holes";

    // The two-buffer path, asked for by a water surface. Behind the camera,
    // where nothing of it is drawn, the frame shows every pixel as the
    // single buffer does; in the view, as the full work gives it.
    auto [behindMesh, behind] = addPool(4.0f, -20.0f, 3.0f, 4.0f, 0.05f);
    const Screen cutBehind = paint(true);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    EXPECT_EQ(differing(cut, cutBehind, &first), 0) << "first at " << first.first << ", " << first.second;
    port->removeInstance(behind);

    auto [poolMesh, pool] = addPool(4.0f, 2.0f, 3.0f, 4.0f, 0.05f);
    const Screen fullTwo = paint(false);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    const Screen cutTwo = paint(true);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    // The full work draws the first buffer into the second with linear
    // sampling, a little off along the quad's diagonal: within one level.
    int apart = 0;
    for (size_t i = 0; i < cutTwo.pixels.size(); ++i)
        apart = std::max(apart, std::abs(int(cutTwo.pixels[i]) - int(fullTwo.pixels[i])));
    EXPECT_LE(apart, 1);
    EXPECT_GT(differing(cutTwo, cut), 100) << "the water does not show";
    savePicture(cutTwo, "sky-plant-wall-water.ppm");

    port->removeInstance(pool);
    port->removeInstance(wallInstance);
    world.setSky(nullptr);
    expectNoGLError("the sky and the plant wall with and without the cuts");
}

// The water reads the G-buffer's position under each of its pixels (for
// its depth colour) at its fragment's texel centre. With the cuts those
// reads take the nearest texel, while the refraction's read of the opaque
// image, off the texel centres, keeps the linear filter: every pixel within
// a level of the full work, whose reads are all linear.
TEST_F(GLDeferredReferenceFrame, TheWaterReadsThePositionsUnderItWithTheNearestTexelAndShowsThePixelsOfTheFullWork)
{
    // What the draws over the opaque image (the transparent part of the
    // two-buffer path) find set for the targets they read.
    struct TransparentDraws : orb::gl::GLDrawWatch {
        int draws = 0, positionsNearest = 0, opaqueImageLinear = 0;
        static GLint minificationOf(CQelBitmap* bitmap)
        {
            auto* texture = dynamic_cast<CGLBitmap*>(bitmap);
            if (!texture)
                return 0;
            GLint bound = 0, filter = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            texture->bind();
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
            glBindTexture(GL_TEXTURE_2D, GLuint(bound));
            return filter;
        }
        void drawn(unsigned, int, int, unsigned, const void*) override
        {
            CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
            if (!g->lastBuffer)
                return;
            ++draws;
            positionsNearest += minificationOf(g->positionTarget.get()) == GL_NEAREST ? 1 : 0;
            opaqueImageLinear += minificationOf(g->lastBuffer) == GL_LINEAR ? 1 : 0;
        }
    };
    const Screen dry = paintAgain(true);
    // Across the cube at half its height: under it the ground and the cube.
    auto [poolMesh, pool] = addPool(-2.5f, -2.5f, 5.0f, 5.0f, 0.5f);
    const auto paintWatched = [&](bool cuts, TransparentDraws& watch) {
        orb::gl::setGLDrawWatch(&watch);
        const Screen shown = paintAgain(cuts);
        orb::gl::setGLDrawWatch(nullptr);
        EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
        return shown;
    };
    TransparentDraws fullDraws, cutDraws;
    const Screen full = paintWatched(false, fullDraws);
    const Screen cut = paintWatched(true, cutDraws);
    savePicture(cut, "water-over-the-cube.ppm");
    EXPECT_GT(differing(dry, cut), 1000) << "the water does not show";
    int apart = 0;
    for (size_t i = 0; i < cut.pixels.size(); ++i)
        apart = std::max(apart, std::abs(int(cut.pixels[i]) - int(full.pixels[i])));
    EXPECT_LE(apart, 1);
    ASSERT_GT(cutDraws.draws, 0);
    EXPECT_EQ(cutDraws.positionsNearest, cutDraws.draws);
    EXPECT_EQ(cutDraws.opaqueImageLinear, cutDraws.draws);
    // The full work (which also draws the opaque image over the second
    // buffer) reads them linear.
    EXPECT_GT(fullDraws.draws, 0);
    EXPECT_EQ(fullDraws.positionsNearest, 0);
    view.getPort()->removeInstance(pool);
    expectNoGLError("the water over the cube");
}

// The refracting water needs the second buffer (a copy of the opaque
// image) only where it can show: a pool beside the view or one behind a wall
// leaves the frame on the single-buffer path, with no copy and every pixel
// of the frame without it (the hidden pool drawn all the same, without the
// occlusion culling, takes the two buffers and passes no pixel); a pool in
// view takes them and shows.
TEST_F(GLDeferredReferenceFrame, WaterBesideTheViewOrBehindAWallTakesNoSecondBufferWhileWaterInViewShows)
{
    SystemPort* port = view.getPort();
    SceneInstance* wall = scene->addBoxInstance(CBox(-1.5f, 0.0f, 3.0f, 1.5f, 2.5f, 3.3f), CQelString(u"wall"));
    orb::gl::GLCallCounter counter;
    // Two frames in a row: the second reads the boxes the first asked.
    const auto settled = [&] {
        paintAgain(true);
        counter.restart();
        return paintAgain(true);
    };
    const Screen dry = settled();
    const uint64_t dryCopies = counter.calls("glCopyTexSubImage2D");
    EXPECT_FALSE(mode->lastFrameUsedTwoBuffers());
    struct Pool {
        const char* where;
        float x0, z0, w, d, y;
        bool shows;
    };
    const Pool pools[] = {
        {"beside the view", -25.0f, -1.0f, 4.0f, 3.0f, 0.5f, false},
        {"behind the wall", -0.5f, 4.5f, 1.0f, 1.0f, 0.3f, false},
        {"over the cube", -2.5f, -2.5f, 5.0f, 5.0f, 0.5f, true},
    };
    std::pair<int, int> first(-1, -1);
    for (const Pool& p : pools) {
        auto [poolMesh, pool] = addPool(p.x0, p.z0, p.w, p.d, p.y);
        const Screen shown = settled();
        const uint64_t copies = counter.calls("glCopyTexSubImage2D");
        EXPECT_EQ(mode->lastFrameUsedTwoBuffers(), p.shows) << p.where;
        if (p.shows) {
            EXPECT_GT(copies, dryCopies) << p.where;
            EXPECT_GT(differing(dry, shown), 1000) << p.where;
        } else {
            EXPECT_EQ(copies, dryCopies) << p.where;
            EXPECT_EQ(differing(dry, shown, &first), 0) << p.where << ": first at " << first.first << ", " << first.second;
        }
        if (std::string_view(p.where) == "behind the wall") {
            port->setOcclusionCulling(false);
            counter.restart();
            const Screen drawn = paintAgain(true);
            EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
            EXPECT_GT(counter.calls("glCopyTexSubImage2D"), dryCopies);
            EXPECT_EQ(differing(dry, drawn, &first), 0) << "first at " << first.first << ", " << first.second;
            port->setOcclusionCulling(true);
        }
        port->removeInstance(pool);
    }
    EXPECT_GT(brightness(CVector3(-0.5f, 0.5f, 0.0f)), 60); // lit, not black frames
    port->removeInstance(wall);
    expectNoGLError("pools in and out of view");
}

// The shading drawn without the fog where the fog cannot reach: with the
// fog off (the driver then holds the range 10000 to 20000, beyond the far
// plane) the frame with the cuts draws every shaded material through its
// fog-free twin, the frame without them never, and both show the same
// pixels; a fog within the view keeps the programs with the fog, which then shows, and every pixel as the full
// work gives it.
TEST_F(GLDeferredReferenceFrame, TheShadingLeavesTheFogOutOnlyWhereItCannotReach)
{
    auto counts = shadingApplications();
    const Screen clear = paintAgain(true);
    ShadingApplications applied = shadingApplicationsSince(counts);
    EXPECT_GT(applied.interfaces, 0);
    EXPECT_EQ(applied.twin, applied.all); // every shaded material through its twin
    counts = shadingApplications();
    const Screen full = paintAgain(false);
    applied = shadingApplicationsSince(counts);
    EXPECT_GT(applied.all, 0);
    EXPECT_EQ(applied.twin, 0);
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(full, clear, &first), 0) << "first at " << first.first << ", " << first.second;

    const Screen fullFog = paintAgain(false, true);
    counts = shadingApplications();
    const Screen cutFog = paintAgain(true, true);
    applied = shadingApplicationsSince(counts);
    EXPECT_GT(applied.all, 0);
    EXPECT_EQ(applied.twin, 0);
    EXPECT_EQ(differing(fullFog, cutFog), 0);
    EXPECT_GT(differing(fullFog, clear), 1000); // the fog shows
    expectNoGLError("frames with and without the fog");
}

// Terrain blocks (coloured texture, coloured vertices) and a plant wall with
// holes (alpha-tested, coloured) beside the reference cube, whose material
// has a specular colour. The composed shading draws the terrain and the
// plants once, in the G-buffer, and shades them in one screen-wide draw; the
// cube stays in the shading pass. With and without a fog in the view, every
// pixel within two levels of the shading pass drawing every material.
TEST_F(GLDeferredReferenceFrame, ComposedTerrainAndPlantsShowThePixelsOfTheirShadingPassDrawnOnce)
{
    ComposedBlocks blocks = composedBlocks(false);
    ASSERT_NE(blocks.wall, nullptr);

    // The draws of the shading stage, between its marker and the next, and
    // the composition's stages (the shading's draws go on after one).
    struct ShadingDraws : orb::gl::GLDrawWatch {
        bool shading = false;
        int count = 0, compositions = 0;
        void drawn(unsigned, int, int, unsigned, const void*) override { count += shading ? 1 : 0; }
    } draws;
    orb::gl::setGLDrawWatch(&draws);
    mode->setStageMarker([&](EDeferredStage stage) {
        draws.shading = stage == EDeferredStage::Shading;
        draws.compositions += stage == EDeferredStage::Composition ? 1 : 0;
    });
    struct Painted {
        Screen screen;
        int shadingDraws = 0, compositions = 0;
    };
    const auto paint = [&](bool composed, bool fog) {
        mode->setComposedShading(composed);
        draws.count = 0;
        draws.compositions = 0;
        Painted painted;
        painted.screen = paintAgain(true, fog);
        painted.shadingDraws = draws.count;
        painted.compositions = draws.compositions;
        EXPECT_EQ(mode->lastFrameComposed(), composed);
        return painted;
    };
    // The cube and the plane alone.
    const int cubeDraws = paint(false, false).shadingDraws;
    addComposedBlocks(blocks);
    for (const bool fog : {false, true}) {
        SCOPED_TRACE(fog ? "with the fog" : "without the fog");
        Painted twoPass = paint(false, fog);
        Painted composed = paint(true, fog);
        EXPECT_GE(cubeDraws, 1);
        EXPECT_GE(twoPass.shadingDraws, cubeDraws + 2); // the blocks and the wall drawn again
        EXPECT_EQ(composed.shadingDraws, cubeDraws);
        EXPECT_EQ(twoPass.compositions, 0);
        EXPECT_EQ(composed.compositions, 1);
        const Apart a = apart(twoPass.screen, composed.screen);
        EXPECT_LE(a.largest, 2) << "at " << a.at.first << ", " << a.at.second << " (" << a.channels
                                << " channels apart)";
        savePicture(composed.screen, fog ? "composed-fog.ppm" : "composed.ppm");
        savePicture(twoPass.screen, fog ? "twopass-fog.ppm" : "twopass.ppm");
        // The blocks are lit and coloured, not black or the fog alone.
        const auto [bx, by] = scene->pixelOf(CVector3(2.0f, 1.0f, 0.0f), 160, 120);
        ASSERT_TRUE(bx >= 0 && bx < 160 && by >= 0 && by < 120) << bx << ", " << by;
        EXPECT_GT(composed.screen.brightness(bx, by), 60);
    }
    mode->setStageMarker(nullptr);
    orb::gl::setGLDrawWatch(nullptr);
    mode->setComposedShading(true);
    removeComposedBlocks(blocks);
    expectNoGLError("composed and two-pass frames");
}

// The sun alone in the light pass writes the composed shading beside its
// light results, and the composition's own draw is left out; with the point
// light on as well the composition draws after the sky as before. Each frame
// against the same moment with the sun composing switched off: with and
// without the fog, on the single buffer and on the water's two-buffer path
// (the light targets cleared first and the sun added), every channel within
// two levels, and the blocks lit and coloured.
TEST_F(GLDeferredReferenceFrame, TheSunWritingTheComposedShadingShowsThePixelsOfTheCompositionDrawnAfterIt)
{
    ComposedBlocks blocks = composedBlocks(true);
    ASSERT_NE(blocks.wall, nullptr);
    // The game's sky paints itself behind what is drawn; one that paints the
    // whole view keeps the composition after it.
    sky = new ReferenceSky(canvas.get(), true);
    int compositions = 0;
    mode->setStageMarker([&](EDeferredStage stage) { compositions += stage == EDeferredStage::Composition ? 1 : 0; });
    const CVector3 pointColour = scene->point->getColor();
    struct Case {
        bool point, fog, pool;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false},
                         Case{true, true, false}, Case{false, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(std::string(c.point ? "sun and point light" : "sun alone") + (c.fog ? ", fog" : "") +
                     (c.pool ? ", water" : ""));
        scene->point->setColor(c.point ? pointColour : CVector3(0.0f, 0.0f, 0.0f));
        SceneInstance* pool = nullptr;
        qel_refptr<TriMesh> poolMesh;
        if (c.pool)
            std::tie(poolMesh, pool) = addPool(-6.0f, 4.0f, 4.0f, 3.0f, 0.3f);
        mode->setSunComposition(false);
        compositions = 0;
        const Screen separate = paintAgain(true, c.fog);
        EXPECT_FALSE(mode->lastFrameComposedBySun());
        EXPECT_TRUE(mode->lastFrameComposed());
        EXPECT_EQ(compositions, 1);
        mode->setSunComposition(true);
        compositions = 0;
        const Screen fused = paintAgain(true, c.fog);
        EXPECT_EQ(mode->lastFrameComposedBySun(), !c.point);
        EXPECT_TRUE(mode->lastFrameComposed());
        EXPECT_EQ(compositions, c.point ? 1 : 0);
        EXPECT_EQ(mode->lastFrameUsedTwoBuffers(), c.pool);
        const Apart a = apart(separate, fused);
        EXPECT_LE(a.largest, 2) << "at " << a.at.first << ", " << a.at.second << " (" << a.channels
                                << " channels apart)";
        const auto [bx, by] = scene->pixelOf(CVector3(2.0f, 1.0f, 0.0f), 160, 120);
        EXPECT_GT(fused.brightness(bx, by), 40);
        savePicture(fused, "sun-composed.ppm");
        if (pool)
            view.getPort()->removeInstance(pool);
    }
    // The fog shows in the fused frame: not the frame without it.
    scene->point->setColor(CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(apart(paintAgain(true, true), paintAgain(true, false)).channels, 1000);
    scene->point->setColor(pointColour);
    mode->setStageMarker(nullptr);
    removeComposedBlocks(blocks);
    expectNoGLError("frames with the sun composing");
}

// The farthest fog depth of a projection: its far plane for a perspective
// one, 1 for an orthographic one, no bound for any other.
TEST_F(GLDeferredFrame, TheFarthestFogDepthIsThatOfTheProjection)
{
    canvas->setMatrixMode(1);
    canvas->pushMatrix();
    struct Case {
        float fov, aspect, nearPlane, farPlane;
    };
    for (const Case& c : {Case{60.0f, 1.333f, 1.0f, 32.0f}, Case{90.0f, 1.0f, 0.1f, 4096.0f},
                          Case{45.0f, 1.777f, 0.5f, 20000.0f}}) {
        canvas->loadIdentity();
        canvas->perspective(c.fov, c.aspect, c.nearPlane, c.farPlane);
        EXPECT_NEAR(AdvancedShader_Shader::farthestFogDepth(canvas->getProjectionTransform()), c.farPlane,
                    c.farPlane * 0.01f); // the float matrix's own far plane
    }
    canvas->loadIdentity();
    canvas->ortho(0.0f, 160.0f, 0.0f, 120.0f, -1.0f, 1000.0f);
    EXPECT_EQ(AdvancedShader_Shader::farthestFogDepth(canvas->getProjectionTransform()), 1.0f);
    CMatrix skewed = canvas->getProjectionTransform();
    skewed.set(3, 2, 0.5f);
    EXPECT_TRUE(std::isinf(AdvancedShader_Shader::farthestFogDepth(skewed)));
    canvas->popMatrix();
    canvas->setMatrixMode(0);
}

// With the cuts the sun's light replaces the light targets' clear: whatever
// the targets held before (here a bright junk value over all of them, the
// background included), the frame shows every pixel as the full work does.
// So too on the two-buffer path that a water surface in the view asks for
// (the full work draws the first buffer into the second with linear
// sampling there: within one level).
TEST_F(GLDeferredReferenceFrame, TheSunReplacingTheLightTargetsClearLeavesEveryPixelAsTheFullWorkGivesIt)
{
    CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
    const auto fillLightTargets = [&] {
        ASSERT_NE(g->lightFBO, nullptr);
        g->lightFBO->bind();
        g->lightFBO->setDrawBuffers({0, 1});
        glClearColor(3.0f, 2.0f, 5.0f, 7.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        CFrameBufferObject::unbind();
        CFrameBufferObject::restoreDrawBuffer();
    };
    const Screen full = paintAgain(false);
    EXPECT_FALSE(mode->lastLightPassReplacedClear());
    fillLightTargets();
    const Screen cut = paintAgain(true);
    EXPECT_TRUE(mode->lastLightPassReplacedClear());
    EXPECT_FALSE(mode->lastFrameUsedTwoBuffers());
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(full, cut, &first), 0) << "first at " << first.first << ", " << first.second;
    EXPECT_GT(brightness(CVector3(-0.5f, 0.5f, 0.0f)), 60);

    auto [poolMesh, pool] = addPool(-2.5f, -2.5f, 5.0f, 5.0f, 0.5f);
    const Screen fullTwo = paintAgain(false);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    EXPECT_FALSE(mode->lastLightPassReplacedClear());
    fillLightTargets();
    const Screen cutTwo = paintAgain(true);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    EXPECT_TRUE(mode->lastLightPassReplacedClear());
    EXPECT_GT(differing(cut, cutTwo), 1000) << "the water does not show";
    int apart = 0;
    for (size_t i = 0; i < cutTwo.pixels.size(); ++i)
        apart = std::max(apart, std::abs(int(cutTwo.pixels[i]) - int(fullTwo.pixels[i])));
    EXPECT_LE(apart, 1);
    savePicture(cutTwo, "sun-replacing-the-clear-water.ppm");
    view.getPort()->removeInstance(pool);
    expectNoGLError("frames with and without the cuts");
}

// With the cuts the G-buffer's clear leaves the normal target, which
// nothing reads where no geometry stands, as the last frame wrote it:
// whatever the G-buffer's colour targets held before (here junk over all
// of them, a position far beyond the focus, which the depth of field would
// blur, and the clamped normals), the frame shows every pixel as the full
// clear gives it. So too with a water surface beyond the plane's edge, which
// reads the position behind it (nothing there) for its depth colour.
TEST_F(GLDeferredReferenceFrame, TheGBuffersClearWithoutTheNormalsLeavesEveryPixelAsTheFullClearGivesIt)
{
    CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
    ASSERT_GT(mode->getHDRChain()->getFrameValues().depthOfFieldStrength, 0.01f);
    const auto fillGBuffer = [&] {
        ASSERT_NE(g->gbufferFBO, nullptr);
        g->gbufferFBO->bind();
        g->gbufferFBO->setDrawBuffers({0, 1, 2});
        glClearColor(300.0f, 200.0f, 500.0f, 7.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        CFrameBufferObject::unbind();
        CFrameBufferObject::restoreDrawBuffer();
    };
    const auto apart = [](const Screen& a, const Screen& b) {
        int most = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
        return most;
    };
    // A G-buffer target's texel as floats.
    const auto texel = [&](int attachment, int x, int y) {
        std::array<float, 4> value{};
        g->gbufferFBO->bind();
        glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, value.data());
        CFrameBufferObject::unbind();
        CFrameBufferObject::restoreDrawBuffer();
        glReadBuffer(GL_BACK);
        return value;
    };
    // The view's top rows show no geometry (beyond the plane's far edge).
    const Screen full = paintAgain(false);
    fillGBuffer();
    const Screen cut = paintAgain(true);
    EXPECT_FALSE(mode->lastFrameUsedTwoBuffers());
    std::pair<int, int> first(-1, -1);
    EXPECT_EQ(differing(full, cut, &first), 0) << "first at " << first.first << ", " << first.second;
    // There the normal target kept the junk, the position took the clear.
    EXPECT_EQ(texel(1, 2, 118), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(texel(0, 2, 118), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_GT(brightness(CVector3(-0.5f, 0.5f, 0.0f)), 60);

    auto [poolMesh, pool] = addPool(-3.0f, 9.0f, 6.0f, 5.0f, 0.0f);
    const Screen fullTwo = paintAgain(false);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    fillGBuffer();
    const Screen cutTwo = paintAgain(true);
    EXPECT_TRUE(mode->lastFrameUsedTwoBuffers());
    EXPECT_GT(differing(cut, cutTwo), 300) << "the water does not show";
    // The full work draws the first buffer into the second with linear
    // sampling there: within one level.
    EXPECT_LE(apart(fullTwo, cutTwo), 1);
    savePicture(cutTwo, "gbuffer-clear-water-beyond-the-plane.ppm");
    view.getPort()->removeInstance(pool);
    expectNoGLError("frames with the G-buffer's clear without the normals");
}

// The sun alone (the point light dark), low in the +x direction: the cube
// casts its shadow towards -x onto the ground, which is darker there than
// at the same distance beside the shadow.
TEST_F(GLDeferredFrame, TheSunCastsTheCubesShadowOnTheGround)
{
    qel_refptr<ReferenceSky> sky = new ReferenceSky(canvas.get());
    ReferenceScene scene(canvas.get(), view.getPort(), mode);
    scene.point->setColor(CVector3(0.0f, 0.0f, 0.0f));
    scene.sun->setColor(CVector3(1.0f, 1.0f, 1.0f));
    scene.sun->setPosition(CVector3(1.0f, 1.0f, 0.0f));
    Screen screen;
    for (int i = 0; i < 20; ++i) {
        scene.placeCamera();
        screen = frame(sky.get(), 160, 120);
    }
    savePicture(screen, "sun-shadow.ppm");
    auto brightness = [&](const CVector3& world) {
        const auto [x, y] = scene.pixelOf(world, 160, 120);
        EXPECT_TRUE(x >= 0 && x < 160 && y >= 0 && y < 120) << x << ", " << y;
        return screen.brightness(std::clamp(x, 0, 159), std::clamp(y, 0, 119));
    };
    const int shadowed = brightness(CVector3(-1.0f, 0.0f, 0.0f));
    const int beside = brightness(CVector3(-1.0f, 0.0f, -1.5f));
    EXPECT_GT(beside, 60);
    EXPECT_LT(shadowed + 30, beside);
    expectNoGLError("sun shadow");
}

// The scene made four times as bright (lights and sky): the first
// tone-mapped frames are brighter, then the exposure adapts and the frame
// darkens again, keeping the lit face above the shadowed ground above the
// sky. (Tone mapping keys a brighter scene somewhat brighter, so it does not
// return to the old look exactly.)
TEST_F(GLDeferredFrame, ToneMappingAdaptsTheExposureToABrighterScene)
{
    ReferenceScene scene(canvas.get(), view.getPort(), mode);
    const CVector3 litFace(-0.5f, 0.5f, 0.0f), shadowed(2.0f, 0.0f, 0.0f);
    auto brightness = [&](const Screen& screen, const CVector3& world) {
        const auto [x, y] = scene.pixelOf(world, 160, 120);
        return screen.brightness(std::clamp(x, 0, 159), std::clamp(y, 0, 119));
    };
    std::vector<Screen> frames;
    for (const float scale : {1.0f, 4.0f}) {
        qel_refptr<ColourBackground> sky =
            new ColourBackground(canvas.get(), CVector4(0.1f * scale, 0.1f * scale, 0.1f * scale, 1.0f));
        scene.point->setColor(CVector3(scale, scale, scale));
        scene.sun->setColor(CVector3(0.25f * scale, 0.25f * scale, 0.25f * scale));
        for (int i = 0; i < 80; ++i) {
            scene.placeCamera();
            Screen screen = frame(sky.get(), 160, 120);
            if (i == 0 || i == 79)
                frames.push_back(screen);
        }
    }
    const Screen& settled = frames[1];
    const Screen& switched = frames[2];
    const Screen& adapted = frames[3];
    savePicture(adapted, "tone-mapped.ppm");
    const int skyX = 80, skyY = 115; // the background above the scene
    EXPECT_GT(switched.brightness(skyX, skyY), settled.brightness(skyX, skyY) + 60);
    EXPECT_LT(adapted.brightness(skyX, skyY) + 60, switched.brightness(skyX, skyY));
    EXPECT_LT(brightness(adapted, shadowed) + 100, brightness(switched, shadowed));
    EXPECT_GT(brightness(adapted, litFace), brightness(adapted, shadowed) + 30);
    EXPECT_GT(brightness(adapted, shadowed), adapted.brightness(skyX, skyY) + 30);
    expectNoGLError("tone-mapped frames");
}

// What marks the sun's maps for redrawing, through the game's own pieces:
// the far terrain mesh as its job makes it (its material from this render
// mode) lies over the maps, yet casts no shadow, so neither its first
// placing nor a rebuild marks them; a shadow-casting mesh placed there
// does.
TEST_F(GLDeferredFrame, AFarMeshOverTheSunMapsLeavesThemCleanWhereACasterPlacedThereMarksThem)
{
    qel_refptr<ReferenceSky> sky = new ReferenceSky(canvas.get());
    ReferenceScene scene(canvas.get(), view.getPort(), mode);
    scene.sun->setColor(CVector3(1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 4; ++i) {
        scene.placeCamera();
        frame(sky.get(), 160, 120);
    }
    CAdvancedLight* sun = scene.sun->getAdvancedLight();
    ASSERT_NE(sun, nullptr);
    ASSERT_EQ(sun->getSurfaceCount(), 2); // the near and the far map
    const auto dirtyMaps = [&] {
        int dirty = 0;
        for (int i = 0; i < sun->getSurfaceCount(); ++i)
            dirty += sun->getSurface(i)->isDirty() ? 1 : 0;
        return dirty;
    };
    ASSERT_EQ(dirtyMaps(), 0);

    // The far data of the big segment at the origin: flat at height 0,
    // over (0, 0)-(256, 256), with its mesh texture.
    qel_refptr<COzeFarData> far = new COzeFarData(CIntBox(), CIVector2(0, 0), nullptr);
    far->allocateArrays();
    for (int j = 0; j < COzeFarData::kSamples; ++j)
        for (int i = 0; i < COzeFarData::kSamples; ++i) {
            far->m_heights.get(i, j) = 0;
            unsigned char* normal = &far->m_normals[(j * COzeFarData::kSamples + i) * 3];
            normal[0] = 127;
            normal[1] = 255;
            normal[2] = 127;
        }
    qel_refptr<CQelBitmap> texture = canvas->CreateCBitmap();
    texture->setSize(4, 4, 3);
    texture->fill(CVector4(0.5f, 0.6f, 0.4f, 1.0f));
    far->m_meshTexture = new CBitmapReference(nullptr, nullptr, texture.get());
    for (int build = 0; build < 2; ++build) { // placed, then rebuilt in place
        SCOPED_TRACE(build == 0 ? "placed" : "rebuilt");
        qel_refptr<COzeCreateMeshJob> job =
            new COzeCreateMeshJob(far.get(), nullptr, nullptr, nullptr, nullptr, nullptr, view.getPort());
        job->executeJob(0, 0);
        job->finishJob();
        ASSERT_NE(far->m_meshInstance, nullptr);
        auto* terrain = dynamic_cast<TriMesh*>(job->getMesh()->getLevelMeshes(0).front().get());
        ASSERT_NE(terrain, nullptr);
        ASSERT_GT(terrain->getPartCount(), 0); // drawn with the mode's far terrain material
        EXPECT_EQ(dirtyMaps(), 0);
    }

    // A shadow-casting cube on the far terrain, 2 units from the scene's.
    view.getPort()->selectMatrixStack(SystemPort::kModelStack);
    view.getPort()->loadIdentity();
    view.getPort()->translate(2.0f, 0.0f, 2.0f);
    SceneInstance* caster = view.getPort()->addInstance(scene.mesh.get(), {}, nullptr, nullptr);
    view.getPort()->loadIdentity();
    EXPECT_EQ(dirtyMaps(), 2);
    view.getPort()->removeInstance(caster);
    far->removeMeshInstance();
    expectNoGLError("far mesh and caster");
}

// "Sky Shadow Update" and a creature: a mesh placed at the monsters' level
// (as the session places a creature's skins) marks the point light's maps
// whatever the setting; the sun's only at "SM_WORLD_AND_MONSTERS" (2), and
// below it the sun's maps leave it out, so it throws no shadow on the ground.
TEST_F(GLDeferredFrame, OnlyTheMonstersSettingPutsACreatureIntoTheSunsMaps)
{
    const auto dirtyMaps = [](CAdvancedLight* light) {
        int dirty = 0;
        for (int i = 0; i < light->getSurfaceCount(); ++i)
            dirty += light->getSurface(i)->isDirty() ? 1 : 0;
        return dirty;
    };
    for (const int32_t update : {0, 2}) {
        SCOPED_TRACE("Sky Shadow Update " + std::to_string(update));
        settings.skyShadowMapUpdate = update;
        qel_refptr<ReferenceSky> sky = new ReferenceSky(canvas.get());
        ReferenceScene scene(canvas.get(), view.getPort(), mode);
        scene.point->setColor(CVector3(0.02f, 0.02f, 0.02f));
        scene.sun->setColor(CVector3(1.0f, 1.0f, 1.0f));
        scene.sun->setPosition(CVector3(1.0f, 1.0f, 0.0f));
        for (int i = 0; i < 20; ++i) {
            scene.placeCamera();
            frame(sky.get(), 160, 120);
        }
        CAdvancedLight* sun = scene.sun->getAdvancedLight();
        CAdvancedLight* point = scene.point->getAdvancedLight();
        ASSERT_NE(sun, nullptr);
        ASSERT_NE(point, nullptr);
        ASSERT_EQ(dirtyMaps(sun), 0);
        ASSERT_EQ(dirtyMaps(point), 0);

        // The scene's mesh again, as a creature, 2.5 units along z.
        view.getPort()->selectMatrixStack(SystemPort::kModelStack);
        view.getPort()->loadIdentity();
        view.getPort()->translate(0.0f, 0.0f, 2.5f);
        SceneInstance* creature =
            view.getPort()->addInstance(scene.mesh.get(), TMeshDescription{kMonsterMeshMode, -1, -1.0f}, nullptr,
                                        nullptr);
        view.getPort()->loadIdentity();
        EXPECT_GT(dirtyMaps(point), 0);
        EXPECT_EQ(dirtyMaps(sun), update > 1 ? 2 : 0);

        // A world mesh placed on the other side marks the sun's maps over
        // the whole ground (its box holds the plane): they are redrawn,
        // the creature's place with them.
        view.getPort()->translate(0.0f, 0.0f, -2.5f);
        SceneInstance* world = view.getPort()->addInstance(scene.mesh.get(), {}, nullptr, nullptr);
        view.getPort()->loadIdentity();
        EXPECT_EQ(dirtyMaps(sun), 2);
        Screen screen;
        for (int i = 0; i < 6; ++i) {
            scene.placeCamera();
            screen = frame(sky.get(), 160, 120);
        }
        const auto brightness = [&](const CVector3& world) {
            const auto [x, y] = scene.pixelOf(world, 160, 120);
            EXPECT_TRUE(x >= 0 && x < 160 && y >= 0 && y < 120) << x << ", " << y;
            return screen.brightness(std::clamp(x, 0, 159), std::clamp(y, 0, 119));
        };
        // Where the creature's shadow falls, against the lit ground beside
        // it; the world's cube shadows the ground at either value.
        const int underCreature = brightness(CVector3(-1.0f, 0.0f, 2.5f));
        const int beside = brightness(CVector3(-1.0f, 0.0f, 1.25f));
        EXPECT_GT(beside, 60);
        if (update > 1)
            EXPECT_LT(underCreature + 30, beside);
        else
            EXPECT_NEAR(underCreature, beside, 20);
        EXPECT_LT(brightness(CVector3(-1.0f, 0.0f, 0.0f)) + 30, beside);
        savePicture(screen, update > 1 ? "sun-with-monsters.ppm" : "sun-world-only.ppm");
        view.getPort()->removeInstance(world);
        view.getPort()->removeInstance(creature);
        expectNoGLError("creature under the sun");
    }
}
