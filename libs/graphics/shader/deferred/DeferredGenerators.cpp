/*
 * Turns the state of a material or light into a cache key and, on a miss, into the modules of a
 * pass's vertex and fragment stages. Each makeKey sizes and zeroes the key before writing to it.
 * Each create adds modules in the order in which they depend on one another and joins them through
 * source objects, the output of one becoming the input of a later one. A new branch in create that
 * changes the text needs a matching bit in makeKey, or materials that differ there would share one
 * program.
 */
#include "shader/deferred/DeferredGenerators.h"

#include "core/Log.h"
#include "core/RefPtr.h"
#include "engine/LightSystem.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/deferred/Composition.h"
#include "shader/deferred/DeferredBaseProperties.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/DeferredModuleBase.h"
#include "shader/deferred/GBufferModules.h"
#include "shader/deferred/Lighting.h"
#include "shader/deferred/MaterialModules.h"
#include "shader/deferred/WaterModules.h"
#include "shader/pipeline/VertexPipeline.h"

namespace {

// Keeps the low eight bits; going through uint32_t makes negative values well defined. For example
// 5 stays 5, -1 becomes 255 and 260 becomes 4.
unsigned char lowByte(int32_t value) { return static_cast<unsigned char>(static_cast<uint32_t>(value) & 0xFFu); }

bool isBlended(const CAdvancedMaterial* material) { return material->getBlendMode() != 0; }

bool specularFromBitmap(const CAdvancedMaterial* material)
{
    // A dynamic_cast of a null pointer gives null, so a material without a specular source answers
    // false here, just like one whose source is not a bitmap.
    return dynamic_cast<CBitmapColorSource*>(material->getSpecularSource()) != nullptr;
}

// The four leading bytes shared by the material keys.
void fillMaterialBytes(const CAdvancedMaterial* material, Array<unsigned char>& key)
{
    // The shift leaves the two lowest bits free: an alpha test of 1 gives 4. The key must already
    // have at least four bytes.
    key[0] = lowByte(material->getAlphaTest() << 2);
    if (material->getCompactVertices())
        key[0] |= kMaterialKeyCompactVertices;
    key[1] = lowByte(material->getSkinningBones());
    key[2] = isBlended(material) ? 1 : 0;
    key[3] = lowByte(material->getAnimationKind());
}

void resetKey(Array<unsigned char>& key, int length)
{
    // Each byte takes part in the key comparison, so bytes that a makeKey does not write need a
    // fixed value. A makeKey that returns early for null relies on these zeros too.
    key.setSize(length);
    key.fill(0);
}

// A configuration for the material with the start of its vertex stage: the
// start module and the material's deformation. Unreferenced, as create
// returns it: the generator takes the first reference.
CComposeShaderConfiguration* startMaterialConfiguration(CAdvancedMaterial* material)
{
    // Deformation comes directly after the start module, so whatever a pass adds later in the
    // vertex stage follows it. The caller still has to add the end module.
    CComposeShaderConfiguration* c = new CComposeShaderConfiguration;
    c->setMaterial(material);
    c->vertexStage.addModule(new CStartVertexPipeline);
    c->vertexStage.addModule(createDeformationModule(material));
    return c;
}

// The vertex parallax module, wired to the encoder's four sources (which the
// encoder owns; the parallax module only borrows them).
void addVertexParallax(CComposeShaderConfiguration* c, CDeferredEncodeData_Vertex_FloatBuffer* encoder,
                       const CAdvancedMaterial* material)
{
    // Both callers add the encoder to the stage before calling this, so the module that computes
    // the four vectors precedes the one that reads them.
    CParallaxMapping_Vertex* parallax = new CParallaxMapping_Vertex(material->getNormalMapMode());
    c->vertexStage.addModule(parallax);
    parallax->setSources(encoder->getPositionSource(), encoder->getNormalSource(), encoder->getBinormalSource(),
                         encoder->getTangentSource());
    if (CDeferredGlobalData::getInstance()->backTransformAlways)
        parallax->getPropertyList()->addProperty(new CDeferredMatrixBackTransformAlways);
}

// The depth and colour-coded depth fragment stages up to their last module:
// the cut-out texture and the transparency mark.
void addDepthFragmentStart(CComposeShaderConfiguration* c, const CAdvancedMaterial* material)
{
    // Only a cut-out material needs its texture for depth; without an alpha test the stage reads
    // no texture at all.
    if (material->getAlphaTest() != 0) {
        qel_refptr<CVector2Source> uv = new CStdVector2Source("gl_TexCoord[0].xy");
        c->fragmentStage.addModule(new CDeferredTexture(0, uv));
    }
    if (isBlended(material))
        c->fragmentStage.addModule(new CDeferredTransparentDummy);
}

} // namespace

// Packs the kind of refraction into one number for the shading key, each property with its own
// bit. Zero means no background refraction, since any such refraction starts at 2. Water with a
// depth bitmap, no reflection bitmap and an alpha of 0.5 gives 2 + 8 + 16 = 26; the largest code
// is 62, so it fits one key byte.
int32_t deferredRefractionCode(const CAdvancedMaterial* material)
{
    const CBackgroundRefractionType* r = backgroundRefraction(material);
    if (!r)
        return 0;
    int32_t code = 2;
    if (r->getRefractionAlpha() < 0.001f)
        code += 4;
    if (r->getIsWater())
        code += 8;
    if (r->getWaterDepthBitmap())
        code += 16;
    if (r->getWaterReflectionBitmap())
        code += 32;
    return code;
}

// The one test for parallax, used by the composition, the G-buffer and the shading, so that they
// agree on which materials have shifted texture coordinates. It needs a normal map in a mode other
// than 1; a null material gives false.
bool deferredParallaxApplies(const CAdvancedMaterial* material)
{
    return material && material->getNormalMapType() && material->getNormalMapMode() != 1;
}

// --- depth

void CDepthGenerator::makeKey(CAdvancedMaterial* material, Array<unsigned char>& key)
{
    resetKey(key, 4);
    if (material)
        fillMaterialBytes(material, key);
}

CComposeShaderConfiguration* CDepthGenerator::create(CShaderData* /*data*/, CAdvancedMaterial* material,
                                                     int32_t /*variant*/)
{
    if (!material)
        return nullptr;
    CComposeShaderConfiguration* c = startMaterialConfiguration(material);
    c->vertexStage.addModule(new CEndVertexPipeline);
    // The cut-out texture and the transparency mark go in ahead of the module that sets the
    // colour, which has to be last.
    addDepthFragmentStart(c, material);
    c->fragmentStage.addModule(new CDepthSetColor);
    return c;
}

// --- colour-coded depth

void CDepthColorCodedGenerator::makeKey(CAdvancedMaterial* material, Array<unsigned char>& key)
{
    resetKey(key, 4);
    if (material)
        fillMaterialBytes(material, key);
}

CComposeShaderConfiguration* CDepthColorCodedGenerator::create(CShaderData* /*data*/, CAdvancedMaterial* material,
                                                               int32_t /*variant*/)
{
    if (!material)
        return nullptr;
    CComposeShaderConfiguration* c = startMaterialConfiguration(material);
    // Unlike the plain depth pass, this one has a vertex module of its own, placed between the
    // deformation and the end module. Its partner in the fragment stage is CDepthSetCoded.
    c->vertexStage.addModule(new CDepthSetCodedVertex);
    c->vertexStage.addModule(new CEndVertexPipeline);
    addDepthFragmentStart(c, material);
    c->fragmentStage.addModule(new CDepthSetCoded);
    return c;
}

// --- G-buffer

void CDeferredNormalGenerator::makeKey(CAdvancedMaterial* material, Array<unsigned char>& key)
{
    // The sixth byte exists only when the pass also writes the material colour, since vertex
    // colours are recorded in the key only then.
    resetKey(key, m_colour ? 6 : 5);
    if (!material)
        return;
    fillMaterialBytes(material, key);
    // Adding 3 keeps mode 0 apart from having no map: no map gives 0, mode 0 gives 3 and mode 1
    // gives 4. Mode 1 counts here because the fragment stage still reads that normal map.
    key[4] = material->getNormalMapType() ? lowByte(material->getNormalMapMode() + 3) : 0;
    if (m_colour)
        key[5] = material->getHasVertexColors() ? 1 : 0;
}

// Builds the G-buffer pass: the vertex encoder with optional parallax, then texture coordinates,
// diffuse texture, normal map and the pixel encoder. With m_colour set it also writes the material
// colour, and then it refuses materials the composition cannot shade.
CComposeShaderConfiguration* CDeferredNormalGenerator::create(CShaderData* /*data*/, CAdvancedMaterial* material,
                                                              int32_t /*variant*/)
{
    if (!material || (m_colour && !deferredComposable(material)))
        return nullptr;
    const bool parallax = deferredParallaxApplies(material);
    const bool normalMapped = material->getNormalMapType() != nullptr;
    // The colour output needs the texel even without an alpha test. This also guarantees that
    // diffuse is not null where the colour module takes its source below.
    const bool textured = material->getAlphaTest() != 0 || m_colour;
    // Without a normal map the fragment stage reads no texture set but set
    // 0's coordinates, which then ride in the position's and the normal's
    // spare components.
    const bool packed = m_packed && !normalMapped;
    CComposeShaderConfiguration* c = startMaterialConfiguration(material);
    // The third argument must equal the one given to the pixel encoder below, as both sides have
    // to agree on whether the coordinates are packed.
    CDeferredEncodeData_Vertex_FloatBuffer* encoder =
        new CDeferredEncodeData_Vertex_FloatBuffer(1, false, packed && textured);
    c->vertexStage.addModule(encoder);
    if (parallax)
        addVertexParallax(c, encoder, material);
    c->vertexStage.addModule(new CEndVertexPipeline(!packed));

    qel_refptr<CVector2Source> uv = new CStdVector2Source(
        packed && textured ? CDeferredEncodeData_Pixel_FloatBuffer::kPackedTexCoords : "gl_TexCoord[0].xy");
    // Parallax needs a normal map and packing needs there to be none, so the coordinates handed
    // over here are always the plain gl_TexCoord[0].xy.
    if (parallax) {
        CParallaxMapping_Pixel* pixel = new CParallaxMapping_Pixel(material->getNormalMapMode(), nullptr, uv);
        c->fragmentStage.addModule(pixel);
        // From here on uv is the shifted coordinate, so the diffuse texture and the normal map are
        // both read at the displaced point. The parallax module must therefore be added before
        // them.
        uv = pixel->getResultSource();
    }
    CDeferredTexture* diffuse = nullptr;
    if (textured)
        diffuse = static_cast<CDeferredTexture*>(c->fragmentStage.addModule(new CDeferredTexture(0, uv)));
    if (isBlended(material))
        c->fragmentStage.addModule(new CDeferredTransparentDummy);
    CDeferredTexture* normalMap = nullptr;
    if (material->getNormalMapType())
        normalMap = static_cast<CDeferredTexture*>(c->fragmentStage.addModule(new CDeferredTexture(2, uv)));
    CDeferredEncodeData_Pixel_FloatBuffer* encode = new CDeferredEncodeData_Pixel_FloatBuffer(1, packed && textured);
    encode->getPropertyList()->addProperty(new CMaterialTypeProperty);
    // Without a normal map no normal source is set on the encoder.
    if (normalMap)
        encode->setNormalSource(normalMap->getColorSource());
    c->fragmentStage.addModule(encode);
    if (m_colour) {
        CDeferredEncodeMaterialColour_Pixel* colour = new CDeferredEncodeMaterialColour_Pixel;
        colour->setColourSource(diffuse->getColorSource());
        c->fragmentStage.addModule(colour);
    }
    return c;
}

// --- shading

void CDeferredShadingGenerator::makeKey(CAdvancedMaterial* material, Array<unsigned char>& key)
{
    resetKey(key, 6);
    if (!material)
        return;
    // This key has a layout of its own and does not use fillMaterialBytes: bit 0 is for vertex
    // colours and the alpha test starts at bit 2, so an alpha test of 1 with vertex colours gives
    // 5 before the flags below are added.
    key[0] = lowByte((material->getHasVertexColors() ? 1 : 0) | (material->getAlphaTest() << 2));
    if (specularFromBitmap(material))
        key[0] |= kShadingKeySpecularBitmap;
    // Together with the bitmap flag this separates the three cases create handles: a specular
    // bitmap, another specular source, and none.
    if (!material->getSpecularSource())
        key[0] |= kShadingKeyNoSpecular;
    if (material->getCompactVertices())
        key[0] |= kMaterialKeyCompactVertices;
    key[1] = lowByte(material->getSkinningBones());
    key[2] = lowByte(deferredRefractionCode(material));
    // A map of mode 1 gives 0, the same as no map, because the shading uses the normal map's mode
    // only for parallax. The G-buffer key has to tell these two apart.
    key[3] = material->getNormalMapType() && material->getNormalMapMode() != 1
                 ? lowByte(material->getNormalMapMode() + 3)
                 : 0;
    key[4] = isBlended(material) ? 1 : 0;
    key[5] = lowByte(material->getAnimationKind());
}

// Builds one of two kinds of fragment stage: a refraction stage, which returns early and reads
// neither light nor diffuse texture modules, or the ordinary stage, which combines light, texture,
// emission and specular colour.
CComposeShaderConfiguration* CDeferredShadingGenerator::create(CShaderData* /*data*/, CAdvancedMaterial* material,
                                                               int32_t /*variant*/)
{
    if (!material)
        return nullptr;
    if (isBlended(material))
        qelLogLine("Blending");
    const bool parallax = deferredParallaxApplies(material);
    // Only a background refraction has refraction modules (and a refraction
    // code in the key); any other kind is drawn as an ordinary surface.
    CBackgroundRefractionType* background = backgroundRefraction(material);
    const bool refraction = background != nullptr;
    // The flags below stay false without a background refraction, so a null background is never
    // read.
    const bool water = background && background->getIsWater();
    const bool depthBitmap = background && background->getWaterDepthBitmap();
    const bool reflectionBitmap = background && background->getWaterReflectionBitmap();

    CComposeShaderConfiguration* c = startMaterialConfiguration(material);
    // Water takes the wave module and no parallax. A refraction that is not water gets no extra
    // vertex module, even when the material has a parallax normal map.
    if (water) {
        CComposeModul* waves = c->vertexStage.addModule(new CDeferredVertexWaterRefraction(depthBitmap, reflectionBitmap));
        waves->getPropertyList()->addProperty(new CDeferredTime);
        waves->getPropertyList()->addProperty(new CDeferredMatrixBackTransform);
        if (CDeferredGlobalData::getInstance()->backTransformAlways)
            waves->getPropertyList()->addProperty(new CDeferredMatrixBackTransformAlways);
    } else if (!refraction && parallax) {
        CDeferredEncodeData_Vertex_FloatBuffer* encoder = new CDeferredEncodeData_Vertex_FloatBuffer(1, true);
        c->vertexStage.addModule(encoder);
        addVertexParallax(c, encoder, material);
    }
    c->vertexStage.addModule(new CEndVertexPipeline);

    if (refraction) {
        CVector4Source* colour = nullptr;
        if (water) {
            // The decoder is added first because the water module takes its position from it.
            CDeferredDecodeData_Pixel_FloatBuffer* decoder = new CDeferredDecodeData_Pixel_FloatBuffer(true);
            c->fragmentStage.addModule(decoder);
            CDeferredPixelWaterRefraction* pixel = new CDeferredPixelWaterRefraction(depthBitmap, reflectionBitmap);
            c->fragmentStage.addModule(pixel);
            pixel->setPositionSource(decoder->getPositionSource());
            colour = pixel->getColorSource();
        } else {
            CDeferredPixelRefraction* pixel = new CDeferredPixelRefraction;
            c->fragmentStage.addModule(pixel);
            colour = pixel->getColorSource();
        }
        c->fragmentStage.addModule(new CDeferredFinalizer(colour));
        return c;
    }

    // A material without a specular source has a zero specular colour for
    // good: its shading skips the specular light (one screen read a pixel).
    const bool specularLit = material->getSpecularSource() != nullptr;
    CDeferredDecodeDiffuseSpecular_Pixel_Float* light = new CDeferredDecodeDiffuseSpecular_Pixel_Float(specularLit);
    c->fragmentStage.addModule(light);
    qel_refptr<CVector2Source> uv = new CStdVector2Source("gl_TexCoord[0].xy");
    if (parallax) {
        CParallaxMapping_Pixel* pixel = new CParallaxMapping_Pixel(material->getNormalMapMode(), nullptr, uv);
        c->fragmentStage.addModule(pixel);
        uv = pixel->getResultSource();
    }
    // With parallax, uv already points to the shifted coordinates, so this texture and the
    // specular bitmap below are read at the same displaced point.
    CDeferredTexture* diffuse = new CDeferredTexture(0, uv);
    c->fragmentStage.addModule(diffuse);
    CDeferredColor* emission = new CDeferredColor(0);
    c->fragmentStage.addModule(emission);
    if (isBlended(material)) {
        CComposeModul* blending = c->fragmentStage.addModule(new CDeferredAlphaBlendingModul);
        blending->getPropertyList()->addProperty(new CAlphaBlendingProperty);
        c->fragmentStage.addModule(new CDeferredTransparentDummy);
    }
    // Stays null for a material without a specular source and is handed to the combining module
    // like that. This goes with the light module, which was built without specular light in the
    // same case.
    CVector4Source* specular = nullptr;
    if (specularFromBitmap(material)) {
        CDeferredTexture* texture = new CDeferredTexture(1, uv);
        c->fragmentStage.addModule(texture);
        specular = texture->getColorSource();
    } else if (specularLit) {
        CDeferredColor* colour = new CDeferredColor(1);
        c->fragmentStage.addModule(colour);
        specular = colour->getColorSource();
    }
    // Added last, after the modules whose sources it takes, so that their results exist when it
    // combines them.
    CDeferredLightingPart2_Pixel_Phong* combine = new CDeferredLightingPart2_Pixel_Phong(m_fog);
    c->fragmentStage.addModule(combine);
    combine->setDiffuseTextureSource(diffuse->getColorSource());
    combine->setSpecularTextureSource(specular);
    combine->setDiffuseLightSource(light->getDiffuseSource());
    combine->setSpecularLightSource(light->getSpecularSource());
    combine->setEmissionSource(emission->getColorSource());
    return c;
}

// --- light

void CDeferredLightGenerator::makeKey(CAdvancedLight* light, Array<unsigned char>& key)
{
    resetKey(key, 1);
    // The type takes the low four bits and the shadow kind the high four: type 2 with shadow kind
    // 1 gives 2 + 16 = 18. Both must stay below 16 to keep out of each other's bits.
    if (light)
        key[0] = lowByte(light->getType() | (light->getShadowKind() << 4));
}

CComposeShaderConfiguration* CDeferredLightGenerator::create(CShaderData* /*data*/, CAdvancedLight* light,
                                                             int32_t /*variant*/)
{
    // Only directional, point and spot lights have a lighting text.
    if (!light || light->getType() < CAdvancedLight::kDirectional || light->getType() > CAdvancedLight::kSpot)
        return nullptr;
    CComposeShaderConfiguration* c = new CComposeShaderConfiguration;
    c->setLight(light);
    // A light has no deformation, so the vertex stage is only start and end.
    c->vertexStage.addModule(new CStartVertexPipeline);
    c->vertexStage.addModule(new CEndVertexPipeline);
    CDeferredDecodeData_Pixel_FloatBuffer* decoder = new CDeferredDecodeData_Pixel_FloatBuffer(false);
    c->fragmentStage.addModule(decoder);
    CDeferredLightingPart1_Pixel_Phong* lighting = new CDeferredLightingPart1_Pixel_Phong;
    c->fragmentStage.addModule(lighting);
    lighting->setPositionSource(decoder->getPositionSource());
    lighting->setNormalSource(decoder->getNormalSource());
    lighting->getPropertyList()->addProperty(new CLightingProperty);
    lighting->getPropertyList()->addProperty(new CDeferredMatrixBackTransform);
    // m_composition belongs to the generator and not to the light, so it is not in the key. 0
    // takes the plain encoder; other values take the composed one, which receives true only for 2.
    CDeferredEncodeDiffuseSpecular_Pixel_Float* encoder =
        m_composition == 0 ? new CDeferredEncodeDiffuseSpecular_Pixel_Float
                           : new CDeferredEncodeDiffuseSpecularComposed_Pixel_Float(m_composition == 2);
    c->fragmentStage.addModule(encoder);
    encoder->setDiffuseSource(lighting->getLightDiffuseSource());
    encoder->setSpecularSource(lighting->getLightSpecularSource());
    return c;
}

// --- final stage

void CDeferredFinalStageGenerator::makeKey(CAdvancedLight* /*light*/, Array<unsigned char>& key) { resetKey(key, 1); }

// All lights give the same one-byte key, so one configuration serves them all. A null light is
// accepted and only skips setLight.
CComposeShaderConfiguration* CDeferredFinalStageGenerator::create(CShaderData* /*data*/, CAdvancedLight* light,
                                                                  int32_t /*variant*/)
{
    CComposeShaderConfiguration* c = new CComposeShaderConfiguration;
    if (light)
        c->setLight(light);
    c->vertexStage.addModule(new CStartVertexPipeline);
    c->vertexStage.addModule(new CEndVertexPipeline);
    c->fragmentStage.addModule(new CDeferredDecodeData_Pixel_FloatBuffer(false));
    return c;
}
