/*
 * Builds the GLSL text that fills and reads the deferred renderer's targets, and feeds the
 * uniforms that text needs. Modules append lines to a program's source; properties declare
 * uniforms, look up their locations once a program exists and load values from CDeferredGlobalData
 * or the material. The two sides meet only through variable names in strings, so a renamed
 * variable must change wherever it is written or read. Data passes from the geometry encoders
 * through the position and normal decoder to the light encoders, and from there to the diffuse and
 * specular decoder. A location must be bound before its uniform is set.
 */
#include "shader/deferred/GBufferModules.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/deferred/DeferredGlobalData.h"

namespace {

// Null when the context, its configuration or the configuration's material is missing. Callers
// take null as a material with neither normal map nor vertex colours, so text can still be
// generated.
const CAdvancedMaterial* contextMaterial(const CComposeContextInfo* context)
{
    return context && context->configuration ? context->configuration->getMaterial() : nullptr;
}

bool hasNormalMap(const CComposeContextInfo* context)
{
    const CAdvancedMaterial* material = contextMaterial(context);
    return material && material->getNormalMapType();
}

// Without a program the result is -1, the value GL also gives for a uniform the linked program
// does not use.
int32_t lookUp(GLSLProgram* program, const char* name) { return program ? program->getUniformLocation(name) : -1; }

} // namespace

// --- properties

void CMaterialTypeProperty::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                              CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform float qel_materialtype;");
}

void CMaterialTypeProperty::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    location = lookUp(program, "qel_materialtype");
}

// The flag is only raised here, never lowered, so it gathers the answer over the materials loaded
// until other code clears it. With the 0.01 limit, type 2 (2 / 255 = 0.0078) leaves it alone and
// type 3 (0.0118) raises it.
void CMaterialTypeProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    if (!loadInfo.program || !loadInfo.material)
        return;
    const float type = encodedType(loadInfo.material->getMaterialType());
    loadInfo.program->setUniform1f(location, type);
    if (type > 0.01f) // the light programs' test, on the same stored value
        CDeferredGlobalData::getInstance()->backSideLitInGBuffer = true;
}

// Like the four getters after it, this asks the global data on each call and keeps no pointer, so
// a target that is replaced is picked up at the next load without rebuilding the property.
CQelBitmap* CDeferredPositionProperty_Float::getTexture(CPropertyLoadInfo& /*loadInfo*/)
{
    return CDeferredGlobalData::getInstance()->positionTarget;
}

CQelBitmap* CDeferredNormalProperty_Float::getTexture(CPropertyLoadInfo& /*loadInfo*/)
{
    return CDeferredGlobalData::getInstance()->normalTarget;
}

CQelBitmap* CDeferredDiffuseProperty_Float::getTexture(CPropertyLoadInfo& /*loadInfo*/)
{
    return CDeferredGlobalData::getInstance()->diffuseLightTarget;
}

CQelBitmap* CDeferredSpecularProperty_Float::getTexture(CPropertyLoadInfo& /*loadInfo*/)
{
    return CDeferredGlobalData::getInstance()->specularLightTarget;
}

CQelBitmap* CDeferredMaterialColourProperty::getTexture(CPropertyLoadInfo& /*loadInfo*/)
{
    return CDeferredGlobalData::getInstance()->materialColourTarget;
}

void CDeferredScreenUV::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                          CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform vec2 deferred_screen_uv_scal;");
}

void CDeferredScreenUV::writeMainCode(COutputDestination* destination, int32_t /*stage*/,
                                      CComposeContextInfo* /*context*/)
{
    writeLine(destination, "   vec2 deferred_screen_uv = gl_FragCoord.xy*deferred_screen_uv_scal;");
}

void CDeferredScreenUV::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    location = lookUp(program, "deferred_screen_uv_scal");
}

// gl_FragCoord holds pixel centres, so scaling by the reciprocal size lands on a texel's centre:
// in a 1024 x 512 target the fragment at (256.5, 128.5) gets about (0.2505, 0.2510). The decoders
// use this one coordinate for the other targets too, which therefore have to share the position
// target's size.
void CDeferredScreenUV::setUniforms(CPropertyLoadInfo& loadInfo)
{
    CQelBitmap* target = CDeferredGlobalData::getInstance()->positionTarget;
    if (!loadInfo.program || !target)
        return;
    const int w = target->getWidth();
    const int h = target->getHeight();
    // Keeps the divisions below away from zero.
    if (w <= 0 || h <= 0)
        return;
    loadInfo.program->setUniform2f(location, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
}

void CDeferredMatrixBackTransform::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                     CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform vec3 qel_deferredbacktransform;");
}

void CDeferredMatrixBackTransform::bindUniforms(CComposeShaderConfiguration* /*configuration*/,
                                                GLSLProgram* program)
{
    location = lookUp(program, "qel_deferredbacktransform");
}

void CDeferredMatrixBackTransform::setUniforms(CPropertyLoadInfo& loadInfo)
{
    if (!loadInfo.program)
        return;
    // Elements 3, 7 and 11 are the fourth entries of the first three rows of a matrix stored row
    // by row.
    const CMatrix& m = CDeferredGlobalData::getInstance()->inverseViewTranslation;
    loadInfo.program->setUniformVec3(location, CVector3(m.m[3], m.m[7], m.m[11]));
}

// The negative offset lowers the depth of the drawn polygons slightly, so that they can win the
// depth test against a coplanar surface drawn before. Without a material the blend mode is 0, the
// same one resetRenderState restores.
void CAlphaBlendingProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    if (!loadInfo.canvas)
        return;
    loadInfo.canvas->setBlendMode(loadInfo.material ? loadInfo.material->getBlendMode() : 0);
    loadInfo.canvas->setPolygonOffset(true, -1.0f, -1.0f);
}

void CAlphaBlendingProperty::resetRenderState(CPropertyLoadInfo& loadInfo)
{
    if (!loadInfo.canvas)
        return;
    loadInfo.canvas->setPolygonOffset(false, 0.0f, 0.0f);
    loadInfo.canvas->setBlendMode(0);
}

// --- modules

CDeferredEncodeData_Pixel_FloatBuffer::CDeferredEncodeData_Pixel_FloatBuffer(int32_t texCoordSet,
                                                                             bool packedTexCoords)
    : m_texCoordSet(texCoordSet), m_packedTexCoords(packedTexCoords)
{
}

// The varyings must match in type what the vertex stage writes. A normal map overrules the packed
// form: the vec4 pair appears only when packing is asked for and the material has no normal map,
// and the binormal only when it has one.
void CDeferredEncodeData_Pixel_FloatBuffer::writeDeclarations(COutputDestination* destination,
                                                               CComposeContextInfo* context)
{
    if (m_packedTexCoords && !hasNormalMap(context)) {
        writeLine(destination, "varying vec4 deferred_normals;");
        writeLine(destination, "varying vec4 deferred_position;");
        return;
    }
    writeLine(destination, "varying vec3 deferred_normals;");
    writeLine(destination, "varying vec3 deferred_position;");
    if (hasNormalMap(context))
        writeLine(destination, "varying vec3 deferred_binormal;");
}

void CDeferredEncodeData_Pixel_FloatBuffer::writeMainCode(COutputDestination* destination,
                                                           CComposeContextInfo* context)
{
    // The .xyz serves both the vec3 and the vec4 form of the varying; in the packed form it keeps
    // the texture coordinate in w out of the target.
    writeLine(destination, "gl_FragData[0]\t\t= vec4(deferred_position.xyz,0);");
    std::string normal = "deferred_normals";
    // Without a normal source there is nothing to turn; the interpolated
    // normal stands in, so the text still compiles.
    if (hasNormalMap(context) && m_normalSource) {
        normal = "qel_newnormal";
        // Declared ahead of the block because the packing line after it reads the result, while
        // the block confines the source's temporaries and the matrix.
        writeLine(destination, "vec3 qel_newnormal;");
        writeLine(destination, "{");
        m_normalSource->writeCode(destination, "temp_newnormal");
        writeLine(destination, "    qel_newnormal = " + m_normalSource->getExpression() + ".xyz;");
        // The columns are tangent, binormal and normal, so the product is x * tangent + y *
        // binormal + z * normal. An unperturbed texel (0, 0, 1) thus gives back the interpolated
        // normal, brought to unit length by the normalize.
        writeLine(destination, "    mat3 textureSpaceMatrix = mat3(gl_TexCoord[" + glslInt(m_texCoordSet) +
                                   "].xyz, deferred_binormal.xyz, deferred_normals.xyz);");
        writeLine(destination, "    qel_newnormal = normalize(textureSpaceMatrix*qel_newnormal);");
        writeLine(destination, "}");
    }
    // Packing moves -1..1 to 0..1: the normal (0, 0, 1) is stored as (0.5, 0.5, 1). The w value is
    // the uniform that CMaterialTypeProperty declares; this module's constructor does not add that
    // property, so the configuration has to get it elsewhere.
    writeLine(destination, "gl_FragData[1]\t\t= vec4(" + normal + ".xyz*0.5+vec3(0.5),qel_materialtype);");
}

// Only the colour source's expression is used and its writeCode is not called, so whatever the
// expression names must already be in the text before this module. Without a source the colour is
// white. For the fog factor, gl_FragCoord.z / gl_FragCoord.w approximates the eye distance: with
// fog from 100 to 300, a far fragment at distance 200 gets about 0.5.
void CDeferredEncodeMaterialColour_Pixel::writeMainCode(COutputDestination* destination,
                                                        CComposeContextInfo* context)
{
    const CAdvancedMaterial* material = contextMaterial(context);
    const std::string texel = m_colourSource ? m_colourSource->getExpression() : "vec4(1.0)";
    const bool vertexColours = material && material->getHasVertexColors();
    // The alpha carries the fog factor the shading would take at this
    // fragment (the canvas's fog, whatever the composition then mixes in).
    writeLine(destination, "gl_FragData[2]\t\t= vec4((" + texel + (vertexColours ? "*gl_Color" : "") +
                               ").rgb, clamp((gl_FragCoord.z/gl_FragCoord.w-gl_Fog.start)*gl_Fog.scale, 0.0, 1.0));");
}

// The source names must equal the variables that writeDeclarations and writeMainCode emit. The
// normal source exists even with positionOnly, but its variable is then not declared, so callers
// must not use its expression in that case.
CDeferredDecodeData_Pixel_FloatBuffer::CDeferredDecodeData_Pixel_FloatBuffer(bool positionOnly)
    : m_positionSource(new CStdVector3Source("deferred_position")),
      m_normalSource(new CStdVector4Source("deferred_normal")), m_positionOnly(positionOnly ? 1 : 0)
{
    propertyList->addProperty(new CDeferredPositionProperty_Float);
    if (!positionOnly)
        propertyList->addProperty(new CDeferredNormalProperty_Float);
    // Supplies deferred_screen_uv, which the texture reads in writeMainCode depend on.
    propertyList->addProperty(new CDeferredScreenUV);
}

void CDeferredDecodeData_Pixel_FloatBuffer::writeDeclarations(COutputDestination* destination,
                                                               CComposeContextInfo* /*context*/)
{
    writeLine(destination, "vec3 deferred_position;");
    if (!m_positionOnly)
        writeLine(destination, "vec4 deferred_normal;");
}

void CDeferredDecodeData_Pixel_FloatBuffer::writeMainCode(COutputDestination* destination,
                                                           CComposeContextInfo* /*context*/)
{
    // The block hides the local called normal from the rest of main; the results survive it
    // because they are declared at global scope.
    writeLine(destination, "{");
    writeLine(destination, "deferred_position = texture2D(qel_deferredpositiontexture, deferred_screen_uv).xyz;");
    if (!m_positionOnly) {
        writeLine(destination, "vec4 normal = texture2D(qel_deferrednormaltexture, deferred_screen_uv);");
        // Undoes the encoder's packing: 0.5 becomes 0 and 1 becomes 1. The w part is passed on
        // unscaled, since it holds the material type and not a direction.
        writeLine(destination, "deferred_normal = vec4((normal.xyz-vec3(0.5))*2.0, normal.w);");
    }
    writeLine(destination, "}");
}

namespace {

// The code of the light's diffuse and specular sources, ahead of the writes.
void writeLightSources(COutputDestination* destination, CVector4Source* diffuse, CVector4Source* specular)
{
    if (diffuse)
        diffuse->writeCode(destination, "local_diffusecolor");
    if (specular)
        specular->writeCode(destination, "local_specularcolor");
}

} // namespace

void CDeferredEncodeDiffuseSpecular_Pixel_Float::writeMainCode(COutputDestination* destination,
                                                                CComposeContextInfo* /*context*/)
{
    CVector4Source* diffuse = getDiffuseSource();
    CVector4Source* specular = getSpecularSource();
    // The block keeps the names the sources introduce from clashing with those of other modules in
    // main.
    writeLine(destination, "{");
    // Has to come before the writes, whose expressions may refer to variables this code defines.
    writeLightSources(destination, diffuse, specular);
    // An unset source writes a zero light rather than text that cannot compile.
    writeLine(destination, "gl_FragData[0]\t\t= " + (diffuse ? diffuse->getExpression() : "vec4(0.0)") + ";");
    writeLine(destination, "gl_FragData[1]\t\t= " + (specular ? specular->getExpression() : "vec4(0.0)") + ";");
    writeLine(destination, "}");
}

CDeferredEncodeDiffuseSpecularComposed_Pixel_Float::CDeferredEncodeDiffuseSpecularComposed_Pixel_Float(bool fog)
    : m_fog(fog)
{
    propertyList->addProperty(new CDeferredMaterialColourProperty);
}

void CDeferredEncodeDiffuseSpecularComposed_Pixel_Float::writeMainCode(COutputDestination* destination,
                                                                        CComposeContextInfo* /*context*/)
{
    CVector4Source* diffuse = getDiffuseSource();
    CVector4Source* specular = getSpecularSource();
    writeLine(destination, "{");
    writeLightSources(destination, diffuse, specular);
    // Held in a local because both the diffuse target and the composed colour take it, so the
    // source's expression is evaluated once.
    writeLine(destination, "vec4 composed_light = " + (diffuse ? diffuse->getExpression() : "vec4(0.0)") + ";");
    writeLine(destination, "gl_FragData[0]\t\t= composed_light;");
    writeLine(destination, "gl_FragData[1]\t\t= " + (specular ? specular->getExpression() : "vec4(0.0)") + ";");
    // What the composition writes from the diffuse target this light alone fills.
    writeLine(destination, "vec4 composed_colour = texture2D(qel_deferredmaterialcolourtexture, deferred_screen_uv);");
    // The material colour's alpha is a fog factor, so it is replaced by 1.0 here and does not
    // scale the alpha of the light.
    writeLine(destination,
              "vec4 composed_fragcolor = (composed_light+gl_LightModel.ambient)*vec4(composed_colour.rgb, 1.0);");
    if (m_fog)
        writeLine(destination, "gl_FragData[2]\t\t= mix(composed_fragcolor, gl_Fog.color, composed_colour.a);");
    else
        writeLine(destination, "gl_FragData[2]\t\t= composed_fragcolor;");
    writeLine(destination, "}");
}

// A null specular source doubles as the flag the two writers test. The sampler property, the
// declaration and the texture read are therefore present or absent together, and callers must
// check getSpecularSource for null.
CDeferredDecodeDiffuseSpecular_Pixel_Float::CDeferredDecodeDiffuseSpecular_Pixel_Float(bool specular)
    : m_diffuseSource(new CStdVector4Source("deferred_diffuse_color")),
      m_specularSource(specular ? new CStdVector4Source("deferred_specular_color") : nullptr)
{
    propertyList->addProperty(new CDeferredDiffuseProperty_Float);
    if (specular)
        propertyList->addProperty(new CDeferredSpecularProperty_Float);
    propertyList->addProperty(new CDeferredScreenUV);
}

void CDeferredDecodeDiffuseSpecular_Pixel_Float::writeDeclarations(COutputDestination* destination,
                                                                    CComposeContextInfo* /*context*/)
{
    writeLine(destination, "vec4 deferred_diffuse_color;");
    if (m_specularSource)
        writeLine(destination, "vec4 deferred_specular_color;");
}

// Takes the texels as they are, because the light encoder stores its results without packing.
void CDeferredDecodeDiffuseSpecular_Pixel_Float::writeMainCode(COutputDestination* destination,
                                                                CComposeContextInfo* /*context*/)
{
    writeLine(destination, "{");
    writeLine(destination, "deferred_diffuse_color = texture2D(qel_deferreddiffusetexture, deferred_screen_uv);");
    if (m_specularSource)
        writeLine(destination,
                  "deferred_specular_color = texture2D(qel_deferredspeculartexture, deferred_screen_uv);");
    writeLine(destination, "}");
}
