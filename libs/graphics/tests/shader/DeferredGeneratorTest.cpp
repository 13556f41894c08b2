// The six deferred generator policies: key bytes for a table of materials
// and lights, which modules each pass gets and how the generators wire
// their inputs, the specular kind in the shading key, lights without a
// lighting text, and the "Blending" line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "engine/LightSystem.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/deferred/DeferredGenerators.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/GBufferModules.h"
#include "shader/deferred/Lighting.h"
#include "shader/deferred/MaterialModules.h"
#include "shader/deferred/WaterModules.h"
#include "shader/pipeline/VertexPipeline.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs a policy's makeKey on a material or light and copies the resulting Array into a
// std::vector, so EXPECT_EQ can compare keys byte by byte and print both on a mismatch. The policy
// is made for this one call, so the key cannot depend on an earlier composition.
template <class Policy, class Source>
Bytes keyOf(Source* source)
{
    qel_refptr<Policy> policy = new Policy;
    Array<unsigned char> key;
    policy->makeKey(source, key);
    return Bytes(key.getData(), key.getData() + key.size());
}

// Counts by dynamic_cast, so a module of a class derived from T counts too. An expected 0
// therefore also rules out derived modules.
template <class T>
int countModules(const SPipelineInfo& stage)
{
    int n = 0;
    for (int i = 0; i < stage.getModuleCount(); ++i)
        n += dynamic_cast<T*>(stage.getModule(i)) != nullptr;
    return n;
}

// Returns the first match in stage order, or nullptr when the stage has none, so callers check the
// result before they read its sources. The pointer is borrowed from the stage: the configuration
// has to stay alive while it is used.
template <class T>
T* findModule(const SPipelineInfo& stage)
{
    for (int i = 0; i < stage.getModuleCount(); ++i)
        if (T* m = dynamic_cast<T*>(stage.getModule(i)))
            return m;
    return nullptr;
}

// Collects the texture modules' kinds in stage order, skipping other modules. Comparing the whole
// vector pins number, kinds and order at once: {0, 2} fails for {2, 0} as well as for a missing or
// doubled texture.
std::vector<int32_t> textureKinds(const SPipelineInfo& stage)
{
    std::vector<int32_t> kinds;
    for (int i = 0; i < stage.getModuleCount(); ++i)
        if (auto* t = dynamic_cast<CDeferredTexture*>(stage.getModule(i)))
            kinds.push_back(t->getKind());
    return kinds;
}

// A configuration a policy made, held for the test.
template <class Policy, class Source>
qel_refptr<CComposeShaderConfiguration> compose(Source* source)
{
    // Calls create directly and so goes past the generator's cache: two calls with the same
    // material compose twice. Tests about sharing go through generate instead. The result comes
    // back in a qel_refptr because nothing else here holds it once the policy is gone.
    qel_refptr<Policy> policy = new Policy;
    return policy->create(nullptr, source, 0);
}

// A material that differs from the defaults just in its normal map. The mode decides between plain
// normal mapping and parallax: the tests expect no parallax modules for 1 and expect them for 7.
qel_refptr<CAdvancedMaterial> normalMapped(int32_t mode)
{
    qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
    m->setNormalMapType(new CBitmapNormalMapType);
    m->setNormalMapMode(mode);
    return m;
}

// A material with background refraction switched to water. The alpha matters to the key as a
// threshold: 0.5 and 0.0005 give different codes in the key table. The bitmaps are blank objects,
// since what the tests look at is whether one is set.
qel_refptr<CAdvancedMaterial> water(float alpha, bool depthBitmap = false, bool reflection = false)
{
    qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
    qel_refptr<CBackgroundRefractionType> r = new CBackgroundRefractionType;
    r->setIsWater(true);
    r->setRefractionAlpha(alpha);
    if (depthBitmap)
        r->setWaterDepthBitmap(new CQelBitmap);
    if (reflection)
        r->setWaterReflectionBitmap(new CQelBitmap);
    m->setRefractionType(r);
    return m;
}

TEST(DeferredGeneratorKeys, MaterialKeysByPass)
{
    // One row: a material and the key expected from each kind of pass. There is one depth column
    // for two policies, because the plain and the colour-coded depth pass must build the same key.
    struct Case {
        const char* name;
        qel_refptr<CAdvancedMaterial> material;
        Bytes depth, gbuffer, shading;
    };
    // Applies a row's setters to a fresh material, so that rows share no state. The lambda returns
    // the qel_refptr itself, which keeps the material alive inside the table.
    auto with = [](auto setup) {
        qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
        setup(*m);
        return m;
    };
    // Alpha test sits two bits up in the first byte: 1 gives 4, 2 gives 8. The shading key adds 1
    // for vertex colours, 2 for a bitmap specular and 16 for no specular source, so the cut-out
    // row is 16 + 4 + 1 = 21. Its third byte holds refraction: 2 for glass, 8 more for water, 4
    // more when nearly clear, 16 and 32 for the two bitmaps, hence 2 + 8 + 16 + 32 = 58. Normal
    // map mode 1 changes the G-buffer key but leaves the shading key alone, while mode 5 shows in
    // both.
    std::vector<Case> cases = {
        {"defaults", with([](CAdvancedMaterial&) {}), {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {16, 0, 0, 0, 0, 0}},
        {"cut-out, two bones, vertex colours", with([](CAdvancedMaterial& m) {
             m.setAlphaTest(1);
             m.setSkinningBones(2);
             m.setHasVertexColors(true);
         }),
         {4, 2, 0, 0}, {4, 2, 0, 0, 0}, {21, 2, 0, 0, 0, 0}},
        {"blended plant, alpha test 2", with([](CAdvancedMaterial& m) {
             m.setAlphaTest(2);
             m.setBlendMode(3);
             m.setAnimationKind(1);
         }),
         {8, 0, 1, 1}, {8, 0, 1, 1, 0}, {24, 0, 0, 0, 1, 1}},
        {"normal map mode 1", normalMapped(1), {0, 0, 0, 0}, {0, 0, 0, 0, 4}, {16, 0, 0, 0, 0, 0}},
        {"parallax mode 5", normalMapped(5), {0, 0, 0, 0}, {0, 0, 0, 0, 8}, {16, 0, 0, 8, 0, 0}},
        {"specular bitmap", with([](CAdvancedMaterial& m) { m.setSpecularSource(new CBitmapColorSource); }),
         {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}},
        {"flat specular", with([](CAdvancedMaterial& m) { m.setSpecularSource(new CFlatColorSource); }),
         {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"water", water(0.5f), {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {16, 0, 10, 0, 0, 0}},
        {"clear water", water(0.0005f), {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {16, 0, 14, 0, 0, 0}},
        {"water with both bitmaps", water(1.0f, true, true), {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {16, 0, 58, 0, 0, 0}},
        {"glass", with([](CAdvancedMaterial& m) { m.setRefractionType(new CBackgroundRefractionType); }),
         {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {16, 0, 2, 0, 0, 0}},
        {"transparent kind is no background refraction",
         with([](CAdvancedMaterial& m) { m.setRefractionType(new CTransparentType); }), {0, 0, 0, 0},
         {0, 0, 0, 0, 0}, {16, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Puts the row's name into failure messages; without it a mismatch would show two byte
        // lists and not which material they belong to.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyOf<CDepthGenerator>(c.material.get()), c.depth);
        EXPECT_EQ(keyOf<CDepthColorCodedGenerator>(c.material.get()), c.depth);
        EXPECT_EQ(keyOf<CDeferredNormalGenerator>(c.material.get()), c.gbuffer);
        EXPECT_EQ(keyOf<CDeferredShadingGenerator>(c.material.get()), c.shading);
    }
}

TEST(DeferredGeneratorKeys, LightKeysAndSharing)
{
    qel_refptr<CAdvancedLight> a = new CAdvancedLight;
    a->setType(CAdvancedLight::kPoint);
    a->setShadowKind(2);
    // Shadow kind 2 shows as the upper hex digit of 0x21, the light type as the lower one.
    EXPECT_EQ(keyOf<CDeferredLightGenerator>(a.get()), Bytes{0x21});
    // The final stage gives this light a constant-looking key of one zero byte. With braces,
    // Bytes{0} is a vector holding one element, not an empty vector.
    EXPECT_EQ(keyOf<CDeferredFinalStageGenerator>(a.get()), Bytes{0});

    // Same type and shadow kind as the first light, but with its own colour, position and radius.
    // Those three must stay out of the key, or lights that can share a program would each compose
    // one.
    qel_refptr<CAdvancedLight> b = new CAdvancedLight;
    b->setType(CAdvancedLight::kPoint);
    b->setShadowKind(2);
    b->setColor(CVector3(1.0f, 0.0f, 0.0f));
    b->setPosition(CVector3(5.0f, 6.0f, 7.0f));
    b->setRadius(30.0f);
    qel_refptr<CDeferredLightShaderGenerator> generator = new CDeferredLightShaderGenerator;
    generator->generator = new CDeferredLightGenerator;
    CComposeShaderConfiguration* first = generator->generate(a.get(), 0);
    // Has to come before the comparison below: if generate failed for both lights, two null
    // pointers would compare equal and look like sharing.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(generator->generate(b.get(), 0), first);
    // Shadow kind is part of the key, so changing it on the same light object must lead to a
    // second program. The cache then holds two entries for three generate calls.
    b->setShadowKind(0);
    EXPECT_NE(generator->generate(b.get(), 0), first);
    EXPECT_EQ(generator->getCacheSize(), 2);
}

TEST(DeferredGeneratorKeys, LightOfAnotherTypeGetsNoProgram)
{
    qel_refptr<CDeferredLightShaderGenerator> generator = new CDeferredLightShaderGenerator;
    generator->generator = new CDeferredLightGenerator;
    // Values on both sides of the supported range, including a negative one. A fresh light is used
    // for each, and the type is streamed into the message to tell the passes of the loop apart.
    for (int32_t type : {3, -1, 7}) {
        qel_refptr<CAdvancedLight> light = new CAdvancedLight;
        light->setType(type);
        EXPECT_EQ(generator->generate(light.get(), 0), nullptr) << type;
    }
    // A refused light must leave no entry behind, not even a null one.
    EXPECT_EQ(generator->getCacheSize(), 0);
}

// Flat, bitmap and no specular colour: three keys, and only the first two
// read the specular light. The material without one comes first, so a
// shared key would hand its program to the flat one.
TEST(DeferredGeneratorKeys, SpecularKindChoosesTheModuleAndTheKey)
{
    qel_refptr<CAdvancedMaterial> none = new CAdvancedMaterial;
    qel_refptr<CAdvancedMaterial> flat = new CAdvancedMaterial;
    flat->setSpecularSource(new CFlatColorSource);
    qel_refptr<CAdvancedMaterial> bitmap = new CAdvancedMaterial;
    bitmap->setSpecularSource(new CBitmapColorSource);
    // Compares the keys directly, apart from the cache. From the key table the first bytes are 16
    // for none, 0 for flat and 2 for bitmap.
    EXPECT_NE(keyOf<CDeferredShadingGenerator>(flat.get()), keyOf<CDeferredShadingGenerator>(bitmap.get()));
    EXPECT_NE(keyOf<CDeferredShadingGenerator>(none.get()), keyOf<CDeferredShadingGenerator>(flat.get()));

    qel_refptr<CDeferredShadingShaderGenerator> generator = new CDeferredShadingShaderGenerator;
    generator->generator = new CDeferredShadingGenerator;
    CComposeShaderConfiguration* n = generator->generate(none.get(), 0);
    CComposeShaderConfiguration* a = generator->generate(flat.get(), 0);
    CComposeShaderConfiguration* b = generator->generate(bitmap.get(), 0);
    ASSERT_TRUE(n && a && b);
    ASSERT_NE(a, b);
    ASSERT_NE(n, a);
    // Kind 0 is present in all three programs; the bitmap specular adds a texture of kind 1 after
    // it. A flat specular needs no extra texture, so its list equals that of the material without
    // one.
    EXPECT_EQ(textureKinds(n->fragmentStage), (std::vector<int32_t>{0}));
    EXPECT_EQ(textureKinds(a->fragmentStage), (std::vector<int32_t>{0}));
    EXPECT_EQ(textureKinds(b->fragmentStage), (std::vector<int32_t>{0, 1}));
    auto* combineN = findModule<CDeferredLightingPart2_Pixel_Phong>(n->fragmentStage);
    auto* combineA = findModule<CDeferredLightingPart2_Pixel_Phong>(a->fragmentStage);
    auto* combineB = findModule<CDeferredLightingPart2_Pixel_Phong>(b->fragmentStage);
    ASSERT_TRUE(combineN && combineA && combineB);
    // The flat colour comes from a material value and the bitmap colour from a sampled result, yet
    // both enter the combination through the same input.
    EXPECT_EQ(combineA->getSpecularTextureSource()->getExpression(), "qel_materialspecular");
    EXPECT_EQ(combineB->getSpecularTextureSource()->getExpression(), "specular_color");
    EXPECT_EQ(combineA->getSpecularLightSource()->getExpression(), "deferred_specular_color");
    // With no specular source both inputs stay unset, the light as well as the texture. The text
    // check below confirms that the specular light texture is then not even mentioned in the
    // written shader, while the flat material's text does name it.
    EXPECT_EQ(combineN->getSpecularTextureSource(), nullptr);
    EXPECT_EQ(combineN->getSpecularLightSource(), nullptr);
    EXPECT_EQ(n->writeStageText(1).find("qel_deferredspeculartexture"), std::string::npos);
    EXPECT_NE(a->writeStageText(1).find("qel_deferredspeculartexture"), std::string::npos);
}

TEST(DeferredGeneratorModules, DepthPassesAndCutOuts)
{
    qel_refptr<CAdvancedMaterial> plain = new CAdvancedMaterial;
    qel_refptr<CComposeShaderConfiguration> depth = compose<CDepthGenerator>(plain.get());
    // An opaque material needs no texture in the depth pass, so the fragment stage is just the
    // module that sets the colour. The exact count also catches a stray texture or alpha module.
    ASSERT_EQ(depth->fragmentStage.getModuleCount(), 1);
    EXPECT_NE(dynamic_cast<CDepthSetColor*>(depth->fragmentStage.getModule(0)), nullptr);
    EXPECT_EQ(depth->vertexStage.getModuleCount(), 2);

    qel_refptr<CAdvancedMaterial> cutOut = new CAdvancedMaterial;
    cutOut->setAlphaTest(1);
    cutOut->setBlendMode(1);
    // Three bones must select the skinning module made for three, which is why
    // CSkinningVertexPipeline3 is looked for below. Alpha test and blending are set together, and
    // a single transparency dummy is still expected.
    cutOut->setSkinningBones(3);
    // The list holds both configurations by qel_refptr for the length of the loop. The two depth
    // policies must agree on everything checked here; where they differ is tested after it.
    for (qel_refptr<CComposeShaderConfiguration> c :
         {compose<CDepthGenerator>(cutOut.get()), compose<CDepthColorCodedGenerator>(cutOut.get())}) {
        EXPECT_EQ(textureKinds(c->fragmentStage), (std::vector<int32_t>{0}));
        EXPECT_EQ(countModules<CDeferredTransparentDummy>(c->fragmentStage), 1);
        EXPECT_EQ(countModules<CSkinningVertexPipeline3>(c->vertexStage), 1);
        EXPECT_EQ(c->getTransparencyKind(), 1);
    }
    qel_refptr<CComposeShaderConfiguration> coded = compose<CDepthColorCodedGenerator>(cutOut.get());
    EXPECT_EQ(countModules<CDepthSetCodedVertex>(coded->vertexStage), 1);
    // The texture and the transparency dummy come first, so the module that writes the coded depth
    // is at index 2.
    EXPECT_NE(dynamic_cast<CDepthSetCoded*>(coded->fragmentStage.getModule(2)), nullptr);
}

TEST(DeferredGeneratorModules, NormalMapModeOneHasNoParallax)
{
    qel_refptr<CAdvancedMaterial> m = normalMapped(1);
    qel_refptr<CComposeShaderConfiguration> gbuffer = compose<CDeferredNormalGenerator>(m.get());
    qel_refptr<CComposeShaderConfiguration> shading = compose<CDeferredShadingGenerator>(m.get());
    // Both passes are checked because parallax has to be left out of them together. That agrees
    // with the keys, where mode 1 gives 4 in the G-buffer key and 0 in the shading key.
    for (CComposeShaderConfiguration* c : {gbuffer.get(), shading.get()}) {
        EXPECT_EQ(countModules<CParallaxMapping_Vertex>(c->vertexStage), 0);
        EXPECT_EQ(countModules<CParallaxMapping_Pixel>(c->fragmentStage), 0);
    }
    // The G-buffer pass still samples the normal map and encodes it.
    EXPECT_EQ(textureKinds(gbuffer->fragmentStage), (std::vector<int32_t>{2}));
    auto* encode = findModule<CDeferredEncodeData_Pixel_FloatBuffer>(gbuffer->fragmentStage);
    ASSERT_NE(encode, nullptr);
    ASSERT_NE(encode->getNormalSource(), nullptr);
    // The encoder must take the sampled normal. The sources are linked by expression name, so a
    // wrong name here would mean that the encoder reads another value.
    EXPECT_EQ(encode->getNormalSource()->getExpression(), "normal_color");
    EXPECT_NE(encode->getPropertyList()->find(kPropertyMaterialType), nullptr);
    // It keeps its texture sets (the tangent comes in set 1): nothing rides
    // in the position's and the normal's spare components.
    EXPECT_FALSE(encode->hasPackedTexCoords());
    auto* encoder = findModule<CDeferredEncodeData_Vertex_FloatBuffer>(gbuffer->vertexStage);
    ASSERT_NE(encoder, nullptr);
    EXPECT_FALSE(encoder->hasPackedTexCoords());
    auto* end = findModule<CEndVertexPipeline>(gbuffer->vertexStage);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->passesTexCoords());
}

TEST(DeferredGeneratorModules, ParallaxWiring)
{
    // Alpha test is set to bring the colour texture into the G-buffer pass; without it, as in the
    // mode 1 test, the pass samples just the normal map.
    qel_refptr<CAdvancedMaterial> m = normalMapped(7);
    m->setAlphaTest(1);
    m->setSpecularSource(new CFlatColorSource);
    qel_refptr<CComposeShaderConfiguration> gbuffer = compose<CDeferredNormalGenerator>(m.get());
    // Vertex: start, encoder, parallax with the back transform, end.
    ASSERT_EQ(gbuffer->vertexStage.getModuleCount(), 4);
    auto* parallax = dynamic_cast<CParallaxMapping_Vertex*>(gbuffer->vertexStage.getModule(2));
    ASSERT_NE(parallax, nullptr);
    EXPECT_EQ(parallax->getMode(), 7);
    EXPECT_NE(parallax->getPropertyList()->find(kPropertyDeferredMatrixBackTransformAlways), nullptr);
    // Fragment: parallax first; both textures read its result.
    auto* pixel = dynamic_cast<CParallaxMapping_Pixel*>(gbuffer->fragmentStage.getModule(0));
    ASSERT_NE(pixel, nullptr);
    // Starts at 1 because module 0 is the parallax module itself. It has to run before the
    // textures, since they use the shifted coordinates it produces.
    for (int i = 1; i < gbuffer->fragmentStage.getModuleCount(); ++i)
        if (auto* t = dynamic_cast<CDeferredTexture*>(gbuffer->fragmentStage.getModule(i))) {
            EXPECT_EQ(t->getTexCoordSource()->getExpression(), "parallax_mapping_result");
        }
    // Kind 0 is there for the alpha test and kind 2 for the normal map. This also makes sure that
    // the loop above really had two textures to look at.
    EXPECT_EQ(textureKinds(gbuffer->fragmentStage), (std::vector<int32_t>{0, 2}));

    // Shading: the local encoder feeds the vertex parallax; the combination
    // gets its five inputs in order.
    qel_refptr<CComposeShaderConfiguration> shading = compose<CDeferredShadingGenerator>(m.get());
    auto* encoder = findModule<CDeferredEncodeData_Vertex_FloatBuffer>(shading->vertexStage);
    ASSERT_NE(encoder, nullptr);
    EXPECT_TRUE(encoder->isLocal());
    EXPECT_EQ(countModules<CParallaxMapping_Vertex>(shading->vertexStage), 1);
    // The stored light is decoded first and parallax follows at index 1, ahead of the colour
    // texture that needs its result.
    EXPECT_NE(dynamic_cast<CDeferredDecodeDiffuseSpecular_Pixel_Float*>(shading->fragmentStage.getModule(0)), nullptr);
    EXPECT_NE(dynamic_cast<CParallaxMapping_Pixel*>(shading->fragmentStage.getModule(1)), nullptr);
    auto* combine = findModule<CDeferredLightingPart2_Pixel_Phong>(shading->fragmentStage);
    ASSERT_NE(combine, nullptr);
    EXPECT_EQ(combine->getDiffuseTextureSource()->getExpression(), "texture_color");
    EXPECT_EQ(combine->getDiffuseLightSource()->getExpression(), "deferred_diffuse_color");
    EXPECT_EQ(combine->getSpecularLightSource()->getExpression(), "deferred_specular_color");
    EXPECT_EQ(combine->getEmissionSource()->getExpression(), "qel_materialemission");
}

TEST(DeferredGeneratorModules, RefractionAndWaterSkipTheLightCombination)
{
    qel_refptr<CAdvancedMaterial> glass = new CAdvancedMaterial;
    glass->setRefractionType(new CBackgroundRefractionType);
    glass->setNormalMapType(new CBitmapNormalMapType);
    glass->setNormalMapMode(2);
    qel_refptr<CAdvancedMaterial> lake = water(0.5f, true, false);
    // Glass with a normal map and water with a depth bitmap take different branches of the
    // refraction code, but both must drop the light decoding, the combination and the vertex
    // parallax. Transparency kind 2 marks refraction, against 1 for blending and 0 for opaque, and
    // the finalizer has to be the last fragment module.
    for (CAdvancedMaterial* m : {glass.get(), lake.get()}) {
        qel_refptr<CComposeShaderConfiguration> c = compose<CDeferredShadingGenerator>(m);
        EXPECT_EQ(countModules<CDeferredLightingPart2_Pixel_Phong>(c->fragmentStage), 0);
        EXPECT_EQ(countModules<CDeferredDecodeDiffuseSpecular_Pixel_Float>(c->fragmentStage), 0);
        EXPECT_EQ(countModules<CParallaxMapping_Vertex>(c->vertexStage), 0);
        EXPECT_EQ(c->getTransparencyKind(), 2);
        EXPECT_NE(dynamic_cast<CDeferredFinalizer*>(
                      c->fragmentStage.getModule(c->fragmentStage.getModuleCount() - 1)),
                  nullptr);
    }
    // Another refraction kind has no refraction code in the key, and so no
    // refraction modules either.
    qel_refptr<CAdvancedMaterial> tinted = new CAdvancedMaterial;
    tinted->setRefractionType(new CTransparentType);
    qel_refptr<CComposeShaderConfiguration> ordinary = compose<CDeferredShadingGenerator>(tinted.get());
    EXPECT_EQ(countModules<CDeferredLightingPart2_Pixel_Phong>(ordinary->fragmentStage), 1);
    EXPECT_EQ(ordinary->getTransparencyKind(), 0);

    qel_refptr<CComposeShaderConfiguration> c = compose<CDeferredShadingGenerator>(lake.get());
    auto* waves = findModule<CDeferredVertexWaterRefraction>(c->vertexStage);
    ASSERT_NE(waves, nullptr);
    // The flags follow the bitmaps given to water(): a depth bitmap was set, a reflection bitmap
    // was not.
    EXPECT_TRUE(waves->hasDepthColor());
    EXPECT_FALSE(waves->hasReflection());
    CComposePropertyList* carried = waves->getPropertyList();
    // The order is pinned along with the content: time first, then the two back transforms, whose
    // names differ just in their ending.
    ASSERT_EQ(carried->size(), 3);
    EXPECT_EQ(carried->get(0)->getPropertyType(), kPropertyDeferredTime);
    EXPECT_EQ(carried->get(1)->getPropertyType(), kPropertyDeferredMatrixBackTransform);
    EXPECT_EQ(carried->get(2)->getPropertyType(), kPropertyDeferredMatrixBackTransformAlways);
    auto* decoder = dynamic_cast<CDeferredDecodeData_Pixel_FloatBuffer*>(c->fragmentStage.getModule(0));
    ASSERT_NE(decoder, nullptr);
    // Refraction takes a position from the G-buffer and no normal, so the decoder is put in its
    // position-only form. The light pass below uses the same decoder class in its full form.
    EXPECT_TRUE(decoder->isPositionOnly());
    auto* pixel = findModule<CDeferredPixelWaterRefraction>(c->fragmentStage);
    ASSERT_NE(pixel, nullptr);
    // Compares the source pointers, not their text: the water module must be wired to this very
    // decoder's output.
    EXPECT_EQ(pixel->getPositionSource(), decoder->getPositionSource());
}

TEST(DeferredGeneratorModules, LightPassWiring)
{
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    qel_refptr<CComposeShaderConfiguration> c = compose<CDeferredLightGenerator>(light.get());
    // The chain is decode, light, encode, and each module depends on the one before it, so the
    // indices are fixed here.
    ASSERT_EQ(c->fragmentStage.getModuleCount(), 3);
    EXPECT_EQ(c->getLight(), light.get());
    auto* decoder = dynamic_cast<CDeferredDecodeData_Pixel_FloatBuffer*>(c->fragmentStage.getModule(0));
    auto* lighting = dynamic_cast<CDeferredLightingPart1_Pixel_Phong*>(c->fragmentStage.getModule(1));
    auto* encoder = dynamic_cast<CDeferredEncodeDiffuseSpecular_Pixel_Float*>(c->fragmentStage.getModule(2));
    ASSERT_TRUE(decoder && lighting && encoder);
    // Lighting needs the normal as well as the position, so position-only decoding would leave one
    // of its inputs without a source.
    EXPECT_FALSE(decoder->isPositionOnly());
    EXPECT_EQ(lighting->getPositionSource(), decoder->getPositionSource());
    EXPECT_EQ(lighting->getNormalSource(), decoder->getNormalSource());
    EXPECT_NE(lighting->getPropertyList()->find(kPropertyLighting), nullptr);
    EXPECT_NE(lighting->getPropertyList()->find(kPropertyDeferredMatrixBackTransform), nullptr);
    // Diffuse and specular light are kept apart up to the encoder. The shading pass reads them
    // back as separate inputs, so swapped sources would show here.
    EXPECT_EQ(encoder->getDiffuseSource()->getExpression(), "light_diffuse_color");
    EXPECT_EQ(encoder->getSpecularSource()->getExpression(), "light_specular_color");
}

TEST(DeferredGeneratorModules, BlendingIsLoggedOncePerComposition)
{
    // Created before anything is composed, so that it catches the line written during the first
    // generate call.
    testsupport::LogCapture log;
    qel_refptr<CDeferredShadingShaderGenerator> generator = new CDeferredShadingShaderGenerator;
    generator->generator = new CDeferredShadingGenerator;
    qel_refptr<CAdvancedMaterial> blended = new CAdvancedMaterial;
    blended->setBlendMode(2);
    qel_refptr<CAdvancedMaterial> opaque = new CAdvancedMaterial;
    CComposeShaderConfiguration* c = generator->generate(blended.get(), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Blending"}));
    // The second request is answered from the cache with the same pointer. Nothing is composed
    // again, so no second "Blending" line appears; the opaque material is composed but does not
    // blend, so it adds none either.
    EXPECT_EQ(generator->generate(blended.get(), 0), c);
    generator->generate(opaque.get(), 0);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(countModules<CDeferredAlphaBlendingModul>(c->fragmentStage), 1);
    auto* blending = findModule<CDeferredAlphaBlendingModul>(c->fragmentStage);
    EXPECT_NE(blending->getPropertyList()->find(kPropertyAlphaBlending), nullptr);
    // Blending alone, with no alpha test set, is enough for transparency kind 1.
    EXPECT_EQ(c->getTransparencyKind(), 1);
}

} // namespace
