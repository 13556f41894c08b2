// The lighting modules' text: the light pass by light type, shadow kind and
// cube-shadow quality (line by line for the parts that differ), the spot
// cone that cannot produce NaN, the lighting property's declarations, the
// shading combination with and without vertex colours, and the light values
// the property uploads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/Lighting.h"

namespace {

using shadertest::splitLines;

using Lines = std::vector<std::string>;

// Matches whole lines, leading spaces included, so a change of indentation in the generated text
// counts as a difference.
int countOf(const Lines& lines, const std::string& line) { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

// Counts lines that hold the part, not occurrences; a line holding it twice counts once.
int countContaining(const Lines& lines, const std::string& part)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// The shadow quality of the global data while it lives.
class QualityScope {
public:
    // The old value is saved by the initialiser before the body overwrites it. The setting lives
    // in a process-wide instance, so it would otherwise carry over into later tests.
    explicit QualityScope(int32_t quality) : m_saved(CDeferredGlobalData::getInstance()->shadowQuality)
    {
        CDeferredGlobalData::getInstance()->shadowQuality = quality;
    }
    // Runs on each way out of the scope, including the early return of a failed ASSERT.
    ~QualityScope() { CDeferredGlobalData::getInstance()->shadowQuality = m_saved; }

private:
    int32_t m_saved;
};

// The light pass module of one light, with the decoder's expressions.
struct LightRig {
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    qel_refptr<CComposeShaderConfiguration> configuration = new CComposeShaderConfiguration;
    qel_refptr<CDeferredLightingPart1_Pixel_Phong> module = new CDeferredLightingPart1_Pixel_Phong;

    LightRig(int32_t type, int32_t kind)
    {
        light->setType(type);
        light->setShadowKind(kind);
        configuration->setLight(light.get());
        module->setPositionSource(new CStdVector3Source("deferred_position"));
        module->setNormalSource(new CStdVector4Source("deferred_normal"));
    }
    // The module's text outside main(), as opposed to mainCode(), which is the block inside it.
    Lines declarations()
    {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 1);
        module->writeDeclarations(out, &context);
        return splitLines(out->getText());
    }
    Lines mainCode()
    {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 1);
        module->writeMainCode(out, &context);
        return splitLines(out->getText());
    }
    // Asks the lighting property instead of the module: the uniforms are declared there, while the
    // module declares its two result variables.
    Lines propertyDeclarations()
    {
        qel_refptr<CLightingProperty> property = new CLightingProperty;
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 1);
        property->writeDeclarations(out, 1, &context);
        return splitLines(out->getText());
    }
};

// The lines that open the block, before the light type matters. The eye is at the origin, so the
// direction to it is the negated, normalised position. refl_eyedir is that direction mirrored
// about the normal: with eyedir equal to the normal n, reflect gives -n and the minus sign turns
// it back to n.
const Lines kHead = {
    "{",
    "vec3 surfaceposition = deferred_position.xyz;",
    "vec3 surfacenormal = deferred_normal.xyz;",
    "float backsidelighting = deferred_normal.w;",
    "vec3 eyedir = -normalize(surfaceposition.xyz);",
    "vec3 refl_eyedir = -reflect(eyedir, surfacenormal);",
    "vec2 resultlight;",
};
// resultlight carries the diffuse amount in x and the specular amount in y. Both are tinted with
// the light's colour only here, after shadow and cone have been applied.
const Lines kTail = {
    "light_diffuse_color = vec4(qel_Light_color, 1)*resultlight.x;",
    "light_specular_color = vec4(qel_Light_color, 1)*resultlight.y;",
    "}",
};

// Concatenates in argument order, so an expected text can be put together from shared and special
// parts.
Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(LightingText, SpotLightWithoutShadowLineByLine)
{
    LightRig rig(CAdvancedLight::kSpot, 0);
    // Distance is faded twice. The quadratic term gives 1/(1+1.5*1.5*0.2), about 0.69, for d = 1.5
    // and y = 0.2; smoothstep then takes the light to zero over the last unit of range, so with z
    // = 2 the factor is 0.5 at d = 1.5 and 0 from d = 2. The specular steps raise the value to the
    // 20th power by 2, 5, 10 and 20. The max() inside pow matters because pow of a negative base
    // is undefined in GLSL, and a NaN would survive the multiplication even where the cone test
    // has already set resultlight to zero.
    const Lines expected = join({kHead,
                                 {
                                     "vec3 vectorlight = qel_Light_position-surfaceposition;",
                                     "float d = length(vectorlight);",
                                     "vectorlight /=d;",
                                     "float valuea = 1.0/(1.0+d*d*qel_Light_maxdis_attenuation.y);",
                                     "valuea = valuea * (1.0-smoothstep(qel_Light_maxdis_attenuation.z-1.0, "
                                     "qel_Light_maxdis_attenuation.z, d));",
                                     "resultlight.x = max(0.0,dot(vectorlight, surfacenormal))*valuea;",
                                     "if (backsidelighting > 0.01) {resultlight.x = min(1.0,resultlight.x+max(0.0,"
                                     "dot(vectorlight, -surfacenormal)*backsidelighting)*valuea);};",
                                     "resultlight.y = max(0.0,dot(vectorlight, refl_eyedir))*valuea;",
                                     "float specular2 = resultlight.y*resultlight.y;",
                                     "float specular5 = specular2*specular2*resultlight.y;",
                                     "float specular10 = specular5*specular5;",
                                     "resultlight.y = specular10*specular10;",
                                     "float spotcosangle = dot(qel_Light_SpotDirection, vectorlight);",
                                     "if (spotcosangle < qel_Light_SpotData.x) {resultlight = vec2(0.0,0.0);};",
                                     "float spotvalue = pow(max(spotcosangle, 0.0),qel_Light_SpotData.y);",
                                     "resultlight = resultlight*spotvalue;",
                                 },
                                 kTail});
    EXPECT_EQ(rig.mainCode(), expected);
    // With shadow kind 0 the two results are all that is declared.
    EXPECT_EQ(rig.declarations(), (Lines{"vec4 light_diffuse_color;", "vec4 light_specular_color;"}));
}

// A directional light uses qel_Light_position itself as the direction to the light. There is no
// distance, so neither the attenuation nor the vectorlight variable appears.
TEST(LightingText, DirectionalLightWithNearAndFarMaps)
{
    LightRig rig(CAdvancedLight::kDirectional, 3);
    const Lines main = rig.mainCode();
    // The closing if keeps the shadow lookups for fragments that receive noticeable light; for the
    // rest a shadow would change nothing visible.
    const Lines directional = {
        "resultlight.x = max(0.0,dot(qel_Light_position, surfacenormal));",
        "if (backsidelighting > 0.01) {resultlight.x = min(1.0,resultlight.x+max(0.0,dot(qel_Light_position, "
        "-surfacenormal)*backsidelighting));};",
        "resultlight.y = max(0.0,dot(qel_Light_position, refl_eyedir));",
        "float specular2 = resultlight.y*resultlight.y;",
        "float specular5 = specular2*specular2*resultlight.y;",
        "float specular10 = specular5*specular5;",
        "resultlight.y = specular10*specular10;",
        "if (resultlight.x > 0.01 || resultlight.y > 0.01) {",
        "vec4 textureposition = qel_shadowmapmatrix1*vec4(surfaceposition,1);",
    };
    // Must be fatal: the next line builds a range from these offsets, which would run past the end
    // of a shorter text.
    ASSERT_GT(main.size(), kHead.size() + directional.size());
    EXPECT_EQ(Lines(main.begin() + kHead.size(), main.begin() + kHead.size() + directional.size()), directional);
    // The two lookups are indented by three and four spaces. Whole lines are compared, so the
    // difference is part of the expectation.
    EXPECT_EQ(countOf(main, "   shadowcolor1 = shadow2D(qel_shadowmaplevel1, textureposition.xyz,0.0).z;"), 1);
    EXPECT_EQ(countOf(main, "    shadowcolor2 = shadow2D(qel_shadowmaplevel2, textureposition2.xyz,0.0).z;"), 1);
    EXPECT_EQ(countOf(main, "resultlight = resultlight*shadowcolor1;"), 1);
    EXPECT_EQ(countContaining(main, "vectorlight"), 0);
}

TEST(LightingText, ShadowBlocksByKindAndQuality)
{
    // Quality 1 looks up the cube four times with the light moved by 0.01 up, down and to both
    // sides. The offsets are constants, so no jitter table is read.
    const Lines quality1Offsets = {
        "   vectorlight = qel_Light_position+vec3(0.0, 0.01, 0.0)-surfaceposition;",
        "   vectorlight = qel_Light_position+vec3(0.0, -0.01, 0.0)-surfaceposition;",
        "   vectorlight = qel_Light_position+vec3(0.01, 0.0, 0.0)-surfaceposition;",
        "   vectorlight = qel_Light_position+vec3(-0.01, 0.0, 0.0)-surfaceposition;",
    };
    // The jitter comes from the table (three values per texel, see
    // CShadowJitterTable), at the fragment moved by 0, 3, 5 and 7.
    const std::string firstJitter = "   vectorlight = qel_Light_position+texture2D(qel_shadowjitter, "
                                    "gl_FragCoord.xy*qel_shadowjitterscale).xyz*errordiffusion-surfaceposition;";
    const std::string lastJitter = "   vectorlight = qel_Light_position+texture2D(qel_shadowjitter, "
                                   "(gl_FragCoord.xy+vec2(7.0, 7.0))*qel_shadowjitterscale).xyz"
                                   "*errordiffusion-surfaceposition;";
    // Goes through all 3 * 4 * 4 = 48 combinations, so that a block which leaks into a combination
    // where it does not belong is caught too.
    for (int32_t type = 0; type <= 2; ++type)
        for (int32_t kind = 0; kind <= 3; ++kind)
            for (int32_t quality = 0; quality <= 3; ++quality) {
                SCOPED_TRACE("type " + std::to_string(type) + " kind " + std::to_string(kind) + " quality " +
                             std::to_string(quality));
                // Must be set before the texts are written, since the quality is read from the
                // global data and not passed to the rig.
                QualityScope scope(quality);
                LightRig rig(type, kind);
                const Lines main = rig.mainCode();
                const Lines declarations = rig.declarations();
                // Kind 2 gives cube lookups only for lights that are not directional. A
                // directional light of kind 2 still gets the enclosing if, as the next check
                // shows, but no cube lookup inside it.
                const bool cube = kind == 2 && type != CAdvancedLight::kDirectional;
                EXPECT_EQ(countOf(main, "if (resultlight.x > 0.01 || resultlight.y > 0.01) {"), kind == 0 ? 0 : 1);
                EXPECT_EQ(countOf(declarations, "float rand(vec2 co) {"), 0);
                // For a cube shadow, qualities 0 to 3 read the jitter table 0, 0, 1 and 4 times.
                EXPECT_EQ(countContaining(main, "texture2D(qel_shadowjitter, "),
                          !cube || quality < 2 ? 0 : quality == 2 ? 1 : 4);
                // Cube lookups for qualities 0 to 3 number 1, 4, 1 and 4, so quality 2 is a single
                // lookup with jitter and quality 3 four of them.
                EXPECT_EQ(countContaining(main, "textureCube(qel_shadowmapcube"), !cube ? 0 : quality == 0 || quality == 2 ? 1 : 4);
                EXPECT_EQ(countContaining(main, "shadow2D(qel_shadowmapsimple"), kind == 1 ? 1 : 0);
                // Two lookups, one for the near map and one for the far map.
                EXPECT_EQ(countContaining(main, "shadow2D(qel_shadowmaplevel"), kind == 3 ? 2 : 0);
                if (cube && quality == 1) {
                    Lines offsets;
                    for (const std::string& l : main)
                        if (l.rfind("   vectorlight = ", 0) == 0)
                            offsets.push_back(l);
                    // Compares the collected lines as a list, so their order counts as well as
                    // their presence.
                    EXPECT_EQ(offsets, quality1Offsets);
                    // Each of the four lookups adds 0.25 when the fragment is lit: one of them in
                    // shadow leaves 0.75. The bias is added to the stored distance so that a
                    // surface does not shadow itself.
                    EXPECT_EQ(countOf(main, "percentage = percentage + ((shadowcolor+0.05+qel_shadowbias < d) ? 0.0 : 0.25);"), 4);
                }
                if (cube && quality == 2) {
                    EXPECT_EQ(countOf(main, firstJitter), 1);
                }
                if (cube && quality == 3) {
                    EXPECT_EQ(countContaining(main, "*errordiffusion-surfaceposition;"), 4);
                    EXPECT_EQ(countOf(main, firstJitter), 1);
                    EXPECT_EQ(countOf(main, lastJitter), 1);
                    EXPECT_EQ(countOf(main, "percentage = percentage + ((shadowcolor+bias < d) ? 0.0 : 0.25 );"), 4);
                }
                // Every text ends with the two results.
                ASSERT_GE(main.size(), kTail.size());
                EXPECT_EQ(Lines(main.end() - kTail.size(), main.end()), kTail);
            }
}

TEST(LightingText, PropertyDeclaresTheUniformsOfTheLight)
{
    // Expected first, for each light. The lists are compared whole, so the extra uniforms of a row
    // must follow in the order given: shadow uniforms before the two spot uniforms.
    const Lines common = {"uniform vec3 qel_Light_position;", "uniform vec3 qel_Light_maxdis_attenuation;",
                          "uniform vec3 qel_Light_color;"};
    const struct {
        int32_t type, kind;
        Lines extra;
    } cases[] = {
        {1, 0, {}},
        {2, 0, {"uniform vec3 qel_Light_SpotDirection;", "uniform vec2 qel_Light_SpotData;"}},
        {2, 1,
         {"uniform sampler2DShadow qel_shadowmapsimple;", "uniform mat4 qel_shadowmapmatrix;",
          "uniform float qel_shadowbias;", "uniform vec3 qel_Light_SpotDirection;", "uniform vec2 qel_Light_SpotData;"}},
        // The default shadow quality (3) jitters the cube lookups.
        {1, 2,
         {"uniform samplerCube qel_shadowmapcube;", "uniform float qel_shadowbias;",
          "uniform sampler2D qel_shadowjitter;", "uniform vec2 qel_shadowjitterscale;"}},
        {0, 3,
         {"uniform vec2 qel_viewpositionintexturespace;", "uniform sampler2DShadow qel_shadowmaplevel1;",
          "uniform sampler2DShadow qel_shadowmaplevel2;", "uniform mat4 qel_shadowmapmatrix1;",
          "uniform mat4 qel_shadowmapmatrix2;", "uniform float qel_shadowbias;"}},
    };
    // No QualityScope here, so the row with the cube map depends on the global quality still being
    // at its default; tests that change it have to restore it.
    for (const auto& c : cases) {
        LightRig rig(c.type, c.kind);
        EXPECT_EQ(rig.propertyDeclarations(), join({common, c.extra})) << c.type << " " << c.kind;
    }
}

// The source names given to the module reappear in the expected line, which shows which input
// lands in which term.
TEST(LightingText, CombinationWithAndWithoutVertexColours)
{
    for (bool colours : {false, true}) {
        qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
        material->setHasVertexColors(colours);
        qel_refptr<CComposeShaderConfiguration> configuration = new CComposeShaderConfiguration;
        configuration->setMaterial(material.get());
        qel_refptr<CDeferredLightingPart2_Pixel_Phong> module = new CDeferredLightingPart2_Pixel_Phong;
        module->setDiffuseTextureSource(new CStdVector4Source("texture_color"));
        module->setSpecularTextureSource(new CStdVector4Source("qel_materialspecular"));
        module->setDiffuseLightSource(new CStdVector4Source("deferred_diffuse_color"));
        module->setSpecularLightSource(new CStdVector4Source("deferred_specular_color"));
        module->setEmissionSource(new CStdVector4Source("qel_materialemission"));
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 1);
        module->writeMainCode(out, &context);
        const Lines main = splitLines(out->getText());
        ASSERT_GE(main.size(), 3u);
        EXPECT_EQ(main[0], "{");
        // The vertex colour scales only the diffuse sum, which is light, ambient and emission
        // times the texture; the specular term is added after it, untinted. The swizzle xyzx fills
        // alpha from the specular red. The two variants also differ in the space before the equals
        // sign, and the comparison is exact.
        EXPECT_EQ(main[1], colours ? "vec4 fragcolor = (deferred_diffuse_color+gl_LightModel.ambient+qel_materialemission)"
                                     "*texture_color*gl_Color+deferred_specular_color.xyzx*qel_materialspecular;"
                                   : "vec4 fragcolor= (deferred_diffuse_color+gl_LightModel.ambient+qel_materialemission)"
                                     "*texture_color+deferred_specular_color.xyzx*qel_materialspecular;");
        EXPECT_EQ(main[2], "{"); // the fog block
        // The output is written once, by the fog block, so fragcolor reaches gl_FragColor only
        // through the fog mix.
        EXPECT_EQ(countOf(main, "gl_FragColor = mix(fragcolor, gl_Fog.color, fogfactor);"), 1);
        EXPECT_EQ(main.back(), "}");
    }
}

// Checks the values computed on the CPU for the uniforms, with no shader involved.
TEST(LightingValues, AttenuationColourAndSpotDirection)
{
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    light->setRangeScale(0.25f);
    light->setRadius(8.0f);
    light->setQuadraticAttenuation(0.1f);
    // x is the radius. y is the quadratic factor times sqrt(1/scale), 0.1 * 2 = 0.2. z is the
    // radius times the scale, 8 * 0.25 = 2, the distance at which the shader's smoothstep reaches
    // zero.
    const CVector3 a = CLightingProperty::attenuationOf(*light);
    EXPECT_FLOAT_EQ(a.x, 8.0f);
    EXPECT_FLOAT_EQ(a.y, 0.2f);
    EXPECT_FLOAT_EQ(a.z, 2.0f);

    // The render-scale floor: a scale of 0 (or below, or NaN) counts as 0.05.
    for (float scale : {0.0f, -1.0f, NAN}) {
        light->setRangeScale(scale);
        const CVector3 f = CLightingProperty::attenuationOf(*light);
        EXPECT_TRUE(std::isfinite(f.y) && std::isfinite(f.z)) << scale;
        EXPECT_FLOAT_EQ(f.y, 0.1f * std::sqrt(20.0f)) << scale;
        EXPECT_FLOAT_EQ(f.z, 0.4f) << scale;
    }

    light->setColor(CVector3(1.0f, 0.5f, 0.0f));
    light->setIntensity(3.0f);
    // The flag decides whether intensity counts: without it the colour stays as set, with it each
    // component is multiplied by 3. The products are exact in float, so EXPECT_EQ is fine.
    const CVector3 plain = CLightingProperty::colorOf(*light, false);
    const CVector3 hdr = CLightingProperty::colorOf(*light, true);
    EXPECT_EQ(plain.x, 1.0f);
    EXPECT_EQ(plain.y, 0.5f);
    EXPECT_EQ(plain.z, 0.0f);
    EXPECT_EQ(hdr.x, 3.0f);
    EXPECT_EQ(hdr.y, 1.5f);
    EXPECT_EQ(hdr.z, 0.0f);

    // A usable direction is normalised, (0, 2, 0) to (0, 1, 0). One that is too short, zero or NaN
    // falls back to (0, 0, 1), since dividing by its length would give a meaningless or non-finite
    // vector. The 0.005 row shows that the fallback starts above zero length.
    const struct {
        CVector3 direction, expected;
    } spots[] = {
        {CVector3(0.005f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f)},
        {CVector3(0.0f, 2.0f, 0.0f), CVector3(0.0f, 1.0f, 0.0f)},
        {CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f)},
        {CVector3(NAN, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f)},
    };
    for (const auto& s : spots) {
        light->setDirection(s.direction);
        const CVector3 v = CLightingProperty::spotDirectionOf(*light);
        EXPECT_FLOAT_EQ(v.x, s.expected.x);
        EXPECT_FLOAT_EQ(v.y, s.expected.y);
        EXPECT_FLOAT_EQ(v.z, s.expected.z);
    }
}

} // namespace
