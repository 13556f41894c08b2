/*
 * Writes the GLSL for materials that show the scene behind them, either plainly refracted or as
 * water, and uploads the values that GLSL reads. The module constructors pick the properties; each
 * property declares its uniforms, looks up their locations and later fills them from the
 * material's CBackgroundRefractionType or from the global deferred data. bindUniforms has to run
 * before setUniforms, which uses the stored locations. For water, the vertex module computes
 * varyings that the pixel module reads, and both pixel modules leave their result in the global
 * refraction_color.
 */
#include "shader/deferred/WaterModules.h"

#include <cmath>

#include "core/Log.h"
#include "math/Vector.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/GBufferModules.h"

namespace {

// Shared by the configure methods here; a null destination is ignored.
void requireLevel2(CVertexDescDestination* destination)
{
    if (destination)
        destination->require(2);
}

CBackgroundRefractionType* refractionOf(const CPropertyLoadInfo& loadInfo)
{
    return backgroundRefraction(loadInfo.material);
}

// Each array element becomes one line of shader text. Neighbouring literals without a comma
// between them join into one element, which is how long statements below are split.
void writeLines(COutputDestination* destination, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        writeLine(destination, line);
}

} // namespace

// Null for no material, for a material without a refraction type and for a refraction type of
// another class. The property methods test for this one null instead of the three cases.
CBackgroundRefractionType* backgroundRefraction(const CAdvancedMaterial* material)
{
    return material ? dynamic_cast<CBackgroundRefractionType*>(material->getRefractionType()) : nullptr;
}

// --- properties

void CMaterialRefractionProperty::writeDeclarations(COutputDestination* destination, int32_t stage,
                                                    CComposeContextInfo* context)
{
    // The base class writes its own declarations first; the two floats are added to them.
    CComposeBaseTextureProperty::writeDeclarations(destination, stage, context);
    writeLine(destination, "uniform float qel_refraction_strength;");
    writeLine(destination, "uniform float qel_refraction_alpha;");
}

void CMaterialRefractionProperty::configure(CVertexDescDestination* destination,
                                            CComposeShaderConfiguration* /*configuration*/)
{
    requireLevel2(destination);
}

void CMaterialRefractionProperty::bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program)
{
    CComposeBaseTextureProperty::bindUniforms(configuration, program);
    // OpenGL itself uses -1 for a uniform the program does not have, so a missing program is
    // stored the same way.
    strengthLocation = program ? program->getUniformLocation("qel_refraction_strength") : -1;
    alphaLocation = program ? program->getUniformLocation("qel_refraction_alpha") : -1;
}

void CMaterialRefractionProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    CComposeBaseTextureProperty::setUniforms(loadInfo);
    // Without background refraction or a program nothing is uploaded, and the two uniforms keep
    // the values they had.
    const CBackgroundRefractionType* r = refractionOf(loadInfo);
    if (!r || !loadInfo.program)
        return;
    loadInfo.program->setUniform1f(strengthLocation, r->getRefractionStrength());
    loadInfo.program->setUniform1f(alphaLocation, r->getRefractionAlpha());
}

CQelBitmap* CMaterialRefractionProperty::getTexture(CPropertyLoadInfo& loadInfo)
{
    const CBackgroundRefractionType* r = refractionOf(loadInfo);
    return r ? r->getRefractionBitmap() : nullptr;
}

void CMaterialWaterRefractionProperty::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                         CComposeContextInfo* /*context*/)
{
    // x holds the depth scale and y its inverse, so the pixel code can multiply by y instead of
    // dividing for each pixel.
    writeLine(destination, "uniform vec2 qel_water_data;");
    writeLine(destination, "uniform vec4 qel_water_color;");
}

void CMaterialWaterRefractionProperty::configure(CVertexDescDestination* destination,
                                                 CComposeShaderConfiguration* /*configuration*/)
{
    requireLevel2(destination);
}

void CMaterialWaterRefractionProperty::bindUniforms(CComposeShaderConfiguration* /*configuration*/,
                                                    GLSLProgram* program)
{
    dataLocation = program ? program->getUniformLocation("qel_water_data") : -1;
    colorLocation = program ? program->getUniformLocation("qel_water_color") : -1;
}

// Both outputs are set whatever the result, so the caller can upload them even on false. The
// finite test is needed beside the minimum: infinity would pass the comparison and give an inverse
// of 0. A scale of 4, if accepted, gives the inverse 0.25.
bool CMaterialWaterRefractionProperty::waterData(float depthScale, float& scale, float& inverse)
{
    const bool accepted = std::isfinite(depthScale) && depthScale >= kMinWaterDepthScale;
    scale = accepted ? depthScale : kDefaultWaterDepthScale;
    inverse = 1.0f / scale;
    return accepted;
}

// Sunlight tints the water by component, and w, the water's own alpha, is left alone. Water (0.2,
// 0.4, 0.5, 0.8) under a sun of (0.5, 1, 2) gives (0.1, 0.4, 1.0, 0.8); nothing is clamped.
CVector4 CMaterialWaterRefractionProperty::waterColor(const CVector4& water, const CVector4& sun)
{
    return CVector4(water.x * sun.x, water.y * sun.y, water.z * sun.z, water.w);
}

void CMaterialWaterRefractionProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    const CBackgroundRefractionType* r = refractionOf(loadInfo);
    if (!r || !loadInfo.program)
        return;
    // The sun colour is read at every upload, so a change of it reaches the water without touching
    // the material.
    const CVector4 color = waterColor(r->getWaterColor(), CDeferredGlobalData::getInstance()->sunColour);
    loadInfo.program->setUniform4f(colorLocation, color.x, color.y, color.z, color.w);
    float scale = 0.0f;
    float inverse = 0.0f;
    // waterData() must stay on the left of the &&, because it also fills scale and inverse. With
    // the flag tested first, the call would be skipped after the first report and zeros would be
    // uploaded.
    if (!waterData(r->getWaterDepthScale(), scale, inverse) && !m_scaleReported) {
        // Limits the message to one per property object, as this code runs at each upload.
        m_scaleReported = true;
        qelLogLine("Water depth scale " + std::to_string(r->getWaterDepthScale()) + " is too small; using " +
                   std::to_string(kDefaultWaterDepthScale));
    }
    loadInfo.program->setUniform2f(dataLocation, scale, inverse);
}

void CMaterialWaterDepthProperty::configure(CVertexDescDestination* destination,
                                            CComposeShaderConfiguration* /*configuration*/)
{
    requireLevel2(destination);
}

CQelBitmap* CMaterialWaterDepthProperty::getTexture(CPropertyLoadInfo& loadInfo)
{
    const CBackgroundRefractionType* r = refractionOf(loadInfo);
    return r ? r->getWaterDepthBitmap() : nullptr;
}

void CMaterialWaterReflectionProperty::configure(CVertexDescDestination* destination,
                                                 CComposeShaderConfiguration* /*configuration*/)
{
    requireLevel2(destination);
}

CQelBitmap* CMaterialWaterReflectionProperty::getTexture(CPropertyLoadInfo& loadInfo)
{
    const CBackgroundRefractionType* r = refractionOf(loadInfo);
    return r ? r->getWaterReflectionBitmap() : nullptr;
}

CQelBitmap* CDeferredLastRenderBufferProperty::getTexture(CPropertyLoadInfo& /*loadInfo*/)
{
    // Comes from the global data and not from the material, so all materials sample the same
    // buffer.
    return CDeferredGlobalData::getInstance()->lastBuffer;
}

void CDeferredTime::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                      CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform float qel_deferred_time;");
}

void CDeferredTime::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    location = program ? program->getUniformLocation("qel_deferred_time") : -1;
}

void CDeferredTime::setUniforms(CPropertyLoadInfo& loadInfo)
{
    // The uniform is a single float, so the time is narrowed here.
    if (loadInfo.program)
        loadInfo.program->setUniform1f(location, static_cast<float>(CDeferredGlobalData::getInstance()->getTime()));
}

// --- modules

CDeferredPixelRefraction::CDeferredPixelRefraction() : m_colorSource(new CStdVector4Source("refraction_color"))
{
    // These supply what writeMainCode samples and reads: the bump texture with its strength and
    // alpha, the screen coordinate and the last render buffer.
    propertyList->addProperty(new CMaterialRefractionProperty);
    propertyList->addProperty(new CDeferredScreenUV);
    propertyList->addProperty(new CDeferredLastRenderBufferProperty);
}

void CDeferredPixelRefraction::writeDeclarations(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // Declared at global scope, because the main code assigns it inside its own braces and the
    // value has to outlive them.
    writeLine(destination, "vec4 refraction_color;");
}

void CDeferredPixelRefraction::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // The bump texel is unpacked from 0..1 to -1..1 and its xy, scaled by the strength, shifts the
    // screen coordinate. A texel of 0.75 becomes 0.5, which at strength 0.02 moves the lookup by
    // 0.01 of the screen; 0.5 means no shift. The braces keep bump_color from clashing with other
    // modules' locals.
    writeLines(destination, {
                                "{",
                                "vec4 bump_color = 2.0*texture2D(qel_material_refraction, gl_TexCoord[0].xy)-1.0;",
                                "refraction_color = vec4(texture2D(qel_lastbuffertexture, "
                                "bump_color.xy*qel_refraction_strength+deferred_screen_uv).xyz, "
                                "qel_refraction_alpha);",
                                "}",
                            });
}

namespace {

// Both stages take this one list, since a varying must have the same name and type in the vertex
// and the fragment shader.
void writeWaterVaryings(COutputDestination* destination)
{
    writeLines(destination, {
                                "varying vec3 water_position;",
                                "varying vec3 water_normals;",
                                "varying vec2 wave1;",
                                "varying vec2 wave2;",
                                "varying vec2 wave3;",
                            });
}

} // namespace

CDeferredVertexWaterRefraction::CDeferredVertexWaterRefraction(bool hasDepthColor, bool hasReflection)
    : m_hasDepthColor(hasDepthColor ? 1 : 0), m_hasReflection(hasReflection ? 1 : 0)
{
}

void CDeferredVertexWaterRefraction::writeDeclarations(COutputDestination* destination,
                                                       CComposeContextInfo* /*context*/)
{
    writeWaterVaryings(destination);
}

// A w of 0 leaves out the translation of the matrix, so water_position is the vector from the
// camera to the vertex, only turned out of view space. Adding qel_deferredbacktransform then gives
// the world position. The pixel stage relies on the camera being the origin when it derives the
// eye direction.
void CDeferredVertexWaterRefraction::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // Texture coordinates come from world xz and replace the mesh's own, so the pattern runs on
    // across separate water meshes. At x = 10 the base is 5, and the waves start from 2.5, 0.625
    // and 0.3125, each drifting its own way with time. The base gets its drift last; moved
    // earlier, that drift would carry into all three waves.
    writeLines(destination,
               {
                   "{",
                   " water_normals\t= normalize((qel_deferredbacktransformalways * vec4(gl_NormalMatrix * "
                   "qel_normal, 0)).xyz);",
                   "   water_position\t= (qel_deferredbacktransformalways * vec4((gl_ModelViewMatrix * "
                   "qel_vertex).xyz, 0)).xyz;",
                   "   vec3 world_position = qel_deferredbacktransform+water_position.xyz;",
                   "   qel_texcoord0.xy = world_position.xz*0.5;",
                   "   wave1 = qel_texcoord0.xy*0.5+qel_deferred_time*vec2(0.05,0.1);",
                   "   wave2 = qel_texcoord0.xy*0.25*0.5+qel_deferred_time*vec2(-0.1,0.007);",
                   "   wave3 = qel_texcoord0.xy*0.125*0.5+qel_deferred_time*vec2(0.032,-0.068);",
                   "   qel_texcoord0.xy = qel_texcoord0.xy+qel_deferred_time*vec2(-0.12,-0.053);",
                   "}",
               });
}

CDeferredPixelWaterRefraction::CDeferredPixelWaterRefraction(bool hasDepthColor, bool hasReflection)
    : m_colorSource(new CStdVector4Source("refraction_color")), m_hasDepthColor(hasDepthColor ? 1 : 0),
      m_hasReflection(hasReflection ? 1 : 0)
{
    // These four are needed by every variant of the main code.
    propertyList->addProperty(new CMaterialRefractionProperty);
    propertyList->addProperty(new CMaterialWaterRefractionProperty);
    propertyList->addProperty(new CDeferredScreenUV);
    propertyList->addProperty(new CDeferredLastRenderBufferProperty);
    // writeMainCode tests the same two flags before it names the depth or reflection texture, so
    // text and properties have to stay in step.
    if (hasDepthColor)
        propertyList->addProperty(new CMaterialWaterDepthProperty);
    if (hasReflection)
        propertyList->addProperty(new CMaterialWaterReflectionProperty);
}

void CDeferredPixelWaterRefraction::writeDeclarations(COutputDestination* destination,
                                                      CComposeContextInfo* /*context*/)
{
    writeWaterVaryings(destination);
    writeLine(destination, "vec4 refraction_color;");
}

void CDeferredPixelWaterRefraction::writeFunctions(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // Gives the share of reflection: the bias when looking straight at the surface (NdotL 1) and 1
    // at a grazing angle (NdotL 0). The reflection text in writeMainCode carries this curve inline
    // with bias 0.2 and power 5, so a change to the curve has to be made there.
    writeLines(destination, {
                                "float fresnel(float NdotL, float fresnelBias, float fresnelPow)",
                                "{",
                                "   float facing = (1.0-NdotL);",
                                "   return max(fresnelBias + (1.0-fresnelBias)*pow(facing, fresnelPow), 0.0);",
                                "}",
                            });
}

// Builds the colour in layers, each mixed over the one before: the refracted background, the tint
// by water depth, then the reflection if there is one. The order matters, as a reflection mixed in
// earlier would be tinted like something under water.
void CDeferredPixelWaterRefraction::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // Opens a scope for the locals that the last line of this method closes; every branch between
    // must keep its own braces balanced.
    writeLine(destination, "{");
    // Written before the line that uses the source's expression, so that whatever this code sets
    // up is ready by then.
    if (m_positionSource)
        m_positionSource->writeCode(destination, "temp_position");
    // Without a position source the water has no depth below it.
    const std::string position = m_positionSource ? m_positionSource->getExpression() : "water_position";
    // Half the sum of four texels minus 1 is twice their average minus 1, the usual unpacking done
    // once for all four. Four values of 0.75 add up to 3 and give 0.5; four of 0.5 give 0, no
    // shift.
    writeLines(destination,
               {
                   "vec3 bump_0 = texture2D(qel_material_refraction, gl_TexCoord[0].xy).xyz;",
                   "vec3 bump_1 = texture2D(qel_material_refraction, wave1).xyz;",
                   "vec3 bump_2 = texture2D(qel_material_refraction, wave2).xyz;",
                   "vec3 bump_3 = texture2D(qel_material_refraction, wave3).xyz;",
                   "vec3 bump_color = 0.5*(bump_0+bump_1+bump_2+bump_3)-1.0;",
                   "refraction_color = vec4(texture2D(qel_lastbuffertexture, "
                   "bump_color.xy*qel_refraction_strength+deferred_screen_uv).xyz, qel_refraction_alpha);",
               });
    // A straight-line distance between two points, not a vertical depth. The position source has
    // to deliver its point in the space of water_position, relative to the camera. With the
    // fallback both points are the same and the distance is 0.
    writeLine(destination, "float waterdepth = distance(water_position, " + position + ");");
    if (m_hasDepthColor) {
        // The depth runs down the middle column of the texture, and the texel's alpha decides how
        // much it covers the background. With a scale of 4, a depth of 1 reads at 0.25, and any
        // depth of 4 or more reads at 1.0. The mix also pulls the result's alpha towards 1 by the
        // same weight.
        writeLines(destination, {
                                    "float watercolormix = clamp(waterdepth*qel_water_data.y, 0.0, 1.0);",
                                    "vec4 watercolor = texture2D(qel_material_waterdepth, vec2(0.5, watercolormix));",
                                    "refraction_color = mix(refraction_color, vec4(watercolor.xyz,1), watercolor.w);",
                                });
    } else {
        // The weight stays within 0.2 to 0.95, so even the shallowest water has some colour and
        // the deepest still lets a little background through. With a scale of 4, a depth of 2
        // gives 0.2 + 0.5 * 0.75 = 0.575.
        writeLines(destination, {
                                    "float watercolormix = 0.2+clamp(waterdepth*qel_water_data.y, 0.0, 1.0)*0.75;",
                                    "refraction_color = mix(refraction_color, qel_water_color, watercolormix);",
                                });
    }
    if (m_hasReflection) {
        // The bump's xy is laid onto world x and z with a fixed y of 3.0, which treats the surface
        // as level and keeps the waves gentle. eyedir points from the water to the camera, so
        // reflect() yields a vector on the far side: (0, 1, 0) on a flat surface gives (0, -1, 0).
        // The -abs keeps y from turning positive on tilted waves, so the cube map is read in its
        // lower half. At facing 0.5 the share of reflection is 0.2 + 0.8 * 0.03125 = 0.225.
        writeLines(destination, {
                                    "vec3 eyedir = -normalize(water_position.xyz);",
                                    "vec3 bm =  vec3(bump_color.x, 3.0, bump_color.y);",
                                    "bm = normalize(bm);",
                                    "float NdotL = max(dot(eyedir, bm), 0.0);",
                                    "float facing = (1.0-NdotL);",
                                    // fresnel(NdotL, 0.2, 5.0) with its fifth power as
                                    // three products: pow costs an exp2 and a log2 a pixel.
                                    "float facing2 = facing*facing;",
                                    "float fres = max(0.2 + 0.8*(facing2*facing2*facing), 0.0);",
                                    "vec3 reflectionvector = reflect(eyedir, bm);",
                                    "reflectionvector.y = -abs(reflectionvector.y);",
                                    "vec4 reflectioncolor = textureCube(qel_material_waterreflection, "
                                    "reflectionvector);",
                                    "refraction_color = mix(refraction_color,  reflectioncolor, fres);",
                                });
    }
    writeLine(destination, "}");
}
