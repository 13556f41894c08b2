// Materials of the multitexture mode drawn into an offscreen target: an
// engine material bound through the mode (the simple-texture path) and a
// sprite material give their texture's colour, with no OpenGL error and no
// program current afterwards.
#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "engine/Texture.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "resource/BitmapReference.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"

namespace {

// Adds nothing to the shared GL fixture but a suite name of its own.
class GLMultiTextureDraw : public testsupport::GLTest {};

// Passes when each channel is within 0.01. The checks are EXPECT, so one wrong channel does not
// hide the others.
void expectColour(const CVector4& texel, const CVector4& expected)
{
    EXPECT_NEAR(texel.x, expected.x, 0.01f);
    EXPECT_NEAR(texel.y, expected.y, 0.01f);
    EXPECT_NEAR(texel.z, expected.z, 0.01f);
    EXPECT_NEAR(texel.w, expected.w, 0.01f);
}

TEST_F(GLMultiTextureDraw, TexturedQuadAndSpriteShowTheirTexture)
{
    testsupport::QuietLog quiet;
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    // The scene and settings are plain locals handed on by address. Declared before the engine and
    // the mode, they are destroyed after those two references are released.
    scenemanager::SceneManager scene(canvas.get());
    RenderSettingsValues settings;
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(canvas.get(), &scene);
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    mode->attachScene(&scene, engine.get());

    // The colour channels differ by at least 0.25, far above the tolerance, so a swapped pair
    // would fail.
    const CVector4 blue(0.25f, 0.5f, 0.75f, 1.0f);
    const CVector4 red(1.0f, 0.0f, 0.0f, 1.0f);
    // Equal texels make the expected colour independent of texture coordinates and filtering.
    qel_refptr<CGLBitmap> blueTexture = testsupport::makeFloatTexture(2, 2, {blue, blue, blue, blue});
    qel_refptr<CGLBitmap> redTexture = testsupport::makeFloatTexture(2, 2, {red, red, red, red});

    // An engine material with its "TEXTURE", bound through the mode.
    CMaterial* material = engine->createMaterial();
    material->flags = MultiTextureRenderMode::kMaterialTextured;
    qel_refptr<CBitmapReference> reference = new CBitmapReference(nullptr, nullptr, blueTexture.get());
    material->getOrCreateTexture(CQelString(u"TEXTURE"))->setBitmap(reference.get());
    ASSERT_TRUE(mode->bindMaterialIndexed(material, 0, 0));
    // Binding leaves the pixel material as the scene's current one; it is fetched before the state
    // is reset with null.
    scenemanager::PixelMaterial* quad = scene.getCurrentMaterial();
    ASSERT_NE(quad, nullptr);
    scene.setMaterialState(nullptr, true);

    testsupport::FloatTarget target(8, 8);
    target.clear(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    // The rectangle covers pixels 2 to 5 both ways: (3, 3) is inside, while the corners (0, 0) and
    // (7, 7) must keep the clear colour.
    ASSERT_TRUE(testsupport::drawPass(scene, quad, target, {2, 2, 6, 6}));
    expectColour(target.texel(3, 3), blue);
    expectColour(target.texel(0, 0), CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    expectColour(target.texel(7, 7), CVector4(0.0f, 0.0f, 0.0f, 1.0f));

    // A sprite material over the right half.
    SSpriteMaterialDesc desc;
    desc.bitmap = redTexture;
    qel_refptr<scenemanager::PixelMaterial> sprite = mode->createSpriteMaterial(desc);
    ASSERT_TRUE(sprite);
    // The target is not cleared again here. Columns 4 to 7 are drawn, so (3, 3) must still be blue
    // from the first pass and (1, 1), outside both rectangles, still black.
    ASSERT_TRUE(testsupport::drawPass(scene, sprite.get(), target, {4, 0, 8, 8}));
    expectColour(target.texel(5, 1), red);
    expectColour(target.texel(3, 3), blue);
    expectColour(target.texel(1, 1), CVector4(0.0f, 0.0f, 0.0f, 1.0f));

    // Both the wrapper's answer and OpenGL's own state are checked, so a disagreement between them
    // shows.
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    EXPECT_EQ(testsupport::glInteger(GL_CURRENT_PROGRAM), 0);
}

} // namespace
