// The forward shaders through the recording scene manager and the recording
// canvas: the begin/end tables, the flush of what changed, the layouts and
// pass masks, the lights of the lit interfaces and the skinned interfaces'
// poses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "scene/RecordingSceneManager.h"
#include "engine/IntLight.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SkinFilters.h"
#include "shader/forward/SkinnedShaders.h"
#include "shader/forward/TexturedShaders.h"
#include "vertex/VertexDescription.h"

using testsupport::RecordingCanvas;
using testsupport::RecordingSceneManager;
using Strings = std::vector<std::string>;

namespace {

using Factory = std::function<scenemanager::Shader*(scenemanager::SceneManager*)>;

// The canvas and the scene manager write into one journal, the scene manager's own entries marked
// by the prefix "scene.". Members are constructed in declaration order, so the canvas exists when
// the scene takes its address, and it is destroyed after the scene.
struct Scene {
    RecordingCanvas canvas;
    RecordingSceneManager scene{&canvas};

    // The test owns the returned reference. Tests declare the Scene first and the shader after it,
    // so the shader is released while the scene manager it was made with still exists.
    qel_refptr<scenemanager::Shader> make(const Factory& factory) { return factory(&scene); }
    // The material refers to the parameter object and does not snapshot it: tests keep their own
    // pointer, edit a field later and expect the next applyMaterial to send the new value.
    qel_refptr<scenemanager::PixelMaterial> material(scenemanager::Shader* shader, ReferenceQelOB* parameters)
    {
        return scene.createMaterial(shader, parameters, 0);
    }
    qel_refptr<CQelBitmap> bitmap() { return canvas.CreateCBitmap(); }
    // The canvas calls of what runs, without the scene manager's own.
    Strings canvasCalls(const std::function<void()>& run)
    {
        // Clearing comes before the run and not after it, so calls made while setting up are left
        // out, and the journal of the last run can still be read afterwards.
        canvas.clearJournal();
        run();
        Strings out;
        // rfind with start position 0 can only match at the front, so this is a starts-with test:
        // "scene.collectInstances(4,5,6)" is dropped and "setLighting(0)" is kept.
        for (const std::string& c : canvas.journal().calls())
            if (c.rfind("scene.", 0) != 0)
                out.push_back(c);
        return out;
    }
};

// The block a lit begin writes: ambient, specular and spot for light 0, then the same for light 1
// and so on, 3 x 8 = 24 calls. The grouping by light matters because expectations compare whole
// lists.
Strings lightsReset()
{
    Strings out;
    for (int j = 0; j < 8; ++j) {
        const std::string n = std::to_string(j);
        out.push_back("setLightAmbient(" + n + ",0,0,0,1)");
        out.push_back("setLightSpecular(" + n + ",1,1,1,1)");
        out.push_back("setLightSpot(" + n + ",180,0)");
    }
    return out;
}

// The first list is taken by value and extended, so a shared constant such as the sprite list can
// be passed without being changed.
Strings join(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Tail of the end column of the pass 0 interfaces that work with lights. SimpleTexture has it too,
// although its begin turns lighting off.
const Strings kLights0To3Off = {"setLightEnabled(0,0)", "setLightEnabled(1,0)", "setLightEnabled(2,0)",
                                "setLightEnabled(3,0)"};

// begin ... end of every forward interface on a scene-manager shader, with
// no material: the begin and end columns, in order.
TEST(ForwardShader, BeginAndEndSetTheirTablesInOrder)
{
    // One row is one interface: the factory builds the shader and the pass picks which of its
    // interfaces begin and end run on.
    struct Case {
        const char* name;
        Factory factory;
        int pass;
        Strings begin, end;
    };
    // The common end of the two NoZBufferChange sprites. Decal ends with the same four calls and
    // then sets the depth mode, because its begin changed it.
    const Strings sprite = {"setAlphaTestMode(0)", "setBlendMode(0)", "bindTexture(0,none)", "setLighting(0)"};
    // Rows whose name ends in LightMap use the same factory as the row without that ending, but
    // with pass 1. Their expected tables shrink to the lighting switch, and for the plant shader
    // the alpha test as well, since no lights are reset in that pass.
    const std::vector<Case> cases = {
        {"ColorShader", createColorShaderShader, 0, {"setLighting(0)"}, {"setLighting(0)"}},
        {"ColorShaderAlpha", createColorShaderAlphaShader, 0, {"setLighting(0)"},
         {"setAlphaTestMode(0)", "setBlendMode(0)", "setLighting(0)"}},
        {"Sprite", createSpriteShader, 0, {"setLighting(0)", "setDepthMode(5)", "setPolygonOffset(1,-1,-2)"},
         {"setAlphaTestMode(0)", "setBlendMode(0)", "setPolygonOffset(0,0,0)", "bindTexture(0,none)",
          "setLighting(0)", "setDepthMode(12)"}},
        {"SpriteNoZBufferChange", createSpriteNoZBufferChangeShader, 0, {"setLighting(0)"}, sprite},
        {"SpriteNoZBufferChange_Color", createSpriteNoZBufferChange_ColorShader, 0, {"setLighting(0)"}, sprite},
        {"Decal", createDecalShader, 0, {"setLighting(0)", "setDepthMode(5)"}, join(sprite, {"setDepthMode(12)"})},
        {"LightTexture", createLightTextureShader, 0, join({"setLighting(1)"}, lightsReset()),
         join({"bindTexture(0,none)", "setLighting(0)"}, kLights0To3Off)},
        {"SimpleTexture", createSimpleTextureShader, 0, {"setLighting(0)"},
         join({"bindTexture(0,none)", "setLighting(0)"}, kLights0To3Off)},
        {"OzeTexture", createOzeTextureShader, 0, join({"setLighting(1)", "setColorMaterial(1)"}, lightsReset()),
         join({"bindTexture(0,none)", "setLighting(0)", "setColorMaterial(0)"}, kLights0To3Off)},
        {"OzePlantTexture", createOzePlantTextureShader, 0,
         join({"setLighting(1)", "setColorMaterial(1)", "setAlphaTestMode(1)"}, lightsReset()),
         join({"bindTexture(0,none)", "setLighting(0)", "setColorMaterial(0)", "setAlphaTestMode(0)"},
              kLights0To3Off)},
        {"OzeWaterTexture", createOzeWaterTextureShader, 0,
         join({"setLighting(1)", "setColorMaterial(1)", "setCullMode(0)", "setBlendMode(1)"}, lightsReset()),
         join({"bindTexture(0,none)", "setLighting(0)", "setColorMaterial(0)", "setCullMode(2)", "setBlendMode(0)"},
              kLights0To3Off)},
        {"MultiTexture", createMultiTextureShader, 0, {"setLighting(0)"},
         {"bindTexture(0,none)", "bindTexture(1,none)", "setLighting(0)"}},
        {"OzePlantTextureLightMap", createOzePlantTextureShader, 1, {"setLighting(0)", "setAlphaTestMode(1)"},
         {"bindTexture(0,none)", "setLighting(0)", "setAlphaTestMode(0)"}},
        {"LightTextureLightMap", createLightTextureShader, 1, {"setLighting(0)"}, {"setLighting(0)"}},
        {"SimpleTextureLightMap", createSimpleTextureShader, 1, {"setLighting(0)"}, {"setLighting(0)"}},
        {"OzeTextureLightMap", createOzeTextureShader, 1, {"setLighting(0)"}, {"setLighting(0)"}},
        {"MultiTextureLightMap", createMultiTextureShader, 1, {"setLighting(0)"}, {"setLighting(0)"}},
        {"LightModelTexture", createLightModelTextureShader, 0, join({"setLighting(1)"}, lightsReset()),
         join({"bindTexture(0,none)", "setLighting(0)"}, kLights0To3Off)},
        {"LightModelTextureLightMap", createLightModelTextureShader, 1, {"setLighting(0)"}, {"setLighting(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas and scene for each row, so neither the pass nor any journal entry of one
        // interface reaches the next.
        Scene s;
        qel_refptr<scenemanager::Shader> shader = s.make(c.factory);
        ASSERT_TRUE(shader.get());
        // The pass must be set before the interface is fetched without an index and before begin
        // runs; otherwise the pass 1 rows would be compared with the pass 0 interface.
        s.scene.setPass(c.pass);
        frShaderInterface* i = shader->getShaderInterface();
        ASSERT_TRUE(i);
        EXPECT_EQ(s.canvasCalls([&] { shader->begin(s.scene.getPaintState()); }), c.begin);
        // The active flag brackets the pair: set once begin has run, cleared again by end. It is
        // read on the same interface pointer both times, which shows that begin and end reached
        // the interface of the chosen pass.
        EXPECT_TRUE(i->isActive());
        EXPECT_EQ(s.canvasCalls([&] { shader->end(s.scene.getPaintState()); }), c.end);
        EXPECT_FALSE(i->isActive());
    }
}

// Follows one interface through a chain of materials. Each step depends on the values the step
// before left in the shader's copy, so the steps cannot be reordered on their own.
TEST(ForwardShader, FirstMaterialAfterBeginSendsEverythingThenOnlyWhatChanged)
{
    Scene s;
    qel_refptr<scenemanager::Shader> shader = s.make(createSpriteShader);
    qel_refptr<CQelBitmap> bitmap = s.bitmap();
    qel_refptr<Sprite_Material> first = new Sprite_Material;
    first->texture = bitmap;
    qel_refptr<scenemanager::PixelMaterial> a = s.material(shader.get(), first.get());
    // Default values still go out, texture first, then the blend state.
    EXPECT_EQ(s.canvasCalls([&] { shader->begin(nullptr); shader->applyMaterial(nullptr, a.get()); }),
              (Strings{"setLighting(0)", "setDepthMode(5)", "setPolygonOffset(1,-1,-2)", "bindTexture(0,bitmap)",
                       "setAlphaTestMode(0)", "setBlendMode(0)", "setAlphaReference(0.5)"}));
    // begin alone sends three calls and applyMaterial the other four; from then on the interface
    // counts as having a material.
    EXPECT_TRUE(shader->getShaderInterface()->hasMaterial());
    // Leaving a material does not forget what was sent: applying the same values again compares
    // equal and produces no call at all.
    EXPECT_EQ(s.canvasCalls([&] { shader->leaveMaterial(nullptr, a.get()); shader->applyMaterial(nullptr, a.get()); }),
              Strings{});

    // Only the reference differs: the three blend calls, no binding.
    qel_refptr<Sprite_Material> second = new Sprite_Material;
    // Sharing the bitmap keeps the texture comparison equal, so the alpha reference, 0.25 against
    // the default 0.5, is the sole difference between the two materials.
    second->texture = bitmap;
    second->alphaBlend.alphaReference = 0.25f;
    qel_refptr<scenemanager::PixelMaterial> b = s.material(shader.get(), second.get());
    // The blend state is compared and sent as one unit. A change in the reference alone therefore
    // repeats the alpha test and blend mode calls with their old values.
    EXPECT_EQ(s.canvasCalls([&] { shader->applyMaterial(nullptr, b.get()); }),
              (Strings{"setAlphaTestMode(0)", "setBlendMode(0)", "setAlphaReference(0.25)"}));
    // Another texture alone: the binding only.
    second->texture = s.bitmap();
    // The material object is the same as in the previous step and only its texture was replaced,
    // so the comparison goes by the current values and not by which material was applied last.
    EXPECT_EQ(s.canvasCalls([&] { shader->applyMaterial(nullptr, b.get()); }), Strings{"bindTexture(0,bitmap)"});
    // A NaN reference resends the blend state every time.
    second->alphaBlend.alphaReference = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal even to itself, so the stored copy never matches and each of the three rounds
    // sends the three blend calls. The texture is unchanged and adds no fourth call.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(s.canvasCalls([&] { shader->applyMaterial(nullptr, b.get()); }).size(), 3u) << k;
    // After end and begin everything goes out again.
    shader->end(nullptr);
    // The values of material a were sent once before, but begin starts a new round in which
    // nothing counts as already sent.
    const Strings again = s.canvasCalls([&] { shader->begin(nullptr); shader->applyMaterial(nullptr, a.get()); });
    // The list holds three calls from begin followed by four from the material; comparing the last
    // four looks at the material's part alone.
    EXPECT_EQ(Strings(again.end() - 4, again.end()),
              (Strings{"bindTexture(0,bitmap)", "setAlphaTestMode(0)", "setBlendMode(0)", "setAlphaReference(0.5)"}));
    // A parameter object of another class changes nothing.
    qel_refptr<ReferenceQelOB> stranger = new ReferenceQelOB;
    // The shader recognises its parameters by their class, so a bare ReferenceQelOB is passed over
    // without sending values and without failing.
    qel_refptr<scenemanager::PixelMaterial> c = s.material(shader.get(), stranger.get());
    EXPECT_EQ(s.canvasCalls([&] { shader->applyMaterial(nullptr, c.get()); }), Strings{});
}

TEST(ForwardShader, ColourShadersSendOnlyTheirBlendState)
{
    Scene s;
    qel_refptr<scenemanager::Shader> plain = s.make(createColorShaderShader);
    qel_refptr<scenemanager::PixelMaterial> m = s.material(plain.get(), new ColorShader_Material);
    plain->begin(nullptr);
    // This interface has no blend state to flush, so even the first material after begin, which
    // elsewhere sends everything, is silent.
    EXPECT_EQ(s.canvasCalls([&] { plain->applyMaterial(nullptr, m.get()); }), Strings{});
    plain->end(nullptr);

    qel_refptr<scenemanager::Shader> alpha = s.make(createColorShaderAlphaShader);
    qel_refptr<ColorShaderAlpha_Material> values = new ColorShaderAlpha_Material;
    // A value other than the default makes the second call show that the material's own mode is
    // sent and not a constant.
    values->alphaBlend.blendMode = 1;
    qel_refptr<scenemanager::PixelMaterial> n = s.material(alpha.get(), values.get());
    alpha->begin(nullptr);
    EXPECT_EQ(s.canvasCalls([&] { alpha->applyMaterial(nullptr, n.get()); }),
              (Strings{"setAlphaTestMode(0)", "setBlendMode(1)", "setAlphaReference(0.5)"}));
    values->alphaBlend.alphaTestMode = 2;
    // Editing just the alpha test mode brings back all three calls, as the blend state travels as
    // a unit here too.
    EXPECT_EQ(s.canvasCalls([&] { alpha->applyMaterial(nullptr, n.get()); }).size(), 3u);
}

// The canvas is first given marker values that differ from the ones the shaders write, so the
// final state tells whether end restores the caller's value, writes a fixed one or touches
// nothing.
TEST(ForwardShader, DepthStateAfterEnd)
{
    Scene s;
    qel_refptr<scenemanager::Shader> sprite = s.make(createSpriteShader);
    // 9 is neither the 5 that the sprite's begin sets nor the 12 that its end sets. Finding 12
    // afterwards shows that end writes a fixed mode and does not put back what the caller had.
    s.canvas.setDepthMode(9);
    sprite->begin(nullptr);
    sprite->end(nullptr);
    EXPECT_EQ(s.canvas.state().depthMode, 12);
    EXPECT_FALSE(s.canvas.state().polygonOffset);
    // NoZBufferChange leaves the depth state to the caller.
    qel_refptr<scenemanager::Shader> noZ = s.make(createSpriteNoZBufferChangeShader);
    // The same marker again, but this shader has no depth call in either table, so the 9 must
    // survive begin and end.
    s.canvas.setDepthMode(9);
    noZ->begin(nullptr);
    noZ->end(nullptr);
    EXPECT_EQ(s.canvas.state().depthMode, 9);
    // Water: back faces culled and blending off, whatever came before.
    qel_refptr<scenemanager::Shader> water = s.make(createOzeWaterTextureShader);
    // Cull mode 1 and blend mode 3 differ from the 2 and 0 that the water shader leaves behind, so
    // an end that merely restored the caller's state would fail here.
    s.canvas.setCullMode(1);
    s.canvas.setBlendMode(3);
    water->begin(nullptr);
    water->end(nullptr);
    EXPECT_EQ(s.canvas.state().cullMode, 2);
    EXPECT_EQ(s.canvas.state().blendMode, 0);
}

// The two texture units are compared separately. The materials share the texture of unit 0 and
// differ in unit 1, so switching between them costs one binding.
TEST(ForwardShader, MultiTextureRebindsOnlyTheUnitThatChanged)
{
    Scene s;
    qel_refptr<scenemanager::Shader> shader = s.make(createMultiTextureShader);
    qel_refptr<CQelBitmap> shared = s.bitmap();
    qel_refptr<MultiTexture_Material> one = new MultiTexture_Material, two = new MultiTexture_Material;
    one->texture = two->texture = shared;
    one->texture2 = s.bitmap();
    two->texture2 = s.bitmap();
    qel_refptr<scenemanager::PixelMaterial> a = s.material(shader.get(), one.get());
    qel_refptr<scenemanager::PixelMaterial> b = s.material(shader.get(), two.get());
    // Setting the first material through the scene manager also begins the shader, which is why
    // the lighting call stands before the two bindings. The second material uses the same shader,
    // so no new begin appears.
    EXPECT_EQ(s.canvasCalls([&] { s.scene.setMaterialState(a.get()); }),
              (Strings{"setLighting(0)", "bindTexture(0,bitmap)", "bindTexture(1,bitmap)"}));
    EXPECT_EQ(s.canvasCalls([&] { s.scene.setMaterialState(b.get()); }), Strings{"bindTexture(1,bitmap)"});
    // The journal writes "bitmap" for whatever bitmap is bound, so the text cannot tell the two
    // apart; the pointer in the canvas state proves that the second material's own texture is
    // there.
    EXPECT_EQ(s.canvas.state().textures[1], two->texture2.get());
}

// A texture the shader last bound stays alive while the shader's copy holds
// it: a later bitmap can never be taken for it, and it is bound.
TEST(ForwardShader, TextureCopiesHoldTheirBitmaps)
{
    Scene s;
    qel_refptr<scenemanager::Shader> shader = s.make(createSimpleTextureShader);
    qel_refptr<SimpleTexture_Material> values = new SimpleTexture_Material;
    values->texture = s.bitmap();
    // A raw pointer on purpose: a counted one would add a reference and blur the counts checked
    // below.
    CQelBitmap* first = values->texture.get();
    qel_refptr<scenemanager::PixelMaterial> m = s.material(shader.get(), values.get());
    s.scene.setMaterialState(m.get());
    // Taken after the material was applied, so the count already includes the reference in the
    // shader's copy as well as the one in the material values.
    const int held = first->getRefCount();
    values->texture = s.bitmap(); // the material lets go of the first one
    // Exactly one reference goes, the one the material values held. If the shader stored a bare
    // pointer, the bitmap could be freed here and its address reused, and a new bitmap would then
    // compare equal to the old one.
    EXPECT_EQ(first->getRefCount(), held - 1);
    EXPECT_GE(first->getRefCount(), 1) << "the shader's copy keeps it";
    EXPECT_EQ(s.canvasCalls([&] { shader->applyMaterial(nullptr, m.get()); }), Strings{"bindTexture(0,bitmap)"});
    // As the journal text would be the same for the old bitmap, the pointer is compared as well.
    EXPECT_EQ(s.canvas.state().textures[0], values->texture.get());
}

// Strides, element offsets, pass masks, per-instance flags and the
// interfaces of passes 0 and 1 of every factory.
TEST(ForwardShader, FactoriesGiveTheirLayoutsMasksAndPasses)
{
    // The offsets list also gives the expected element count, and an outputStride of 0 stands for
    // a shader without an output vertex description.
    struct Case {
        const char* name;
        Factory factory;
        int stride;
        std::vector<int> offsets;
        int mask;
        bool perInstance, pass1;
        int outputStride;
    };
    // The last element fills the vertex up to its stride: with offsets 0, 12 and 24, a stride of
    // 32 leaves it 8 bytes and a stride of 36 leaves it 12. The row for LightModelTexture2 wraps
    // its factory in a lambda because that one also takes a weight count.
    const std::vector<Case> cases = {
        {"ColorShader", createColorShaderShader, 16, {0, 12}, 1, false, false, 0},
        {"ColorShaderAlpha", createColorShaderAlphaShader, 16, {0, 12}, 1, false, false, 0},
        {"Sprite", createSpriteShader, 20, {0, 12}, 2, false, false, 0},
        {"SpriteNoZBufferChange", createSpriteNoZBufferChangeShader, 20, {0, 12}, 2, false, false, 0},
        {"SpriteNoZBufferChange_Color", createSpriteNoZBufferChange_ColorShader, 24, {0, 12, 20}, 2, false, false, 0},
        {"Decal", createDecalShader, 20, {0, 12}, 2, false, false, 0},
        {"LightTexture", createLightTextureShader, 32, {0, 12, 24}, 1, true, true, 0},
        {"SimpleTexture", createSimpleTextureShader, 32, {0, 12, 24}, 1, false, true, 0},
        {"OzeTexture", createOzeTextureShader, 52, {0, 12, 24, 32, 48}, 1, true, true, 0},
        {"OzePlantTexture", createOzePlantTextureShader, 52, {0, 12, 24, 32, 48}, 1, true, true, 0},
        {"OzeWaterTexture", createOzeWaterTextureShader, 52, {0, 12, 24, 32, 48}, 2, true, false, 0},
        {"MultiTexture", createMultiTextureShader, 28, {0, 12, 20}, 1, false, true, 0},
        {"OzeTextureLightMap", createOzeTextureLightMapShader, 48, {0, 12, 24, 32, 44}, 1, false, false, 0},
        {"LightModelTexture", createLightModelTextureShader, 36, {0, 12, 24}, 1, true, true, 32},
        {"LightModelTexture2", [](scenemanager::SceneManager* m) { return createLightModelTexture2Shader(m, 3); },
         52, {0, 12, 24, 36}, 1, true, false, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        qel_refptr<scenemanager::Shader> shader = s.make(c.factory);
        ASSERT_TRUE(shader.get());
        CQelVertexDescription* d = shader->getVertexDescription();
        ASSERT_TRUE(d);
        // The description must be closed before it is used, and the factory is expected to hand it
        // over in that state.
        EXPECT_TRUE(d->isFinished());
        EXPECT_EQ(d->getStride(), c.stride);
        // An assertion and not an expectation, because the loop below indexes the expected offsets
        // by element and would run past them if the counts differed.
        ASSERT_EQ(d->getElementCount(), static_cast<int>(c.offsets.size()));
        for (int e = 0; e < d->getElementCount(); ++e)
            EXPECT_EQ(d->getElement(e).offset, c.offsets[e]) << "element " << e;
        EXPECT_EQ(shader->getPassMask(), c.mask);
        // Pass 0 exists for each factory and is dereferenced on the next line; pass 1 may be null
        // and is compared before use.
        ASSERT_TRUE(shader->getShaderInterface(0));
        EXPECT_EQ(shader->getShaderInterface(0)->isPerInstance(), c.perInstance);
        EXPECT_EQ(shader->getShaderInterface(1) != nullptr, c.pass1);
        if (c.pass1) {
            // Even where pass 0 is per-instance, its pass 1 companion does not report itself so.
            EXPECT_FALSE(shader->getShaderInterface(1)->isPerInstance());
        }
        // Only the skinned shaders have an output description, the layout of a vertex after
        // filtering. Null is mapped to 0 so that it can be compared with the table.
        CQelVertexDescription* out = shader->getOutputVertexDescription();
        EXPECT_EQ(out ? out->getStride() : 0, c.outputStride);
        if (out) {
            // Filtered vertices have elements at 0, 12 and 24 with a stride of 32, the layout that
            // LightTexture takes as input, so the skinning data is gone from the output.
            for (int e = 0; e < 3; ++e)
                EXPECT_EQ(out->getElement(e).offset, 12 * e);
        }
    }
    // Without a scene manager there is no shader.
    EXPECT_EQ(createSpriteShader(nullptr), nullptr);
    // The null check must come before the scene manager is used, with the extra weight argument as
    // well.
    EXPECT_EQ(createLightModelTexture2Shader(nullptr, 2), nullptr);
}

// --- lights

struct LitScene : Scene {
    // The base Scene is fully constructed before these members, so make can already use its scene
    // manager. The shader in turn must stand before the material that is built from it.
    qel_refptr<scenemanager::Shader> shader = make(createLightTextureShader);
    // The qualification is needed because this member has the same name as the base class function
    // and hides it.
    qel_refptr<scenemanager::PixelMaterial> material = Scene::material(shader.get(), new LightTexture_Material);
    qel_refptr<scenemanager::BaseInstance> instance = new scenemanager::BaseInstance;
    // Engine lights of the scene, answered by its collectInstances.
    qel_refptr<IntLightController> controller = new IntLightController(&scene);

    // Creates a light through the controller and adds it to the list that the scene answers with.
    // The order of the calls decides the light numbers on the canvas: the first light made becomes
    // light 0. The returned pointer lets a test set more values before setup runs.
    IntLight* light(int32_t type)
    {
        IntLight* created = controller->createLight();
        created->setType(type);
        scene.lights.push_back(created);
        return created;
    }
    Strings setup()
    {
        // The material is set outside the recorded part, so begin and its reset of the eight
        // lights stay out of the result. It must come first, since setting the instance programs
        // the lights through the active interface.
        scene.setMaterialState(material.get());
        instance->matrix.Translation(4, 5, 6);
        // The translation is written before the instance is set, because the lights are looked up
        // around that position at this moment.
        return canvasCalls([&] { scene.setInstance(instance.get()); });
    }
};

TEST(ForwardLights, LightsFoundAreProgrammedAndTheRestDisabled)
{
    LitScene s;
    // The three types appear on the canvas as the second number of setLightEnabled: 1 for
    // directional, 2 for point and 3 for spot, with 0 for a light switched off.
    s.light(IntLight::kDirectional);
    IntLight* point = s.light(IntLight::kPoint);
    point->setPosition(CVector3(1, 2, 3));
    point->setAttenuation(0.25f, 0.125f);
    point->setColor(CVector3(1.0f, 0.5f, 0.0f));
    // Intensity is multiplied into the colour: (1, 0.5, 0) x 0.5 gives the (0.5, 0.25, 0) expected
    // in setLightDiffuse, while the fourth component stays 1.
    point->setIntensity(0.5f);
    IntLight* spot = s.light(IntLight::kSpot);
    spot->setSpotCutoff(30.0f);
    const Strings calls = s.setup();
    // The others keep the engine light's defaults: direction (0, 0, 1),
    // cut-off 180, attenuation 0 and 0.1, white.
    const Strings want = {
        "setLightEnabled(0,1)", "setLightPosition(0,0,0,0,1)", "setLightDirection(0,0,0,1)",
        "setLightSpot(0,180,180)", "setLightDiffuse(0,1,1,1,1)", "setLightAttenuation(0,16,1,0,0.1)",
        "setLightEnabled(1,2)", "setLightPosition(1,1,2,3,1)", "setLightDirection(1,0,0,1)",
        "setLightSpot(1,180,180)", "setLightDiffuse(1,0.5,0.25,0,1)", "setLightAttenuation(1,16,1,0.25,0.125)",
        "setLightEnabled(2,3)", "setLightPosition(2,0,0,0,1)", "setLightDirection(2,0,0,1)",
        "setLightSpot(2,30,30)", "setLightDiffuse(2,1,1,1,1)", "setLightAttenuation(2,16,1,0,0.1)",
        "setLightEnabled(3,0)", "setLightEnabled(4,0)", "setLightEnabled(5,0)", "setLightEnabled(6,0)",
        "setLightEnabled(7,0)"};
    // Three lights with six calls each, then one disabling call for each of the five unused
    // numbers, makes 23 calls in a fixed order.
    EXPECT_EQ(calls, want);
    // Asked at the instance's centre.
    EXPECT_EQ(s.canvas.journal().calls("scene.collectInstances"), Strings{"scene.collectInstances(4,5,6)"});
}

TEST(ForwardLights, NoLightDisablesAllEightAndMoreThanEightAreCut)
{
    LitScene s;
    Strings none;
    for (int j = 0; j < 8; ++j)
        none.push_back("setLightEnabled(" + std::to_string(j) + ",0)");
    // With an empty light list each of the eight numbers is switched off, so nothing of an earlier
    // instance's lights can stay lit.
    EXPECT_EQ(s.setup(), none);

    LitScene many;
    // Eleven lights exceed the canvas's eight, so three of them have to be left out.
    for (int k = 0; k < 11; ++k)
        many.light(7); // a type the canvas has no mode for: the mode stays
    const Strings calls = many.setup();
    // Each of the eight lights sends position, direction, spot, diffuse and attenuation. The sixth
    // call, the mode, is missing for this type, and no disabling call appears because all eight
    // numbers are in use.
    EXPECT_EQ(calls.size(), 8u * 5u);
    for (const std::string& c : calls)
        EXPECT_EQ(c.find("setLightEnabled"), std::string::npos) << c;
}

// The appearance pattern dims the diffuse colour on top of the intensity,
// by its letter at the scene's time.
TEST(ForwardLights, TheAppearanceFactorAtTheSceneTimeScalesTheDiffuseColour)
{
    LitScene s;
    IntLight* light = s.light(IntLight::kPoint);
    light->setColor(CVector3(1.0f, 0.5f, 0.0f));
    light->setIntensity(0.5f);
    light->setAppearance(CQelString(u"an"));
    // With a step of 1.0 each letter lasts one unit of time: time 0.5 falls on the first letter
    // and time 1.5 on the second.
    light->setAppearanceStep(1.0);
    // Runs one instance setup at the given time and picks out its diffuse call. The instance is
    // cleared first so that setup sets it as a change from none. The text "none" makes a missing
    // light show up as a readable mismatch.
    auto diffuse = [&](double time) {
        s.scene.setTime(time);
        s.scene.setInstance(nullptr);
        for (const std::string& c : s.setup())
            if (c.rfind("setLightDiffuse", 0) == 0)
                return c;
        return std::string("none");
    };
    // Intensity and factor multiply: 1 x 0.5 x 0.5 = 0.25 for red and 0.5 x 0.5 x 0.5 = 0.125 for
    // green. The later time is asked first, so the factor has to follow the time given and cannot
    // depend on time running forward.
    EXPECT_EQ(diffuse(1.5), "setLightDiffuse(0,0.25,0.125,0,1)"); // 'n': 0.5
    EXPECT_EQ(diffuse(0.5), "setLightDiffuse(0,0,0,0,1)");         // 'a': 0
}

// --- skinned interfaces

TEST(ForwardSkinned, InterfacesFilterWithThePoseOfTheInstance)
{
    Scene s;
    s.scene.lights.clear();
    qel_refptr<scenemanager::Shader> shader = s.make(createLightModelTextureShader);
    // A lambda fixes the weight count at 2, giving the two-argument function the shape of a
    // Factory.
    qel_refptr<scenemanager::Shader> weighted = s.make([](scenemanager::SceneManager* m) {
        return createLightModelTexture2Shader(m, 2);
    });
    // The static casts are unchecked and hold only while the factories build exactly these classes
    // for passes 0 and 1.
    auto* one = static_cast<LightModelTexture_Shader*>(shader->getShaderInterface(0));
    auto* depth = static_cast<LightModelTextureLightMap_Shader*>(shader->getShaderInterface(1));
    auto* two = static_cast<LightModelTexture_Shader2*>(weighted->getShaderInterface(0));
    EXPECT_EQ(one->getInputVertexSize(), 36);
    EXPECT_EQ(depth->getInputVertexSize(), 36);
    // 52 bytes for two weights, the same as the stride the layout test finds for three: the weight
    // count does not change the input vertex size.
    EXPECT_EQ(two->getInputVertexSize(), 52);
    EXPECT_EQ(two->getWeightCount(), 2);
    // The casts give the three pointers one common type for the list. Whatever the input size,
    // each filter writes a 32-byte vertex.
    for (frVertexFilter* f : {static_cast<frVertexFilter*>(one), static_cast<frVertexFilter*>(depth),
                              static_cast<frVertexFilter*>(two)})
        EXPECT_EQ(f->getOutputVertexSize(), 32);

    // Before any instance: no pose, the vertex passes through.
    const float in[13] = {1, 2, 3, 0, 0, 1, 0.5f, 0.5f, 0, 0, 0, 0, 0};
    // Eight floats are the 32 bytes of one output vertex. The 13 input floats are 52 bytes, enough
    // for the larger input layout; the filter used here reads vertices of 36 bytes.
    float out[8] = {};
    one->filterVertices(in, out);
    EXPECT_EQ(out[0], 1.0f);

    // One bone with the rotation (0, 0, 0, 1), which is the identity, and a shift of (1, 2, 3), so
    // a change in the vertex can come from the translation alone.
    qel_refptr<CBonePose> pose = new CBonePose;
    pose->bones.boneCount = 1;
    pose->bones.positions[0] = CVector3(1, 2, 3);
    pose->bones.rotations[0] = CVector4(0, 0, 0, 1);
    qel_refptr<scenemanager::BaseInstance> instance = new scenemanager::BaseInstance;
    instance->userObject = pose.get();
    qel_refptr<scenemanager::PixelMaterial> m = s.material(shader.get(), new LightTexture_Material);
    // The material goes first, so that the interface is active when the instance arrives and hands
    // over its pose.
    s.scene.setMaterialState(m.get());
    s.scene.setInstance(instance.get());
    // The addresses are compared: the interface points into the pose object and makes no copy, so
    // the pose must live as long as vertices are filtered with it.
    EXPECT_EQ(one->getPose(), &pose->bones);
    one->filterVertices(in, out);
    // The input position (1, 2, 3) plus the bone's shift (1, 2, 3) gives (2, 4, 6); x and z are
    // checked here.
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[2], 6.0f);

    // The shadow-map companion takes the pose and programs no lights.
    s.scene.setMaterialState(nullptr, true);
    s.scene.setInstance(nullptr);
    // Material and instance have both been dropped by now, so setting them again under pass 1
    // starts from nothing and reaches the other interface.
    s.scene.setPass(1);
    s.scene.setMaterialState(m.get());
    EXPECT_EQ(s.canvasCalls([&] { s.scene.setInstance(instance.get()); }), Strings{});
    EXPECT_EQ(depth->getPose(), &pose->bones);
    // Another per-instance object is no pose.
    qel_refptr<scenemanager::BaseInstance> other = new scenemanager::BaseInstance;
    other->userObject = new ReferenceQelOB;
    s.scene.setInstance(other.get());
    // The earlier pose must be replaced by null here. If it stayed, this instance would be drawn
    // with the bones of the previous one.
    EXPECT_EQ(depth->getPose(), nullptr);
}

} // namespace
