/*
 * Builds the GLSL sources that measure the average brightness of an image and let it adapt over
 * time, plus two filter passes. The measuring passes work in logarithms: the first writes the log
 * luminance, the summing passes average blocks of 4 x 4 texels, and the final one turns the mean
 * back with exp. The adaptation pass blends that result with the previous one, both read from a
 * single image, and the copy-back pass supplies the value for the next round. Each program
 * descriptor joins a property table to its two text functions.
 */
#include "shader/post/LuminancePrograms.h"

namespace {

using T = EPostType;

const SPostProperty kRGBtoLogLuminance[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"Delta", T::Float, 0.01f},
};
const SPostProperty kSumLuminance[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"FragmentToPixel", T::Vec2, 0.01f, 0.01f},
};
// FragmentToPixel has index 3 here but 2 in kSumLuminance, so the two programs can't be fed
// through the same index.
const SPostProperty kSumLuminanceFinal[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"ReciN", T::Float, 0.015625f},
    {"FragmentToPixel", T::Vec2, 0.01f, 0.01f},
};
const SPostProperty kCalculateAdaptedLuminance[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"Time", T::Float, 0.01f},
};
const SPostProperty kBaseTextureOnly[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
};
const SPostProperty kHDRReduce[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"OnePixelInTexture", T::Vec2, 0.01f, 0.01f},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"SourceRect", T::Vec4, 0.0f, 0.0f, 0.5f, 0.5f},
};
const SPostProperty kAdaptiveLuminance[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
};

// HDRReduce alone takes the vertex text made with 3; the other six programs share the one made
// with 4.
std::vector<std::string> commonVertex() { return postCommonVertexLines(4); }
std::vector<std::string> reduceVertex() { return postCommonVertexLines(3); }

std::vector<std::string> logLuminanceFragment()
{
    // The three weights add up to 1, so a grey pixel keeps its value as luminance. Delta keeps the
    // logarithm finite on black: with 0.01 a black pixel gives about -4.605. Luminances below 1 -
    // Delta give negative results, so the target must be able to store negative numbers.
    return postText(postFragmentHead(RGBtoLogLuminanceMaterialDesc, EPostAnnotations::AllFive),
                    {"void main()",
                     "{",
                     "    vec2 uvposition = gl_FragCoord.xy * FragmentToTexture;",
                     "    float luminance = dot(texture2D(BaseTexture, uvposition).xyz, vec3(0.2125, 0.7154, 0.0721));",
                     "    float logluminance = log(Delta + luminance);",
                     "    gl_FragColor = vec4(logluminance, logluminance, logluminance, 1.0);",
                     "}"});
}

std::vector<std::string> sumLuminanceFragment()
{
    // The fragment's position is the centre of its block, and the taps lie 1.5 and 0.5 source
    // texels to either side. Going from 64 to 16 pixels, the first fragment starts at 0.5 / 16 -
    // 1.5 / 64 = 0.5 / 64, the centre of texel 0, and ends at texel 3. The output is still a
    // logarithm, so the pass can be repeated, and with exact 4:1 steps the mean of the means is
    // the mean of the whole image.
    return postText(postFragmentHead(SumLuminanceMaterialDesc, EPostAnnotations::EmptyLine),
                    {"void main()",
                     "{",
                     "    vec2 uvposition = gl_FragCoord.xy * FragmentToTexture - 1.5 * FragmentToPixel;",
                     "    float sum = 0.0;",
                     "    for (int j = 0; j < 4; j++)",
                     "    {",
                     "        for (int i = 0; i < 4; i++)",
                     "        {",
                     "            //resultcolor.x = texture2D(BaseTexture, uvposition).x;",
                     "            sum += texture2D(BaseTexture, uvposition + vec2(float(i) * FragmentToPixel.x, "
                     "float(j) * FragmentToPixel.y)).x;",
                     "        }",
                     "    }",
                     "    float average = sum / 16.0;",
                     "    gl_FragColor = vec4(average, average, average, 1.0);",
                     "}"});
}

std::vector<std::string> sumLuminanceFinalFragment()
{
    // Taking exp of the mean logarithm gives the geometric mean, which a few very bright pixels
    // raise far less than a plain average: equal shares of 0.01 and 100 give 1, not 50. Only the
    // last step may do this, since averaging after exp would mix the two kinds of mean. Delta is
    // not taken off again, so an all-black image measures Delta.
    return postText(postFragmentHead(SumLuminanceFinalMaterialDesc, EPostAnnotations::EmptyLine),
                    {"void main()",
                     "{",
                     "    vec2 uvposition = gl_FragCoord.xy * FragmentToTexture - 1.5 * FragmentToPixel;",
                     "    float sum = 0.0;",
                     "    for (int j = 0; j < 4; j++)",
                     "    {",
                     "        for (int i = 0; i < 4; i++)",
                     "        {",
                     "            //resultcolor.x = texture2D(BaseTexture, uvposition).x;",
                     "            sum += texture2D(BaseTexture, uvposition + vec2(float(i) * FragmentToPixel.x, "
                     "float(j) * FragmentToPixel.y)).x;",
                     "        }",
                     "    }",
                     "    float average = exp(sum / 16.0);",
                     "    gl_FragColor = vec4(average, average, average, 1.0);",
                     "}"});
}

std::vector<std::string> adaptFragment()
{
    // The texel at 0.25 holds the new measurement, the one at 0.75 the last adapted value. rate is
    // a time constant in the units of Time: near 0.1 for a dark measurement and near 0.4 for a
    // bright one, so adapting to darkness is quicker. With current 0.04 the rate is 0.25; from
    // previous 1.04 and Time 0.25 the gap of 1 shrinks by 0.632, giving 0.408. For Time of 0 or
    // more the exponential never overshoots, however long the frame.
    return postText(postFragmentHead(CalculateAdaptedLuminanceMaterialDesc, EPostAnnotations::FirstAndThird),
                    {"void main()",
                     "{",
                     "    float current = clamp(texture2D(BaseTexture, vec2(0.25, 0.5)).x, 0.0, 10.0);",
                     "    float previous = clamp(texture2D(BaseTexture, vec2(0.75, 0.5)).x, 0.0, 10.0);",
                     "    float sensitivity = 0.04 / (0.04 + current);",
                     "    float rate = mix(0.4, 0.1, sensitivity);",
                     "    float adapted = previous + (current - previous) * (1.0 - exp(-Time / rate));",
                     "    gl_FragColor = vec4(adapted, adapted, adapted, 1.0);",
                     "}"});
}

std::vector<std::string> copyBackFragment()
{
    // Every fragment reads the same corner, so the text has no say in where the value lands. The
    // caller must draw it over the texel that adaptFragment reads at 0.75, or the adaptation has
    // no memory.
    return postText(postFragmentHead(CopyBackAdaptedMaterialDesc, EPostAnnotations::FirstAndThird),
                    {"void main()", "{", "    gl_FragColor = texture2D(BaseTexture, vec2(0.0, 0.0));", "}"});
}

std::vector<std::string> reduceFragment()
{
    // A 3 x 3 tent filter: 0.25 for the centre, 0.125 for the four sides and 0.0625 for the four
    // corners, which add up to 1, so a flat area keeps its colour. A lone texel of 16 contributes
    // 4, 2 or 1 depending on where it falls. The weights are symmetric, so the direction of y does
    // not matter.
    return postText(postFragmentHead(HDRReduceMaterialDesc, EPostAnnotations::AllFive),
                    {"void main()",
                     "{",
                     "    vec2 uvposition = gl_FragCoord.xy * FragmentToTexture;",
                     "    vec2 o = OnePixelInTexture;",
                     "    vec3 row0 = vec3(0.0625, 0.125, 0.0625);",
                     "    vec3 row1 = vec3(0.125, 0.25, 0.125);",
                     "    vec3 row2 = vec3(0.0625, 0.125, 0.0625);",
                     "    float factor = 1.0;",
                     "    vec3 sum = texture2D(BaseTexture, uvposition).xyz * row1.y * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(o.x, 0.0)).xyz * row1.z * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(-o.x, 0.0)).xyz * row1.x * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(0.0, o.y)).xyz * row2.y * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(0.0, -o.y)).xyz * row0.y * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(o.x, o.y)).xyz * row2.z * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(-o.x, o.y)).xyz * row2.x * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(o.x, -o.y)).xyz * row0.z * factor;",
                     "    sum += texture2D(BaseTexture, uvposition + vec2(-o.x, -o.y)).xyz * row0.x * factor;",
                     "    gl_FragColor = vec4(sum, 1.0);",
                     "}"});
}

std::vector<std::string> adaptiveFragment()
{
    // Unlike the summing passes, this writes the plain sum: sixteen texels of 0.5 give 8. The taps
    // start at the fragment's own position and go 0 to 3 steps of FragmentToTexture in the
    // positive directions, not centred around it. The result is in red only; green and blue are 0.
    return postText(postFragmentHead(AdaptiveLuminanceMaterialDesc, EPostAnnotations::FirstAndThird),
                    {"void main()",
                     "{",
                     "    vec2 uvposition = gl_FragCoord.xy * FragmentToTexture;",
                     "    float sum = 0.0;",
                     "    for (int j = 0; j < 4; j++)",
                     "    {",
                     "        for (int i = 0; i < 4; i++)",
                     "        {",
                     "            //resultcolor.x = texture2D(BaseTexture, uvposition).x;",
                     "            sum += texture2D(BaseTexture, uvposition + vec2(float(i) * FragmentToTexture.x, "
                     "float(j) * FragmentToTexture.y)).x;",
                     "        }",
                     "    }",
                     "    gl_FragColor = vec4(sum, 0.0, 0.0, 1.0);",
                     "}"});
}

} // namespace

const SPostMaterialDesc RGBtoLogLuminanceMaterialDesc{"RGBtoLogLuminance", kRGBtoLogLuminance};
const SPostMaterialDesc SumLuminanceMaterialDesc{"SumLuminance", kSumLuminance};
const SPostMaterialDesc SumLuminanceFinalMaterialDesc{"SumLuminanceFinal", kSumLuminanceFinal};
const SPostMaterialDesc CalculateAdaptedLuminanceMaterialDesc{"CalculateAdaptedLuminance",
                                                              kCalculateAdaptedLuminance};
const SPostMaterialDesc CopyBackAdaptedMaterialDesc{"CopyBackAdapted", kBaseTextureOnly};
const SPostMaterialDesc HDRReduceMaterialDesc{"HDRReduce", kHDRReduce};
const SPostMaterialDesc AdaptiveLuminanceMaterialDesc{"AdaptiveLuminance", kAdaptiveLuminance};

// The text functions are stored as pointers, so no shader text is built when these objects are
// initialised.
const SPostProgramDesc RGBtoLogLuminanceDesc{"RGBtoLogLuminance", &RGBtoLogLuminanceMaterialDesc, &commonVertex,
                                             &logLuminanceFragment};
const SPostProgramDesc SumLuminanceDesc{"SumLuminance", &SumLuminanceMaterialDesc, &commonVertex,
                                        &sumLuminanceFragment};
const SPostProgramDesc SumLuminanceFinalDesc{"SumLuminanceFinal", &SumLuminanceFinalMaterialDesc, &commonVertex,
                                             &sumLuminanceFinalFragment};
const SPostProgramDesc CalculateAdaptedLuminanceDesc{"CalculateAdaptedLuminance",
                                                     &CalculateAdaptedLuminanceMaterialDesc, &commonVertex,
                                                     &adaptFragment};
const SPostProgramDesc CopyBackAdaptedDesc{"CopyBackAdapted", &CopyBackAdaptedMaterialDesc, &commonVertex,
                                           &copyBackFragment};
const SPostProgramDesc HDRReduceDesc{"HDRReduce", &HDRReduceMaterialDesc, &reduceVertex, &reduceFragment};
const SPostProgramDesc AdaptiveLuminanceDesc{"AdaptiveLuminance", &AdaptiveLuminanceMaterialDesc, &commonVertex,
                                             &adaptiveFragment};

ORB_POST_FACTORY(RGBtoLogLuminance)
ORB_POST_FACTORY(SumLuminance)
ORB_POST_FACTORY(SumLuminanceFinal)
ORB_POST_FACTORY(CalculateAdaptedLuminance)
ORB_POST_FACTORY(CopyBackAdapted)
ORB_POST_FACTORY(HDRReduce)
ORB_POST_FACTORY(AdaptiveLuminance)
