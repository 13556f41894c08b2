/*
 * Builds the GLSL text of the light pass and of the final shading pass, and looks up and uploads
 * the uniforms that the light text reads. The text is put together line by line from the light's
 * type, its shadow kind and the global shadow quality. The same choices are made again when the
 * uniforms are declared and when their locations and texture units are fetched, so the three
 * places have to stay in step. Control runs from writing the text, through bindUniforms, to
 * setUniforms at draw time, which relies on the locations and units stored before it. The shadow
 * helpers work on GLSL variables such as resultlight, vectorlight and d, which the main code of
 * the light pass has to declare first.
 */
#include "shader/deferred/Lighting.h"

#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "math/Matrix.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/ShadowJitter.h"
#include "shader/surface/DrawAbleSurface.h"

namespace {

// Gives null when the context, its configuration or the light is missing; callers then write text
// for no light instead of failing.
const CAdvancedLight* lightOf(const CComposeContextInfo* context)
{
    return context && context->configuration ? context->configuration->getLight() : nullptr;
}

const CAdvancedMaterial* materialOf(const CComposeContextInfo* context)
{
    return context && context->configuration ? context->configuration->getMaterial() : nullptr;
}

// Read from the global data at each call and not stored, so the text, the declarations and the
// bound locations agree as long as the quality does not change between those steps.
int32_t shadowQuality() { return CDeferredGlobalData::getInstance()->shadowQuality; }

// Whether the cube shadow text is written: it reads the vector to the light
// and its length, which only point and spot lights have.
bool hasCubeShadowText(const CAdvancedLight& light)
{
    return light.getShadowKind() == 2 && (light.getType() == CAdvancedLight::kPoint ||
                                          light.getType() == CAdvancedLight::kSpot);
}

// Decides whether the jitter uniforms are declared and bound. The qualities listed here must be
// the ones whose cases in writeCubeShadow call jitterAt, or the text would read a sampler that has
// no declaration.
bool writesRand(const CAdvancedLight& light)
{
    const int32_t quality = shadowQuality();
    return hasCubeShadowText(light) && (quality == 2 || quality == 3);
}

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Replaces component by component, so (NaN, 2, 3) with fallback 0 becomes (0, 2, 3) and the finite
// parts survive.
CVector3 finiteOr(const CVector3& v, float fallback)
{
    return CVector3(finiteOr(v.x, fallback), finiteOr(v.y, fallback), finiteOr(v.z, fallback));
}

// Rebuilds one distance from the four channels of the cube map and scales it by the light's
// radius, the x of the attenuation uniform. A texel of (0.5, 0, 0, 0) with radius 40 gives 20,
// which can be compared with d. The text assigns shadowcolor without declaring it, so a
// declaration has to come first; it reads the direction from vectorlight, whose length does not
// matter to a cube lookup.
const std::string kCubeLookup = "shadowcolor = dot(textureCube(qel_shadowmapcube, vectorlight),vec4(1.0, 1.0/256.0, "
                                "1.0/65536.0, 1.0/16777216.0))*qel_Light_maxdis_attenuation.x;";

std::string vec2Text(double x, double y) { return "vec2(" + glslFloat(x) + ", " + glslFloat(y) + ")"; }

// The three jitter values rand(p), rand(p + (1, 0)), rand(p + (1, 1)) at
// p = gl_FragCoord.xy + (offset, offset), read from the jitter table (see
// CShadowJitterTable).
std::string jitterAt(int offset)
{
    // The offset moves the read by whole pixels in the table, so lookups with different offsets
    // get different jitter at the same fragment. The scale is one over the table's size, which
    // turns pixel coordinates into texture coordinates: one texel for one pixel.
    const std::string p = offset == 0 ? std::string("gl_FragCoord.xy")
                                      : "(gl_FragCoord.xy+" + vec2Text(offset, offset) + ")";
    return "texture2D(qel_shadowjitter, " + p + "*qel_shadowjitterscale).xyz";
}

// Writes the cube shadow test for the current quality: 0 is one hard lookup, 1 averages four
// shifted lookups, 2 is one jittered lookup and 3 averages four jittered ones. The tests compare
// against d, the distance from the real light position, even where the lookup direction has been
// shifted. Another quality writes nothing and leaves the light unshadowed.
void writeCubeShadow(COutputDestination* d)
{
    switch (shadowQuality()) {
    case 0:
        writeLine(d, "   vec3 v2 = vectorlight;");
        writeLine(d, "float shadowcolor = dot(textureCube(qel_shadowmapcube, v2),vec4(1.0, 1.0/256.0, 1.0/65536.0, "
                     "1.0/16777216.0))*qel_Light_maxdis_attenuation.x;");
        // The surface is in shadow when the stored distance plus the bias is still less than its
        // own. With a bias uniform of 0.02, a stored 9.9 against d = 10 stays lit, because 9.97 is
        // lost to 0.05 + 0.02 only below 9.93.
        writeLine(d, "if (shadowcolor+0.05+qel_shadowbias < d) {resultlight = vec2(0.0, 0.0);};");
        break;
    case 1: {
        // Small shifts of the light position along y and x. They change the lookup direction
        // slightly, so pixels near a shadow edge get mixed answers from the four tests.
        static const double kOffsets[4][3] = {{0, 0.01, 0}, {0, -0.01, 0}, {0.01, 0, 0}, {-0.01, 0, 0}};
        writeLine(d, "float percentage = 0.0;");
        writeLine(d, "float shadowcolor;");
        for (const auto& o : kOffsets) {
            // Overwrites vectorlight without normalising it. That is possible because the lighting
            // terms and the spot cone have been computed by then and the cube lookup needs just a
            // direction.
            writeLine(d, "   vectorlight = qel_Light_position+vec3(" + glslFloat(o[0]) + ", " + glslFloat(o[1]) + ", " +
                             glslFloat(o[2]) + ")-surfaceposition;");
            writeLine(d, kCubeLookup);
            // Four tests worth 0.25 add up to 1 for a fully lit pixel; one blocked test out of
            // four leaves 0.75 of the light.
            writeLine(d, "percentage = percentage + ((shadowcolor+0.05+qel_shadowbias < d) ? 0.0 : 0.25);");
        }
        writeLine(d, "resultlight = resultlight * percentage;");
        break;
    }
    case 2:
        writeLine(d, "float shadowcolor;");
        // Has to come before vectorlight is reassigned below, while it is still the unit vector to
        // the light; afterwards the dot product would no longer be a cosine.
        writeLine(d, "float cossurface = dot(vectorlight, surfacenormal);");
        // The jitter shrinks with the angle: 0.07 where the surface faces the light, 0.035 at 60
        // degrees and nothing at a grazing angle.
        writeLine(d, "float errordiffusion = 0.07*cossurface;");
        writeLine(d, "float bias = qel_shadowbias;");
        writeLine(d, "   vectorlight = qel_Light_position+" + jitterAt(0) + "*errordiffusion-surfaceposition;");
        writeLine(d, kCubeLookup);
        writeLine(d, "if (shadowcolor+bias < d) {resultlight = vec2(0.0,0.0);};");
        break;
    case 3: {
        // Pixel offsets into the jitter table, one for each of the four tests. Equal offsets would
        // repeat the same jitter and the average would gain nothing.
        static const int kOffsets[4] = {0, 3, 5, 7};
        writeLine(d, "float percentage = 0.0;");
        writeLine(d, "float shadowcolor;");
        writeLine(d, "float cossurface = dot(vectorlight, surfacenormal);");
        writeLine(d, "float errordiffusion = 0.07*cossurface;");
        writeLine(d, "float bias = qel_shadowbias;");
        // errordiffusion is worked out once before the loop, so the passes may overwrite
        // vectorlight freely.
        for (const int offset : kOffsets) {
            writeLine(d, "   vectorlight = qel_Light_position+" + jitterAt(offset) + "*errordiffusion-surfaceposition;");
            writeLine(d, kCubeLookup);
            writeLine(d, "percentage = percentage + ((shadowcolor+bias < d) ? 0.0 : " + glslFloat(0.25) + " );");
        }
        writeLine(d, "resultlight = resultlight * percentage;");
        break;
    }
    default:
        break;
    }
}

// Projects the surface position into the shadow map and lets the depth comparison of shadow2D
// answer. The division by w must come before the bias is subtracted, so that the bias applies to
// the final depth.
void writeSimpleShadow(COutputDestination* d)
{
    writeLine(d, "vec4 textureposition = qel_shadowmapmatrix*vec4(surfaceposition,1);");
    writeLine(d, "textureposition = textureposition/textureposition.w;");
    writeLine(d, "textureposition.z = textureposition.z-qel_shadowbias;");
    writeLine(d, "float shadowcolor = shadow2D(qel_shadowmapsimple, textureposition.xyz,0.0).z;");
    writeLine(d, "resultlight = resultlight* shadowcolor;");
}

// A directional light's maps are drawn orthographic, so their matrices'
// last row is exactly (0, 0, 0, 1) and w exactly 1: the division by w, four
// per pixel, is left out there (the same values, bit for bit).
void writeNearFarShadow(COutputDestination* d, bool orthographic)
{
    writeLine(d, "vec4 textureposition = qel_shadowmapmatrix1*vec4(surfaceposition,1);");
    if (!orthographic)
        writeLine(d, "textureposition = textureposition/textureposition.w;");
    // The uniform holds the camera's place in the map minus 0.5, so taking off another 0.5 leaves
    // the offset from the camera. Doubled, it reads 1 at half a map width away: a camera at 0.5
    // and a pixel at 0.75 give 0.5. The larger of the two axes is kept, which makes the zones
    // square.
    writeLine(d, "vec2 cd = abs((textureposition.xy-qel_viewpositionintexturespace-vec2(0.5,0.5))*vec2(2,2));");
    writeLine(d, "float centerdistance = max(cd.x, cd.y);");
    writeLine(d, "textureposition.z = textureposition.z-qel_shadowbias;");
    // Both start as lit, so a level that is not sampled below counts as unshadowed in the blends.
    writeLine(d, "float shadowcolor1 = 1.0;");
    writeLine(d, "float shadowcolor2 = 1.0;");
    writeLine(d, "if (centerdistance < 0.975) {");
    writeLine(d, "   shadowcolor1 = shadow2D(qel_shadowmaplevel1, textureposition.xyz,0.0).z;");
    writeLine(d, "}");
    // The coordinates of the second map are derived from the first: 0..1 becomes 0.4..0.6 after
    // the shift, so the second map spans five times the width about the same centre. This needs
    // both maps to be drawn around a common centre with the same depth range.
    writeLine(d, "vec4 textureposition2 = textureposition*vec4(0.2,0.2,1.0,1.0);");
    writeLine(d, "textureposition2.xy = textureposition2.xy+vec2(0.4,0.4);");
    // Added on top of the bias already subtracted above, so the wide map is tested with 4.66 times
    // the uniform in all.
    writeLine(d, "textureposition2.z = textureposition2.z-qel_shadowbias*3.66;");
    // The range overlaps that of the first map between 0.90 and 0.975, since the blend needs both
    // values there. At 5.0 the lookup reaches the edge of the second map: 2.5 map widths times 0.2
    // is 0.5 from its centre.
    writeLine(d, "if (centerdistance > 0.90 && centerdistance < 5.0) {");
    writeLine(d, "    shadowcolor2 = shadow2D(qel_shadowmaplevel2, textureposition2.xyz,0.0).z;");
    writeLine(d, "}");
    // Up to 0.9 the first map alone counts and from 0.975 the second alone; at 0.9375 they weigh
    // half each. These limits have to match the two sampling conditions, or a default of 1.0 would
    // leak into the result.
    writeLine(d, "shadowcolor1 = mix(shadowcolor1, shadowcolor2, smoothstep(0.9, 0.975, centerdistance));");
    // Fades the shadow out before the wide map ends, so there is no hard border: at 4.8 half of
    // the darkening is left.
    writeLine(d, "shadowcolor1 = mix(shadowcolor1, 1.0, smoothstep(4.6, 5.0, centerdistance));");
    writeLine(d, "resultlight = resultlight*shadowcolor1;");
}

// The specular highlight's fixed exponent of 20 as five products
// (x^2, x^4, x^5, x^10, x^20) instead of pow, which costs an exp2 and a
// log2 for every pixel. For x in 0..1 both give the same value to float
// rounding.
void writeSpecularPower(COutputDestination* d)
{
    writeLine(d, "float specular2 = resultlight.y*resultlight.y;");
    writeLine(d, "float specular5 = specular2*specular2*resultlight.y;");
    writeLine(d, "float specular10 = specular5*specular5;");
    writeLine(d, "resultlight.y = specular10*specular10;");
}

// --- shadow surfaces: the matrix a map was drawn with, its bitmap, bias

CQelBitmap* surfaceBitmap(CBaseDrawAbleSurface* surface) { return surface ? surface->getBitmap() : nullptr; }

// Reads through the surface without testing it, so callers check for null first.
const CMatrix& renderedTextureMatrix(CBaseDrawAbleSurface* surface)
{
    return surface->getViewInfoDirect().m_renderedtexturematrix;
}

// Gives null for an index past the end, which lets a light with fewer surfaces than its shadow
// kind uses go on without them. The index is not tested for being negative.
CBaseDrawAbleSurface* surfaceAt(const CAdvancedLight& light, int index)
{
    return index < light.getSurfaceCount() ? light.getSurface(index) : nullptr;
}

// Puts the surface's bitmap on the texture unit and points the sampler uniform at that unit. A
// null surface, a surface without a bitmap or a unit of -1 leaves both as they were.
void bindShadowMap(CPropertyLoadInfo& info, CBaseDrawAbleSurface* surface, int32_t unit, int32_t location)
{
    CQelBitmap* bitmap = surfaceBitmap(surface);
    if (!bitmap || unit < 0)
        return;
    if (info.canvas)
        info.canvas->bindTexture(unit, bitmap);
    info.program->setUniform1i(location, unit);
}

} // namespace

// --- CDeferredLightingPart1_Pixel_Phong

CDeferredLightingPart1_Pixel_Phong::CDeferredLightingPart1_Pixel_Phong()
    : m_lightDiffuseSource(new CStdVector4Source("light_diffuse_color")),
      m_lightSpecularSource(new CStdVector4Source("light_specular_color"))
{
}

// Declares the two results outside the main code's block, so that they outlive it. The names must
// be those given to the two sources in the constructor, through which other modules read them.
void CDeferredLightingPart1_Pixel_Phong::writeDeclarations(COutputDestination* destination,
                                                           CComposeContextInfo* /*context*/)
{
    writeLine(destination, "vec4 light_diffuse_color;");
    writeLine(destination, "vec4 light_specular_color;");
}

// Writes the light pass in a fixed order: read the surface, compute diffuse into resultlight.x and
// specular into resultlight.y, apply the spot cone, apply the shadow and multiply by the light
// colour. The shadow comes after the cone because the cube text overwrites vectorlight. The outer
// braces keep the many temporaries local.
void CDeferredLightingPart1_Pixel_Phong::writeMainCode(COutputDestination* d, CComposeContextInfo* context)
{
    const CAdvancedLight* light = lightOf(context);
    CVector3Source* position = getPositionSource();
    CVector4Source* normal = getNormalSource();
    writeLine(d, "{");
    if (position)
        position->writeCode(d, "temp_position");
    if (normal)
        normal->writeCode(d, "temp_normal");
    // A missing source puts "none!!!" into the text. That is not valid GLSL, so a badly wired
    // module shows up as a compile error instead of wrong lighting.
    const std::string p = position ? position->getExpression() : "none!!!";
    const std::string n = normal ? normal->getExpression() : "none!!!";
    writeLine(d, "vec3 surfaceposition = " + p + ".xyz;");
    writeLine(d, "vec3 surfacenormal = " + n + ".xyz;");
    writeLine(d, "float backsidelighting = " + n + ".w;");
    // Surface positions are relative to the camera, so the negated, normalised position points
    // from the surface to the eye. The next line mirrors it about the normal.
    writeLine(d, "vec3 eyedir = -normalize(surfaceposition.xyz);");
    writeLine(d, "vec3 refl_eyedir = -reflect(eyedir, surfacenormal);");
    writeLine(d, "vec2 resultlight;");

    const int32_t type = light ? light->getType() : -1;
    if (type == CAdvancedLight::kDirectional) {
        // For a directional light the position uniform is used as the direction towards the light,
        // so there is no distance and no attenuation.
        writeLine(d, "resultlight.x = max(0.0,dot(qel_Light_position, surfacenormal));");
        writeLine(d, "if (backsidelighting > 0.01) {resultlight.x = min(1.0,resultlight.x+max(0.0,dot(qel_Light_position, "
                     "-surfacenormal)*backsidelighting));};");
        writeLine(d, "resultlight.y = max(0.0,dot(qel_Light_position, refl_eyedir));");
        writeSpecularPower(d);
    } else if (type == CAdvancedLight::kPoint || type == CAdvancedLight::kSpot) {
        writeLine(d, "vec3 vectorlight = qel_Light_position-surfaceposition;");
        // d is kept apart from the normalised vector because the attenuation and the cube shadow
        // tests need the real distance.
        writeLine(d, "float d = length(vectorlight);");
        writeLine(d, "vectorlight /=d;");
        // With a factor of 0.01 the light is halved at distance 10, as 1/(1+100*0.01) is 0.5. The
        // line after takes the rest down to zero over the last unit before the fade-out distance.
        writeLine(d, "float valuea = 1.0/(1.0+d*d*qel_Light_maxdis_attenuation.y);");
        writeLine(d, "valuea = valuea * (1.0-smoothstep(qel_Light_maxdis_attenuation.z-1.0, "
                     "qel_Light_maxdis_attenuation.z, d));");
        writeLine(d, "resultlight.x = max(0.0,dot(vectorlight, surfacenormal))*valuea;");
        // The back of a face fades with the distance as its front does.
        writeLine(d, "if (backsidelighting > 0.01) {resultlight.x = min(1.0,resultlight.x+max(0.0,dot(vectorlight, "
                     "-surfacenormal)*backsidelighting)*valuea);};");
        writeLine(d, "resultlight.y = max(0.0,dot(vectorlight, refl_eyedir))*valuea;");
        writeSpecularPower(d);
        if (type == CAdvancedLight::kSpot) {
            // Largest where the vector from the surface to the light runs along the uploaded
            // direction, so that direction points back against the beam.
            writeLine(d, "float spotcosangle = dot(qel_Light_SpotDirection, vectorlight);");
            // SpotData.x is the cosine of the cutoff angle, and a smaller cosine means a wider
            // angle, so pixels below it lie outside the cone.
            writeLine(d, "if (spotcosangle < qel_Light_SpotData.x) {resultlight = vec2(0.0,0.0);};");
            // pow of a negative base is undefined (NaN for most exponents), and
            // 0 * NaN would carry the NaN into the light targets.
            writeLine(d, "float spotvalue = pow(max(spotcosangle, 0.0),qel_Light_SpotData.y);");
            writeLine(d, "resultlight = resultlight*spotvalue;");
        }
    }

    const int32_t kind = light ? light->getShadowKind() : 0;
    // The lookup is wrapped in a test so that pixels the light hardly reaches skip the texture
    // reads. Kind 2 on a directional light writes an empty block, and that light stays unshadowed.
    if (kind >= 1 && kind <= 3) {
        writeLine(d, "if (resultlight.x > 0.01 || resultlight.y > 0.01) {");
        if (kind == 1)
            writeSimpleShadow(d);
        else if (kind == 2 && hasCubeShadowText(*light))
            writeCubeShadow(d);
        else if (kind == 3)
            writeNearFarShadow(d, type == CAdvancedLight::kDirectional);
        writeLine(d, "}");
    }
    writeLine(d, "light_diffuse_color = vec4(qel_Light_color, 1)*resultlight.x;");
    writeLine(d, "light_specular_color = vec4(qel_Light_color, 1)*resultlight.y;");
    writeLine(d, "}");
}

// --- CDeferredLightingPart2_Pixel_Phong

void CDeferredLightingPart2_Pixel_Phong::writeMainCode(COutputDestination* d, CComposeContextInfo* context)
{
    // The order matters: the first four line up with kTemporaries and with the names taken from e
    // below.
    CVector4Source* sources[5] = {getDiffuseTextureSource(), getSpecularTextureSource(), getDiffuseLightSource(),
                                  getSpecularLightSource(), getEmissionSource()};
    static const char* const kTemporaries[4] = {"temp_diffusetexture", "temp_speculartexture", "temp_diffuse",
                                                "temp_specular"};
    writeLine(d, "{");
    // Emission is not in this loop. Its expression is used without any code written for it, so it
    // has to name something already declared, such as a uniform.
    for (int i = 0; i < 4; ++i) {
        if (sources[i])
            sources[i]->writeCode(d, kTemporaries[i]);
    }
    std::string e[5];
    for (int i = 0; i < 5; ++i)
        e[i] = sources[i] ? sources[i]->getExpression() : "none!!!";
    const std::string& dt = e[0];
    const std::string& st = e[1];
    const std::string& dl = e[2];
    const std::string& sl = e[3];
    const std::string& em = e[4];
    const CAdvancedMaterial* material = materialOf(context);
    // Without a specular colour (none, so zero) the specular light adds
    // nothing and is left out, and its target is not read.
    const std::string specularTerm = sources[1] && sources[3] ? "+" + sl + ".xyzx*" + st : "";
    // gl_Color scales the diffuse part and leaves the specular term untouched. Without vertex
    // colours, light 0.5 plus ambient 0.1 on a texture of 0.8 gives 0.48, to which specular light
    // 0.2 times 0.5 adds 0.1.
    if (material && material->getHasVertexColors())
        writeLine(d, "vec4 fragcolor = (" + dl + "+gl_LightModel.ambient+" + em + ")*" + dt + "*gl_Color" +
                         specularTerm + ";");
    else
        writeLine(d, "vec4 fragcolor= (" + dl + "+gl_LightModel.ambient+" + em + ")*" + dt + specularTerm + ";");
    // writeFogOutput is given the name of the variable, so fragcolor has to be declared by the
    // lines above, and it takes the place of the plain gl_FragColor line.
    if (m_fog)
        writeFogOutput(d, context, "fragcolor");
    else
        writeLine(d, "gl_FragColor = fragcolor;");
    writeLine(d, "}");
}

// --- CLightingProperty

void CLightingProperty::writeDeclarations(COutputDestination* d, int32_t /*stage*/, CComposeContextInfo* context)
{
    writeLine(d, "uniform vec3 qel_Light_position;");
    writeLine(d, "uniform vec3 qel_Light_maxdis_attenuation;");
    writeLine(d, "uniform vec3 qel_Light_color;");
    const CAdvancedLight* light = lightOf(context);
    if (!light)
        return;
    // These branches must declare what the shadow text for the same kind reads, and bindUniforms
    // looks up the same names.
    switch (light->getShadowKind()) {
    case 1:
        writeLine(d, "uniform sampler2DShadow qel_shadowmapsimple;");
        writeLine(d, "uniform mat4 qel_shadowmapmatrix;");
        writeLine(d, "uniform float qel_shadowbias;");
        break;
    case 2:
        writeLine(d, "uniform samplerCube qel_shadowmapcube;");
        writeLine(d, "uniform float qel_shadowbias;");
        if (writesRand(*light)) {
            writeLine(d, "uniform sampler2D qel_shadowjitter;");
            writeLine(d, "uniform vec2 qel_shadowjitterscale;");
        }
        break;
    case 3:
        writeLine(d, "uniform vec2 qel_viewpositionintexturespace;");
        writeLine(d, "uniform sampler2DShadow qel_shadowmaplevel1;");
        writeLine(d, "uniform sampler2DShadow qel_shadowmaplevel2;");
        writeLine(d, "uniform mat4 qel_shadowmapmatrix1;");
        writeLine(d, "uniform mat4 qel_shadowmapmatrix2;");
        writeLine(d, "uniform float qel_shadowbias;");
        break;
    default:
        break;
    }
    if (light->getType() == CAdvancedLight::kSpot) {
        writeLine(d, "uniform vec3 qel_Light_SpotDirection;");
        writeLine(d, "uniform vec2 qel_Light_SpotData;");
    }
}

// Stores the locations and reserves a texture unit for each sampler the light's shadow kind uses.
// Members that the light does not need are left alone, at -1 in a new object, and setUniforms
// tests jitterUnit for that.
void CLightingProperty::bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program)
{
    if (!program)
        return;
    auto location = [program](const char* name) { return program->getUniformLocation(name); };
    // Each call reserves another unit, so it is called once for each sampler and the number is
    // kept for drawing.
    auto unit = [configuration] { return configuration ? configuration->allocateTextureUnit() : -1; };
    lightPositionLocation = location("qel_Light_position");
    lightAttenuationLocation = location("qel_Light_maxdis_attenuation");
    lightColorLocation = location("qel_Light_color");
    const CAdvancedLight* light = configuration ? configuration->getLight() : nullptr;
    if (!light)
        return;
    switch (light->getShadowKind()) {
    case 1:
        shadowMapLocation1 = location("qel_shadowmapsimple");
        shadowMatrixLocation1 = location("qel_shadowmapmatrix");
        shadowUnit1 = unit();
        shadowBiasLocation = location("qel_shadowbias");
        break;
    case 2:
        shadowMapLocation1 = location("qel_shadowmapcube");
        shadowUnit1 = unit();
        shadowBiasLocation = location("qel_shadowbias");
        // The same test as in writeDeclarations, so a jitter unit is taken exactly when the
        // sampler is declared, given an unchanged quality.
        if (writesRand(*light)) {
            jitterLocation = location("qel_shadowjitter");
            jitterScaleLocation = location("qel_shadowjitterscale");
            jitterUnit = unit();
        }
        break;
    case 3:
        viewPositionLocation = location("qel_viewpositionintexturespace");
        shadowMapLocation1 = location("qel_shadowmaplevel1");
        shadowMatrixLocation1 = location("qel_shadowmapmatrix1");
        shadowMapLocation2 = location("qel_shadowmaplevel2");
        shadowMatrixLocation2 = location("qel_shadowmapmatrix2");
        shadowBiasLocation = location("qel_shadowbias");
        shadowUnit1 = unit();
        shadowUnit2 = unit();
        break;
    default:
        break;
    }
    if (light->getType() == CAdvancedLight::kSpot) {
        spotDirectionLocation = location("qel_Light_SpotDirection");
        spotDataLocation = location("qel_Light_SpotData");
    }
}

// The range scale shortens the reach and steepens the falloff together: radius 50, factor 0.02 and
// scale 0.25 give (50, 0.04, 12.5). The first component stays unscaled because the cube shadow
// lookup multiplies stored distances by it.
CVector3 CLightingProperty::attenuationOf(const CAdvancedLight& light)
{
    float rangeScale = light.getRangeScale();
    // Also catches NaN: the quadratic factor divides by the scale.
    if (!(rangeScale >= kLightingMinRangeScale))
        rangeScale = kLightingMinRangeScale;
    // Positive infinity passes the floor test above and would make the fade-out distance infinite,
    // so it counts as no scaling.
    if (!std::isfinite(rangeScale))
        rangeScale = 1.0f;
    const float radius = finiteOr(light.getRadius(), 0.0f);
    const float quadratic = finiteOr(light.getQuadraticAttenuation(), 0.0f);
    return CVector3(radius, quadratic * std::sqrt(1.0f / rangeScale), radius * rangeScale);
}

// The finite test runs after the intensity is applied, so a product that overflows also turns to
// 0. A colour of (1, 0.5, 0) with intensity 4 gives (4, 2, 0) in HDR.
CVector3 CLightingProperty::colorOf(const CAdvancedLight& light, bool hdr)
{
    CVector3 color = light.getColor();
    if (hdr)
        color = color * light.getIntensity();
    return finiteOr(color, 0.0f);
}

// Scales to unit length, (3, 0, 4) to (0.6, 0, 0.8), so that the dot product in the spot text is a
// true cosine. An infinite length takes the fallback too, since its reciprocal would wipe out the
// direction.
CVector3 CLightingProperty::spotDirectionOf(const CAdvancedLight& light)
{
    CVector3 v = light.getDirection();
    const float length = v.length();
    // Written so that a NaN length also gives the fallback.
    if (!(length >= 0.01f) || !std::isfinite(length))
        return CVector3(0.0f, 0.0f, 1.0f);
    return v * (1.0f / length);
}

// Uploads the values for the light in info, which may be another one than the configuration's. Its
// type and shadow kind have to match those the text was written for, because the locations and
// units were chosen by them.
void CLightingProperty::setUniforms(CPropertyLoadInfo& info)
{
    const CAdvancedLight* light = info.light;
    GLSLProgram* program = info.program;
    if (!light || !program)
        return;
    const CDeferredGlobalData* global = CDeferredGlobalData::getInstance();

    // A directional light's position is a direction and is uploaded without the view transform.
    // Other lights are moved into the space of the surface positions.
    CVector3 position = light->getPosition();
    if (light->getType() != CAdvancedLight::kDirectional)
        position = global->viewTranslation.TransformP(position);
    program->setUniformVec3(lightPositionLocation, finiteOr(position, 0.0f));
    program->setUniformVec3(lightAttenuationLocation, attenuationOf(*light));
    program->setUniformVec3(lightColorLocation, colorOf(*light, global->hdrActive != 0));

    CBaseDrawAbleSurface* first = surfaceAt(*light, 0);
    const int32_t kind = light->getShadowKind();
    // Set only in branches where first is not null, which is what allows the bias upload at the
    // end to use first without another test.
    bool depthBias = false;
    if (kind == 1 && first) {
        // The surface positions in the shader are relative to the view, so the map's matrix is
        // combined with the inverse view translation.
        program->setUniformMatrix4(shadowMatrixLocation1,
                                   CMatrix(renderedTextureMatrix(first), global->inverseViewTranslation));
        bindShadowMap(info, first, shadowUnit1, shadowMapLocation1);
        depthBias = true;
    } else if (kind == 2) {
        CQelBitmap* bitmap = surfaceBitmap(first);
        if (bitmap) {
            bindShadowMap(info, first, shadowUnit1, shadowMapLocation1);
            // The cube bias follows the size of a texel at the far end of the map, so a coarser
            // map gets a larger bias. The depth bias used by the other kinds does not apply here.
            program->setUniform1f(shadowBiasLocation,
                                  finiteOr(first->getViewInfoDirect().getFarTexelSize(bitmap->getWidth()), 0.0f));
        } else {
            program->setUniform1f(shadowBiasLocation, 0.0f);
        }
        // Not -1 only when bindUniforms found the jitter uniforms in use.
        if (jitterUnit >= 0) {
            CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
            CQelBitmap* jitter = g->shadowJitter.getBitmap();
            // The table is created on first need, sized from the canvas. An existing table is
            // taken as it is, and the scale below comes from its own size, so the two cannot
            // disagree.
            if (!jitter && info.canvas)
                jitter = g->shadowJitter.ensure(info.canvas, info.canvas->getPixelWidth(),
                                                info.canvas->getPixelHeight());
            if (jitter) {
                if (info.canvas)
                    info.canvas->bindTexture(jitterUnit, jitter);
                program->setUniform1i(jitterLocation, jitterUnit);
                program->setUniform2f(jitterScaleLocation, 1.0f / static_cast<float>(jitter->getWidth()),
                                      1.0f / static_cast<float>(jitter->getHeight()));
            }
        }
    } else if (kind == 3 && first) {
        const CMatrix& t = renderedTextureMatrix(first);
        program->setUniformMatrix4(shadowMatrixLocation1, CMatrix(t, global->inverseViewTranslation));
        const CVector3& c = global->cameraPosition;
        // One row of the matrix times the camera position with w = 1. The plain matrix is used
        // here, without the inverse view translation, because the camera position is not relative
        // to the view.
        auto row = [&t, &c](int r) { return t.get(r, 0) * c.x + t.get(r, 1) * c.y + t.get(r, 2) * c.z + t.get(r, 3); };
        float w = row(3);
        // Keeps the divisions below away from zero; a tiny negative w becomes the positive limit
        // as well.
        if (w > -0.0001f && w < 0.0001f)
            w = 0.0001f;
        // The shader subtracts 0.5 again, so the two cancel: a camera in the middle of the map, at
        // 0.5, uploads 0.
        program->setUniform2f(viewPositionLocation, finiteOr(row(0) / w - 0.5f, 0.0f),
                              finiteOr(row(1) / w - 0.5f, 0.0f));
        // May be null when the light has a single surface. The matrix upload is then skipped, and
        // bindShadowMap accepts the null.
        CBaseDrawAbleSurface* second = surfaceAt(*light, 1);
        if (second)
            program->setUniformMatrix4(shadowMatrixLocation2,
                                       CMatrix(renderedTextureMatrix(second), global->inverseViewTranslation));
        bindShadowMap(info, first, shadowUnit1, shadowMapLocation1);
        bindShadowMap(info, second, shadowUnit2, shadowMapLocation2);
        depthBias = true;
    }
    // One bias, taken from the first surface, serves both levels of kind 3; the shader text
    // enlarges it for the second.
    if (depthBias)
        program->setUniform1f(shadowBiasLocation, finiteOr(first->getViewInfoDirect().getDepthBias(), 0.0f));

    if (light->getType() == CAdvancedLight::kSpot) {
        program->setUniformVec3(spotDirectionLocation, spotDirectionOf(*light));
        // The cutoff is in degrees: 60 uploads 0.5. The fallback of 180 uploads -1, a cosine that
        // leaves the cone open in every direction.
        const float cutoff = finiteOr(light->getSpotCutoff(), 180.0f);
        program->setUniform2f(spotDataLocation, static_cast<float>(std::cos(cutoff * 0.017453292519943295)),
                              finiteOr(light->getSpotExponent(), 1.0f));
    }
}
