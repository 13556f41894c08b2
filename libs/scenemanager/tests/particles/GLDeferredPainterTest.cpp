// The deferred painter on a real OpenGL context: a billboard picks its cell
// of a sprite sheet that ImageMagick drew, translucent quads blend far one
// first, and batches are counted as draw calls at the GL seam.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "io/FileSystem.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLSeam.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "particles/DeferredMaterial.h"
#include "particles/DeferredPainter.h"
#include "port/SystemPort.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

using namespace scenemanager;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

// Draws billboards through the deferred painter on a live OpenGL context and checks what comes
// out, either as the colour of the centre pixel or as a number of draw calls. Each test builds a
// GLScene, wraps one of its pixel materials in a DeferredMaterial, resets the painter, adds
// billboards and then paints. The billboards all sit on the camera's +z axis, so the centre pixel
// shows them. The painter belongs to the scene's port and the pixel materials to the scene, so
// both are used only while the scene lives.
class GLDeferredPainter : public testsupport::GLTest {};

// The colours of the sixteen tiles, in reading order from the top left.
const uint8_t kTiles[16][3] = {
    {255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {255, 255, 0}, {255, 0, 255}, {0, 255, 255},
    {128, 0, 0},   {0, 128, 0},     {0, 0, 128},     {128, 128, 0}, {128, 0, 128}, {0, 128, 128},
    {255, 128, 0}, {128, 255, 0},   {0, 128, 255},   {255, 255, 255},
};

// The port on the OpenGL canvas with the multitexture render mode; the
// camera at the origin looking along +z.
struct GLScene {
    // Members initialise in declaration order, and each one takes raw pointers to those before it:
    // mode to settings, port to canvas and mode, engine to canvas and port. Reordering the fields
    // would pass on pointers that are not set yet.
    GLScene()
        : canvas(testsupport::makeGLTestCanvas()), mode(new MultiTextureRenderMode(&settings)),
          port(new SystemPort(canvas.get(), mode.get(), nullptr)), engine(new COpenGLEngine(canvas.get(), port.get()))
    {
        // The port needs the mode in its constructor, so the mode can learn of the port and engine
        // only once both exist.
        mode->attachScene(port.get(), engine.get());
        // Matrix mode 1 receives the perspective; mode 0 is then left current with an identity
        // matrix, which puts the camera at the origin.
        canvas->setMatrixMode(1);
        canvas->loadIdentity();
        canvas->perspective(60.0f, float(kGLTestWidth) / float(kGLTestHeight), 0.5f, 50.0f);
        canvas->setMatrixMode(0);
        canvas->loadIdentity();
        canvas->setLighting(false);
        // Comes after the view is loaded, so that the camera frame is taken from the identity
        // view.
        port->computeCameraFrame();
        // Black is also the backdrop that the blend test computes with.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ~GLScene()
    {
        // The mode was given raw pointers, so it is detached before the engine and the port go.
        // The engine was built on the port and is dropped first.
        mode->attachScene(nullptr, nullptr);
        engine = nullptr;
        port.reset();
    }
    PixelMaterial* sprite(CQelBitmap* bitmap, int blendMode)
    {
        // The scene keeps the reference and hands out a raw pointer. Growth of the vector moves
        // the references, not the materials, so pointers returned earlier stay valid.
        SSpriteMaterialDesc desc;
        desc.bitmap = bitmap;
        desc.blendMode = blendMode;
        materials.emplace_back(mode->createSpriteMaterial(desc));
        return materials.back().get();
    }
    // A sprite material whose layout carries the corner colour (alpha).
    PixelMaterial* colouredSprite(CQelBitmap* bitmap, int blendMode)
    {
        qel_refptr<SpriteNoZBufferChange_Color_Material> record = new SpriteNoZBufferChange_Color_Material;
        record->texture = bitmap;
        record->alphaBlend.blendMode = blendMode;
        materials.emplace_back(port->createMaterial(engine->m_spriteNoZBufferChangeColorShader.get(), record.get(), 0));
        return materials.back().get();
    }
    std::vector<uint8_t> pixelAtCentre()
    {
        std::vector<uint8_t> p(4);
        glReadPixels(kGLTestWidth / 2, kGLTestHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    RenderSettingsValues settings;
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<MultiTextureRenderMode> mode;
    std::unique_ptr<SystemPort> port;
    qel_refptr<COpenGLEngine> engine;
    std::vector<qel_refptr<PixelMaterial>> materials;
};

TEST_F(GLDeferredPainter, ABillboardShowsItsFrameOfASpriteSheet)
{
    testsupport::QuietLog quiet;
    testsupport::TempFolder tmp;
    std::vector<std::string> args = {"convert", "-size", "64x64", "xc:black"};
    for (int t = 0; t < 16; ++t) {
        char colour[32], rect[64];
        std::snprintf(colour, sizeof colour, "rgb(%d,%d,%d)", kTiles[t][0], kTiles[t][1], kTiles[t][2]);
        // Tile 5 has column 1 and row 1, which gives x = 16 and y = 16.
        const int x = (t % 4) * 16, y = (t / 4) * 16;
        // A drawn rectangle includes both corners, so 16 to 31 covers sixteen pixels; adding 16
        // would paint into the next tile.
        std::snprintf(rect, sizeof rect, "rectangle %d,%d %d,%d", x, y, x + 15, y + 15);
        args.insert(args.end(), {"-fill", colour, "-draw", rect});
    }
    // The PNG24 prefix makes the tool write plain 24-bit RGB instead of choosing a palette or grey
    // format itself.
    args.push_back("PNG24:" + tmp.file("sheet.png"));
    ASSERT_EQ(testsupport::runTool(args), 0);
    const CQelString mount = fromUtf8(tmp.path() + "/");
    // Mounting the folder lets the sheet be loaded by its bare name below.
    ASSERT_NE(CFileSystem::getInstance()->addArchive(mount, u"filesystem"), nullptr);
    {
        // The inner block ends the scene before the archive is removed and the folder is deleted.
        GLScene scene;
        qel_refptr<CGLBitmap> sheet = new CGLBitmap();
        sheet->loadFromFile(u"sheet.png", true, true, 0);
        qel_refptr<DeferredMaterial> material =
            new DeferredMaterial(scene.sprite(sheet.get(), 0), CVector4(0, 0, 1, 1), 4, 4);
        DeferredPainter* painter = scene.port->getDeferredPainter();
        painter->reset();
        // Frame 5 of the 4 by 4 sheet is cyan. With the rows counted from the bottom it would be
        // tile 9, (128, 128, 0), so a flipped sheet fails the checks.
        painter->addBillboard(material.get(), nullptr, 5, CVector3(0, 0, 6), 4.0f, 4.0f, 0.0f, CVector4(1, 1, 1, 1));
        ASSERT_EQ(painter->getStore()->getPolygonCount(), 1);
        painter->paint();
        expectNoGLError("billboard");
        const std::vector<uint8_t> p = scene.pixelAtCentre();
        EXPECT_NEAR(p[0], kTiles[5][0], 2);
        EXPECT_NEAR(p[1], kTiles[5][1], 2);
        EXPECT_NEAR(p[2], kTiles[5][2], 2);
    }
    CFileSystem::getInstance()->removeArchive(mount);
}

TEST_F(GLDeferredPainter, TranslucentQuadsBlendFarOneFirst)
{
    testsupport::QuietLog quiet;
    GLScene scene;
    const CVector4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // All four texels are equal, so filtering cannot change the sampled colour.
    qel_refptr<CGLBitmap> redTexture = testsupport::makeFloatTexture(2, 2, {red, red, red, red});
    qel_refptr<CGLBitmap> blueTexture = testsupport::makeFloatTexture(2, 2, {blue, blue, blue, blue});
    qel_refptr<DeferredMaterial> far = new DeferredMaterial(scene.colouredSprite(redTexture.get(), 1), CVector4(0, 0, 1, 1), 1, 1);
    qel_refptr<DeferredMaterial> near = new DeferredMaterial(scene.colouredSprite(blueTexture.get(), 1), CVector4(0, 0, 1, 1), 1, 1);
    DeferredPainter* painter = scene.port->getDeferredPainter();
    painter->reset();
    // Added near first: the painter sorts.
    painter->addBillboard(near.get(), nullptr, 0, CVector3(0, 0, 5), 3, 3, 0, CVector4(1, 1, 1, 0.5f));
    // Painted in the order of adding, red would lie on top and the pixel would be about (128, 0,
    // 64), so the expected values prove the sorting.
    painter->addBillboard(far.get(), nullptr, 0, CVector3(0, 0, 8), 6, 6, 0, CVector4(1, 1, 1, 0.5f));
    painter->paint();
    expectNoGLError("blend");
    // Far first: blue 0.5 over (red 0.5 over black) = (0.25, 0, 0.5).
    const std::vector<uint8_t> p = scene.pixelAtCentre();
    // 0.25 * 255 is 63.75 and 0.5 * 255 is 127.5; the tolerance takes up the rounding of two
    // blends.
    EXPECT_NEAR(p[0], 64, 4);
    EXPECT_NEAR(p[1], 0, 2);
    EXPECT_NEAR(p[2], 128, 4);
}

TEST_F(GLDeferredPainter, BatchesAreDrawCallsAtTheSeam)
{
    testsupport::QuietLog quiet;
    GLScene scene;
    const CVector4 white(1, 1, 1, 1);
    qel_refptr<CGLBitmap> texture = testsupport::makeFloatTexture(2, 2, {white, white, white, white});
    // Both materials share one texture and differ in blend mode, which is enough to keep their
    // quads out of a common batch.
    qel_refptr<DeferredMaterial> a = new DeferredMaterial(scene.sprite(texture.get(), 1), CVector4(0, 0, 1, 1), 1, 1);
    qel_refptr<DeferredMaterial> b = new DeferredMaterial(scene.sprite(texture.get(), 3), CVector4(0, 0, 1, 1), 1, 1);
    DeferredPainter* painter = scene.port->getDeferredPainter();
    struct Case {
        int quads;
        bool alternate;
        uint64_t draws;
    };
    // Ten quads fit in one batch, while 33 of the same material need a second one. Five
    // alternating quads run a, b, a, b, a, so every quad changes the material and costs its own
    // draw. An empty store draws nothing.
    for (const Case& c : {Case{10, false, 1}, Case{33, false, 2}, Case{5, true, 5}, Case{0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.quads << (c.alternate ? " alternating" : ""));
        painter->reset();
        // Each quad is 0.1 nearer than the one before, from 20.0 down to 16.8 for the 33rd. The
        // far-first order therefore equals the order of adding, and sorting cannot bring equal
        // materials together.
        for (int i = 0; i < c.quads; ++i)
            painter->addBillboard(c.alternate && i % 2 ? b.get() : a.get(), nullptr, 0, CVector3(0, 0, 20.0f - 0.1f * i),
                                  1, 1, 0, CVector4(1, 1, 1, 0.5f));
        // Created after the quads are added, so only the calls made by paint are counted, afresh
        // for each case.
        orb::gl::GLCallCounter counter;
        painter->paint();
        EXPECT_EQ(counter.drawCalls(), c.draws);
        expectNoGLError("batches");
    }
}

} // namespace
