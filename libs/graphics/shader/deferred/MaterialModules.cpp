/*
 * Supplies the material side of the deferred shaders: GLSL that reads the diffuse, specular and
 * normal textures, flat colours as uniforms, and parallax shifting of the texture coordinates. A
 * module adds the properties it needs to its property list in its constructor and offers its
 * result through a source that names a GLSL variable or uniform. The properties later pick the
 * texture or upload the colour from the material being drawn. Names are repeated between
 * constructors, declarations, main code and location lookups, so a change to one has to be made in
 * the others. The vertex and pixel parallax modules are joined by the varying parallax_viewdir.
 */
#include "shader/deferred/MaterialModules.h"

#include "math/Vector.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/pipeline/VertexPipeline.h"

namespace {

// The bitmap of a bitmap colour source, else the diffuse light target.
CQelBitmap* bitmapOrLightTarget(const CBaseColorSource* source)
{
    // dynamic_cast of a null pointer gives null, so a missing material, a missing source and a
    // source of another type all end at the same fallback.
    if (const auto* bitmap = dynamic_cast<const CBitmapColorSource*>(source))
        return bitmap->getBitmap();
    return CDeferredGlobalData::getInstance()->diffuseLightTarget;
}

void writeLines(COutputDestination* destination, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        writeLine(destination, line);
}

// The fallbacks are valid GLSL, so a module without a source still compiles: it reads the first
// texture coordinate set or, for vectors, works with zero.
std::string expressionOf(CVector2Source* source) { return source ? source->getExpression() : "gl_TexCoord[0].xy"; }
std::string expressionOf(CVector3Source* source) { return source ? source->getExpression() : "vec3(0.0)"; }

} // namespace

// --- properties

void CMaterialDiffuseTextureProperty::configure(CVertexDescDestination* destination,
                                                CComposeShaderConfiguration* /*configuration*/)
{
    if (destination)
        destination->require(2);
}

CQelBitmap* CMaterialDiffuseTextureProperty::getTexture(CPropertyLoadInfo& loadInfo)
{
    return bitmapOrLightTarget(loadInfo.material ? loadInfo.material->getDiffuseSource() : nullptr);
}

void CMaterialSpecularTextureProperty::configure(CVertexDescDestination* destination,
                                                 CComposeShaderConfiguration* /*configuration*/)
{
    if (destination)
        destination->require(2);
}

CQelBitmap* CMaterialSpecularTextureProperty::getTexture(CPropertyLoadInfo& loadInfo)
{
    return bitmapOrLightTarget(loadInfo.material ? loadInfo.material->getSpecularSource() : nullptr);
}

void CMaterialNormalTextureProperty::configure(CVertexDescDestination* destination,
                                               CComposeShaderConfiguration* /*configuration*/)
{
    if (destination)
        destination->require(3);
}

CQelBitmap* CMaterialNormalTextureProperty::getTexture(CPropertyLoadInfo& loadInfo)
{
    // Without a material, or with a normal map type that holds no bitmap, the diffuse light target
    // stands in, as it does for the colour textures.
    const CBaseNormalMapType* type = loadInfo.material ? loadInfo.material->getNormalMapType() : nullptr;
    if (const auto* bitmap = dynamic_cast<const CBitmapNormalMapType*>(type))
        return bitmap->getBitmap();
    return CDeferredGlobalData::getInstance()->diffuseLightTarget;
}

// Gives the colour of a flat source and zero for anything else, including null and bitmap sources.
// Zero, alpha included, makes the uniform add nothing to a sum.
CVector4 flatColorOrZero(const CBaseColorSource* source)
{
    if (const auto* flat = dynamic_cast<const CFlatColorSource*>(source))
        return flat->getColor();
    return CVector4(0.0f, 0.0f, 0.0f, 0.0f);
}

void CMaterialEmissionProperty::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                  CComposeContextInfo* /*context*/)
{
    // The name must equal the one looked up in bindUniforms and the expression that CDeferredColor
    // gives its source.
    writeLine(destination, "uniform vec4 qel_materialemission;");
}

void CMaterialEmissionProperty::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    // Without a program the location goes back to -1, so one from an earlier program is not kept.
    location = program ? program->getUniformLocation("qel_materialemission") : -1;
}

// Reads the colour from the material at each draw, so materials with different emission can share
// one program.
void CMaterialEmissionProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    if (loadInfo.program)
        loadInfo.program->setUniformVec4(
            location, flatColorOrZero(loadInfo.material ? loadInfo.material->getEmissionSource() : nullptr));
}

void CMaterialSpecularProperty::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                  CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform vec4 qel_materialspecular;");
}

void CMaterialSpecularProperty::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    location = program ? program->getUniformLocation("qel_materialspecular") : -1;
}

// A bitmap specular source uploads zero here; its colour reaches the shader through the specular
// texture property instead.
void CMaterialSpecularProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    if (loadInfo.program)
        loadInfo.program->setUniformVec4(
            location, flatColorOrZero(loadInfo.material ? loadInfo.material->getSpecularSource() : nullptr));
}

// --- CDeferredTexture

CDeferredTexture::CDeferredTexture(int32_t kind, CVector2Source* texCoordSource)
    : m_kind(kind), m_texCoordSource(texCoordSource)
{
    // The kind picks a variable name and the property that provides the matching texture. The
    // names must be those in writeDeclarations and writeMainCode. An unknown kind gets neither,
    // and both of those methods then write nothing.
    switch (kind) {
    case kDiffuse:
        m_colorSource = new CStdVector4Source("texture_color");
        propertyList->addProperty(new CMaterialDiffuseTextureProperty);
        break;
    case kSpecular:
        m_colorSource = new CStdVector4Source("specular_color");
        propertyList->addProperty(new CMaterialSpecularTextureProperty);
        break;
    case kNormalMap:
        m_colorSource = new CStdVector4Source("normal_color");
        propertyList->addProperty(new CMaterialNormalTextureProperty);
        break;
    default:
        break;
    }
}

void CDeferredTexture::writeDeclarations(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    switch (m_kind) {
    case kDiffuse: writeLine(destination, "vec4 texture_color;"); break;
    case kSpecular: writeLine(destination, "vec4 specular_color;"); break;
    case kNormalMap: writeLine(destination, "vec4 normal_color;"); break;
    default: break;
    }
}

void CDeferredTexture::writeMainCode(COutputDestination* destination, CComposeContextInfo* context)
{
    // Relies on kDiffuse being the lowest and kNormalMap the highest of the three kinds; a kind
    // added outside that range would be skipped here.
    if (m_kind < kDiffuse || m_kind > kNormalMap)
        return;
    writeLine(destination, "{");
    // The source writes its code before its expression is used below, since the expression may
    // refer to the temporary set up there.
    if (m_texCoordSource)
        m_texCoordSource->writeCode(destination, "temp_texcoord");
    const std::string uv = expressionOf(m_texCoordSource.get());
    if (m_kind == kSpecular)
        writeLine(destination, "specular_color = texture2D(qel_material_specular, " + uv + ");");
    // Maps stored values from 0..1 to -1..1, so 0.5 becomes 0 and 1 stays 1. The alpha channel is
    // mapped as well, while the parallax code reads the same texture's w unmapped.
    if (m_kind == kNormalMap)
        writeLine(destination, "normal_color = (texture2D(qel_material_normal, " + uv + ")*2.0-vec4(1.0));");
    if (m_kind == kDiffuse) {
        writeLine(destination, "texture_color = texture2D(qel_material_diffuse, " + uv + ");");
        const CAdvancedMaterial* material =
            context && context->configuration ? context->configuration->getMaterial() : nullptr;
        // The test is fixed in the text, so materials with different alpha test modes need
        // different shaders. No material means no test.
        const int32_t alphaTest = material ? material->getAlphaTest() : 0;
        // Mode 1 keeps alpha above 0.5 and mode 2 keeps alpha below it; a value of exactly 0.5 is
        // discarded by both.
        if (alphaTest == 1)
            writeLine(destination, "if (texture_color.w <= 0.50) {discard;};");
        else if (alphaTest == 2)
            writeLine(destination, "if (texture_color.w >= 0.50) {discard;};");
    }
    writeLine(destination, "}");
}

// --- CDeferredColor

CDeferredColor::CDeferredColor(int32_t kind) : m_kind(kind)
{
    // No variable is computed for a flat colour: the source names the uniform itself, which the
    // property declares and uploads. Other kinds leave the module without a source or a property.
    if (kind == kEmission) {
        m_colorSource = new CStdVector4Source("qel_materialemission");
        propertyList->addProperty(new CMaterialEmissionProperty);
    } else if (kind == kSpecular) {
        m_colorSource = new CStdVector4Source("qel_materialspecular");
        propertyList->addProperty(new CMaterialSpecularProperty);
    }
}

// --- parallax

CParallaxMapping_Vertex::CParallaxMapping_Vertex(int32_t mode) : m_mode(mode) {}

void CParallaxMapping_Vertex::writeDeclarations(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // Must match the declaration in the pixel module, as the linker joins the two by name and
    // type.
    writeLine(destination, "varying vec3 parallax_viewdir;");
}

// Turns the view direction into the surface's own frame by one dot product each with tangent,
// binormal and normal. The pixel module can then shift texture coordinates along x and y and use z
// as the depth direction.
void CParallaxMapping_Vertex::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, "{");
    // The sources' code goes first so that the temporaries exist when the expressions below name
    // them. A missing source contributes vec3(0.0), which makes its component 0.
    if (m_positionSource)
        m_positionSource->writeCode(destination, "temp_position");
    if (m_normalSource)
        m_normalSource->writeCode(destination, "temp_normal");
    if (m_binormalSource)
        m_binormalSource->writeCode(destination, "temp_binormal");
    if (m_tangentSource)
        m_tangentSource->writeCode(destination, "temp_tangent");
    writeLine(destination, " vec3 viewdir\t= " + expressionOf(m_positionSource) + ";");
    writeLine(destination, " parallax_viewdir.x = -dot(" + expressionOf(m_tangentSource) + ", viewdir);");
    writeLine(destination, " parallax_viewdir.y = dot(" + expressionOf(m_binormalSource) + ", viewdir);");
    writeLine(destination, " parallax_viewdir.z = dot(" + expressionOf(m_normalSource) + ", viewdir);");
    writeLine(destination, "}");
}

CParallaxMapping_Pixel::CParallaxMapping_Pixel(int32_t mode, CVector3Source* unused, CVector2Source* texCoordSource)
    : m_mode(mode), m_unused(unused), m_texCoordSource(texCoordSource),
      m_resultSource(new CStdVector2Source("parallax_mapping_result"))
{
    // The normal texture is needed for its w channel, which holds the height that the parallax
    // text reads.
    propertyList->addProperty(new CParallaxPixelProperties);
    propertyList->addProperty(new CMaterialNormalTextureProperty);
}

void CParallaxMapping_Pixel::writeDeclarations(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, "varying vec3 parallax_viewdir;");
    // Declared outside the main code, so that the modules reading m_resultSource can see the
    // shifted coordinates.
    writeLine(destination, "vec2 parallax_mapping_result;");
}

namespace {

// Chooses the number of depth layers by viewing angle, with more at grazing angles where the ray
// crosses more texels. With a precision factor of 1, modes 5 and 6 go from 4 layers seen head on
// to 12 edge on, the others from 8 to 24.
void writeLayerCount(COutputDestination* destination, int32_t mode)
{
    if (mode == 5 || mode == 6)
        writeLine(destination, "float numlayers= mix(12.0,4.0, abs(pvd.z)*precisionfactor);");
    else
        writeLine(destination, "float numlayers= mix(24.0,8.0, abs(pvd.z)*precisionfactor);");
}

// Steps along the view ray one layer at a time until the ray is at or below the stored surface,
// where depth is 1 - w. With 8 layers and a constant depth of 0.3 it stops after three steps, at
// 0.375. The layer depth grows in each round and the stored depth does not exceed 1, so the loop
// ends. It needs pvd, numlayers and precisionfactor from before, and leaves its variables for the
// refinement that follows.
void writeLayerMarch(COutputDestination* destination)
{
    writeLines(destination, {
                                "float onelayer= 1.0/float(numlayers);",
                                "vec2 stepamount = pvd.xy/pvd.z * (qel_parallax_height*onelayer*precisionfactor);",
                                "float nextheight = 0.0;",
                                "float nexttexheight;",
                                "nexttexheight = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                                "while (nexttexheight > nextheight) {",
                                "   nextheight += onelayer;",
                                "    parallax_mapping_result = parallax_mapping_result+ stepamount;",
                                "   nexttexheight = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                                "}",
                            });
}

} // namespace

void CParallaxMapping_Pixel::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, "float l = length(parallax_viewdir);");
    // Fades the effect with distance: the factor is 1 up to a length of 1.5, 0.5 at 4 and 0 from
    // 6.5 on.
    writeLine(destination, "float precisionfactor = 1.0-max(l/5.0-0.3, 0.0);");
    // Set before the test below, so distant pixels, which skip the block, still get usable
    // unshifted coordinates.
    writeLine(destination, "parallax_mapping_result = " + expressionOf(m_texCoordSource.get()) + ";");
    writeLine(destination, "if (precisionfactor > 0.0)");
    writeLine(destination, "{");
    if (m_texCoordSource)
        m_texCoordSource->writeCode(destination, "temp_uv");
    switch (m_mode) {
    // A single shift by the depth at the starting point, the cheapest form: depth 0.2 and a
    // parallax height of 0.05 move the coordinates by 0.01 times pvd.xy.
    case 2:
        writeLines(destination,
                   {
                       "vec3 pvd = normalize(parallax_viewdir);",
                       "float height = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                       "parallax_mapping_result = parallax_mapping_result+ (height*qel_parallax_height)*pvd.xy;",
                   });
        break;
    // Two half shifts, the second using the mean of the two depths read. Depths of 0.4 and then
    // 0.2 give 0.2 + 0.15, a total of 0.35 times the parallax height.
    case 3:
        writeLines(
            destination,
            {
                "vec3 pvd = normalize(parallax_viewdir);",
                "float height = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                "parallax_mapping_result = parallax_mapping_result+ (height*qel_parallax_height*0.5)*pvd.xy;",
                "height = (height+(1.0-texture2D(qel_material_normal, parallax_mapping_result).w))*0.5;",
                "parallax_mapping_result = parallax_mapping_result+ (height*qel_parallax_height*0.5)*pvd.xy;",
            });
        break;
    // A march like writeLayerMarch but with a fixed count of 8 layers and no refinement, so the
    // result lies on a layer border.
    case 4:
        writeLines(destination,
                   {
                       "vec3 pvd = normalize(parallax_viewdir);",
                       "const int numlayers= 8;",
                       "float onelayer= 1.0/float(numlayers);",
                       "vec2 stepamount = pvd.xy/pvd.z * (qel_parallax_height*onelayer*precisionfactor);",
                       "float currentheight = 0.0;",
                       "float height = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                       "while (height > currentheight) {",
                       "   currentheight += onelayer;",
                       "    parallax_mapping_result = parallax_mapping_result+ stepamount;",
                       "    height = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                       "}",
                   });
        break;
    case 5:
    // Refines the march by a straight line between the last two steps. For a depth of 0.3 and
    // layers of 0.125, nextH is -0.075 and prevH is 0.05, so the weight is 0.6 and the hit lands
    // at 0.3. If the march did not move at all, nextH is 0 and the coordinates stay put.
    case 7:
        writeLine(destination, "vec3 pvd = normalize(parallax_viewdir);");
        writeLayerCount(destination, m_mode);
        writeLayerMarch(destination);
        writeLines(destination,
                   {
                       "vec2 prevcoordinates = parallax_mapping_result- stepamount;",
                       "float prevtexheight = (1.0-texture2D(qel_material_normal, prevcoordinates).w);",
                       "float prevheight = nextheight - onelayer;",
                       "float nextH = nexttexheight - nextheight;",
                       "float prevH = prevtexheight- prevheight;",
                       "float weight = nextH / (nextH - prevH);",
                       "parallax_mapping_result = prevcoordinates * (weight) + parallax_mapping_result * "
                       "(1.0-weight);",
                   });
        break;
    case 6:
    // Refines the march by bisection: back half a layer, then five moves of halving size, forward
    // while the ray is above the surface and back otherwise. The last move is 1/64 of a layer.
    // Depth and coordinates must be halved and moved together, or they would describe different
    // points on the ray.
    case 8:
        writeLine(destination, "vec3 pvd = normalize(parallax_viewdir);");
        writeLayerCount(destination, m_mode);
        writeLayerMarch(destination);
        writeLines(destination,
                   {
                       "onelayer = onelayer *0.5;",
                       "stepamount = stepamount *0.5;",
                       "nextheight -= onelayer;",
                       "parallax_mapping_result -= stepamount;",
                       "const int binary_steps = 5;",
                       "for (int i = 0; i < binary_steps; i++) {",
                       "   onelayer = onelayer *0.5;",
                       "   stepamount = stepamount *0.5;",
                       "   nexttexheight = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                       "   if (nexttexheight <= nextheight) {",
                       "       nextheight -= onelayer;",
                       "       parallax_mapping_result -= stepamount;",
                       "   } else {",
                       "       nextheight += onelayer;",
                       "       parallax_mapping_result += stepamount;",
                       "   }",
                       "};",
                   });
        break;
    // Other modes write no shift, so the result stays equal to the incoming coordinates.
    default:
        break;
    }
    writeLine(destination, "}");
}
