// Voxel blocks meshed by the block mesh job (the test mesher paints listed
// boxes through the block's painters) and drawn by the system port through
// the multitexture render mode on the test window: a cube of a flat-coloured
// material covers its screen rectangle in its colour, its water mesh shows
// apart from it in the water colour, and an empty block draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "engine/DeferredVertexBlaster.h"
#include "gl/GLApi.h"
#include "gl/GLSeam.h"
#include "gl/GLTestContext.h"
#include "gl/VBOBuffer.h"
#include "math/Vector.h"
#include "port/SystemPort.h"
#include "support/MultiTexturePort.h"
#include "support/RecordingEntityControl.h"
#include "support/RecordingVoxelJobFactory.h"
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

class GLVoxelBlock : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(folder.path().empty());
        rememberMainThread();
        m_previousFactory = COzeRootNode::getJobFactory();
        rig = std::make_unique<scenetest::MultiTexturePort>();
        SOstrelTablesSetup setup;
        setup.renderMode = rig->mode.get();
        setup.canvas = rig->canvas.get();
        setup.loadBitmap = [](const CQelString&) { return qel_refptr<CQelBitmap>(); };
        setup.previewFolder = folder.wide("lowres/");
        static const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, entities.get(), &rig->port, cell, setup);
        ASSERT_EQ(controller->loadWorld(folder.wide("maps/W.ozemap")), 1); // a new world
        COzeCreateVoxelArray::releaseShared();
        COzeRootNode::setJobFactory(&factory);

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
        terrain = nullptr;
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
        COzeRootNode::setJobFactory(m_previousFactory);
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
    factory.script.solid = scenetest::cubePolygons(CIVector3(0, 0, 0), kSolidMaterial, 8);
    for (auto& p : factory.script.solid)
        for (int i = 0; i < p.count; ++i) {
            p.vertex[i].x = p.vertex[i].x ? 128 * 1024 : 0;
            p.vertex[i].y = p.vertex[i].y ? 64 * 1024 : 0;
        }
    ASSERT_TRUE(controller->runBlockJobNow(CIVector3(0, 0, 1), 0));
    useMaterial(kNearMaterial, controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial, kNearColour);
    factory.script.solid = scenetest::cubePolygons(CIVector3(0, 0, 0), kNearMaterial, 4);
    for (auto& p : factory.script.solid)
        for (int i = 0; i < p.count; ++i) {
            p.vertex[i].x = p.vertex[i].x ? 56 * 1024 : 40 * 1024;
            p.vertex[i].y = p.vertex[i].y ? 40 * 1024 : 24 * 1024;
            p.vertex[i].z = p.vertex[i].z ? 44 * 1024 : 40 * 1024;
        }
    ASSERT_TRUE(controller->runBlockJobNow(kBlock, 0));
    ASSERT_EQ(rig->port.getInstanceCount(), 2);

    GLuint unordered = 0, ordered = 0;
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
    auto levelGeometry = [&](int level) {
        auto* mesh = dynamic_cast<TriMesh*>(solid->getLevelMeshes(level).at(0).get());
        return mesh ? dynamic_cast<DeferredVertexBlaster*>(mesh->getPart(0)->collection.get()) : nullptr;
    };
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

} // namespace

// Once the block job has ended, a block's pools hold what their readers need
// and no more: 16-bit indices, and no slack; level 0 (drawn, edited, read by
// collision and rays) keeps its triangle materials and use counts, the
// reduced levels, which only drawing reads, do not. The row counts exactly
// that; a reduced level given up and drawn again uploads the same buffers and
// looks the same; an edit of level 0 after the cut grows its pool and shows.
TEST_F(GLVoxelBlock, ABlocksPoolsKeepOnlyWhatTheirReadersNeedAndDrawTheSameBuffersAgain)
{
    testsupport::QuietLog quiet;
    factory.script.solid = scenetest::cubePolygons(kSolidCell, kSolidMaterial, kSolidEdge);
    const int64_t rowBefore = CGlobalMaterialInstance::liveBytes();
    scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1);
    if (HasFatalFailure())
        return;
    COstrelBlockData* block = terrain->getBlockData(kBlock);
    LODMesh* solid = block->getSolidMesh();
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->getLevelCount(), 4);
    auto geometry = [&](int level) {
        auto* mesh = dynamic_cast<TriMesh*>(solid->getLevelMeshes(level).at(0).get());
        return mesh ? dynamic_cast<DeferredVertexBlaster*>(mesh->getPart(0)->collection.get()) : nullptr;
    };
    const int global = controller->getTables()->getMaterialInfo(kSolidMaterial)->globalMaterial;
    CGlobalMaterialInstance* pools[4] = {block->meshPainter(false)->findMaterialInstance(global), nullptr, nullptr,
                                         nullptr};
    for (int level = 1; level < 4; ++level) {
        ASSERT_NE(geometry(level), nullptr) << level;
        auto* callback = dynamic_cast<CGlobalMaterialInstance_Container_Callback*>(geometry(level)->getCallback());
        ASSERT_NE(callback, nullptr) << level;
        pools[level] = callback->getPool();
    }
    // A page of each array beyond the records is the most a pool may hold
    // above what it stores (and the page pointers).
    const int64_t slack = 1024 * (20 + 2 + 4 + 2 + 1) + 5 * 16 * 8;
    int64_t held = 0;
    for (int level = 0; level < 4; ++level) {
        const CGlobalMaterialInstance* pool = pools[level];
        ASSERT_NE(pool, nullptr) << level;
        ASSERT_GT(pool->getIndexCount(), 0) << level;
        const bool final = level > 0;
        EXPECT_TRUE(pool->hasShortIndices()) << level;
        EXPECT_EQ(pool->getTriangleMaterial(0), final ? CGlobalMaterialInstance::kFreeTriangle : kSolidMaterial)
            << level;
        const int64_t stored = int64_t(pool->getVertexCount()) * (20 + (final ? 0 : 1)) +
                               int64_t(pool->getIndexCount()) * 2 +
                               (final ? 0 : int64_t(pool->getIndexCount()) / 3 * 2);
        EXPECT_LE(pool->getAllocatedBytes(), stored + slack) << level;
        held += pool->getAllocatedBytes();
    }
    EXPECT_EQ(CGlobalMaterialInstance::liveBytes() - rowBefore, held);

    // Level 1 from 32 m: its buffers hold the pool's indices as 32 bits
    // would give them; given up while level 0 is drawn and drawn again, it
    // uploads the same bytes and shows the same picture.
    const CVector3 farCamera = kCamera - CVector3(0.0f, 0.0f, 20.0f);
    auto levelBuffers = [&](int level) {
        std::vector<std::vector<uint8_t>> bytes;
        for (const qel_refptr<VertexBlaster>& part : geometry(level)->getParts()) {
            auto* indices = dynamic_cast<CVBOIndexBuffer*>(part->getIndexBuffer());
            auto* vertices = dynamic_cast<CVBOVertexBuffer*>(part->getVertexBuffer());
            if (!indices || !vertices)
                return std::vector<std::vector<uint8_t>>{};
            bytes.push_back(bufferBytes(GL_ELEMENT_ARRAY_BUFFER, indices->getName()));
            bytes.push_back(bufferBytes(GL_ARRAY_BUFFER, vertices->getName()));
        }
        return bytes;
    };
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
    // The face seen from there lies in its colour (a margin of 3 pixels).
    const Rect farFace = frontFace(kSolidCell, kSolidEdge, farCamera);
    ASSERT_GT(farFace.x1 - farFace.x0, 20);
    int wrongInside = 0;
    for (int y = farFace.y0 + 3; y < farFace.y1 - 3; ++y)
        for (int x = farFace.x0 + 3; x < farFace.x1 - 3; ++x) {
            const Pixel p = farFirst.at(x, y), expected = pooled(kSolidColour);
            wrongInside += std::abs(p.r - expected.r) <= 1 && std::abs(p.g - expected.g) <= 1 &&
                                   std::abs(p.b - expected.b) <= 1
                               ? 0
                               : 1;
        }
    EXPECT_EQ(wrongInside, 0);
    time += LODMesh::kLevelReleaseSeconds + 1.0;
    paint(nullptr, kCamera);
    ASSERT_FALSE(geometry(1)->isResident());
    const Screen farAgain = paint(nullptr, farCamera);
    ASSERT_TRUE(geometry(1)->isResident());
    EXPECT_TRUE(levelBuffers(1) == first);
    EXPECT_EQ(farFirst.differingPixels(farAgain), 0);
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

} // namespace
