// Voxel blocks meshed by the block mesh job (the test mesher paints listed
// boxes through the block's painters) and drawn by the system port through
// the multitexture render mode on the test window: a cube of a flat-coloured
// material covers its screen rectangle in its colour, its water mesh shows
// apart from it in the water colour (the far view's water takes its
// material), and an empty block draws nothing.
// Through the game's deferred mode a block's pools hand their buffers the
// compact layout and draw the cube as the decoded layout does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "engine/DeferredRenderMode.h"
#include "engine/DeferredVertexBlaster.h"
#include "engine/IntLight.h"
#include "gl/GLApi.h"
#include "gl/GLSeam.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureObject.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/deferred/DrawAbleSurface.h"
#include "gl/VBOBuffer.h"
#include "math/Vector.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "support/GLGameSceneFixture.h"
#include "support/HeldPoolWorker.h"
#include "support/MultiTexturePort.h"
#include "support/RecordingEntityControl.h"
#include "support/RecordingVoxelJobFactory.h"
#include "support/ReferenceScene.h"
#include "support/WorkingSetBlockJob.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/mesh/ColourCallbacks.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

using namespace scenemanager;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

// The deferred geometry of a level's first part of a block's solid mesh;
// null while the mesh or the level's geometry is not made.
DeferredVertexBlaster* levelPartGeometry(LODMesh* solid, int level)
{
    auto* mesh = solid ? dynamic_cast<TriMesh*>(solid->getLevelMeshes(level).at(0).get()) : nullptr;
    return mesh ? dynamic_cast<DeferredVertexBlaster*>(mesh->getPart(0)->collection.get()) : nullptr;
}

// Puts the game's geometry budget back when a test that set its own ends.
struct GeometryBudgetRestore {
    ~GeometryBudgetRestore()
    {
        DeferredVertexBlaster_Controller::instance().setBudget(kDeferredGeometryBudget, kDeferredIdleSeconds);
    }
};

constexpr float kFieldOfView = 60.0f;
const CIVector3 kBlock(0, 0, 0);
const CIVector2 kBigSegment(0, 0);
constexpr int32_t kSolidMaterial = 1;
constexpr int32_t kWaterMaterial = 2;
constexpr int32_t kNearMaterial = 3;
const CVector3 kNearColour(0.0f, 1.0f, 0.0f);
const CVector3 kSolidColour(1.0f, 0.0f, 0.0f);
const CVector3 kWaterColour(0.0f, 0.25f, 1.0f);
// The solid cube: cells 56..71 x 24..39 x 56..71 (14..18, 6..10, 14..18 m);
// the water cube: cells 24..31 x 24..31 x 56..63 (6..8, 6..8, 14..16 m).
const CIVector3 kSolidCell(56, 24, 56);
constexpr int32_t kSolidEdge = 16;
const CIVector3 kWaterCell(24, 24, 56);
constexpr int32_t kWaterEdge = 8;
// The camera looks along +z from here.
const CVector3 kCamera(12.0f, 8.0f, 2.0f);
const uint8_t kBackground[3] = {64, 64, 64};

struct Pixel {
    int r, g, b;
};

// What a flat colour becomes in a pool's compressed vertices (4, 5 and 4
// bits of red, green and blue).
Pixel pooled(const CVector3& colour)
{
    const uint32_t c = decodeVertexColour(encodeVertexColour(colorToRGBA(CVector4(colour.x, colour.y, colour.z, 1))));
    return Pixel{int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
}

// Within one level of the expected colour.
void expectColour(const Pixel& p, const Pixel& expected, const char* what)
{
    EXPECT_NEAR(p.r, expected.r, 1) << what;
    EXPECT_NEAR(p.g, expected.g, 1) << what;
    EXPECT_NEAR(p.b, expected.b, 1) << what;
}

// The window's pixels after a frame (origin bottom left).
struct Screen {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kGLTestWidth) * kGLTestHeight * 4);
    void read() { glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); }
    Pixel at(int x, int y) const
    {
        const uint8_t* p = &pixels[(size_t(y) * kGLTestWidth + size_t(x)) * 4];
        return Pixel{p[0], p[1], p[2]};
    }
    bool background(int x, int y) const
    {
        const Pixel p = at(x, y);
        return p.r == kBackground[0] && p.g == kBackground[1] && p.b == kBackground[2];
    }
    // Pixels whose colour differs from the other frame's.
    int differingPixels(const Screen& other) const
    {
        int differ = 0;
        for (int y = 0; y < kGLTestHeight; ++y)
            for (int x = 0; x < kGLTestWidth; ++x) {
                const Pixel a = at(x, y), b = other.at(x, y);
                differ += a.r == b.r && a.g == b.g && a.b == b.b ? 0 : 1;
            }
        return differ;
    }
    // Pixels not of the background.
    int drawnPixels() const
    {
        int drawn = 0;
        for (int y = 0; y < kGLTestHeight; ++y)
            for (int x = 0; x < kGLTestWidth; ++x)
                drawn += background(x, y) ? 0 : 1;
        return drawn;
    }
};

// The window pixel (origin bottom left) of a world point seen from the
// camera.
void project(const CVector3& world, int& x, int& y, const CVector3& camera = kCamera)
{
    const CVector3 p = world - camera;
    const float f = 1.0f / std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(kGLTestWidth) / float(kGLTestHeight);
    x = int((f / aspect * p.x / p.z + 1.0f) * 0.5f * float(kGLTestWidth));
    y = int((f * p.y / p.z + 1.0f) * 0.5f * float(kGLTestHeight));
}

// The screen rectangle of the front face (lowest z) of a cube of cells.
struct Rect {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
Rect frontFace(const CIVector3& cell, int32_t edge, const CVector3& camera = kCamera)
{
    const float v = 0.25f;
    Rect r{};
    project(CVector3(float(cell.x) * v, float(cell.y) * v, float(cell.z) * v), r.x0, r.y0, camera);
    project(CVector3(float(cell.x + edge) * v, float(cell.y + edge) * v, float(cell.z) * v), r.x1, r.y1, camera);
    return r;
}

// Opens a new world in the folder drawn over the port, with the block jobs
// run by the factory; the job factory it replaced.
COzeVoxelJobFactory* openBlockWorld(qel_refptr<COstrelController>& controller,
                                    scenetest::RecordingEntityControl* entities, SystemPort* port,
                                    SOstrelTablesSetup setup, testsupport::TempFolder& folder,
                                    scenetest::RecordingFactory& factory)
{
    rememberMainThread();
    COzeVoxelJobFactory* previous = COzeRootNode::getJobFactory();
    setup.previewFolder = folder.wide("lowres/");
    static const int32_t cell[2] = {128, 128};
    controller = new COstrelController(nullptr, entities, port, cell, setup);
    EXPECT_EQ(controller->loadWorld(folder.wide("maps/W.ozemap")), 1); // a new world
    COzeCreateVoxelArray::releaseShared();
    COzeRootNode::setJobFactory(&factory);
    return previous;
}

// Drops the world and puts the previous job factory back.
void closeBlockWorld(qel_refptr<COstrelTerrain>& terrain, qel_refptr<COstrelController>& controller,
                     COzeVoxelJobFactory* previous)
{
    terrain = nullptr;
    controller = nullptr;
    COzeCreateVoxelArray::releaseShared();
    COzeRootNode::setJobFactory(previous);
}

class GLVoxelBlock : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(folder.path().empty());
        rig = std::make_unique<scenetest::MultiTexturePort>();
        SOstrelTablesSetup setup;
        setup.renderMode = rig->mode.get();
        setup.canvas = rig->canvas.get();
        setup.loadBitmap = [](const CQelString&) { return qel_refptr<CQelBitmap>(); };
        m_previousFactory = openBlockWorld(controller, entities.get(), &rig->port, setup, folder, factory);

        // Untextured voxel materials of the mode: the solid one (kind 0) and
        // the water one (kind 3), each with a flat colour.
        COstrelTables* t = controller->getTables();
        TOstrelGlobalMaterialInfo solid;
        solid.FileName = u"none";
        solid.TwoSided = false;
        solid.Shader = 0;
        TOstrelGlobalMaterialInfo water = solid;
        water.Shader = 3;
        useMaterial(kSolidMaterial, t->createGlobalMaterial(solid), kSolidColour);
        useMaterial(kWaterMaterial, t->createGlobalMaterial(water), kWaterColour);
        terrain = new COstrelTerrain(nullptr, nullptr, nullptr, controller.get());
        controller->createTerrainSegment(kBigSegment);
    }
    void TearDown() override
    {
        closeBlockWorld(terrain, controller, m_previousFactory);
        rig.reset();
        GLTest::TearDown();
    }
    void useMaterial(int32_t material, int32_t global, const CVector3& colour)
    {
        ASSERT_GE(global, 0);
        ASSERT_NE(controller->getTables()->getGlobalMaterial(global)->renderMaterial, nullptr);
        COstrelMaterialInfo* info = controller->getTables()->getMaterialInfo(material);
        info->globalMaterial = global;
        info->colourCallback = new CFlatColorMaterialCallback(controller.get(), colour);
        info->usesVertexColor = true;
    }
    // Meshes the block with what the script lists and paints one frame.
    Screen meshAndPaint()
    {
        EXPECT_TRUE(controller->runBlockJobNow(kBlock, 0));
        return paint();
    }
    // Paints one frame seen from the camera; with a count, the fragments
    // that passed the depth test go there.
    Screen paint(GLuint* passed = nullptr, const CVector3& camera = kCamera)
    {
        CQelCanvas* canvas = rig->canvas.get();
        canvas->setMatrixMode(1);
        canvas->loadIdentity();
        canvas->perspective(kFieldOfView, float(kGLTestWidth) / float(kGLTestHeight), 0.5f, 60.0f);
        canvas->setMatrixMode(0);
        canvas->loadIdentity();
        canvas->translate(CVector3() - camera);
        // Full ambient light and no lamps: the lit forward shaders then show
        // a vertex colour as it is.
        canvas->setAmbientLight(CVector4(1.0f, 1.0f, 1.0f, 1.0f));
        SystemPort& port = rig->port;
        port.selectMatrixStack(SystemPort::kViewStack);
        port.loadIdentity();
        port.setPerspective(kFieldOfView, 0.0f, 0.5f, 60.0f);
        port.translateVector(CVector3() - camera);
        // As the world's frame does: levels of detail measure from the camera.
        port.computeCameraFrame();
        port.setReferencePosition(camera);
        port.selectMatrixStack(SystemPort::kModelStack);
        glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GLuint query = 0;
        if (passed) {
            glGenQueries(1, &query);
            glBeginQuery(GL_SAMPLES_PASSED, query);
        }
        port.paintFrame(time += 0.05, nullptr);
        if (passed) {
            glEndQuery(GL_SAMPLES_PASSED);
            glGetQueryObjectuiv(query, GL_QUERY_RESULT, passed);
            glDeleteQueries(1, &query);
        }
        expectNoGLError("voxel block frame");
        Screen screen;
        screen.read();
        return screen;
    }

    // The cube meshed into the block by the working set's job, its reduced
    // levels waiting for their first build.
    void meshCubeBlock()
    {
        factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
        CGlobalMaterialInstance::finishBackgroundWork();
        scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1);
    }
    DeferredVertexBlaster* blockLevel(int level)
    {
        return levelPartGeometry(terrain->getBlockData(kBlock)->getSolidMesh(), level);
    }
    // Seen from here the block draws its level 1.
    const CVector3 kFarCamera = kCamera - CVector3(0.0f, 0.0f, 20.0f);

    testsupport::TempFolder folder;
    // Made once the test's context is open.
    std::unique_ptr<scenetest::MultiTexturePort> rig;
    scenetest::RecordingFactory factory;
    qel_refptr<scenetest::RecordingEntityControl> entities = new scenetest::RecordingEntityControl();
    qel_refptr<COstrelController> controller;
    qel_refptr<COstrelTerrain> terrain;
    double time = 0.0;

private:
    COzeVoxelJobFactory* m_previousFactory = nullptr;
};

TEST_F(GLVoxelBlock, AFlatColouredCubeCoversItsFrontFaceInItsColourAndNothingElse)
{
    testsupport::QuietLog quiet;
    factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
    const Screen screen = meshAndPaint();
    ASSERT_NE(terrain->getBlockData(kBlock)->getSolidInstance(), nullptr);
    EXPECT_EQ(terrain->getBlockData(kBlock)->getWaterInstance(), nullptr);
    EXPECT_EQ(rig->port.getInstanceCount(), 1);

    const Rect face = frontFace(kSolidCell, kSolidEdge);
    ASSERT_GT(face.x1 - face.x0, 100);
    ASSERT_GT(face.y1 - face.y0, 100);
    // The material's colour at full ambient light: vertex colours that
    // missed their usage would give black.
    const Pixel centre = screen.at((face.x0 + face.x1) / 2, (face.y0 + face.y1) / 2);
    expectColour(centre, pooled(kSolidColour), "centre of the front face");
    // Inside the face (a margin of 3 pixels) every pixel has the centre's
    // colour; outside the cube's outline (the front face grown by the
    // sides seen in perspective) the background stays.
    const Rect back = frontFace(CIVector3(kSolidCell.x, kSolidCell.y, kSolidCell.z + kSolidEdge), kSolidEdge);
    const Rect outline{std::min(face.x0, back.x0), std::min(face.y0, back.y0), std::max(face.x1, back.x1),
                       std::max(face.y1, back.y1)};
    int wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < kGLTestHeight; ++y)
        for (int x = 0; x < kGLTestWidth; ++x) {
            if (face.contains(x - 3, y - 3) && face.contains(x + 3, y + 3)) {
                const Pixel p = screen.at(x, y);
                wrongInside += p.r == centre.r && p.g == centre.g && p.b == centre.b ? 0 : 1;
            } else if (!Rect{outline.x0 - 2, outline.y0 - 2, outline.x1 + 2, outline.y1 + 2}.contains(x, y)) {
                wrongOutside += screen.background(x, y) ? 0 : 1;
            }
        }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);
}

TEST_F(GLVoxelBlock, TheWaterMeshShowsBesideTheSolidCubeInTheWaterColour)
{
    testsupport::QuietLog quiet;
    factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
    factory.script.water = scenetest::cubePolygons(kWaterCell, kWaterMaterial, kWaterEdge);
    const Screen screen = meshAndPaint();
    ASSERT_NE(terrain->getBlockData(kBlock)->getWaterInstance(), nullptr);
    // One instance (one paint-list node) per mesh of the block.
    EXPECT_EQ(rig->port.getInstanceCount(), 2);

    const Rect water = frontFace(kWaterCell, kWaterEdge);
    const Rect solid = frontFace(kSolidCell, kSolidEdge);
    // The water colour of its own material (opaque: its vertices' alpha is
    // 1), the solid cube red as before.
    expectColour(screen.at((water.x0 + water.x1) / 2, (water.y0 + water.y1) / 2), pooled(kWaterColour), "water");
    expectColour(screen.at((solid.x0 + solid.x1) / 2, (solid.y0 + solid.y1) / 2), pooled(kSolidColour), "solid");
    // Between the two cubes the background stays.
    EXPECT_TRUE(screen.background((water.x1 + solid.x0) / 2, (solid.y0 + solid.y1) / 2));
    // The far view's water is drawn with the near water's material.
    COstrelTables* t = controller->getTables();
    const SGlobalMaterial* near = t->getGlobalMaterial(t->getMaterialInfo(kWaterMaterial)->globalMaterial);
    ASSERT_NE(near->renderMaterial, nullptr);
    EXPECT_EQ(controller->getFarWaterMaterial(), near->renderMaterial.get());
}

// Every block's mesh sits at the identity, so the camera is equally far
// from all their origins: a wall in the block behind, meshed first (the
// port's single cell lists it first), and a smaller wall before it in the
// camera's block, of another colour. The nearer box is painted first, so
// each pixel they cover passes the depth test once; without that order the
// hidden part of the far wall passes too. The picture is the same.
TEST_F(GLVoxelBlock, TheNearerBlockIsPaintedFirstAndThePictureStaysTheSame)
{
    testsupport::QuietLog quiet;
    controller->setLodDistanceScale(10); // the full level out to 160 m
    // Behind: 32 x 16 x 2 m at z 32..34 m (block (0, 0, 1)); before it:
    // 4 x 4 x 1 m at z 10..11 m, both in front of the camera.
    factory.script.solid = scenetest::boxPolygons(CIVector3(0, 0, 0), CIVector3(128, 64, 8), kSolidMaterial);
    ASSERT_TRUE(controller->runBlockJobNow(CIVector3(0, 0, 1), 0));
    useMaterial(kNearMaterial, controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial, kNearColour);
    factory.script.solid = scenetest::boxPolygons(CIVector3(40, 24, 40), CIVector3(56, 40, 44), kNearMaterial);
    ASSERT_TRUE(controller->runBlockJobNow(kBlock, 0));
    ASSERT_EQ(rig->port.getInstanceCount(), 2);

    GLuint unordered = 0, ordered = 0;
    // The frame's fragments are counted with a query around it, and only
    // one may run: the port asks for no boxes of its own here.
    rig->port.setOcclusionCulling(false);
    rig->port.setSameDistanceOrder(false);
    const Screen before = paint(&unordered);
    rig->port.setSameDistanceOrder(true);
    const Screen after = paint(&ordered);
    EXPECT_EQ(before.differingPixels(after), 0);
    const int covered = after.drawnPixels();
    ASSERT_GT(covered, kGLTestWidth * kGLTestHeight / 4);
    const Rect near = frontFace(CIVector3(40, 24, 40), 16);
    expectColour(after.at((near.x0 + near.x1) / 2, (near.y0 + near.y1) / 2), pooled(kNearColour), "near wall");
    expectColour(after.at(near.x0 - 10, near.y0 - 10), pooled(kSolidColour), "far wall");
    EXPECT_EQ(ordered, GLuint(covered));
    // The scene tells the orders apart: the far wall first draws behind the
    // near one.
    EXPECT_GT(unordered, ordered + GLuint(covered) / 10);
}

// The multitexture paint hands its draws to the rasteriser as their
// vertices reach the mode's share (with a share of one vertex, after every
// draw of the paint), never once it is over, and the picture is that of a
// paint handed over only at its end.
TEST_F(GLVoxelBlock, ThePaintHandsItsDrawsToTheRasteriserInPartsWithTheSamePicture)
{
    testsupport::QuietLog quiet;
    factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
    factory.script.water = scenetest::cubePolygons(kWaterCell, kWaterMaterial, kWaterEdge);
    ASSERT_TRUE(controller->runBlockJobNow(kBlock, 0));
    EXPECT_GT(rig->mode->getFlushAfterVertices(), 0);

    rig->mode->setFlushAfterVertices(0);
    orb::gl::GLCallCounter counter;
    const Screen whole = paint();
    const uint64_t flushesWhole = counter.calls("glFlush");
    rig->mode->setFlushAfterVertices(1);
    counter.restart();
    const Screen parts = paint();
    const uint64_t draws = counter.drawCalls();
    EXPECT_GE(draws, 2u); // the cube and the water
    EXPECT_EQ(counter.calls("glFlush"), flushesWhole + draws);
    EXPECT_EQ(rig->canvas->getFlushAfterVertices(), 0);
    EXPECT_EQ(whole.differingPixels(parts), 0);
    EXPECT_GT(parts.drawnPixels(), 0);
}

// A block behind a wall of voxels: the wall (9 x 16 x 1 m, 2 m before the
// camera, in the camera's block) hides the block behind it (a 4 m cube 32 m
// away, in block (0, 0, 1)) from the whole window. The first frame draws
// both and asks for the hidden block's box; from the next frame on its
// draw is left out and the picture is the one with everything drawn. It
// comes back the frame after its box shows: once the camera stepped past
// the wall's edge, and once the wall was dug away.
TEST_F(GLVoxelBlock, ABlockBehindAWallIsLeftOutAfterItsQueryAndComesBackOnceItShows)
{
    testsupport::QuietLog quiet;
    controller->setLodDistanceScale(10); // the full level out to 160 m
    const CIVector3 behind(0, 0, 1);
    useMaterial(kNearMaterial, controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial, kNearColour);
    const CIVector3 cubeCell(40, 24, 8); // 10..14 x 6..10 x 34..38 m
    factory.script.solid = scenetest::cubePolygons(cubeCell, kNearMaterial, 16);
    ASSERT_TRUE(controller->runBlockJobNow(behind, 0));
    factory.script.solid = scenetest::boxPolygons(CIVector3(0, 0, 16), CIVector3(36, 64, 20), kSolidMaterial);
    ASSERT_TRUE(controller->runBlockJobNow(kBlock, 0));
    ASSERT_EQ(rig->port.getInstanceCount(), 2);
    SceneInstance* hidden = terrain->getBlockData(behind)->getSolidInstance();
    ASSERT_NE(hidden, nullptr);
    const std::string hiddenPaint = "Paint (" + toUtf8(hidden->getMesh()->getName()) + ")<br>";
    testsupport::RecordingFrameLog log;
    rig->port.setFrameLog(&log);
    // Paints a frame; whether the hidden block's mesh was painted in it.
    auto paintSees = [&](const CVector3& camera, Screen* screen = nullptr) {
        log.lines.clear();
        const Screen frame = paint(nullptr, camera);
        if (screen)
            *screen = frame;
        return std::count(log.lines.begin(), log.lines.end(), hiddenPaint) > 0;
    };
    // The same view with every instance drawn, and the port as it was.
    auto everythingDrawn = [&](const CVector3& camera) {
        rig->port.setOcclusionCulling(false);
        Screen all;
        EXPECT_TRUE(paintSees(camera, &all));
        rig->port.setOcclusionCulling(true);
        return all;
    };
    // Whether the block is left out again within the frames its last
    // showing lets it be drawn unasked.
    auto hiddenAgain = [&](const CVector3& camera) {
        for (uint32_t i = 0; i <= SystemPort::kOcclusionRecheckFrames + 1; ++i)
            if (!paintSees(camera))
                return true;
        return false;
    };
    // The wall's colour over the whole window: the block's pixels are hidden.
    const CVector3 camera(6.0f, 8.0f, 2.0f);
    // The block's pixels: its material's colour.
    auto blockPixels = [](const Screen& screen) {
        const Pixel green = pooled(kNearColour);
        int n = 0;
        for (int y = 0; y < kGLTestHeight; ++y)
            for (int x = 0; x < kGLTestWidth; ++x) {
                const Pixel p = screen.at(x, y);
                n += p.r == green.r && p.g == green.g && p.b == green.b ? 1 : 0;
            }
        return n;
    };
    // The boxes asked for leave no pixel of their own.
    Screen asked;
    EXPECT_TRUE(paintSees(camera, &asked)) << "drawn until a query says it is hidden";
    EXPECT_EQ(rig->port.getOcclusionQueryCount(), 2); // the wall's box and the block's
    Screen left;
    EXPECT_FALSE(paintSees(camera, &left));
    EXPECT_EQ(rig->port.getOccludedCount(), 1);
    // The hidden block is asked again; the wall, seen, some frames later.
    EXPECT_EQ(rig->port.getOcclusionQueryCount(), 1);
    const Screen wall = everythingDrawn(camera);
    EXPECT_EQ(asked.differingPixels(wall), 0);
    EXPECT_EQ(left.differingPixels(wall), 0);
    expectColour(left.at(kGLTestWidth / 2, kGLTestHeight / 2), pooled(kSolidColour), "the wall");

    // Past the wall's edge (3.5 m to the right) the block shows beside it:
    // left out in the first frame there (its query came from the frame
    // before), drawn from the next on.
    EXPECT_TRUE(paintSees(camera)); // the queries of a frame drawn otherwise count for nothing
    EXPECT_FALSE(paintSees(camera));
    const CVector3 stepped(9.5f, 8.0f, 2.0f);
    EXPECT_FALSE(paintSees(stepped));
    Screen back;
    EXPECT_TRUE(paintSees(stepped, &back));
    const Screen all = everythingDrawn(stepped);
    EXPECT_EQ(back.differingPixels(all), 0);
    EXPECT_GT(blockPixels(back), 100);

    // A camera that jumps further than a step draws everything at once: the
    // queries were made from elsewhere.
    EXPECT_TRUE(hiddenAgain(camera));
    EXPECT_TRUE(paintSees(camera - CVector3(0.0f, 0.0f, SystemPort::kOcclusionStep + 1.0f)));

    // The wall dug away: the block comes back the frame after.
    EXPECT_TRUE(hiddenAgain(camera));
    factory.script.solid.clear();
    ASSERT_TRUE(controller->runBlockJobNow(kBlock, 0));
    ASSERT_EQ(rig->port.getInstanceCount(), 1);
    EXPECT_FALSE(paintSees(camera));
    Screen open;
    EXPECT_TRUE(paintSees(camera, &open));
    EXPECT_GT(blockPixels(open), 1000);
    EXPECT_EQ(open.differingPixels(everythingDrawn(camera)), 0);
    rig->port.setFrameLog(nullptr);
}

// A block drawn at one level and then at another gives up the driver
// buffers of the level it left once that level was not drawn for the
// release time, never those of the level it draws; drawn again, the left
// level is built again from the block's pools, counted again and looks as
// before. The test mesher paints the same cube into every level.
TEST_F(GLVoxelBlock, ALevelLeftForSomeSecondsGivesUpItsBuffersAndLooksTheSameWhenDrawnAgain)
{
    testsupport::QuietLog quiet;
    factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
    scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1);
    if (HasFatalFailure())
        return;
    LODMesh* solid = terrain->getBlockData(kBlock)->getSolidMesh();
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->getLevelCount(), 4);
    auto levelGeometry = [&](int level) { return levelPartGeometry(solid, level); };
    for (int level = 0; level < 4; ++level) {
        ASSERT_NE(levelGeometry(level), nullptr) << level;
        EXPECT_FALSE(levelGeometry(level)->isResident()) << level;
    }
    // From the camera the cube is 12 m away (level 0); 20 m further back,
    // 32 m (level 1, up to 50 m).
    const CVector3 farCamera = kCamera - CVector3(0.0f, 0.0f, 20.0f);
    const int64_t before = GLBufferObject::liveBytes();
    const Screen nearFirst = paint(nullptr, kCamera);
    ASSERT_TRUE(levelGeometry(0)->isResident());
    const int64_t level0 = GLBufferObject::liveBytes() - before;
    ASSERT_GT(level0, 0);
    const Screen farFirst = paint(nullptr, farCamera);
    ASSERT_TRUE(levelGeometry(1)->isResident());
    const int64_t level1 = GLBufferObject::liveBytes() - before - level0;
    ASSERT_GT(level1, 0);

    // Seen from afar, level 0 is kept up to the release time after its last
    // frame and given up after it, level 1 stays.
    struct Step {
        double seconds; // added to the clock before the frame
        bool level0Kept;
    };
    const double release = LODMesh::kLevelReleaseSeconds;
    for (const Step& step : {Step{release - 1.5, true}, Step{1.0, true}, Step{1.0, false}, Step{0.5, false}}) {
        time += step.seconds;
        const Screen screen = paint(nullptr, farCamera);
        EXPECT_EQ(levelGeometry(0)->isResident(), step.level0Kept) << time;
        EXPECT_TRUE(levelGeometry(1)->isResident()) << time;
        EXPECT_EQ(GLBufferObject::liveBytes() - before, level1 + (step.level0Kept ? level0 : 0)) << time;
        EXPECT_EQ(screen.pixels, farFirst.pixels) << time;
    }

    // Near again: level 0 is built again and counted again, its picture
    // that of the first frame; drawn every half second for twice the
    // release time it stays, while level 1 goes.
    const Screen nearAgain = paint(nullptr, kCamera);
    EXPECT_TRUE(levelGeometry(0)->isResident());
    EXPECT_EQ(GLBufferObject::liveBytes() - before, level0 + level1);
    EXPECT_EQ(nearFirst.differingPixels(nearAgain), 0);
    const Rect face = frontFace(kSolidCell, kSolidEdge);
    expectColour(nearAgain.at((face.x0 + face.x1) / 2, (face.y0 + face.y1) / 2), pooled(kSolidColour), "near again");
    for (int i = 0; i < 4 * int(release); ++i) {
        time += 0.5;
        paint(nullptr, kCamera);
        ASSERT_TRUE(levelGeometry(0)->isResident()) << time;
    }
    EXPECT_FALSE(levelGeometry(1)->isResident());
    EXPECT_EQ(GLBufferObject::liveBytes() - before, level0);
    for (int level = 2; level < 4; ++level)
        EXPECT_FALSE(levelGeometry(level)->isResident()) << level;
}

namespace {

// The bytes of a GL buffer object.
std::vector<uint8_t> bufferBytes(GLenum target, uint32_t name)
{
    GLint size = 0;
    glBindBuffer(target, name);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    glGetBufferSubData(target, 0, GLsizeiptr(bytes.size()), bytes.data());
    glBindBuffer(target, 0);
    return bytes;
}

// The bytes of every part's index and vertex buffer of a level's geometry;
// empty when a part has no buffer objects (yet).
std::vector<std::vector<uint8_t>> levelBufferBytes(DeferredVertexBlaster* geometry)
{
    std::vector<std::vector<uint8_t>> bytes;
    for (const qel_refptr<VertexBlaster>& part : geometry->getParts()) {
        auto* indices = dynamic_cast<CVBOIndexBuffer*>(part->getIndexBuffer());
        auto* vertices = dynamic_cast<CVBOVertexBuffer*>(part->getVertexBuffer());
        if (!indices || !vertices)
            return {};
        bytes.push_back(bufferBytes(GL_ELEMENT_ARRAY_BUFFER, indices->getName()));
        bytes.push_back(bufferBytes(GL_ARRAY_BUFFER, vertices->getName()));
    }
    return bytes;
}

} // namespace

// Once the block job has ended, a block's pools hold what their readers need
// and no more: 16-bit indices, and no slack; level 0 (drawn, edited, read by
// collision and rays) keeps its triangle materials and use counts, the
// reduced levels, which only drawing reads, do not. The reduced levels are
// then packed on the pools' worker and keep only the packed block while their
// level is not wanted or its buffers are built; the row counts exactly what
// they hold. A reduced level given up and asked for again draws the finer
// level until it is unpacked, then the same buffers and picture as first;
// an edit of level 0 after the cut grows its pool and shows, and the block's
// next job makes its levels again with the edit in them.
TEST_F(GLVoxelBlock, ABlocksPoolsKeepOnlyWhatTheirReadersNeedAndDrawTheSameBuffersAgain)
{
    testsupport::QuietLog quiet;
    factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
    CGlobalMaterialInstance::finishBackgroundWork();
    const int64_t rowBefore = CGlobalMaterialInstance::liveBytes();
    // The pools' worker waits until the first picture of level 1 is taken
    // from the arrays as the mesher left them.
    scenetest::HeldPoolWorker heldWorker;
    auto runWorker = [] {
        CGlobalMaterialInstance::holdBackgroundWork(false);
        CGlobalMaterialInstance::finishBackgroundWork();
    };
    scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1);
    if (HasFatalFailure())
        return;
    COstrelBlockData* block = terrain->getBlockData(kBlock);
    LODMesh* solid = block->getSolidMesh();
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->getLevelCount(), 4);
    auto geometry = [&](int level) { return levelPartGeometry(solid, level); };
    const int global = controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial;
    CGlobalMaterialInstance* pools[4] = {block->meshPainter(false)->findMaterialInstance(global), nullptr, nullptr,
                                         nullptr};
    auto levelPools = [&] {
        for (int level = 1; level < 4; ++level) {
            ASSERT_NE(geometry(level), nullptr) << level;
            auto* callback = dynamic_cast<CGlobalMaterialInstance_Container_Callback*>(geometry(level)->getCallback());
            ASSERT_NE(callback, nullptr) << level;
            pools[level] = callback->getPool();
        }
    };
    levelPools();
    if (HasFatalFailure())
        return;
    // A page of each array beyond the records is the most a pool may hold
    // above what it stores (and the page pointers).
    const int64_t slack = 1024 * (20 + 2 + 4 + 2 + 1) + 5 * 16 * 8;
    int64_t held = 0;
    int64_t stored[4] = {};
    for (int level = 0; level < 4; ++level) {
        const CGlobalMaterialInstance* pool = pools[level];
        ASSERT_NE(pool, nullptr) << level;
        ASSERT_GT(pool->getIndexCount(), 0) << level;
        const bool final = level > 0;
        EXPECT_TRUE(pool->hasShortIndices()) << level;
        EXPECT_EQ(pool->getTriangleMaterial(0), final ? CGlobalMaterialInstance::kFreeTriangle : kSolidMaterial)
            << level;
        stored[level] = int64_t(pool->getVertexCount()) * (20 + (final ? 0 : 1)) + int64_t(pool->getIndexCount()) * 2 +
                        (final ? 0 : int64_t(pool->getIndexCount()) / 3 * 2);
        EXPECT_LE(pool->getAllocatedBytes(), stored[level] + slack) << level;
        held += pool->getAllocatedBytes();
    }
    EXPECT_EQ(CGlobalMaterialInstance::liveBytes() - rowBefore, held);

    // Level 1 from 32 m: its buffers hold the pool's indices as 32 bits
    // would give them, and the face seen from there lies in its colour (a
    // margin of 3 pixels).
    const CVector3 farCamera = kCamera - CVector3(0.0f, 0.0f, 20.0f);
    auto levelBuffers = [&](int level) { return levelBufferBytes(geometry(level)); };
    const Screen farFirst = paint(nullptr, farCamera);
    ASSERT_TRUE(geometry(1)->isResident());
    const std::vector<std::vector<uint8_t>> first = levelBuffers(1);
    ASSERT_EQ(first.size(), 2u);
    const CGlobalMaterialInstance* level1 = pools[1];
    ASSERT_EQ(geometry(1)->getParts()[0]->getIndexType(), kIndexType16);
    ASSERT_EQ(first[0].size(), size_t(level1->getIndexCount()) * 2);
    int differing = 0;
    for (int i = 0; i < level1->getIndexCount(); ++i) {
        uint16_t drawn = 0;
        std::memcpy(&drawn, first[0].data() + size_t(i) * 2, 2);
        differing += drawn == level1->getIndex(i) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
    const Rect farFace = frontFace(kSolidCell, kSolidEdge, farCamera);
    ASSERT_GT(farFace.x1 - farFace.x0, 20);
    auto wrongOnFarFace = [&](const Screen& screen) {
        int wrong = 0;
        for (int y = farFace.y0 + 3; y < farFace.y1 - 3; ++y)
            for (int x = farFace.x0 + 3; x < farFace.x1 - 3; ++x) {
                const Pixel p = screen.at(x, y), expected = pooled(kSolidColour);
                wrong += std::abs(p.r - expected.r) <= 1 && std::abs(p.g - expected.g) <= 1 &&
                                 std::abs(p.b - expected.b) <= 1
                             ? 0
                             : 1;
            }
        return wrong;
    };
    EXPECT_EQ(wrongOnFarFace(farFirst), 0);

    // Packed: each reduced level keeps its block, smaller than its arrays,
    // and (built, or not wanted from 32 m) nothing else; level 0 stays (no
    // idle steps ran). The row counts the packed blocks.
    runWorker();
    held = 0;
    for (int level = 0; level < 4; ++level) {
        const CGlobalMaterialInstance* pool = pools[level];
        const bool final = level > 0;
        EXPECT_EQ(pool->getPackedBytes() > 0, final) << level;
        EXPECT_EQ(pool->hasArrays(), !final) << level;
        if (final) {
            EXPECT_LT(pool->getPackedBytes(), stored[level]) << level;
            EXPECT_LE(pool->getAllocatedBytes(), pool->getPackedBytes() + slack) << level;
        }
        held += pool->getAllocatedBytes();
    }
    EXPECT_EQ(CGlobalMaterialInstance::liveBytes() - rowBefore, held);

    // Level 1 given up while level 0 is drawn, then wanted again from 32 m
    // before its unpacking has run: level 0 still draws the face there.
    CGlobalMaterialInstance::holdBackgroundWork(true);
    time += LODMesh::kLevelReleaseSeconds + 1.0;
    paint(nullptr, kCamera);
    ASSERT_FALSE(geometry(1)->isResident());
    const Screen farWaiting = paint(nullptr, farCamera);
    EXPECT_FALSE(geometry(1)->isResident());
    EXPECT_FALSE(pools[1]->hasArrays());
    EXPECT_TRUE(geometry(0)->isResident());
    EXPECT_EQ(wrongOnFarFace(farWaiting), 0);
    // Unpacked, it uploads the same bytes and shows the same picture, and
    // gives its arrays up again.
    runWorker();
    EXPECT_TRUE(pools[1]->hasArrays());
    const Screen farAgain = paint(nullptr, farCamera);
    ASSERT_TRUE(geometry(1)->isResident());
    EXPECT_TRUE(levelBuffers(1) == first);
    EXPECT_EQ(farFirst.differingPixels(farAgain), 0);
    EXPECT_FALSE(pools[1]->hasArrays());
    EXPECT_EQ(CGlobalMaterialInstance::liveBytes() - rowBefore, held);

    // An edit after the cut: the block meshed again with a second cube of
    // another colour beside the first; level 0's pool grows past its trimmed
    // arrays and both cubes show.
    useMaterial(kNearMaterial, global, kNearColour);
    const CIVector3 besideCell(24, 24, 56);
    for (const COstrelPaintPolygon& p : scenetest::cubePolygons(besideCell, kNearMaterial, 8))
        factory.script.solid.push_back(p);
    const int trianglesBefore = pools[0]->getLiveTriangleCount();
    ASSERT_TRUE(controller->runBlockJobNow(kBlock, 0));
    const CGlobalMaterialInstance* edited = block->meshPainter(false)->findMaterialInstance(global);
    ASSERT_NE(edited, nullptr);
    EXPECT_GT(edited->getLiveTriangleCount(), trianglesBefore);
    const Screen near = paint(nullptr, kCamera);
    const Rect face = frontFace(kSolidCell, kSolidEdge);
    expectColour(near.at((face.x0 + face.x1) / 2, (face.y0 + face.y1) / 2), pooled(kSolidColour), "first cube");
    const Rect beside = frontFace(besideCell, 8);
    expectColour(near.at((beside.x0 + beside.x1) / 2, (beside.y0 + beside.y1) / 2), pooled(kNearColour),
                 "second cube");

    // The block's next job makes the reduced levels again, packed again:
    // level 1 from 32 m shows the second cube too.
    const int level1Indices = pools[1]->getIndexCount();
    scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1);
    if (HasFatalFailure())
        return;
    solid = block->getSolidMesh();
    ASSERT_NE(solid, nullptr);
    levelPools();
    if (HasFatalFailure())
        return;
    EXPECT_GT(pools[1]->getIndexCount(), level1Indices);
    const Screen farEdited = paint(nullptr, farCamera);
    EXPECT_TRUE(geometry(1)->isResident());
    CGlobalMaterialInstance::finishBackgroundWork();
    for (int level = 1; level < 4; ++level) {
        EXPECT_GT(pools[level]->getPackedBytes(), 0) << level;
        EXPECT_FALSE(pools[level]->hasArrays()) << level;
    }
    const Rect farBeside = frontFace(besideCell, 8, farCamera);
    expectColour(farEdited.at((farBeside.x0 + farBeside.x1) / 2, (farBeside.y0 + farBeside.y1) / 2),
                 pooled(kNearColour), "second cube from afar");
    EXPECT_EQ(wrongOnFarFace(farEdited), 0);
}

// A reduced level whose arrays were put away while it waited for its first
// build (kept to the waiting levels' room) is built the first time it is
// chosen, unpacked at once: the same buffers and picture as a level that
// never waited, and no finer level built in its place meanwhile (level 0's
// buffers are the block's largest). Built, it gives its arrays up again.
TEST_F(GLVoxelBlock, AReducedLevelPutAwayBeforeItsFirstBuildIsBuiltAtOnceWhenChosen)
{
    testsupport::QuietLog quiet;
    const CVector3 farCamera = kFarCamera;
    auto geometry = [&](int level) { return blockLevel(level); };
    auto levelBuffers = [&](int level) { return levelBufferBytes(geometry(level)); };
    // Level 1 as it draws from 32 m without waiting.
    meshCubeBlock();
    if (HasFatalFailure())
        return;
    const Screen farFirst = paint(nullptr, farCamera);
    ASSERT_NE(geometry(1), nullptr);
    ASSERT_TRUE(geometry(1)->isResident());
    const std::vector<std::vector<uint8_t>> first = levelBuffers(1);
    ASSERT_EQ(first.size(), 2u);

    // Meshed again from there, level 1 is wanted and waits for its build;
    // with no room its arrays go.
    scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1);
    if (HasFatalFailure())
        return;
    CGlobalMaterialInstance::finishBackgroundWork();
    auto* callback = dynamic_cast<CGlobalMaterialInstance_Container_Callback*>(geometry(1)->getCallback());
    ASSERT_NE(callback, nullptr);
    CGlobalMaterialInstance* pool = callback->getPool();
    ASSERT_TRUE(pool->hasArrays());
    EXPECT_GE(CGlobalMaterialInstance::waitingArrayBytes(), pool->getArrayBytes());
    EXPECT_EQ(CGlobalMaterialInstance::keepWaitingArraysWithin(0), 0);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_FALSE(pool->hasArrays());
    EXPECT_EQ(CGlobalMaterialInstance::waitingArrayBytes(), 0);

    ASSERT_FALSE(geometry(0)->isResident()) << "drawn from 32 m only";
    const Screen farAgain = paint(nullptr, farCamera);
    ASSERT_TRUE(geometry(1)->isResident());
    EXPECT_FALSE(geometry(0)->isResident()) << "level 0 was built in the level's place";
    EXPECT_TRUE(levelBuffers(1) == first);
    EXPECT_EQ(farFirst.differingPixels(farAgain), 0);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_FALSE(pool->hasArrays()) << "built, it gives its arrays up again";
    EXPECT_EQ(CGlobalMaterialInstance::waitingArrayBytes(), 0);
}

// A reduced level drawn, packed once built, and then idle for longer than
// the geometry budget's idle time gives its buffers up at a frame's start;
// drawn in that frame it is built again at once from its packed arrays: the
// same buffers and picture, and level 0 is not built in its place.
TEST_F(GLVoxelBlock, AReducedLevelWhoseBuffersWentOverTheBudgetIsBuiltAgainAtOnce)
{
    testsupport::QuietLog quiet;
    GeometryBudgetRestore restore;
    const CVector3 farCamera = kFarCamera;
    auto geometry = [&](int level) { return blockLevel(level); };
    meshCubeBlock();
    if (HasFatalFailure())
        return;
    const Screen farFirst = paint(nullptr, farCamera);
    ASSERT_NE(geometry(1), nullptr);
    ASSERT_TRUE(geometry(1)->isResident());
    const std::vector<std::vector<uint8_t>> first = levelBufferBytes(geometry(1));
    ASSERT_EQ(first.size(), 2u);
    CGlobalMaterialInstance::finishBackgroundWork();
    auto* callback = dynamic_cast<CGlobalMaterialInstance_Container_Callback*>(geometry(1)->getCallback());
    ASSERT_NE(callback, nullptr);
    ASSERT_FALSE(callback->getPool()->hasArrays()) << "built, it gave its arrays up";

    DeferredVertexBlaster_Controller& blasters = DeferredVertexBlaster_Controller::instance();
    blasters.setBudget(0, 10.0);
    const int64_t trims = blasters.getTrimmedCount();
    paint(nullptr, farCamera);
    EXPECT_TRUE(geometry(1)->isResident()) << "not idle yet";
    EXPECT_EQ(blasters.getTrimmedCount(), trims);

    time += 11.0;
    const Screen farAgain = paint(nullptr, farCamera);
    EXPECT_GT(blasters.getTrimmedCount(), trims);
    ASSERT_TRUE(geometry(1)->isResident());
    EXPECT_FALSE(geometry(0)->isResident()) << "level 0 was built in the level's place";
    EXPECT_TRUE(levelBufferBytes(geometry(1)) == first);
    EXPECT_EQ(farFirst.differingPixels(farAgain), 0);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_FALSE(callback->getPool()->hasArrays()) << "built, it gives its arrays up again";
}

// A block painted last at level 0 whose buffers went over the budget, seen
// again from where its reduced level is chosen while that level's unpacking
// still waits on the pools' worker: the reduced level is drawn at once from
// its packed arrays (the same picture as before), and level 0 is not built
// in its place.
TEST_F(GLVoxelBlock, TheChosenLevelIsUnpackedAtOnceRatherThanLevelZeroBuiltInItsPlace)
{
    testsupport::QuietLog quiet;
    GeometryBudgetRestore restore;
    const CVector3 farCamera = kFarCamera;
    auto geometry = [&](int level) { return blockLevel(level); };
    meshCubeBlock();
    if (HasFatalFailure())
        return;
    const Screen farFirst = paint(nullptr, farCamera);
    ASSERT_NE(geometry(1), nullptr);
    const std::vector<std::vector<uint8_t>> first = levelBufferBytes(geometry(1));
    CGlobalMaterialInstance::finishBackgroundWork();
    // Near for longer than the release time (6 m from the meshes' box, where
    // level 1 is not wanted): level 0 drawn, level 1's buffers released, its
    // arrays packed away.
    const CVector3 nearCamera = kCamera + CVector3(0.0f, 0.0f, 6.0f);
    paint(nullptr, nearCamera);
    time += LODMesh::kLevelReleaseSeconds + 1.0;
    paint(nullptr, nearCamera);
    CGlobalMaterialInstance::finishBackgroundWork();
    ASSERT_TRUE(geometry(0)->isResident());
    ASSERT_FALSE(geometry(1)->isResident());
    auto* callback = dynamic_cast<CGlobalMaterialInstance_Container_Callback*>(geometry(1)->getCallback());
    ASSERT_NE(callback, nullptr);
    ASSERT_FALSE(callback->getPool()->hasArrays());

    // Away for longer than the idle time, under a budget of nothing, then
    // seen from afar with the worker held.
    scenetest::HeldPoolWorker heldWorker;
    DeferredVertexBlaster_Controller::instance().setBudget(0, 10.0);
    time += 11.0;
    const Screen farAgain = paint(nullptr, farCamera);
    ASSERT_TRUE(geometry(1)->isResident()) << "the chosen level is drawn";
    EXPECT_FALSE(geometry(0)->isResident()) << "level 0 was built in the level's place";
    EXPECT_TRUE(levelBufferBytes(geometry(1)) == first);
    EXPECT_EQ(farFirst.differingPixels(farAgain), 0);
}

// The finest level of a block nobody is near, left alone for the idle steps,
// goes packed; once its buffers were released (the block drawn from afar
// for the release time) and it is drawn near again, it is built from its
// arrays unpacked at once: the same buffers and the same picture, and no
// frame without the block.
TEST_F(GLVoxelBlock, TheFinestLevelPackedAwayIsBuiltAgainWithTheSameBuffersAndPicture)
{
    testsupport::QuietLog quiet;
    const CVector3 farCamera = kFarCamera;
    auto geometry = [&](int level) { return blockLevel(level); };
    meshCubeBlock();
    if (HasFatalFailure())
        return;
    const Screen nearFirst = paint(nullptr, kCamera);
    ASSERT_NE(geometry(0), nullptr);
    ASSERT_TRUE(geometry(0)->isResident());
    const std::vector<std::vector<uint8_t>> first = levelBufferBytes(geometry(0));
    ASSERT_EQ(first.size(), 2u);
    const int global = controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial;
    CGlobalMaterialInstance* pool = terrain->getBlockData(kBlock)->meshPainter(false)->findMaterialInstance(global);
    ASSERT_NE(pool, nullptr);
    const int64_t arrays = pool->getArrayBytes();

    // No player: only the idle steps keep it.
    for (int step = 1; step < COstrelController::kFinestIdleSteps; ++step)
        controller->packFarFinestLevels();
    CGlobalMaterialInstance::finishBackgroundWork();
    ASSERT_TRUE(pool->hasArrays()) << "drawn before the first of the steps";
    controller->packFarFinestLevels();
    CGlobalMaterialInstance::finishBackgroundWork();
    ASSERT_FALSE(pool->hasArrays());
    EXPECT_GT(pool->getPackedBytes(), 0);
    EXPECT_LT(pool->getPackedBytes(), arrays);

    // Level 1 from 32 m for the release time: level 0 gives its buffers up.
    paint(nullptr, farCamera);
    time += LODMesh::kLevelReleaseSeconds + 1.0;
    paint(nullptr, farCamera);
    ASSERT_FALSE(geometry(0)->isResident());
    const Screen nearAgain = paint(nullptr, kCamera);
    ASSERT_TRUE(geometry(0)->isResident());
    EXPECT_TRUE(levelBufferBytes(geometry(0)) == first);
    EXPECT_EQ(nearFirst.differingPixels(nearAgain), 0);
    EXPECT_TRUE(pool->hasArrays()) << "the build unpacked it";
}

TEST_F(GLVoxelBlock, AnEmptyBlockDrawsNothing)
{
    testsupport::QuietLog quiet;
    const Screen screen = meshAndPaint();
    COstrelBlockData* block = terrain->getBlockData(kBlock);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isMeshed());
    EXPECT_EQ(rig->port.getInstanceCount(), 0);
    EXPECT_EQ(screen.drawnPixels(), 0);
}

// ---------------------------------------------------------------------------

// The block's pools drawn by the game's scene start (the deferred mode) in
// sunlight: the cube seen from above and to the left shows three faces.
class GLDeferredVoxelBlock : public scenetest::GLGameSceneTest {
protected:
    static constexpr int kWidth = 160, kHeight = 120;
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(folder.path().empty());
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(kWidth, kHeight, kWidth, kHeight);
        // Without the HDR chain no exposure adapts between the two pictures.
        settings.hdrActive = false;
        ASSERT_EQ(view.start(&settings, canvas.get()), RenderModeKind::Deferred);
        mode = dynamic_cast<DeferredRenderMode*>(view.getRenderMode());
        ASSERT_NE(mode, nullptr);
        SOstrelTablesSetup setup;
        setup.renderMode = mode;
        setup.canvas = canvas.get();
        CQelCanvas* c = canvas.get();
        setup.loadBitmap = [c](const CQelString&) { return ReferenceScene::whiteMaterial(c).diffuse; };
        m_previousFactory = openBlockWorld(controller, entities.get(), view.getPort(), setup, folder, factory);
        TOstrelGlobalMaterialInfo solid;
        solid.FileName = u"white";
        solid.TwoSided = false;
        solid.Shader = 0;
        // The second global material is the first's twin in the decoded
        // layout: its render material the pools do not write compact.
        compactGlobal = controller->getTables()->createGlobalMaterial(solid);
        decodedGlobal = controller->getTables()->createGlobalMaterial(solid);
        ASSERT_GE(compactGlobal, 0);
        ASSERT_GE(decodedGlobal, 0);
        SVoxelMaterialDesc desc;
        desc.diffuse = ReferenceScene::whiteMaterial(canvas.get()).diffuse;
        controller->getTables()->getGlobalMaterial(decodedGlobal)->renderMaterial =
            mode->createVoxelMaterialOfKind(0, desc);
        COstrelMaterialInfo* info = controller->getTables()->getMaterialInfo(kSolidMaterial);
        info->colourCallback = new CFlatColorMaterialCallback(controller.get(), CVector3(0.9f, 0.7f, 0.5f));
        info->usesVertexColor = true;
        terrain = new COstrelTerrain(nullptr, nullptr, nullptr, controller.get());
        controller->createTerrainSegment(kBigSegment);
        lights = new IntLightController(view.getPort());
        sun = lights->createLight();
        sun->setType(IntLight::kDirectional);
        sun->setRadius(-1.0f);
        sun->setPosition(CVector3(-0.6f, 1.0f, -0.3f));
        sun->setColor(CVector3(0.8f, 0.8f, 0.8f));
        sun->setCastShadow(0);
        sky = new ReferenceSky(canvas.get());
    }
    void TearDown() override
    {
        if (lights && sun)
            lights->removeLight(sun);
        lights = nullptr;
        closeBlockWorld(terrain, controller, m_previousFactory);
        sky = nullptr;
        GLGameSceneTest::TearDown();
        canvas = nullptr;
    }
    // Meshes the block and paints frames from above and to the left of the
    // cube, looking down along +z; the last frame's pixels.
    std::vector<uint8_t> meshAndPaint(int32_t global)
    {
        controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial = global;
        EXPECT_TRUE(controller->runBlockJobNow(kBlock, 0));
        return paintFrames(CVector3(11.0f, 13.0f, 4.0f));
    }
    // Frames (four unless told) from the camera, looking down along +z; the
    // last frame's pixels.
    std::vector<uint8_t> paintFrames(const CVector3& camera, int frames = 4)
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        for (int frame = 0; frame < frames; ++frame) {
            canvas->setMatrixMode(1);
            canvas->loadIdentity();
            canvas->perspective(kFieldOfView, float(kWidth) / float(kHeight), 0.5f, 60.0f);
            canvas->setMatrixMode(0);
            canvas->loadIdentity();
            canvas->rotate(rotation);
            canvas->translate(CVector3() - camera);
            canvas->setFogRange(40.0f, 60.0f);
            SystemPort* port = view.getPort();
            port->selectMatrixStack(SystemPort::kViewStack);
            port->loadIdentity();
            port->setPerspective(kFieldOfView, 0.0f, 0.5f, 60.0f);
            port->rotateVector(rotation);
            port->translateVector(CVector3() - camera);
            port->computeCameraFrame();
            port->setReferencePosition(camera);
            port->selectMatrixStack(SystemPort::kModelStack);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, kGLTestWidth, kGLTestHeight);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            port->paintFrame(time += 0.05, sky.get());
        }
        expectNoGLError("deferred voxel block frame");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The level-0 buffers of the block's solid mesh (null before they are made).
    VertexCollection* solidBuffers(const CIVector3& at = kBlock) const
    {
        COstrelBlockData* block = terrain->getBlockData(at);
        LODMesh* solid = block ? block->getSolidMesh() : nullptr;
        auto* mesh = solid ? dynamic_cast<TriMesh*>(solid->getLevelMeshes(0).at(0).get()) : nullptr;
        auto* blaster = mesh ? dynamic_cast<DeferredVertexBlaster*>(mesh->getPart(0)->collection.get()) : nullptr;
        return blaster && !blaster->getParts().empty() ? blaster->getParts()[0].get() : nullptr;
    }

    testsupport::TempFolder folder;
    qel_refptr<CGLCanvas> canvas;
    DeferredRenderMode* mode = nullptr;
    scenetest::RecordingFactory factory;
    qel_refptr<scenetest::RecordingEntityControl> entities = new scenetest::RecordingEntityControl();
    qel_refptr<COstrelController> controller;
    qel_refptr<COstrelTerrain> terrain;
    qel_refptr<IntLightController> lights;
    IntLight* sun = nullptr;
    qel_refptr<ReferenceSky> sky;
    int32_t compactGlobal = -1;
    int32_t decodedGlobal = -1;
    // Looking down by 30 degrees (as the reference scene's camera turns).
    const CVector3 rotation{-30.0f, 0.0f, 0.0f};
    double time = 0.0;

private:
    COzeVoxelJobFactory* m_previousFactory = nullptr;
};

TEST_F(GLDeferredVoxelBlock, ThePoolsCompactBuffersDrawTheCubeAsTheDecodedLayoutInUnderHalfTheBytes)
{
    testsupport::QuietLog quiet;
    factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
    const std::vector<uint8_t> compact = meshAndPaint(compactGlobal);
    VertexCollection* buffers = solidBuffers();
    ASSERT_NE(buffers, nullptr);
    ASSERT_GT(buffers->getVertexCount(), 0);
    EXPECT_EQ(buffers->getVertexDescription()->getStride(), 24);
    const int64_t compactBytes = dynamic_cast<VertexBlaster*>(buffers)->getByteSize();

    const std::vector<uint8_t> decoded = meshAndPaint(decodedGlobal);
    buffers = solidBuffers();
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->getVertexDescription()->getStride(), 52);
    const int64_t decodedBytes = dynamic_cast<VertexBlaster*>(buffers)->getByteSize();
    EXPECT_LT(compactBytes * 2, decodedBytes);

    // The cube shows with its lit faces apart, and every pixel is within a
    // level of the decoded layout's.
    int cube = 0, apart = 0;
    std::set<int> shades;
    for (size_t i = 0; i < compact.size(); i += 4) {
        const int lit = decoded[i] + decoded[i + 1] + decoded[i + 2];
        if (lit > 40) {
            ++cube;
            shades.insert(lit / 16);
        }
        for (size_t c = 0; c < 3; ++c)
            apart += std::abs(int(compact[i + c]) - int(decoded[i + c])) > 1 ? 1 : 0;
    }
    if (std::getenv("ORB_SAVE_PICTURES")) {
        for (const auto* frame : {&compact, &decoded}) {
            std::FILE* f = std::fopen(frame == &compact ? "compact.ppm" : "decoded.ppm", "wb");
            std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
            for (int y = kHeight - 1; y >= 0; --y)
                for (int x = 0; x < kWidth; ++x)
                    std::fwrite(&(*frame)[(size_t(y) * kWidth + size_t(x)) * 4], 1, 3, f);
            std::fclose(f);
        }
    }
    EXPECT_GT(cube, 500);
    EXPECT_GE(shades.size(), 3u);
    EXPECT_EQ(apart, 0);
}

// The depth texture of a map as floats, rows from the bottom.
std::vector<float> readDepthMap(CBaseDrawAbleSurface* surface)
{
    auto* bitmap = dynamic_cast<CGLBitmap*>(surface->getBitmap());
    auto* object = bitmap ? dynamic_cast<CBaseGLObject*>(bitmap->getTextureObject()) : nullptr;
    if (!object)
        return {};
    std::vector<float> depth(size_t(surface->getWidth()) * size_t(surface->getHeight()));
    glBindTexture(GL_TEXTURE_2D, object->getTextureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return depth;
}

// The name of a map's depth texture (the one shown).
GLuint depthTextureName(CBaseDrawAbleSurface* surface)
{
    auto* bitmap = dynamic_cast<CGLBitmap*>(surface->getBitmap());
    auto* object = bitmap ? dynamic_cast<CBaseGLObject*>(bitmap->getTextureObject()) : nullptr;
    return object ? object->getTextureName() : 0;
}

// The triangles that the surface updates of each frame drew, by the depth
// texture they were drawn into (as OpenGL got the draws).
class SurfaceTriangles : public orb::gl::GLDrawWatch {
public:
    explicit SurfaceTriangles(DeferredRenderMode* mode) : m_mode(mode)
    {
        m_mode->setStageMarker([this](EDeferredStage stage) {
            if (stage == EDeferredStage::Collect)
                frames.emplace_back();
            m_inUpdates = stage == EDeferredStage::SurfaceUpdates;
        });
        orb::gl::setGLDrawWatch(this);
    }
    ~SurfaceTriangles() override
    {
        orb::gl::setGLDrawWatch(nullptr);
        m_mode->setStageMarker(nullptr);
    }
    void drawn(unsigned mode, int, int count, unsigned, const void*) override
    {
        if (!m_inUpdates || mode != GL_TRIANGLES || frames.empty())
            return;
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        frames.back()[GLuint(name)] += count / 3;
    }
    // The triangles drawn into the texture in each of the frames from first on.
    std::vector<int64_t> into(GLuint texture, size_t first = 0) const
    {
        std::vector<int64_t> out;
        for (size_t f = first; f < frames.size(); ++f) {
            const auto it = frames[f].find(texture);
            out.push_back(it == frames[f].end() ? 0 : it->second);
        }
        return out;
    }

    std::vector<std::map<GLuint, int64_t>> frames;

private:
    DeferredRenderMode* m_mode;
    bool m_inUpdates = false;
};

// The sun's maps drawn by the game's shadow pass over a block of 256 small
// cubes at steps of height: the near map's view takes in only a part of the
// block, so its depth pass leaves the pools' index ranges beyond it out, and
// both maps hold every texel that drawing the block whole gives them; the
// camera's passes, which see a part of the block, show the same picture.
TEST_F(GLDeferredVoxelBlock, TheSunMapsLeaveOutTheBlocksRangesBeyondThemWithEveryTexelOfAWholeDraw)
{
    testsupport::QuietLog quiet;
    std::vector<COstrelPaintPolygon> cubes;
    for (int z = 0; z < 128; z += 8)
        for (int x = 0; x < 128; x += 8)
            for (const COstrelPaintPolygon& p :
                 scenetest::cubePolygons(CIVector3(x, 8 + (x + z) / 8 % 4 * 4, z), kSolidMaterial, 4))
                cubes.push_back(p);
    factory.script.solid = cubes;
    sun->setCastShadow(1);
    // The maps due whole are drawn in the frame that finds them due.
    const SunMapSlicesScope wholeInOneFrame(1);
    controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial = compactGlobal;
    // A block away from the world's origin (its pools' origin is its corner).
    const CIVector3 at(2, 0, 1);
    ASSERT_TRUE(controller->runBlockJobNow(at, 0));
    // Over the block's corner (64, 0, 32): the near map's 40 m reach a part of it.
    const CVector3 camera(50.0f, 12.0f, 18.0f);
    const int64_t leftOut = VertexCollection::getIndicesLeftOut();
    const std::vector<uint8_t> cutFrame = paintFrames(camera);
    auto* ranged = dynamic_cast<VertexBlaster*>(solidBuffers(at));
    ASSERT_NE(ranged, nullptr);
    EXPECT_GE(ranged->getIndexRanges().size(), 10u);
    EXPECT_GT(VertexCollection::getIndicesLeftOut(), leftOut);

    CAdvancedLight* light = sun->getAdvancedLight();
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->getSurfaceCount(), 2); // the near and the far map
    std::vector<std::vector<float>> cut;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(light->getSurface(i)->isRendered()) << i;
        cut.push_back(readDepthMap(light->getSurface(i)));
        ASSERT_FALSE(cut.back().empty()) << i;
        light->getSurface(i)->invalidate();
    }
    VertexCollection::setIndexRangeCutting(false);
    const int64_t wholeLeftOut = VertexCollection::getIndicesLeftOut();
    const std::vector<uint8_t> wholeFrame = paintFrames(camera);
    VertexCollection::setIndexRangeCutting(true);
    EXPECT_EQ(VertexCollection::getIndicesLeftOut(), wholeLeftOut);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "near map" : "far map");
        CBaseDrawAbleSurface* map = light->getSurface(i);
        ASSERT_TRUE(map->isRendered());
        EXPECT_FALSE(map->isDirty());
        const std::vector<float> whole = readDepthMap(map);
        ASSERT_EQ(whole.size(), cut[size_t(i)].size());
        int differ = 0, cast = 0;
        for (size_t t = 0; t < whole.size(); ++t) {
            differ += whole[t] != cut[size_t(i)][t] ? 1 : 0;
            cast += whole[t] < 1.0f ? 1 : 0;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(cast, 1000); // the cubes are in it
    }
    int apart = 0;
    for (size_t i = 0; i < cutFrame.size(); ++i)
        apart += cutFrame[i] != wholeFrame[i] ? 1 : 0;
    EXPECT_EQ(apart, 0);

    // The camera's passes leave out the ranges beside their view as well:
    // from inside the block (the rows behind the camera out of view), with
    // the maps drawn there, the frames cut only in those passes, and show
    // the picture of the whole draw.
    const CVector3 inside(80.0f, 12.0f, 50.0f);
    paintFrames(inside);
    const int64_t viewLeftOut = VertexCollection::getIndicesLeftOut();
    const std::vector<uint8_t> viewCut = paintFrames(inside);
    EXPECT_FALSE(light->getSurface(0)->isDirty());
    EXPECT_GT(VertexCollection::getIndicesLeftOut(), viewLeftOut);
    VertexCollection::setIndexRangeCutting(false);
    const std::vector<uint8_t> viewWhole = paintFrames(inside);
    VertexCollection::setIndexRangeCutting(true);
    int viewApart = 0;
    for (size_t i = 0; i < viewCut.size(); ++i)
        viewApart += viewCut[i] != viewWhole[i] ? 1 : 0;
    EXPECT_EQ(viewApart, 0);
    expectNoGLError("sun maps of a block");
}

// A block's plants in two clusters, one behind a wall of the block's own
// terrain and one in front of it: the wall shows, so the block's box does,
// and the plants' pool is drawn, but its index range groups are asked about
// one by one. The frame after they were asked leaves out the hidden
// cluster's indices with the picture of a frame that draws every group;
// raised over the wall the camera sees that cluster: the first frame there
// still leaves it out (its result came from the frame before, as for a
// block), the next draws it as a frame that asks about no group does.
TEST_F(GLDeferredVoxelBlock, PlantsHiddenBehindTheWallOfTheirOwnBlockAreLeftOutGroupByGroup)
{
    testsupport::QuietLog quiet;
    constexpr int32_t kPlantMaterial = 3;
    TOstrelGlobalMaterialInfo leaves;
    leaves.FileName = u"white";
    leaves.TwoSided = false;
    leaves.Shader = 0;
    const int32_t plantGlobal = controller->getTables()->createGlobalMaterial(leaves);
    ASSERT_GE(plantGlobal, 0);
    SVoxelMaterialDesc desc;
    desc.diffuse = ReferenceScene::whiteMaterial(canvas.get()).diffuse;
    desc.compactVertices = true;
    controller->getTables()->getGlobalMaterial(plantGlobal)->renderMaterial = mode->createVoxelMaterialOfKind(2, desc);
    COstrelMaterialInfo* plant = controller->getTables()->getMaterialInfo(kPlantMaterial);
    plant->globalMaterial = plantGlobal;
    plant->colourCallback = new CFlatColorMaterialCallback(controller.get(), CVector3(0.2f, 0.9f, 1.0f));
    plant->usesVertexColor = true;
    controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial = compactGlobal;
    // The wall: 0..24 x 0..14 x 8..9 m.
    factory.script.solid = scenetest::boxPolygons(CIVector3(0, 0, 32), CIVector3(96, 56, 36), kSolidMaterial);
    // Two clusters of 48 half-metre cubes (576 triangles each): behind the
    // wall 10..12 x 12..14 x 13..14.5 m, in front of it 10..12 x 10.5..12 x
    // 6..8 m. The first two runs of the pool hold only the hidden cluster.
    auto cluster = [&](int y0, int z0, int layers) {
        for (int z = 0; z < layers; ++z)
            for (int y = 0; y < 12 / layers; ++y)
                for (int x = 0; x < 4; ++x) {
                    const auto cube =
                        scenetest::cubePolygons(CIVector3(40 + 2 * x, y0 + 2 * y, z0 + 2 * z), kPlantMaterial, 2);
                    factory.script.solid.insert(factory.script.solid.end(), cube.begin(), cube.end());
                }
    };
    cluster(48, 52, 3);
    cluster(42, 24, 4);
    ASSERT_TRUE(controller->runBlockJobNow(kBlock, 0));

    SystemPort* port = view.getPort();
    auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
        return n;
    };
    // A frame, and the indices the groups' queries left out of it.
    int64_t hidden = 0;
    auto frame = [&](const CVector3& camera) {
        const int64_t before = VertexCollection::getIndicesHidden();
        std::vector<uint8_t> pixels = paintFrames(camera, 1);
        hidden = VertexCollection::getIndicesHidden() - before;
        return pixels;
    };
    auto everyGroupDrawn = [&](const CVector3& camera) {
        port->setGroupOcclusion(false);
        frame(camera);
        std::vector<uint8_t> pixels = frame(camera);
        EXPECT_EQ(hidden, 0);
        EXPECT_EQ(port->getGroupQueryCount(), 0);
        port->setGroupOcclusion(true);
        return pixels;
    };

    const CVector3 low(11.0f, 13.0f, 4.0f);
    const std::vector<uint8_t> all = everyGroupDrawn(low);
    const std::vector<uint8_t> asked = frame(low);
    EXPECT_EQ(hidden, 0);
    EXPECT_GE(port->getGroupQueryCount(), 3);
    const std::vector<uint8_t> left = frame(low);
    EXPECT_EQ(port->getOccludedCount(), 0); // the block itself shows
    EXPECT_EQ(port->getOccludedGroupCount(), 1);
    // The two runs in each of the passes that draw the pool.
    constexpr int64_t kRuns = 2 * 256 * 3;
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(hidden % kRuns, 0);
    const int64_t perFrame = hidden;
    EXPECT_EQ(differing(asked, all), 0);
    EXPECT_EQ(differing(left, all), 0);

    // Over the wall (3 m up, within a step): left out once more, then drawn.
    const CVector3 high(11.0f, 16.0f, 4.0f);
    const std::vector<uint8_t> stillLeft = frame(high);
    EXPECT_EQ(hidden, perFrame);
    const std::vector<uint8_t> shown = frame(high);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(port->getOccludedGroupCount(), 0);
    const std::vector<uint8_t> allHigh = everyGroupDrawn(high);
    EXPECT_EQ(differing(shown, allHigh), 0);
    EXPECT_GT(differing(stillLeft, allHigh), 40) << "the hidden cluster shows over the wall";
    expectNoGLError("plants behind a wall");
}

// The sun turns over a field of blocks of cubes: the game's shadow pass
// draws each map anew behind the shown one, a share of the casters a frame,
// each share about an even part of the map's triangles (no more than one
// caster above it), and the frames meanwhile are lit with the maps from
// before the turn; once every share is drawn every caster was drawn once and
// the maps are texel for texel those of a redraw in one frame.
TEST_F(GLDeferredVoxelBlock, AfterTheSunsTurnTheMapsAreDrawnInSharesWhileTheOldOnesLight)
{
    testsupport::QuietLog quiet;
    sun->setCastShadow(1);
    controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial = compactGlobal;
    // Eight blocks side by side in two layers, seven of 64 cubes and one of
    // 16: as many casters as shares, of uneven weight.
    int mostCubes = 0;
    for (int by = 0; by < 2; ++by)
        for (int bz = 0; bz < 2; ++bz)
            for (int bx = 1; bx < 3; ++bx) {
                const int step = bx == 2 && bz == 1 && by == 0 ? 32 : 16;
                std::vector<COstrelPaintPolygon> cubes;
                int count = 0;
                for (int z = 0; z < 128; z += step)
                    for (int x = 0; x < 128; x += step, ++count)
                        for (const COstrelPaintPolygon& p :
                             scenetest::cubePolygons(CIVector3(x, 8 + (x + z) / 8 % 4 * 4, z), kSolidMaterial, 4))
                            cubes.push_back(p);
                mostCubes = std::max(mostCubes, count);
                factory.script.solid = cubes;
                ASSERT_TRUE(controller->runBlockJobNow(CIVector3(bx, by, bz), 0));
            }
    const int64_t oneCaster = 12 * int64_t(mostCubes); // two triangles a face
    const CVector3 camera(50.0f, 12.0f, 18.0f);
    paintFrames(camera);
    CAdvancedLight* light = sun->getAdvancedLight();
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->getSurfaceCount(), 2);
    CBaseDrawAbleSurface* maps[2] = {light->getSurface(0), light->getSurface(1)};
    std::vector<float> shown[2];
    CMatrix shownMatrix[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(maps[i]->isDirty()) << i;
        shown[i] = readDepthMap(maps[i]);
        shownMatrix[i] = maps[i]->getViewInfoDirect().m_renderedtexturematrix;
    }

    const int slices = DeferredRenderMode::getSunMapSlices();
    ASSERT_GT(slices, 2);
    auto triangles = std::make_unique<SurfaceTriangles>(mode);
    sun->setPosition(CVector3(0.3f, 1.0f, -0.6f));
    const std::vector<uint8_t> during = paintFrames(camera, slices / 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "near map" : "far map");
        EXPECT_TRUE(maps[i]->isDirty());
        EXPECT_TRUE(maps[i]->isSpreading());
        EXPECT_TRUE(readDepthMap(maps[i]) == shown[i]);
    }
    const std::vector<uint8_t> after = paintFrames(camera, slices - slices / 2);
    std::vector<float> spread[2];
    std::vector<int64_t> shares[2];
    GLuint textures[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(maps[i]->isDirty()) << i;
        spread[i] = readDepthMap(maps[i]);
        textures[i] = depthTextureName(maps[i]); // drawn behind, now shown
        shares[i] = triangles->into(textures[i]);
    }
    ASSERT_EQ(triangles->frames.size(), size_t(slices));

    // A redraw of both maps in one frame gives the same texels.
    const size_t wholeFrame = triangles->frames.size();
    {
        const SunMapSlicesScope wholeInOneFrame(1);
        for (CBaseDrawAbleSurface* map : maps)
            map->invalidate();
        paintFrames(camera, 1);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "near map" : "far map");
        EXPECT_FALSE(maps[i]->isDirty());
        // The shares drew what the one frame drew, each about an eighth.
        const int64_t oneFrame = triangles->into(textures[i], wholeFrame).at(0);
        int64_t sum = 0, largest = 0;
        for (int64_t share : shares[i]) {
            sum += share;
            largest = std::max(largest, share);
        }
        EXPECT_EQ(sum, oneFrame);
        EXPECT_GT(oneFrame, 3 * oneCaster);
        EXPECT_LE(largest, oneFrame / slices + oneCaster) << ::testing::PrintToString(shares[i]);
        const std::vector<float> whole = readDepthMap(maps[i]);
        ASSERT_EQ(whole.size(), spread[i].size());
        int differ = 0, cast = 0;
        for (size_t t = 0; t < whole.size(); ++t) {
            differ += whole[t] != spread[i][t] ? 1 : 0;
            cast += whole[t] < 1.0f ? 1 : 0;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(cast, 200);
        EXPECT_NE(whole, shown[i]);
    }

    // The frames meanwhile are those of the turned sun over the old maps:
    // the texture behind the shown one still holds them (the redraw in one
    // frame went to the shown one), put back with their matrices.
    for (int i = 0; i < 2; ++i) {
        maps[i]->swapBehind();
        maps[i]->getViewInfoDirect().m_renderedtexturematrix = shownMatrix[i];
        EXPECT_TRUE(readDepthMap(maps[i]) == shown[i]) << i;
    }
    triangles.reset();
    const std::vector<uint8_t> oldMaps = paintFrames(camera, 1);
    int asOld = 0, asNew = 0;
    for (size_t i = 0; i < during.size(); ++i) {
        asOld += std::abs(int(during[i]) - int(oldMaps[i])) > 2 ? 1 : 0;
        asNew += std::abs(int(after[i]) - int(oldMaps[i])) > 2 ? 1 : 0;
    }
    EXPECT_EQ(asOld, 0);
    EXPECT_GT(asNew, 100); // the new maps' shadows lie elsewhere
    expectNoGLError("sun maps in shares");
}

} // namespace
