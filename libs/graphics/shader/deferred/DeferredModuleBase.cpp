/*
 * Writes the GLSL text for the G-buffer's vertex encoding, for the two halves of the colour-coded
 * shadow depth and for the closing fog block. Each module emits its declarations and its main code
 * in separate calls, and the two texts must agree on names and types. The vertex encoder therefore
 * takes the same branches in both calls, asking hasNormalMap about the context it is given. Its
 * value sources hand the resulting names to other modules.
 */
#include "shader/deferred/DeferredModuleBase.h"

#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/deferred/DeferredBaseProperties.h"

namespace {

// A missing context, configuration or material counts as having no normal map, so the text then
// falls back to the form without binormal and tangent.
bool hasNormalMap(const CComposeContextInfo* context)
{
    const CAdvancedMaterial* material =
        context && context->configuration ? context->configuration->getMaterial() : nullptr;
    return material && material->getNormalMapType();
}

} // namespace

// Packing is dropped in the local form, because plain variables of the vertex shader do not reach
// the fragment stage: local and packedTexCoords both true give hasPackedTexCoords() false.
CDeferredEncodeData_Vertex_FloatBuffer::CDeferredEncodeData_Vertex_FloatBuffer(int32_t texCoordSet, bool local,
                                                                               bool packedTexCoords)
    : m_texCoordSet(texCoordSet), m_local(local ? 1 : 0), m_packedTexCoords(packedTexCoords && !local),
      m_prefix(local ? "local_" : "")
{
    m_positionSource = new CStdVector3Source(m_prefix + "deferred_position");
    m_normalSource = new CStdVector3Source(m_prefix + "deferred_normals");
    m_binormalSource = new CReplaceableVector3Source(m_prefix + "deferred_binormal");
    // The tangent gets no variable of its own and no prefix. For set 1 the source reads
    // "qel_texcoord1.xyz", which writeMainCode overwrites with the rotated tangent.
    m_tangentSource = new CReplaceableVector3Source("qel_texcoord" + glslInt(texCoordSet) + ".xyz");
    // The G-buffer holds camera-relative, world-aligned vectors: the text
    // always rotates back by the inverse view.
    propertyList->addProperty(new CDeferredMatrixBackTransformAlways);
}

// Also settles what the binormal and tangent sources return, so it has to run before another
// module asks them for their expressions. A replacement lasts as long as the source, since nothing
// in its class clears it.
void CDeferredEncodeData_Vertex_FloatBuffer::writeDeclarations(COutputDestination* destination,
                                                                CComposeContextInfo* context)
{
    if (m_packedTexCoords && !hasNormalMap(context)) {
        writeLine(destination, "varying vec4 deferred_normals;");
        writeLine(destination, "varying vec4 deferred_position;");
        m_binormalSource->replaceExpression("!!!ERROR!!!");
        m_tangentSource->replaceExpression("!!!ERROR!!!");
        return;
    }
    const std::string keyword = m_local ? "vec3 " : "varying vec3 ";
    writeLine(destination, keyword + m_prefix + "deferred_normals;");
    writeLine(destination, keyword + m_prefix + "deferred_position;");
    if (!hasNormalMap(context)) {
        m_binormalSource->replaceExpression("!!!ERROR!!!");
        m_tangentSource->replaceExpression("!!!ERROR!!!");
        return;
    }
    writeLine(destination, keyword + m_prefix + "deferred_binormal;");
}

void CDeferredEncodeData_Vertex_FloatBuffer::writeMainCode(COutputDestination* destination,
                                                            CComposeContextInfo* context)
{
    const std::string& p = m_prefix;
    writeLine(destination, "{");
    if (m_packedTexCoords && !hasNormalMap(context)) {
        // The 0 in w makes the matrix rotate without translating, which keeps the position
        // relative to the camera. The texture coordinate is appended after normalize, so it is not
        // scaled with the normal.
        writeLine(destination, "   deferred_normals\t= vec4(normalize((qel_deferredbacktransformalways * "
                               "vec4(gl_NormalMatrix * qel_normal, 0)).xyz), qel_texcoord0.y);");
        writeLine(destination, "   deferred_position\t= vec4((qel_deferredbacktransformalways * "
                               "vec4((gl_ModelViewMatrix * qel_vertex).xyz, 0)).xyz, qel_texcoord0.x);");
        writeLine(destination, "}");
        return;
    }
    writeLine(destination, "   " + p +
                               "deferred_normals\t= normalize((qel_deferredbacktransformalways * vec4(gl_NormalMatrix * "
                               "qel_normal, 0)).xyz);");
    writeLine(destination, "   " + p +
                               "deferred_position\t= (qel_deferredbacktransformalways * vec4((gl_ModelViewMatrix * "
                               "qel_vertex).xyz, 0)).xyz;");
    // The normal must already be written, since the binormal is its cross product with the
    // tangent. Only xyz is normalised; w stays as supplied and a negative w flips the binormal.
    if (hasNormalMap(context)) {
        const std::string n = glslInt(m_texCoordSet);
        writeLine(destination, "    vec4 bump_tangent = qel_texcoord" + n + ";");
        writeLine(destination, "    bump_tangent.xyz = normalize((qel_deferredbacktransformalways * "
                               "vec4(gl_NormalMatrix * bump_tangent.xyz, 0)).xyz);");
        writeLine(destination, "    " + p + "deferred_binormal = normalize(cross(" + p +
                                   "deferred_normals, bump_tangent.xyz))*bump_tangent.w;");
        writeLine(destination, "    qel_texcoord" + n + ".xyz = bump_tangent.xyz;");
    }
    writeLine(destination, "}");
}

CDepthSetCodedVertex::CDepthSetCodedVertex() { propertyList->addProperty(new CShadowLightPositionProperty); }

void CDepthSetCodedVertex::writeDeclarations(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // The name and type must match the declaration in CDepthSetCoded, or the two stages do not
    // link.
    writeLine(destination, "varying vec3 shaderposition;");
}

void CDepthSetCodedVertex::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, " shaderposition = (gl_ModelViewMatrix * qel_vertex).xyz; ");
}

CDepthSetCoded::CDepthSetCoded() { propertyList->addProperty(new CShadowLightPositionProperty); }

void CDepthSetCoded::writeDeclarations(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, "varying vec3 shaderposition;");
    writeLine(destination, "   const vec4 rgbapack = vec4 (1.0, 256.0, 65536.0, 16777216.0);");
}

void CDepthSetCoded::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    // shaderposition is in view space, so the light position has to be given in view space too for
    // this length to be the distance.
    writeLine(destination, "   float shaderdepth = length(shaderposition-qel_shadowlightposition);");
    writeLine(destination, "   float myshaderdepth = shaderdepth / qel_shadowmaxdistance;");
    // Each channel keeps the fraction left by the one before. Distance 32.125 of 64 gives
    // 0.501953125, stored as (0.50195, 0.5, 0, 0). The ratio must stay below 1, as fract turns
    // exactly 1 into 0 in all channels.
    writeLine(destination, "    gl_FragColor = fract(myshaderdepth*rgbapack);");
}

// The expression is pasted once and must be a vec4, because its alpha is mixed with the fog
// colour's as well.
void writeFogOutput(COutputDestination* destination, CComposeContextInfo* /*context*/,
                    const std::string& colourExpression)
{
    writeLine(destination, "{");
    // gl_FragCoord.w holds 1/w of clip space, so dividing by it multiplies the window depth by the
    // eye distance of a perspective view.
    writeLine(destination, "float z = gl_FragCoord.z / gl_FragCoord.w;");
    // gl_Fog.scale is 1/(end - start): with start 10 and end 110, z = 60 gives 0.5.
    writeLine(destination, "float fogfactor = clamp((z-gl_Fog.start)*gl_Fog.scale, 0.0, 1.0);");
    writeLine(destination, "gl_FragColor = mix(" + colourExpression + ", gl_Fog.color, fogfactor);");
    writeLine(destination, "};");
}
