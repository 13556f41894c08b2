// A frame of the system port through the multitexture render mode and the
// OpenGL canvas: a box mesh built with the immediate builder, placed twice,
// shows at both places; moving one instance moves its pixels; no OpenGL
// error is raised.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "engine/Material.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "port/EyeFrame.h"
#include "support/MultiTexturePort.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"

using namespace scenemanager;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

class GLSystemPort : public testsupport::GLTest {};

// A system port drawing through the multitexture render mode onto the test
// canvas, its frame log recorded; taken apart in the order it was built.
struct StageScene {
    StageScene()
        : canvas(testsupport::makeGLTestCanvas()), log(new testsupport::RecordingFrameLog),
          mode(new MultiTextureRenderMode(&settings))
    {
        canvas->setLogging(log.get());
        port.emplace(canvas.get(), mode.get(), nullptr);
        engine = new COpenGLEngine(canvas.get(), &*port);
        mode->attachScene(&*port, engine.get());
    }
    ~StageScene()
    {
        mode->attachScene(nullptr, nullptr);
        engine = nullptr;
        port.reset();
        canvas->setLogging(nullptr);
    }
    StageScene(const StageScene&) = delete;
    StageScene& operator=(const StageScene&) = delete;

    testsupport::QuietLog quiet;
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<testsupport::RecordingFrameLog> log;
    RenderSettingsValues settings;
    qel_refptr<MultiTextureRenderMode> mode;
    std::optional<SystemPort> port;
    qel_refptr<COpenGLEngine> engine;
};

using porttest::Frame;
using porttest::kFieldOfView;
using porttest::kUnitBoxFaces;
using porttest::project;

void buildBox(SystemPort& port)
{
    // The six faces of the unit box, counter-clockwise seen from outside.
    const auto& faces = kUnitBoxFaces;
    port.beginPrimitive(7);
    for (const auto& face : faces)
        for (const auto& v : face)
            port.addVertex3(v[0], v[1], v[2]);
    port.endPrimitive();
}

TEST_F(GLSystemPort, TwoBoxesShowAtTheirPlacesAndMoveWithTheirInstance)
{
    testsupport::QuietLog quiet;
    scenetest::MultiTexturePort rig;
    SystemPort& port = rig.port;
    MultiTextureRenderMode* mode = rig.mode.get();
    COpenGLEngine* engine = rig.engine.get();
    {
        // The render mode binds an untextured engine material: it becomes the
        // builder material of the box.
        CMaterial* material = engine->createMaterial();
        ASSERT_TRUE(mode->bindMaterialIndexed(material, 0, 0));
        ASSERT_NE(port.getBuilderMaterial(), nullptr);
        qel_refptr<TriMesh> box = port.beginTriMesh(CQelString(u"box"));
        ASSERT_TRUE(box);
        buildBox(port);
        ASSERT_EQ(port.endTriMesh(), box.get());
        ASSERT_EQ(box->getPartCount(), 1);

        const CVector3 left(-1.5f, 0.0f, 6.0f), right(1.5f, 0.0f, 6.0f), raised(-1.5f, 1.5f, 6.0f);
        port.selectMatrixStack(SystemPort::kModelStack);
        port.translateVector(left);
        SceneInstance* moving = port.addInstance(box.get(), {}, nullptr, nullptr);
        port.loadIdentity();
        port.translateVector(right);
        port.addInstance(box.get(), {}, nullptr, nullptr);

        porttest::lookAlongZ(rig.canvas.get());

        Frame first;
        port.paintFrame(0.0, nullptr);
        first.read();
        expectNoGLError("first frame");
        EXPECT_TRUE(first.litAt(left));
        EXPECT_TRUE(first.litAt(right));
        EXPECT_FALSE(first.litAt(CVector3(0.0f, 0.0f, 6.0f)));
        EXPECT_FALSE(first.litAt(raised));

        port.loadIdentity();
        port.translateVector(raised);
        port.updateInstanceTransform(moving);
        Frame second;
        port.paintFrame(0.1, nullptr);
        second.read();
        expectNoGLError("second frame");
        EXPECT_FALSE(second.litAt(left));
        EXPECT_TRUE(second.litAt(raised));
        EXPECT_TRUE(second.litAt(right));
    }
}

TEST_F(GLSystemPort, RenderToBitmapClearsAndFillsTheRectangleWithTheMaterial)
{
    StageScene scene;
    SystemPort& port = *scene.port;
    MultiTextureRenderMode* mode = scene.mode.get();
    const testsupport::RecordingFrameLog* log = scene.log.get();
    const CVector4 blue(0.0f, 0.0f, 1.0f, 1.0f);
    SSpriteMaterialDesc desc;
    desc.bitmap = testsupport::makeFloatTexture(2, 2, {blue, blue, blue, blue});
    qel_refptr<PixelMaterial> material = mode->createSpriteMaterial(desc);
    ASSERT_TRUE(material);

    testsupport::FloatTarget target(8, 8);
    target.clear(CVector4(1.0f, 0.0f, 0.0f, 1.0f));
    const int rectangle[4] = {2, 2, 6, 6};
    ASSERT_TRUE(SystemPort::renderToBitmap(&port, material.get(), target.texture(), 0, rectangle, 1,
                                           CQelString(u"shot")));
    expectNoGLError("render to bitmap");
    const std::vector<CVector4> texels = target.read();
    const CVector4 corner = texels[0];
    const CVector4 inside = texels[3 * 8 + 3];
    EXPECT_NEAR(corner.x, 0.0f, 0.01f);
    EXPECT_NEAR(corner.w, 1.0f, 0.01f);
    EXPECT_NEAR(inside.x, blue.x, 0.01f);
    EXPECT_NEAR(inside.z, blue.z, 0.01f);
    EXPECT_EQ(log->images, (std::vector<std::string>{"shot 8x8 1"}));
    EXPECT_EQ(CFrameBufferObject::current(), nullptr);
}

// A stage drawn with a part read through the nearest texel: the part and the
// strips around it tile the rectangle (every texel drawn once, as the whole
// quad draws it outside the part), the part reads the source's nearest
// texel, rows counted from the top, and the source keeps its own filter.
TEST_F(GLSystemPort, RenderToBitmapReadsTheSourceThroughItsNearestTexelInsideTheNearestPart)
{
    StageScene scene;
    SystemPort& port = *scene.port;
    MultiTextureRenderMode* mode = scene.mode.get();
    const testsupport::RecordingFrameLog* log = scene.log.get();
    // A 4 x 4 source drawn over 8 x 8 texels: every fragment reads it
    // between texel centres, where linear and nearest sampling differ.
    std::vector<CVector4> source;
    for (int i = 0; i < 16; ++i)
        source.emplace_back(static_cast<float>(i) / 16.0f, static_cast<float>(i % 4) / 4.0f, 0.5f, 1.0f);
    SSpriteMaterialDesc desc;
    desc.bitmap = testsupport::makeFloatTexture(4, 4, source, true);
    qel_refptr<PixelMaterial> material = mode->createSpriteMaterial(desc);
    ASSERT_TRUE(material);

    const int rectangle[4] = {0, 0, 8, 8};
    auto draw = [&](const int* nearest) {
        testsupport::FloatTarget target(8, 8);
        target.clear(CVector4(-1.0f, -1.0f, -1.0f, -1.0f));
        EXPECT_TRUE(SystemPort::renderToBitmap(&port, material.get(), target.texture(), 0, rectangle, 1,
                                               CQelString(u"part"), nearest, desc.bitmap.get()));
        return target.read();
    };
    const std::vector<CVector4> linear = draw(nullptr);
    const int part[4] = {1, 0, 5, 3}; // columns 1..4, the top three rows (bitmap rows 5..7)
    const std::vector<CVector4> split = draw(part);
    const std::vector<CVector4> again = draw(nullptr);
    expectNoGLError("render to bitmap in parts");
    int nearestTexels = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const size_t at = static_cast<size_t>(y * 8 + x);
            const bool inside = x >= 1 && x < 5 && y >= 5;
            if (inside) {
                // The source texel the fragment's centre lies in.
                const CVector4& n = source[static_cast<size_t>((y / 2) * 4 + x / 2)];
                EXPECT_FLOAT_EQ(split[at].x, n.x);
                EXPECT_FLOAT_EQ(split[at].y, n.y);
                nearestTexels += std::abs(linear[at].x - n.x) > 1e-3f;
            } else {
                EXPECT_NEAR(split[at].x, linear[at].x, 1e-5f);
                EXPECT_NEAR(split[at].y, linear[at].y, 1e-5f);
            }
            EXPECT_NEAR(split[at].z, 0.5f, 1e-5f);
            EXPECT_EQ(again[at].x, linear[at].x);
        }
    EXPECT_GT(nearestTexels, 6); // the part does read differently
    EXPECT_EQ(log->images, (std::vector<std::string>{"part 8x8 1", "part 8x8 1", "part 8x8 1"}));
}

} // namespace
