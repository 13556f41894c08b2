/*
 * Produces the GLSL text of a vertex stage line by line and feeds the uniforms that text reads.
 * Module constructors attach properties to their propertyList; a property raises the vertex layout
 * level in configure, writes its declarations, and stores in bindUniforms the locations that
 * setUniforms and setInstanceUniforms later upload to. The modules share no C++ state: they work
 * together only through the qel_ variables in the generated main function, so the start module's
 * text has to come first and the end module's last. Whatever changes qel_vertex or qel_normal
 * belongs between the two.
 */
#include "shader/pipeline/VertexPipeline.h"

#include <cmath>
#include <string>

#include "bitmap/QelBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGlobalData.h"

namespace {

// Gives null for a null configuration, so callers need a single test on the material.
const CAdvancedMaterial* materialOf(const CComposeShaderConfiguration* configuration)
{
    return configuration ? configuration->getMaterial() : nullptr;
}

const CAdvancedMaterial* materialOf(const CComposeContextInfo* context)
{
    return context ? materialOf(context->configuration) : nullptr;
}

// The one condition that decides whether qel_color exists in the text. The start module declares
// the variable under it, and the plant and end modules use it under the same test; if one of them
// decided differently, the text would name an undeclared variable and fail to compile.
bool hasVertexColors(const CComposeContextInfo* context)
{
    const CAdvancedMaterial* material = materialOf(context);
    return material && material->getHasVertexColors();
}

// A missing context or configuration counts as zero sets, which makes the texture coordinate loops
// write nothing.
int32_t texCoordCount(const CComposeContextInfo* context)
{
    return context && context->configuration ? context->configuration->texCoordCount : 0;
}

void raiseLevel(CVertexDescDestination* destination, int32_t level)
{
    if (destination)
        destination->require(level);
}

// The bone functions, line by line.
const char* const kSkinningFunctions[] = {
    "vec4 quaternionMultiply(vec4 a, vec4 b)",
    "{",
    "   vec4 r;",
    "   r.w = a.w*b.w - a.x*b.x - a.y*b.y - a.z*b.z;",
    "  r.x = a.w*b.x + a.x*b.w + a.y*b.z - a.z*b.y;",
    "  r.y = a.w*b.y + a.y*b.w + a.z*b.x - a.x*b.z;",
    "   r.z = a.w*b.z + a.z*b.w + a.x*b.y - a.y*b.x;",
    "   return r;",
    "}",
    "vec4 quaternionInverse(vec4 a)",
    "{",
    "   return vec4(-a.x, -a.y, -a.z, a.w);",
    "}",
    "vec4 transformSkinningPoint(int i, vec4 point)",
    "{",
    "    vec3 pos = qel_bonematrix_position[i];",
    "    vec4 quat = qel_bonematrix_quaternion[i];",
    "    vec4 q = quat;",
    "    vec4 qinv = quaternionInverse(quat);",
    "    return vec4(quaternionMultiply(quaternionMultiply(q, vec4(point.xyz, 0)), qinv).xyz+pos, 1);",
    "}",
    "vec3 transformSkinningNormal(int i, vec3 normal)",
    "{",
    "    vec4 quat = qel_bonematrix_quaternion[i];",
    "    vec4 q = quat;",
    "    vec4 qinv = quaternionInverse(quat);",
    "    return quaternionMultiply(quaternionMultiply(q, vec4(normal, 0)), qinv).xyz;",
    "}",
};

// The texture set that carries the weights and the further bone indices.
const std::string kWeightSet = glslInt(2);

} // namespace

// --- properties

void CDefaultVertexProperties::configure(CVertexDescDestination* destination,
                                         CComposeShaderConfiguration* configuration)
{
    raiseLevel(destination, 1);
    const CAdvancedMaterial* material = materialOf(configuration);
    if (material && material->getHasVertexColors())
        raiseLevel(destination, 4);
}

// Until bindUniforms has run, all locations are -1, the value with which OpenGL marks a uniform
// that is not there and for which glUniform calls do nothing.
CSkinningProperties::CSkinningProperties()
{
    for (int i = 0; i < kBones; ++i) {
        positionLocations[i] = -1;
        rotationLocations[i] = -1;
    }
}

void CSkinningProperties::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                            CComposeContextInfo* /*context*/)
{
    // The arrays go out before the functions because GLSL wants a name declared before its use,
    // and the bone functions index both arrays. For the same reason the quaternion helpers stand
    // ahead of the two transform functions in the table.
    writeLine(destination, "uniform vec3 qel_bonematrix_position[" + glslInt(kBones) + "];");
    writeLine(destination, "uniform vec4 qel_bonematrix_quaternion[" + glslInt(kBones) + "];");
    // The functions rotate with q * v * inverse(q), where the inverse is just the conjugate; this
    // holds only for quaternions of length 1, so the uploaded rotations must be normalised. A
    // point also gets the bone's position added and w set to 1, while a normal is only rotated.
    for (const char* line : kSkinningFunctions)
        writeLine(destination, line);
}

void CSkinningProperties::configure(CVertexDescDestination* destination,
                                    CComposeShaderConfiguration* /*configuration*/)
{
    raiseLevel(destination, 2);
}

void CSkinningProperties::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    // Each array element is looked up by its own name, such as "qel_bonematrix_position[7]", so
    // nothing here relies on consecutive locations. A null program puts every location back to -1.
    for (int i = 0; i < kBones; ++i) {
        const std::string index = glslInt(i);
        positionLocations[i] = program ? program->getUniformLocation(("qel_bonematrix_position[" + index + "]").c_str()) : -1;
        rotationLocations[i] =
            program ? program->getUniformLocation(("qel_bonematrix_quaternion[" + index + "]").c_str()) : -1;
    }
}

void CSkinningProperties::setInstanceUniforms(CPropertyLoadInfo& loadInfo, int32_t /*a*/, int32_t /*b*/)
{
    const SBoneBlock* bones = loadInfo.instanceData;
    GLSLProgram* program = loadInfo.program;
    if (!bones || !program)
        return;
    // Only the bones in use are uploaded. Elements from count on keep what an earlier draw left in
    // the program, so a vertex must not carry a bone index at or above the count of its block.
    const int32_t count = bones->usableBoneCount();
    for (int32_t i = 0; i < count; ++i) {
        program->setUniformVec3(positionLocations[i], bones->positions[i]);
        program->setUniformVec4(rotationLocations[i], bones->rotations[i]);
    }
}

void CSkinningWeights::configure(CVertexDescDestination* destination, CComposeShaderConfiguration* /*configuration*/)
{
    raiseLevel(destination, 5);
}

void CPlantProperties::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                         CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform vec4 qel_planttime;");
}

void CPlantProperties::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    location = program ? program->getUniformLocation("qel_planttime") : -1;
}

// At t = 0 the result is (0, 0.5, 0.707, 0.707). The last two form a direction of length about 1,
// halfway between the x and z axes, so the sway amplitude is set by the shader text alone.
void CPlantProperties::plantTime(double t, float out[4])
{
    out[0] = static_cast<float>(t);
    out[1] = static_cast<float>(0.5 * std::cos(0.75 * t));
    out[2] = 0.707f;
    out[3] = 0.707f;
}

void CPlantProperties::setUniforms(CPropertyLoadInfo& loadInfo)
{
    if (!loadInfo.program)
        return;
    // The time is read anew at each call and nothing is cached in the property, so plants move
    // only as long as this is called again for later frames.
    float v[4];
    plantTime(CDeferredGlobalData::getInstance()->getTime(), v);
    loadInfo.program->setUniform4f(location, v[0], v[1], v[2], v[3]);
}

void CParallaxPixelProperties::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                 CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform float qel_parallax_height;");
}

void CParallaxPixelProperties::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    location = program ? program->getUniformLocation("qel_parallax_height") : -1;
}

// Turns a height given in texels of the normal map into a fraction of its width: height 8 on a 512
// wide bitmap gives 0.015625.
float CParallaxPixelProperties::parallaxHeight(const CAdvancedMaterial* material)
{
    if (!material)
        return 0.0f;
    // The cast gives null both for a missing normal map and for one of another type. Either case
    // ends with width 0 and returns before the division.
    auto* normalMap = dynamic_cast<CBitmapNormalMapType*>(material->getNormalMapType());
    CQelBitmap* bitmap = normalMap ? normalMap->getBitmap() : nullptr;
    const int width = bitmap ? bitmap->getWidth() : 0;
    if (width <= 0)
        return 0.0f;
    return material->getParallaxHeight() / static_cast<float>(width);
}

void CParallaxPixelProperties::setUniforms(CPropertyLoadInfo& loadInfo)
{
    if (loadInfo.program)
        loadInfo.program->setUniform1f(location, parallaxHeight(loadInfo.material));
}

// --- modules

CStartVertexPipeline::CStartVertexPipeline() { propertyList->addProperty(new CDefaultVertexProperties); }

// Declares the working variables as locals of the generated main function. Both layouts leave the
// same names with the same meaning, so the modules that follow need not know which one the mesh
// uses.
void CStartVertexPipeline::writeMainCode(COutputDestination* destination, CComposeContextInfo* context)
{
    const CAdvancedMaterial* material = materialOf(context);
    const bool compact = material && material->getCompactVertices();
    int32_t n = 0;
    const int32_t sets = texCoordCount(context);
    if (compact) {
        // The compact layout: 16-bit positions with the draw's origin and
        // scale on the constant coordinates of the decode unit, byte normal in
        // the secondary colour, 16-bit texture coordinates in 1/16384 from
        // -0.5, the tangent's four bytes in two 16-bit values offset by 32768.
        const std::string decode = "gl_MultiTexCoord" + glslInt(kPositionDecodeUnit);
        // Example: raw x 1000 with scale 0.01 and origin x 5 gives 15. The origin and scale have
        // to be set for each draw, as they are not part of the vertex.
        writeLine(destination, "vec4 qel_vertex = vec4(gl_Vertex.xyz * " + decode + ".w + " + decode + ".xyz, 1.0);");
        writeLine(destination, "vec3 qel_normal = gl_SecondaryColor.rgb * 2.0 - 1.0;");
        if (hasVertexColors(context))
            writeLine(destination, "vec4 qel_color = gl_Color;");
        // Raw 8192 decodes to 0 and raw 24576 to 1, so coordinates somewhat outside 0 to 1 can
        // still be stored.
        if (sets > 0)
            writeLine(destination,
                      "vec4 qel_texcoord0 = vec4(gl_MultiTexCoord0.xy * (1.0 / 16384.0) - 0.5, 0.0, 1.0);");
        if (sets > 1) {
            // Adding 32768 makes the signed value unsigned, so that floor and subtraction can
            // split it into two bytes. Raw 32767 becomes 65535, high byte 255 and low byte 65535 -
            // 65280 = 255, and both map to 1.0; raw -32768 becomes 0 and both bytes map to -1.0.
            writeLine(destination, "vec2 qel_tangentpair = gl_MultiTexCoord1.xy + 32768.0;");
            writeLine(destination, "vec2 qel_tangenthigh = floor(qel_tangentpair * (1.0 / 256.0));");
            writeLine(destination, "vec4 qel_texcoord1 = vec4(qel_tangentpair.x - qel_tangenthigh.x * 256.0, "
                                   "qel_tangenthigh.x, qel_tangentpair.y - qel_tangenthigh.y * 256.0, "
                                   "qel_tangenthigh.y) * (2.0 / 255.0) - 1.0;");
        }
        // Sets 0 and 1 have their own decoding above, so the plain copy below starts at set 2;
        // starting at 0 would declare the same variables twice.
        n = 2;
    } else {
        writeLine(destination, "vec4 qel_vertex = gl_Vertex;");
        writeLine(destination, "vec3 qel_normal = gl_Normal;");
        if (hasVertexColors(context))
            writeLine(destination, "vec4 qel_color = gl_Color;");
    }
    for (; n < sets; ++n) {
        const std::string index = glslInt(n);
        writeLine(destination, "vec4 qel_texcoord" + index + " = gl_MultiTexCoord" + index + ";");
    }
}

CEndVertexPipeline::CEndVertexPipeline(bool passTexCoords) : m_passTexCoords(passTexCoords)
{
    propertyList->addProperty(new CDefaultVertexProperties);
}

// Reads qel_vertex after any deformation, so the projected position is the moved one. With texture
// coordinates switched off the set count is taken as 0 and no gl_TexCoord is written.
void CEndVertexPipeline::writeMainCode(COutputDestination* destination, CComposeContextInfo* context)
{
    writeLine(destination, "    gl_Position\t\t= gl_ModelViewProjectionMatrix * qel_vertex;");
    const int32_t sets = m_passTexCoords ? texCoordCount(context) : 0;
    for (int32_t n = 0; n < sets; ++n) {
        const std::string index = glslInt(n);
        writeLine(destination, "    gl_TexCoord[" + index + "]\t= qel_texcoord" + index + ";");
    }
    // White stands in for a missing vertex colour, so a fragment stage that multiplies by gl_Color
    // gets its other factor unchanged.
    if (hasVertexColors(context))
        writeLine(destination, "    gl_FrontColor = qel_color;");
    else
        writeLine(destination, "    gl_FrontColor = vec4(1.0, 1.0, 1.0, 1.0);");
}

void CDepthSetColor::writeDeclarations(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, "   const vec4 rgbapack = vec4 (1.0, 256.0, 65536.0, 16777216.0);");
}

// Each further channel shows the depth 256 times finer, with the whole part dropped by fract.
// Depth 0.501953125 gives 0.501953125 in red, fract(128.5) = 0.5 in green, and 0 in blue and
// alpha. rgbapack comes from writeDeclarations, so both texts must land in the same stage.
void CDepthSetColor::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, "   float shaderdepth = gl_FragCoord.z;");
    writeLine(destination, "    gl_FragColor = fract(shaderdepth*rgbapack);");
}

CSkinningVertexPipeline::CSkinningVertexPipeline() { propertyList->addProperty(new CSkinningProperties); }

// The bone has the full weight, so no blending and no normalising is needed: a rotation by a unit
// quaternion keeps the normal's length.
void CSkinningVertexPipeline::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    writeLine(destination, "   qel_vertex = transformSkinningPoint(int(qel_texcoord0.z), qel_vertex);");
    writeLine(destination, "   qel_normal = transformSkinningNormal(int(qel_texcoord0.z), qel_normal);");
}

CSkinningVertexPipeline2::CSkinningVertexPipeline2()
{
    propertyList->addProperty(new CSkinningProperties);
    propertyList->addProperty(new CSkinningWeights);
}

// The first weight is not stored but derived, so the weights add up to 1: w2 = 0.25 gives w1 =
// 0.75. This also keeps w of the blended point at 1, as each transformed point has w = 1.
void CSkinningVertexPipeline2::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    const std::string& s = kWeightSet;
    writeLine(destination, "   float w2 = qel_texcoord" + s + ".x;");
    writeLine(destination, "   float w1 = 1.0-w2;");
    // The first bone's share goes to temporaries because the second transform must still read the
    // undeformed qel_vertex and qel_normal.
    writeLine(destination, "   vec4 tempvertex = transformSkinningPoint(int(qel_texcoord0.z), qel_vertex)*w1;");
    writeLine(destination, "   vec3 tempnormal = transformSkinningNormal(int(qel_texcoord0.z), qel_normal)*w1;");
    writeLine(destination, "   qel_vertex = tempvertex+ transformSkinningPoint(int(qel_texcoord" + s + ".y),  qel_vertex)*w2;");
    writeLine(destination,
              "   qel_normal = tempnormal+ transformSkinningNormal(int(qel_texcoord" + s + ".y),  qel_normal)*w2;");
    // A weighted sum of rotated normals gets shorter the more the bones disagree: two
    // perpendicular unit normals at half weight each give length 0.707.
    writeLine(destination, "   qel_normal = normalize(qel_normal);");
}

CSkinningVertexPipeline3::CSkinningVertexPipeline3()
{
    propertyList->addProperty(new CSkinningProperties);
    propertyList->addProperty(new CSkinningWeights);
}

// Same scheme with one more bone: w2 = 0.3 and w3 = 0.2 leave w1 = 0.5. The shares gather in the
// temporaries, and qel_vertex and qel_normal are overwritten only with the third bone, since all
// three transforms start from the undeformed values.
void CSkinningVertexPipeline3::writeMainCode(COutputDestination* destination, CComposeContextInfo* /*context*/)
{
    const std::string& s = kWeightSet;
    writeLine(destination, "   float w2 = qel_texcoord" + s + ".x;");
    writeLine(destination, "   float w3 = qel_texcoord" + s + ".z;");
    writeLine(destination, "   float w1 = 1.0-w2-w3;");
    writeLine(destination, "   vec4 tempvertex = transformSkinningPoint(int(qel_texcoord0.z), qel_vertex)*w1;");
    writeLine(destination, "   vec3 tempnormal = transformSkinningNormal(int(qel_texcoord0.z), qel_normal)*w1;");
    writeLine(destination,
              "   tempvertex = tempvertex+ transformSkinningPoint(int(qel_texcoord" + s + ".y),  qel_vertex)*w2;");
    writeLine(destination,
              "   tempnormal = tempnormal+ transformSkinningNormal(int(qel_texcoord" + s + ".y), qel_normal)*w2;");
    writeLine(destination, "   qel_vertex = tempvertex+ transformSkinningPoint(int(qel_texcoord" + s + ".w),  qel_vertex)*w3;");
    writeLine(destination, "   qel_normal = tempnormal+ transformSkinningNormal(int(qel_texcoord" + s + ".w), qel_normal)*w3;");
    writeLine(destination, "   qel_normal = normalize(qel_normal);");
}

CPlantVertexPipeline::CPlantVertexPipeline() { propertyList->addProperty(new CPlantProperties); }

void CPlantVertexPipeline::writeMainCode(COutputDestination* destination, CComposeContextInfo* context)
{
    if (!hasVertexColors(context))
        return;
    writeLine(destination, "if (qel_color.b < 0.9) {");
    // The position enters the phase, so neighbouring plants do not swing in step. With blue 0.5
    // and a cosine of 1 the vertex moves 0.707 * 0.3 * 0.5, about 0.106, along both x and z.
    writeLine(destination, "   float time = qel_planttime.x+qel_vertex.x*0.5+qel_vertex.y*0.3;");
    writeLine(destination, "  qel_vertex.xz = qel_vertex.xz+qel_planttime.zw*0.3*cos(time)*(1.0-qel_color.b);");
    writeLine(destination, "};");
    // Has to follow the sway, which still needs the original blue. It stands outside the
    // condition, so the colour is corrected for vertices at rest too.
    writeLine(destination, "  qel_color.b = qel_color.g;");
}

// Skinning goes before plant sway: the animation kind is looked at only with 0 bones. Any other
// bone count, such as 4, gives null and leaves the vertex undeformed. A non-null result is a new
// object at each call.
CComposeModul* createDeformationModule(const CAdvancedMaterial* material)
{
    if (!material)
        return nullptr;
    switch (material->getSkinningBones()) {
    case 1:
        return new CSkinningVertexPipeline;
    case 2:
        return new CSkinningVertexPipeline2;
    case 3:
        return new CSkinningVertexPipeline3;
    case 0:
        return material->getAnimationKind() == 1 ? new CPlantVertexPipeline : nullptr;
    default:
        return nullptr;
    }
}
