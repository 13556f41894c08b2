// The render modes over the recording canvas and scene manager: the mode
// choice, the sprite operations and their cache, the engine-material state
// mapping, MultiTextureRenderMode's surface, sprite, single and pair binding
// (with what happens when an engine material dies), and its frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "engine/Texture.h"
#include "resource/BitmapReference.h"
#include "scene/RecordingPaintControl.h"
#include "scene/RecordingSceneManager.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/TexturedShaders.h"

namespace {

using scenemanager::PixelMaterial;

// A canvas that offers what the test says.
class OfferingCanvas : public testsupport::RecordingCanvas {
public:
    // Everything is offered by default, so a case only has to switch off what it is about. The
    // float texture and draw buffer capabilities are not methods here; the test sets them in the
    // canvas state.
    bool fbo = true, occlusion = true, glsl = true;
    bool supportsFramebufferObject() override { return fbo; }
    bool supportsOcclusionQuery() override { return occlusion; }
    bool supportsOpenGL2() override { return glsl; }
};

TEST(RenderModeChoice, SettingAndCapabilities)
{
    struct Case {
        int renderMode;
        bool fbo, occlusion, floatTextures, drawBuffers, glsl;
        RenderModeKind expected;
    };
    // The first row has every capability. Each row that expects MultiTexture with setting 0 takes
    // away a single one, which shows that deferred rendering needs them all. The setting 1 forces
    // MultiTexture, while the unknown setting 2 behaves like 0.
    const Case cases[] = {
        {0, true, true, true, true, true, RenderModeKind::Deferred},
        {1, true, true, true, true, true, RenderModeKind::MultiTexture},
        {0, false, true, true, true, true, RenderModeKind::MultiTexture},
        {0, true, false, true, true, true, RenderModeKind::MultiTexture},
        {0, true, true, false, true, true, RenderModeKind::MultiTexture},
        {0, true, true, true, false, true, RenderModeKind::MultiTexture},
        {0, true, true, true, true, false, RenderModeKind::MultiTexture},
        {2, true, true, true, true, true, RenderModeKind::Deferred},
    };
    for (const Case& c : cases) {
        OfferingCanvas canvas;
        canvas.fbo = c.fbo;
        canvas.occlusion = c.occlusion;
        canvas.glsl = c.glsl;
        canvas.getStatePointer()->floatTextures = c.floatTextures;
        canvas.getStatePointer()->drawBuffers = c.drawBuffers;
        RenderSettingsValues settings;
        settings.renderMode = c.renderMode;
        EXPECT_EQ(chooseRenderMode(settings, canvas), c.expected)
            << c.renderMode << c.fbo << c.occlusion << c.floatTextures << c.drawBuffers << c.glsl;
    }
}

TEST(RenderModeStateMapping, AlphaTestAndBlendCodes)
{
    // Codes 3 and 5 become mode 2, codes 4 and 6 become mode 1. Everything else in the table gives
    // 0, including the values 7 and -1 just outside the others.
    const std::pair<int, int> alpha[] = {{3, 2}, {5, 2}, {4, 1}, {6, 1}, {0, 0}, {1, 0}, {2, 0}, {7, 0}, {-1, 0}};
    for (auto [code, mode] : alpha)
        EXPECT_EQ(canvasAlphaTestMode(code), mode) << code;
    struct Blend {
        int source, destination, mode;
    };
    // Three pairs have a mode of their own. The order within a pair counts: 6 and 4 give mode 1
    // but 4 and 6 give 0, and the same holds for 2 and 0 against 0 and 2.
    const Blend blends[] = {{1, 1, 3}, {6, 4, 1}, {2, 0, 12}, {1, 0, 0}, {4, 6, 0}, {0, 2, 0}, {6, 6, 0}};
    for (const Blend& b : blends)
        EXPECT_EQ(canvasBlendMode(b.source, b.destination), b.mode) << b.source << "," << b.destination;

    // The flags decide which parts are taken over.
    CMaterial material(nullptr);
    material.alphaTestMode = 5;
    material.alphaTestReference = 0.25f;
    material.blendSource = 2;
    material.blendDestination = 0;
    struct Flags {
        int32_t flags;
        AlphaBlendState expected;
    };
    // Each state starts as 7, 7 and 0.75, values the material would not produce. Flag 0x80
    // replaces the alpha test, with code 5 mapped to mode 2, and flag 0x20 replaces the blend
    // mode, with codes 2 and 0 mapped to 12. A part whose flag is clear has to keep its start
    // value.
    const Flags flagCases[] = {
        {0, {7, 7, 0.75f}},
        {0x80, {7, 2, 0.25f}},
        {0x20, {12, 7, 0.75f}},
        {0xA0, {12, 2, 0.25f}},
    };
    for (const Flags& f : flagCases) {
        material.flags = f.flags;
        // Made anew in each round, or a part taken over in one case would still be there in the
        // next and hide a flag that has no effect.
        AlphaBlendState state{7, 7, 0.75f};
        applyMaterialBlendState(material, state);
        EXPECT_EQ(state.blendMode, f.expected.blendMode) << f.flags;
        EXPECT_EQ(state.alphaTestMode, f.expected.alphaTestMode) << f.flags;
        EXPECT_EQ(state.alphaReference, f.expected.alphaReference) << f.flags;
    }
}

// The recording canvas keeps clear() for emptying its journal; a frame's
// clear is recorded here instead.
class FrameCanvas : public testsupport::RecordingCanvas {
public:
    void clear() override { journal().call("clear"); }
};

// A multitexture mode attached to the recording scene manager and an engine.
struct ModeFixture : ::testing::Test {
    FrameCanvas canvas;
    testsupport::RecordingSceneManager scene{&canvas};
    testsupport::QuietLog quiet;
    // Declared ahead of the mode, which is given its address, so that the settings are destroyed
    // after it.
    RenderSettingsValues settings;
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(&canvas, &scene);
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    qel_refptr<CQelBitmap> bitmap = canvas.CreateCBitmap();

    void SetUp() override
    {
        mode->attachScene(&scene, engine.get());
        // Building the engine and attaching the scene leave calls of their own in the journal.
        // Emptying it here lets the tests count from zero.
        canvas.journal().clear();
    }

    // A listed engine material with the flags and a "TEXTURE" of its own.
    CMaterial* material(int32_t flags, CQelBitmap* texture = nullptr)
    {
        CMaterial* m = engine->createMaterial();
        m->flags = flags;
        if (texture) {
            qel_refptr<CBitmapReference> reference = new CBitmapReference(nullptr, nullptr, texture);
            m->getOrCreateTexture(CQelString(u"TEXTURE"))->setBitmap(reference.get());
        }
        return m;
    }
    // Counts how often a material reached the scene manager since the journal was last emptied.
    // The binding tests use it to tell a performed binding from a skipped one.
    int handedOver() const { return int(canvas.journal().calls("scene.setCurrentMaterial").size()); }
    // Null for an empty slot as well as for an object of another class, so one null check covers
    // both.
    static PixelMaterial* pixel(const qel_refptr<ReferenceQelOB>& r) { return dynamic_cast<PixelMaterial*>(r.get()); }
};

TEST_F(ModeFixture, SurfaceCreatorsUseTheirShaderAndTheDiffuseBitmap)
{
    EXPECT_FALSE(mode->isDeferred());
    EXPECT_FALSE(mode->isHDRActive());
    ASSERT_TRUE(mode->m_ozeTextureShader && mode->m_ozePlantTextureShader && mode->m_ozeWaterTextureShader);
    SVoxelMaterialDesc desc;
    desc.diffuse = bitmap;
    // A different bitmap from the diffuse one, so a creator that took the wrong one of the two
    // would be caught below.
    desc.specular = canvas.CreateCBitmap();
    // Indexed by kind: 0 and 1 share the first shader, 2 and 4 use the plant shader, 3 and 5 the
    // water shader.
    scenemanager::Shader* expected[] = {mode->m_ozeTextureShader.get(),      mode->m_ozeTextureShader.get(),
                                        mode->m_ozePlantTextureShader.get(), mode->m_ozeWaterTextureShader.get(),
                                        mode->m_ozePlantTextureShader.get(), mode->m_ozeWaterTextureShader.get()};
    for (int kind = 0; kind < 6; ++kind) {
        qel_refptr<PixelMaterial> made = mode->createVoxelMaterialOfKind(kind, desc);
        ASSERT_TRUE(made) << kind;
        EXPECT_EQ(made->getShader(), expected[kind]) << kind;
        auto* record = dynamic_cast<OzeTexture_Material*>(made->getParameters());
        ASSERT_NE(record, nullptr) << kind;
        EXPECT_EQ(record->texture.get(), bitmap.get()) << kind;
    }
    // Kind 6 is the first past the end and gives null, so callers have to check the result before
    // they use it.
    EXPECT_EQ(mode->createVoxelMaterialOfKind(6, desc), nullptr);
}

TEST_F(ModeFixture, SpriteMaterialsAndTheirCache)
{
    SSpriteMaterialDesc desc;
    desc.name = CQelString(u"fx/spark.png");
    desc.bitmap = bitmap;
    desc.alphaTestMode = 2;
    desc.alphaRef = 0.25f;
    desc.blendMode = 3;

    qel_refptr<PixelMaterial> made = mode->createSpriteMaterial(desc);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getShader(), engine->m_spriteShader.get());
    auto* record = dynamic_cast<Sprite_Material*>(made->getParameters());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture.get(), bitmap.get());
    EXPECT_EQ(record->alphaBlend.blendMode, 3);
    EXPECT_EQ(record->alphaBlend.alphaTestMode, 2);
    EXPECT_EQ(record->alphaBlend.alphaReference, 0.25f);

    // Brightness is not part of the key; the flag byte is.
    PixelMaterial* first = mode->getCachedMaterial(desc);
    SSpriteMaterialDesc brighter = desc;
    brighter.brightness = 4.0f;
    // Since brightness is left out of the key, the second caller gets the material made for the
    // first description, with the brightness of that one.
    EXPECT_EQ(mode->getCachedMaterial(brighter), first);
    SSpriteMaterialDesc flagged = desc;
    flagged.flag = 1;
    PixelMaterial* second = mode->getCachedMaterial(flagged);
    EXPECT_NE(second, first);
    // Two entries, one for each value of the flag byte. The material made directly with
    // createSpriteMaterial() at the top is not among them, so only getCachedMaterial() fills the
    // cache.
    EXPECT_EQ(mode->getCachedMaterialCount(), 2);
    // The cache holds the materials.
    EXPECT_GE(first->getRefCount(), 1);

    // The key, with the reference written with six decimals and a point.
    EXPECT_TRUE(RenderMode::spriteCacheKey(desc) == CQelString(u"fx/spark.png$$1$0$2$0.250000$3"));
}

TEST(RenderModeCache, AFailedCreationIsNotCached)
{
    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene(&canvas);
    testsupport::QuietLog quiet;
    RenderSettingsValues settings;
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(&canvas, &scene);
    // Kept apart from the fixture, which attaches the scene in SetUp(); this test needs a mode
    // that has not been attached.
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    SSpriteMaterialDesc desc;
    desc.bitmap = canvas.CreateCBitmap();
    // Not attached yet: there is nothing to make a material with.
    EXPECT_EQ(mode->getCachedMaterial(desc), nullptr);
    // A stored null would be found again under the same key, and the request after attachScene()
    // would keep failing although it could now succeed.
    EXPECT_EQ(mode->getCachedMaterialCount(), 0);
    mode->attachScene(&scene, engine.get());
    EXPECT_NE(mode->getCachedMaterial(desc), nullptr);
    EXPECT_EQ(mode->getCachedMaterialCount(), 1);
}

// Records the descriptions the by-name operations hand on.
class DescribingMode : public MultiTextureRenderMode {
public:
    using MultiTextureRenderMode::MultiTextureRenderMode;
    // Stores the description exactly as it arrives, then passes a copy with a ready bitmap to the
    // base class. The recorded one therefore shows that the by-name calls hand on a name and no
    // bitmap, and no image file is needed to make the material.
    PixelMaterial* createSpriteMaterial(const SSpriteMaterialDesc& desc) override
    {
        seen.push_back(desc);
        SSpriteMaterialDesc withBitmap = desc;
        withBitmap.bitmap = bitmap;
        return MultiTextureRenderMode::createSpriteMaterial(withBitmap);
    }
    std::vector<SSpriteMaterialDesc> seen;
    qel_refptr<CQelBitmap> bitmap;
};

TEST_F(ModeFixture, ByNameOperationsFillTheDescriptionAndNeverCache)
{
    qel_refptr<DescribingMode> describing = new DescribingMode(&settings);
    describing->attachScene(&scene, engine.get());
    // Has to be set before the first by-name call, because the override puts this bitmap into each
    // description it passes on.
    describing->bitmap = bitmap;
    const CQelString name(u"hud/cross.png");
    qel_refptr<PixelMaterial> a = describing->createSpriteMaterialByName(name, 7, 0.3f);
    qel_refptr<PixelMaterial> b = describing->createSpriteMaterialByName(name, 7, 0.3f);
    qel_refptr<PixelMaterial> c = describing->createSpriteMaterialByName2(name, 7);
    qel_refptr<PixelMaterial> d = describing->createSpriteMaterialByName2(name, 7);
    EXPECT_TRUE(a && b && c && d);
    // The same arguments give a new material every time. The caller owns each result, which is why
    // the test holds them in references.
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(c.get(), d.get());
    EXPECT_EQ(describing->getCachedMaterialCount(), 0);

    ASSERT_EQ(describing->seen.size(), 4u);
    struct Expected {
        float alphaRef;
        int blendMode;
    };
    // In the order of the four calls. The first form passes on the caller's reference 0.3 with
    // blend mode 0; the second takes no reference and uses 0.5 with blend mode 1.
    const Expected expected[] = {{0.3f, 0}, {0.3f, 0}, {0.5f, 1}, {0.5f, 1}};
    for (size_t i = 0; i < 4; ++i) {
        const SSpriteMaterialDesc& s = describing->seen[i];
        EXPECT_EQ(s.name, name);
        EXPECT_TRUE(s.alphaName.isEmpty());
        EXPECT_EQ(s.loadKind, 1);
        EXPECT_FALSE(s.bitmap);
        EXPECT_EQ(s.flag, 7);
        EXPECT_EQ(s.alphaTestMode, 1);
        EXPECT_EQ(s.alphaRef, expected[i].alphaRef);
        EXPECT_EQ(s.blendMode, expected[i].blendMode);
        EXPECT_EQ(s.brightness, 1.0f);
    }
}

TEST_F(ModeFixture, SingleBindingIsSkippedWhenRepeatedButNotAfterAPair)
{
    CMaterial* a = material(0x4, bitmap.get());
    CMaterial* b = material(0x4, bitmap.get());
    EXPECT_TRUE(mode->bindMaterialIndexed(a, 0, 0));
    EXPECT_TRUE(mode->bindMaterialIndexed(a, 0, 0));
    // The second call changes nothing for the scene but still returns true, so a skipped binding
    // counts as a success to the caller.
    EXPECT_EQ(handedOver(), 1);
    // Other flags: bound again.
    mode->bindMaterialIndexed(a, 2, 0);
    EXPECT_EQ(handedOver(), 2);
    mode->bindMaterialIndexed(a, 2, 0);
    EXPECT_EQ(handedOver(), 2);
    // After a pair the next single binding is performed.
    mode->bindMaterial(a, b, 0);
    EXPECT_EQ(handedOver(), 3);
    // Material and flags are those of the last single binding, but the scene now has the pair's
    // material as its current one. Skipping here would draw with the wrong material.
    mode->bindMaterialIndexed(a, 2, 0);
    EXPECT_EQ(handedOver(), 4);
    // A new frame forgets the last material.
    mode->paintFrame(nullptr);
    // Leaves out whatever the frame itself handed over, so the count below belongs to the one
    // binding after it.
    canvas.journal().clear();
    mode->bindMaterialIndexed(a, 2, 0);
    EXPECT_EQ(handedOver(), 1);
}

TEST_F(ModeFixture, SingleBindingChoosesShaderAndRecordByFlags)
{
    // Bit 0x4 is clear, so the bitmap is ignored: the material gets the plain shader and no
    // parameter record, although it has a "TEXTURE".
    CMaterial* untextured = material(0x1, bitmap.get());
    mode->bindMaterialIndexed(untextured, 0, 0);
    PixelMaterial* plain = pixel(untextured->renderReference[1]);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getShader(), engine->m_simpleShader.get());
    EXPECT_EQ(plain->getParameters(), nullptr);
    EXPECT_EQ(scene.getCurrentMaterial(), plain);

    struct Case {
        int32_t materialFlags, bindFlags;
        scenemanager::Shader* shader;
        bool sprite, decal, lit;
    };
    // Bind flag 0x2 leads to the sprite shader and 0x4 to the decal shader. With neither, the
    // material's own bit 0x1 next to 0x4 gives the lit texture shader, and 0x4 alone the simple
    // one.
    const Case cases[] = {
        {0x4, 0x2, engine->m_spriteShader.get(), true, false, false},
        {0x4, 0x4, engine->m_decalShader.get(), false, true, false},
        {0x5, 0, engine->m_lightTextureShader.get(), false, false, true},
        {0x4, 0, engine->m_simpleTextureShader.get(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.materialFlags) + "/" + std::to_string(c.bindFlags));
        // A new material for each case, because a render material once made is kept and would
        // decide the shader for the cases after it.
        CMaterial* m = material(c.materialFlags, bitmap.get());
        mode->bindMaterialIndexed(m, c.bindFlags, 0);
        PixelMaterial* made = pixel(m->renderReference[1]);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getShader(), c.shader);
        ReferenceQelOB* p = made->getParameters();
        if (c.sprite)
            ASSERT_NE(dynamic_cast<Sprite_Material*>(p), nullptr);
        else if (c.decal)
            ASSERT_NE(dynamic_cast<Decal_Material*>(p), nullptr);
        else if (c.lit)
            ASSERT_NE(dynamic_cast<LightTexture_Material*>(p), nullptr);
        else
            ASSERT_NE(dynamic_cast<SimpleTexture_Material*>(p), nullptr);
        // The casts below are unchecked. They rely on the assertions above, which end the test if
        // the record has another class.
        if (c.sprite || c.decal)
            EXPECT_EQ(static_cast<SpriteBlendMaterial*>(p)->texture.get(), bitmap.get());
        else
            EXPECT_EQ(static_cast<SingleTextureMaterial*>(p)->texture.get(), bitmap.get());
    }

    // A material bound first as a sprite keeps the sprite material, whatever
    // later calls ask for.
    CMaterial* sprite = material(0x4 | 0x80 | 0x20, bitmap.get());
    sprite->alphaTestMode = 4;
    sprite->alphaTestReference = 0.125f;
    sprite->blendSource = 1;
    sprite->blendDestination = 1;
    mode->bindMaterialIndexed(sprite, 0x2, 0);
    PixelMaterial* spriteMaterial = pixel(sprite->renderReference[1]);
    auto* record = dynamic_cast<Sprite_Material*>(spriteMaterial->getParameters());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->alphaBlend.alphaTestMode, 1);
    EXPECT_EQ(record->alphaBlend.alphaReference, 0.125f);
    EXPECT_EQ(record->alphaBlend.blendMode, 3);
    // With bind flags 0 a new material would get the simple texture shader. The existing one in
    // slot 1 is reused instead and handed over again, since the flags differ from the last call.
    mode->bindMaterialIndexed(sprite, 0, 0);
    EXPECT_EQ(pixel(sprite->renderReference[1]), spriteMaterial);
    EXPECT_EQ(scene.getCurrentMaterial(), spriteMaterial);

    // No texture named "TEXTURE": a record without a bitmap.
    CMaterial* bare = material(0x4);
    mode->bindMaterialIndexed(bare, 0, 0);
    auto* bareRecord = dynamic_cast<SimpleTexture_Material*>(pixel(bare->renderReference[1])->getParameters());
    ASSERT_NE(bareRecord, nullptr);
    EXPECT_FALSE(bareRecord->texture);
}

// With bind flag 0x1 the index picks both the shader and the slot in renderSlots: 0 for the lit
// texture shader, 1 for the light model shader, 2 and 3 for the skinned ones.
TEST_F(ModeFixture, LitModelBindingFillsTheSlotOfTheBoneCount)
{
    struct Case {
        int index;
        scenemanager::Shader* shader;
    };
    const Case cases[] = {{0, engine->m_lightTextureShader.get()},
                          {1, engine->m_lightModelTextureShader.get()},
                          {2, engine->m_lightModelTextureShader2.get()},
                          {3, engine->m_lightModelTextureShader3.get()}};
    // One material goes through all the cases. Each index fills a slot of its own, so the same
    // material can be drawn with different bone counts without losing what was made before.
    CMaterial* m = material(0x4, bitmap.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_TRUE(mode->bindMaterialIndexed(m, 0x1, c.index));
        PixelMaterial* made = pixel(m->renderSlots[c.index]);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getShader(), c.shader);
        // The four shaders share this record class, so the texture is checked in the same way for
        // each.
        auto* record = dynamic_cast<LightTexture_Material*>(made->getParameters());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->texture.get(), bitmap.get());
        EXPECT_EQ(scene.getCurrentMaterial(), made);
    }
    // A slot outside the four is refused, and nothing is handed over.
    const int before = handedOver();
    EXPECT_FALSE(mode->bindMaterialIndexed(m, 0x1, 4));
    EXPECT_FALSE(mode->bindMaterialIndexed(m, 0x1, -1));
    EXPECT_EQ(handedOver(), before);
    // A null material is refused with false too, so callers need not test for it first.
    EXPECT_FALSE(mode->bindMaterialIndexed(nullptr, 0, 0));
}

TEST_F(ModeFixture, PairBindingUsesThePairCache)
{
    // A second bitmap, so that the record's two texture fields can be told apart and a swap would
    // show.
    qel_refptr<CQelBitmap> other = canvas.CreateCBitmap();
    CMaterial* a = material(0x4, bitmap.get());
    CMaterial* b = material(0x4, other.get());
    mode->bindMaterial(a, b, 0);
    mode->bindMaterial(a, b, 0);
    // The repeated pair is skipped like a repeated single binding: one handover for two calls.
    EXPECT_EQ(handedOver(), 1);
    EXPECT_EQ(mode->getPairCount(), 1);
    PixelMaterial* ab = mode->findPair(a, b);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->getShader(), engine->m_multiTextureShader.get());
    auto* record = dynamic_cast<MultiTexture_Material*>(ab->getParameters());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture.get(), bitmap.get());
    EXPECT_EQ(record->texture2.get(), other.get());

    // The order is part of the key. (B, A) gets its own material, because the first material
    // supplies texture and the second supplies texture2.
    mode->bindMaterial(b, a, 0);
    EXPECT_EQ(mode->getPairCount(), 2);
    EXPECT_NE(mode->findPair(b, a), ab);
    // Back to (A, B): the cached material.
    mode->bindMaterial(a, b, 0);
    EXPECT_EQ(mode->getPairCount(), 2);
    // The last pair was (B, A), so this binding is not skipped. It finds the earlier material and
    // makes it current again without a new cache entry.
    EXPECT_EQ(scene.getCurrentMaterial(), ab);
}

TEST_F(ModeFixture, ADestroyedMaterialLeavesNoAddressBehind)
{
    CMaterial* a = material(0x4, bitmap.get());
    CMaterial* b = material(0x4, bitmap.get());
    CMaterial* c = material(0x4, bitmap.get());
    // Three pairs in a ring, (a, b), (c, a) and (b, c), so each material appears once as the first
    // and once as the second. Removing one has to clean up both positions.
    mode->bindMaterial(a, b, 0);
    mode->bindMaterial(c, a, 0);
    mode->bindMaterial(b, c, 0);
    ASSERT_EQ(mode->getPairCount(), 3);

    // b is the last material: its pairs go, and so does the skip test's memory.
    engine->removeMaterial(b);
    // (a, b) and (b, c) both contain b and go; (c, a) stays.
    EXPECT_EQ(mode->getPairCount(), 1);
    EXPECT_NE(mode->findPair(c, a), nullptr);
    EXPECT_EQ(mode->getLastMaterial(), nullptr);
    // Only the side that held b is cleared. The second material of the last pair was c, which is
    // still alive.
    EXPECT_EQ(mode->getLastSecondMaterial(), c);

    // Makes a the last material again, this time through a single binding, so its removal has to
    // reset that memory and drop the pair (c, a).
    mode->bindMaterialIndexed(a, 0, 0);
    engine->removeMaterial(a);
    EXPECT_EQ(mode->getPairCount(), 0);
    EXPECT_EQ(mode->getLastMaterial(), nullptr);

    // A material made afterwards, wherever it lands, is bound in full.
    canvas.journal().clear();
    // Memory of a removed material may be given to this one. If its old address were still
    // remembered with the same flags, the skip test would take the new material for the old one
    // and not bind it.
    CMaterial* fresh = material(0x4, bitmap.get());
    EXPECT_TRUE(mode->bindMaterialIndexed(fresh, 0, 0));
    EXPECT_EQ(handedOver(), 1);
    EXPECT_EQ(scene.getCurrentMaterial(), pixel(fresh->renderReference[1]));
}

TEST_F(ModeFixture, PaintFrameRunsTheForwardSequence)
{
    // Writes to the same journal as the canvas and the scene manager, which puts the calls of all
    // three into one sequence whose order can be compared.
    qel_refptr<testsupport::RecordingPaintControl> control = new testsupport::RecordingPaintControl(&canvas.journal());
    mode->paintFrame(control.get());
    std::vector<std::string> frame;
    // Keeps the calls that begin with one of these prefixes; rfind() with position 0 matches at
    // the start of the text alone. Other canvas calls may be added to a frame without breaking the
    // test.
    for (const std::string& call : canvas.journal().calls())
        if (call.rfind("setDepthMode", 0) == 0 || call.rfind("clear", 0) == 0 || call.rfind("scene.", 0) == 0 ||
            call.rfind("control.", 0) == 0)
            frame.push_back(call);
    // The background is painted under depth mode 0, and mode 12 is set again before the world
    // pass. Material state 1 is set at the start and once more at the end, so whatever the world
    // objects changed does not carry over into the next frame.
    EXPECT_EQ(frame, (std::vector<std::string>{
                         "setDepthMode(12)",
                         "clear()",
                         "scene.setMaterialState(1)",
                         "setDepthMode(0)",
                         "control.paintBackground()",
                         "setDepthMode(12)",
                         "scene.paintPass(0,19)",
                         "control.paintWorldCallback()",
                         "control.paintWorldObjects()",
                         "scene.setMaterialState(1)",
                     }));
}

} // namespace
