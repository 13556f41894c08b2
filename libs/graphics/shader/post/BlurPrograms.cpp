/*
 * Describes the scaling and blur passes of post-processing as data: property tables, material
 * descriptions naming them, and program descriptions that join a material with functions returning
 * the shader text. The blur fragments all come from tapFragment, which unrolls a weighted sum of
 * texture reads whose offsets and weights are uniforms, so the blur's direction and shape are
 * chosen by whoever sets them. Tables and text are tied together by the property names alone, so a
 * renamed property has to change in both.
 */
#include "shader/post/BlurPrograms.h"

#include <string>

namespace {

using T = EPostType;

// FragmentToTexture turns pixel positions into texture coordinates: with 0.01 the fragment at
// (50.5, 20.5) reads at (0.505, 0.205).
const SPostProperty kScalDown[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
};

// One tap: x and y are the offset in texture coordinates, z the weight. The # operator makes
// ORB_TAP(3) the name "Weight3", which tapFragment builds again from its loop index.
#define ORB_TAP(k) {"Weight" #k, T::Vec3, 0.0f, 0.0f, 0.1f}
// Serves both the plain and the max variant. It needs one entry for each tap tapFragment is asked
// for, here 0 to 4.
const SPostProperty kWeight5[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    ORB_TAP(0), ORB_TAP(1), ORB_TAP(2), ORB_TAP(3), ORB_TAP(4),
    {"AccessRect", T::Vec4, 0.0f, 0.0f, 1.0f, 1.0f},
};
const SPostProperty kWeight9[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    ORB_TAP(0), ORB_TAP(1), ORB_TAP(2), ORB_TAP(3), ORB_TAP(4), ORB_TAP(5), ORB_TAP(6), ORB_TAP(7), ORB_TAP(8),
    {"AccessRect", T::Vec4, 0.0f, 0.0f, 1.0f, 1.0f},
};
// With Weights at (1, 0) the result is the blur alone and AddedTexture adds nothing.
const SPostProperty kWeight9MaxSum[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    ORB_TAP(0), ORB_TAP(1), ORB_TAP(2), ORB_TAP(3), ORB_TAP(4), ORB_TAP(5), ORB_TAP(6), ORB_TAP(7), ORB_TAP(8),
    {"AccessRect", T::Vec4, 0.0f, 0.0f, 1.0f, 1.0f},
    {"AddedTexture", T::Sampler2D, 0, 0, 0, 0, 1},
    {"Weights", T::Vec2, 1.0f, 0.0f},
};
#undef ORB_TAP

std::vector<std::string> commonVertex() { return postCommonVertexLines(4); }

// Takes a single read per target pixel, so any averaging is left to the texture's own filter.
std::vector<std::string> scalDownFragment()
{
    return postText(postFragmentHead(ScalDownMaterialDesc, EPostAnnotations::FourProperties),
                    {"void main()",
                     "{",
                     "    vec2 uv = gl_FragCoord.xy * FragmentToTexture;",
                     "    gl_FragColor = texture2D(BaseTexture, uv);",
                     "}"});
}

std::vector<std::string> tapFragment(const SPostMaterialDesc& desc, int taps, bool keepCentre,
                                     const char* result = nullptr)
{
    std::vector<std::string> lines = postFragmentHead(desc, EPostAnnotations::None);
    lines.insert(lines.end(), {"void main()", "{", "    vec2 uv = gl_FragCoord.xy * FragmentToTexture;",
                               "    vec4 resultcolor = vec4(0.0, 0.0, 0.0, 0.0);", "    vec4 tap;"});
    if (keepCentre)
        lines.emplace_back("    vec4 centercolor;");
    // The middle index, 2 of 5 or 4 of 9. The max variants keep this tap as the centre colour, so
    // its offset should be the zero one.
    const int centre = taps / 2;
    for (int k = 0; k < taps; ++k) {
        const std::string w = "Weight" + std::to_string(k);
        // Clamping keeps reads inside AccessRect, xy being the lower and zw the upper corner: with
        // (0, 0, 1, 1) a tap at x 1.03 reads at 1.0.
        lines.push_back("    tap = texture2D(BaseTexture, min(AccessRect.zw, max(AccessRect.xy, uv + " + w + ".xy)));");
        lines.push_back("    resultcolor += tap * " + w + ".z;");
        if (keepCentre && k == centre)
            lines.emplace_back("    centercolor = tap;");
    }
    // A given result line replaces the default output and may use centercolor only if keepCentre
    // is set. The max keeps bright spots from fading: sum 0.3 and centre 0.8 give 0.8.
    if (result)
        lines.emplace_back(result);
    else
        lines.emplace_back(keepCentre ? "    gl_FragColor = max(resultcolor, centercolor);"
                                      : "    gl_FragColor = resultcolor;");
    lines.emplace_back("}");
    lines.emplace_back();
    return lines;
}

std::vector<std::string> weight5Fragment() { return tapFragment(Weight5MaterialDesc, 5, false); }
std::vector<std::string> weight9Fragment() { return tapFragment(Weight9MaterialDesc, 9, false); }
std::vector<std::string> weight5MaxFragment() { return tapFragment(Weight5MaxMaterialDesc, 5, true); }
std::vector<std::string> weight9MaxFragment() { return tapFragment(Weight9MaxMaterialDesc, 9, true); }
// Example: a maximum of 0.8, Weights (0.5, 0.25) and an added texel of 0.4 give 0.4 + 0.1 = 0.5.
std::vector<std::string> weight9MaxSumFragment()
{
    return tapFragment(Weight9MaxSumMaterialDesc, 9, true,
                       "    gl_FragColor = max(resultcolor, centercolor) * Weights.x + texture2D(AddedTexture, uv) * "
                       "Weights.y;");
}

} // namespace

const SPostMaterialDesc ScalDownMaterialDesc{"ScalDown", kScalDown};
const SPostMaterialDesc Weight5MaterialDesc{"Weight5", kWeight5};
const SPostMaterialDesc Weight9MaterialDesc{"Weight9", kWeight9};
const SPostMaterialDesc Weight5MaxMaterialDesc{"Weight5Max", kWeight5};
const SPostMaterialDesc Weight9MaxMaterialDesc{"Weight9Max", kWeight9};
const SPostMaterialDesc Weight9MaxSumMaterialDesc{"Weight9MaxSum", kWeight9MaxSum};

// The descriptions hold addresses of the materials and text functions, so text is built only when
// one of the functions is called.
const SPostProgramDesc ScalDownDesc{"ScalDown", &ScalDownMaterialDesc, &commonVertex, &scalDownFragment};
const SPostProgramDesc Weight5Desc{"Weight5", &Weight5MaterialDesc, &commonVertex, &weight5Fragment};
const SPostProgramDesc Weight9Desc{"Weight9", &Weight9MaterialDesc, &commonVertex, &weight9Fragment};
const SPostProgramDesc Weight5MaxDesc{"Weight5Max", &Weight5MaxMaterialDesc, &commonVertex, &weight5MaxFragment};
const SPostProgramDesc Weight9MaxDesc{"Weight9Max", &Weight9MaxMaterialDesc, &commonVertex, &weight9MaxFragment};
const SPostProgramDesc Weight9MaxSumDesc{"Weight9MaxSum", &Weight9MaxSumMaterialDesc, &commonVertex,
                                        &weight9MaxSumFragment};

ORB_POST_FACTORY(ScalDown)
ORB_POST_FACTORY(Weight5)
ORB_POST_FACTORY(Weight9)
ORB_POST_FACTORY(Weight5Max)
ORB_POST_FACTORY(Weight9Max)
ORB_POST_FACTORY(Weight9MaxSum)
