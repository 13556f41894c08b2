/*
 * Assembles the GLSL of the final composition from fragments of text, so that nine programs share
 * one generator, one vertex stage and one property table. The vertex stage reads the measured
 * luminance and focus distance and hands four frame-wide values to the fragments as varyings.
 * finalFragment then adds or leaves out the motion blur, depth of field, radial blur and separate
 * glare reads according to its arguments. The optional parts only alter base, confusion or the
 * glare variables, so the tone mapping and colour transform at the end stay common to every
 * variant.
 */
#include "shader/post/FinalGlarePrograms.h"

namespace {

using T = EPostType;

// The order must match the postfinal indices in the header. The samplers carry texture units 0 to
// 6 in their last number, and no two may share one. The entries marked true are used in
// finalVertex and not in the fragment text.
const SPostProperty kFinal[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"GlareLow", T::Sampler2D, 0, 0, 0, 0, 1},
    {"GlareHigh", T::Sampler2D, 0, 0, 0, 0, 2},
    {"Position", T::Sampler2D, 0, 0, 0, 0, 3},
    {"Blur", T::Sampler2D, 0, 0, 0, 0, 4},
    {"FinalColorTransform", T::Vec3, 1.0f, 0.0f, 1.0f},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"AccessRect", T::Vec4, 0.0f, 0.0f, 0.0f, 0.0f},
    {"FrontMotion_Center_Radius", T::Vec4, 0.5f, 0.5f, 0.5f, 0.5f},
    {"BlurImageSpeedVector", T::Vec2, 0.0f, 0.0f},
    {"NormalImage_BlurStrength_MotionBlurStrength_GlareLow_GlareHigh", T::Vec4, 0.0f, 0.0f, 0.5f, 0.5f},
    {"NormalImage_BaseImage_FrontMotion", T::Vec4, 0.0f, 0.0f, 0.5f, 0.5f},
    {"BrightPass_BaseImage_Blur_GlareLow_GlareHigh", T::Vec4, 0.0f, 0.0f, 0.5f, 0.5f},
    {"DepthOfField_Strength_FocusImagePlane_ApertureRadius_BlurConfusion", T::Vec4, 1.0f, 2.0f, 0.5f, 8.0f},
    {"DepthOfField_MinNoBlur", T::Vec4, 0.3f, 0.0f, 0.0f, 0.0f},
    {"Lum_Average", T::Sampler2D, 0, 0, 0, 0, 5, true},
    {"Focus_Distance", T::Sampler2D, 0, 0, 0, 0, 6, true},
    {"Luminance_Mul", T::Float, 0.5f, 0, 0, 0, -1, true},
    {"White", T::Float, 4.0f},
    {"Threshold", T::Float, 2.5f},
    {"Offset", T::Float, 1.0f},
};

// The key of the tone mapping (middle grey over the average luminance), the
// white point's reciprocal and the depth of field's scale (strength times
// aperture over the confusion's divisor) are the same for every pixel: the
// vertex stage works them out once, and the fragments only multiply.
std::vector<std::string> finalVertex()
{
    // GLSL 1.10 has only the natural log, hence the division by log(10.0). For lumavg 9 the key is
    // 1.03 - 2 / 3 = 0.363 and exposure about 0.040; for a black frame the 0.001 keeps exposure
    // finite, at 0.03 / 0.001 = 30. White and the confusion divisor D.w must not be 0. All
    // vertices compute the same values, so interpolation leaves them constant over the image.
    return {"#version 110",
            "uniform sampler2D Lum_Average;",
            "uniform sampler2D Focus_Distance;",
            "uniform float Luminance_Mul;",
            "uniform float White;",
            "varying float exposure;",
            "varying float whitescale;",
            "varying float focusdistance;",
            "uniform vec4 DepthOfField_Strength_FocusImagePlane_ApertureRadius_BlurConfusion;",
            "varying float dofscale;",
            "void main()",
            "{",
            "    float lumavg = texture2D(Lum_Average, vec2(0.5, 0.5)).x * Luminance_Mul;",
            "    float middlegrey = 1.03 - 2.0 / (2.0 + log(lumavg + 1.0) / log(10.0));",
            "    exposure = middlegrey / (lumavg + 0.001);",
            "    whitescale = 1.0 / White;",
            "    focusdistance = texture2D(Focus_Distance, vec2(0.5, 0.5)).x;",
            "    vec4 D = DepthOfField_Strength_FocusImagePlane_ApertureRadius_BlurConfusion;",
            "    dofscale = D.z / D.w * D.x;",
            "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;",
            "}",
            ""};
}

// Selects which lines go into the text, unlike the strength tests inside the shader, which run per
// pixel.
enum Variant { kFull, kNoMotionBlur, kNoMotionBlurNoDoF };

// frontMotion false: without the radial blur term, which the programs add
// only while its strength (NormalImage_BaseImage_FrontMotion.y) is above
// 0.01; with a weaker one both texts give the same pixels.
// premixed: GlareHigh holds glare and star already weighted and added (the
// bright-pass branch's two glare terms), and the normal branch has no glare
// terms (their weights are 0).
std::vector<std::string> finalFragment(Variant variant, bool frontMotion = true, bool premixed = false)
{
    std::vector<std::string> lines = postFragmentHead(FinalBasicGlare4PassMaterialDesc, EPostAnnotations::None);
    // Worked through with exposed values L = 1 and Lb = 2 and the default White, Threshold and
    // Offset: the normal branch is 1.25 / 1.5 = 0.833, t is 2 * 1.5 - 2.5 = 0.5, the bright pass
    // 0.5 / 1.5 = 0.333, and the joint fraction gives (1.875 + 0.75) / 2.25 = 1.167, their sum.
    // Offset must be above 0: where t is 0, db equals Offset and would otherwise make the division
    // 0 / 0.
    lines.insert(lines.end(), {
        "varying float exposure;",
        "varying float whitescale;",
        "varying float focusdistance;",
        "varying float dofscale;",
        "const int MOTIONBLURSTRENGTH = 10;",
        // The tone-mapped normal branch n / (0.5 + L) and the bright pass
        // t / (Offset + t), both over one reciprocal of the product of
        // their denominators (each at least 0.5): a division a component
        // fewer, the same values to float rounding.
        "vec3 tonemapandbrightpass(vec3 c, vec3 bright)",
        "{",
        "    vec3 L = c * exposure;",
        "    vec3 Lb = bright * exposure;",
        "    vec3 t = max(Lb * (1.0 + Lb * whitescale) - Threshold, 0.0);",
        "    vec3 dn = 0.5 + L;",
        "    vec3 db = Offset + t;",
        "    return (L * (1.0 + L * whitescale) * db + t * dn) / (dn * db);",
        "}",
        "vec3 transformColor(vec3 c)",
        "{",
        "    vec3 fc = clamp(c * FinalColorTransform.x + FinalColorTransform.y, 0.0, 1.0);",
        "    float m = max(fc.r, max(fc.g, fc.b));",
        "    return (fc - m) * FinalColorTransform.z + m;",
        "}",
        "void main()",
        "{",
        "    vec4 N = NormalImage_BlurStrength_MotionBlurStrength_GlareLow_GlareHigh;",
        "    vec4 B = NormalImage_BaseImage_FrontMotion;",
        "    vec4 P = BrightPass_BaseImage_Blur_GlareLow_GlareHigh;",
        "    vec4 D = DepthOfField_Strength_FocusImagePlane_ApertureRadius_BlurConfusion;",
        "    vec4 F = FrontMotion_Center_Radius;",
        "    vec2 uv = gl_FragCoord.xy * FragmentToTexture;",
        "    vec4 base = texture2D(BaseTexture, uv);",
    });
    if (premixed)
        lines.emplace_back("    vec4 glare = texture2D(GlareHigh, uv);");
    else
        lines.insert(lines.end(), {"    vec4 glow = texture2D(GlareLow, uv);", "    vec4 ghigh = texture2D(GlareHigh, uv);"});
    // Read in every variant, even where confusion stays 0, because blur also enters both branches
    // through its own weights N.x and P.y.
    lines.emplace_back("    vec4 blur = texture2D(Blur, uv);");
    if (variant != kNoMotionBlurNoDoF)
        lines.emplace_back("    vec3 pos = texture2D(Position, uv).rgb;");
    // The base read already made is the first of ten samples and the loop adds nine, hence the
    // division by 10. N.y only switches the blur on; its length comes from BlurImageSpeedVector,
    // whose last tap lies nine steps away. The clamp keeps the added taps inside AccessRect.
    if (variant == kFull)
        lines.insert(lines.end(), {
            "    if (N.y > 0.01)",
            "    {",
            "        for (int i = 1; i < MOTIONBLURSTRENGTH; i++)",
            "            base += texture2D(BaseTexture, min(AccessRect.zw, max(AccessRect.xy, "
            "uv + BlurImageSpeedVector * float(i))));",
            "        base *= 1.0 / float(MOTIONBLURSTRENGTH);",
            "    }",
        });
    lines.emplace_back("    float confusion = 0.0;");
    // With focus distance 10, a point at 12 gives 2 - 5, so no blur, while one at 30 gives 15 / 30
    // = 0.5 before dofscale. Nearer than the focus the quotient stays below 0.5, beyond it below
    // 1, so dofscale bounds the blur. The test on d also keeps the divisor above 0.
    if (variant != kNoMotionBlurNoDoF)
        lines.insert(lines.end(), {
            "    float focusplane = D.y;",
            "    focusplane = focusdistance;",
            "    if (D.x > 0.01)",
            "    {",
            "        float d = length(pos);",
            "        if (d > DepthOfField_MinNoBlur.x)",
            "            confusion = max(abs(d - focusplane) - 0.5 * focusplane, 0.0) / max(d, focusplane) * dofscale;",

            "    }",
        });
    // The distance from the centre is measured in radii, so F.zw must not be 0. With centre and
    // radius 0.5, a corner of the image has length 1.414 and the centre 0. This adds to the
    // depth-of-field term instead of replacing it.
    if (frontMotion)
        lines.insert(lines.end(), {
            "    if (B.y > 0.01)",
            "    {",
            "        vec2 c = (uv - F.xy) / F.zw;",
            "        confusion += length(c) * B.y;",
            "    }",
        });
    // The clamp has to come before mix: a summed confusion of 1.4 would yield blur * 1.4 - base *
    // 0.4.
    lines.insert(lines.end(), {
        "    confusion = clamp(confusion, 0.0, 1.0);",
        "    vec4 basic = mix(base, blur, confusion);",
    });
    // glare is added without a weight, since P.z and P.w are already in it and would otherwise
    // count twice.
    if (premixed)
        lines.insert(lines.end(), {
            "    vec3 n = basic.rgb * B.x + blur.rgb * N.x;",
            "    vec3 b = basic.rgb * P.x + blur.rgb * P.y + glare.rgb;",
        });
    else
        lines.insert(lines.end(), {
            "    vec3 n = basic.rgb * B.x + blur.rgb * N.x + glow.rgb * N.z + ghigh.rgb * N.w;",
            "    vec3 b = basic.rgb * P.x + blur.rgb * P.y + glow.rgb * P.z + ghigh.rgb * P.w;",
        });
    // transformColor scales and shifts the colour, clamps it, then moves the channels towards or
    // away from the largest one, which keeps its value. With FinalColorTransform.z = 0.5, (0.8,
    // 0.4, 0.2) becomes (0.8, 0.6, 0.5); 1 changes nothing and 0 gives grey. A factor above 1 can
    // push channels below 0, which the last clamp catches.
    lines.insert(lines.end(), {
        "    vec3 fc = transformColor(tonemapandbrightpass(n, b));",
        "    gl_FragColor = clamp(vec4(fc, 1.0), 0.0, 1.0);",
        "}",
        "",
    });
    return lines;
}

// The descriptors take functions without parameters, so each combination of arguments needs its
// own named wrapper.
std::vector<std::string> fullFragment() { return finalFragment(kFull); }
std::vector<std::string> noMotionBlurFragment() { return finalFragment(kNoMotionBlur); }
std::vector<std::string> noMotionBlurNoDoFFragment() { return finalFragment(kNoMotionBlurNoDoF); }
std::vector<std::string> stillFullFragment() { return finalFragment(kFull, false); }
std::vector<std::string> stillNoMotionBlurFragment() { return finalFragment(kNoMotionBlur, false); }
std::vector<std::string> stillNoMotionBlurNoDoFFragment() { return finalFragment(kNoMotionBlurNoDoF, false); }
std::vector<std::string> premixedFullFragment() { return finalFragment(kFull, false, true); }
std::vector<std::string> premixedNoMotionBlurFragment() { return finalFragment(kNoMotionBlur, false, true); }
std::vector<std::string> premixedNoMotionBlurNoDoFFragment() { return finalFragment(kNoMotionBlurNoDoF, false, true); }

} // namespace

const SPostMaterialDesc FinalBasicGlare4PassMaterialDesc{"FinalBasicGlare4Pass", kFinal};

const SPostProgramDesc FinalBasicGlare4PassDesc{"FinalBasicGlare4Pass", &FinalBasicGlare4PassMaterialDesc,
                                                &finalVertex, &fullFragment};
const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurDesc{
    "FinalBasicGlare4PassNoMotionBlur", &FinalBasicGlare4PassMaterialDesc, &finalVertex, &noMotionBlurFragment};
const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurNoDoFDesc{"FinalBasicGlare4PassNoMotionBlurNoDoF",
                                                                 &FinalBasicGlare4PassMaterialDesc, &finalVertex,
                                                                 &noMotionBlurNoDoFFragment};

const SPostProgramDesc FinalBasicGlare4PassStillDesc{"FinalBasicGlare4PassStill", &FinalBasicGlare4PassMaterialDesc,
                                                    &finalVertex, &stillFullFragment};
const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurStillDesc{"FinalBasicGlare4PassNoMotionBlurStill",
                                                                 &FinalBasicGlare4PassMaterialDesc, &finalVertex,
                                                                 &stillNoMotionBlurFragment};
const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurNoDoFStillDesc{"FinalBasicGlare4PassNoMotionBlurNoDoFStill",
                                                                      &FinalBasicGlare4PassMaterialDesc, &finalVertex,
                                                                      &stillNoMotionBlurNoDoFFragment};

// Interchangeable with the still twins only when N.z and N.w are 0 and GlareHigh holds the
// weighted sum; with a plain glare image the bright-pass weights would be lost.
const SPostProgramDesc FinalBasicGlare4PassPremixedDesc{"FinalBasicGlare4PassPremixed",
                                                        &FinalBasicGlare4PassMaterialDesc, &finalVertex,
                                                        &premixedFullFragment};
const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurPremixedDesc{"FinalBasicGlare4PassNoMotionBlurPremixed",
                                                                    &FinalBasicGlare4PassMaterialDesc, &finalVertex,
                                                                    &premixedNoMotionBlurFragment};
const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurNoDoFPremixedDesc{
    "FinalBasicGlare4PassNoMotionBlurNoDoFPremixed", &FinalBasicGlare4PassMaterialDesc, &finalVertex,
    &premixedNoMotionBlurNoDoFFragment};

ORB_POST_FACTORY(FinalBasicGlare4Pass)
ORB_POST_FACTORY(FinalBasicGlare4PassNoMotionBlur)
ORB_POST_FACTORY(FinalBasicGlare4PassNoMotionBlurNoDoF)
ORB_POST_FACTORY(FinalBasicGlare4PassStill)
ORB_POST_FACTORY(FinalBasicGlare4PassNoMotionBlurStill)
ORB_POST_FACTORY(FinalBasicGlare4PassNoMotionBlurNoDoFStill)
ORB_POST_FACTORY(FinalBasicGlare4PassPremixed)
ORB_POST_FACTORY(FinalBasicGlare4PassNoMotionBlurPremixed)
ORB_POST_FACTORY(FinalBasicGlare4PassNoMotionBlurNoDoFPremixed)
