/*
 * Describes the tone mapping pass as data: a property table, two GLSL texts and the descriptors
 * that join them. The vertex stage reads the average luminance once per vertex and derives a grey
 * level from it; the fragment stage uses both to scale each pixel's luminance while keeping its
 * chromaticity.
 */
#include "shader/post/ToneMappingProgram.h"

namespace {

using T = EPostType;

// Initialisers follow the field order of SPostProperty: four default components, the unit, then
// vertexStage. Lum_Average sets that last flag, so the program needs one vertex texture unit and
// is refused where the driver has none.
const SPostProperty kToneMapping[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"Lum_Average", T::Sampler2D, 0, 0, 0, 0, 1, true},
    {"White", T::Float, 4.0f},
};

std::vector<std::string> toneVertex()
{
    // Lum_Average is declared by hand because postFragmentHead skips vertex-stage samplers. For
    // lumavg = 1, middlegrey is 1.03 - 2 / 2.301, about 0.161; for lumavg = 0 it is 0.03.
    return {"#version 110",
            "uniform sampler2D Lum_Average;",
            "varying float middlegrey;",
            "varying float lumavg;",
            "void main()",
            "{",
            "    lumavg = texture2D(Lum_Average, vec2(0.5, 0.5)).x;",
            "    middlegrey = 1.03 - 2.0 / (2.0 + log(lumavg + 1.0) / log(10.0));",
            "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;",
            "}",
            ""};
}

std::vector<std::string> toneFragment()
{
    // Supplies the version line and the uniforms BaseTexture, FragmentToTexture and White. The
    // varyings added below must match the vertex text in name and type, or linking fails. The
    // 0.001 added to lumavg keeps the division defined for a black frame.
    std::vector<std::string> lines = postFragmentHead(BasicToneMappingMaterialDesc, EPostAnnotations::None);
    lines.insert(lines.end(), {
        "varying float middlegrey;",
        "varying float lumavg;",
        "// Columns of the sRGB (D65) matrices.",
        "const mat3 RGBToXYZ = mat3(0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505);",
        "const mat3 XYZtoRGB = mat3(3.2410, -0.9692, 0.0556, -1.5374, 1.8760, -0.2040, -0.4986, 0.0416, 1.0570);",
        "vec3 rgbToYxy(vec3 rgb)",
        "{",
        "    vec3 xyz = RGBToXYZ * rgb;",
        "    float s = xyz.x + xyz.y + xyz.z;",
        "    // Black has no chromaticity; it stays black.",
        "    if (s == 0.0)",
        "        return vec3(0.0, 0.0, 0.0);",
        "    return vec3(xyz.y, xyz.x / s, xyz.y / s);",
        "}",
        "vec3 YxytoRGB(vec3 Yxy)",
        "{",
        "    if (Yxy.z == 0.0)",
        "        return vec3(0.0, 0.0, 0.0);",
        "    float X = Yxy.x * Yxy.y / Yxy.z;",
        "    float Z = Yxy.x * (1.0 - Yxy.y - Yxy.z) / Yxy.z;",
        "    return XYZtoRGB * vec3(X, Yxy.x, Z);",
        "}",
        "void main()",
        "{",
        "    vec2 uv = gl_FragCoord.xy * FragmentToTexture;",
        "    vec4 c = texture2D(BaseTexture, uv);",
        "    vec3 Yxy = rgbToYxy(c.rgb);",
        "    float L = Yxy.x * middlegrey / (lumavg + 0.001);",
        "    Yxy.x = L * (1.0 + L / White) / (1.0 + L);",
        "    gl_FragColor = vec4(YxytoRGB(Yxy), c.a);",
        "}",
        "",
    });
    return lines;
}

} // namespace

// copyMaterial recognises matching materials by this object's address.
const SPostMaterialDesc BasicToneMappingMaterialDesc{"BasicToneMapping", kToneMapping};
const SPostProgramDesc BasicToneMappingDesc{"BasicToneMapping", &BasicToneMappingMaterialDesc, &toneVertex,
                                            &toneFragment};

ORB_POST_FACTORY(BasicToneMapping)
