/*
 * Builds the GLSL sources of the four focus-measuring passes and binds each to the uniforms it
 * reads. A program descriptor points to a material descriptor, which holds the property table, and
 * to the functions that return the shader text as lines. The passes feed one another through
 * images: a small copy, its minimum, a blend with the previous focus, and a copy-back that closes
 * the loop for the next frame.
 */
#include "shader/post/DepthOfFieldPrograms.h"

namespace {

using T = EPostType;

// An entry's position is its property index, so the order must match the postdof constants in the
// header.
const SPostProperty kGenerateDoFImage[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"TextureRect", T::Vec4, 0.0f, 0.0f, 1.0f, 1.0f},
};
const SPostProperty kMinDoFImage[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"FragmentToTexture", T::Vec2, 0.01f, 0.01f},
    {"FragmentToPixel", T::Vec2, 0.01f, 0.01f},
    {"DepthOfField_MinNoBlur", T::Vec4, 0.3f, 0.0f, 0.0f, 0.0f},
};
const SPostProperty kCalculateAdaptedDoF[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
    {"Time", T::Float, 0.01f},
};
const SPostProperty kBaseTextureOnly[] = {
    {"BaseTexture", T::Sampler2D, 0, 0, 0, 0, 0},
};

std::vector<std::string> commonVertex() { return postCommonVertexLines(4); }

std::vector<std::string> generateFragment()
{
    // t runs over 0..1 across the target and is then squeezed into TextureRect. With a rectangle
    // from 0.25 to 0.75, t = 0.125 reads 0.25 + 0.125 * 0.5 = 0.3125.
    return postText(postFragmentHead(GenerateDoFImageMaterialDesc, EPostAnnotations::FourProperties),
                    {"void main()",
                     "{",
                     "    vec2 t = gl_FragCoord.xy * FragmentToTexture;",
                     "    vec2 uv = TextureRect.xy + t * (TextureRect.zw - TextureRect.xy);",
                     "    gl_FragColor = texture2D(BaseTexture, uv);",
                     "}"});
}

std::vector<std::string> minFragment()
{
    // Starting 1.5 texels before the centre puts the taps on texel centres: for a 4-texel source
    // and centre 0.5 they fall at 0.125, 0.375, 0.625 and 0.875. Lengths at or below the no-blur
    // distance are skipped, or one empty texel would win the minimum.
    return postText(postFragmentHead(MinDoFImageMaterialDesc, EPostAnnotations::None),
                    {"void main()",
                     "{",
                     "    vec2 uv = gl_FragCoord.xy * FragmentToTexture - 1.5 * FragmentToPixel;",
                     "    float result = 10000.0;",
                     "    for (int j = 0; j < 4; j++)",
                     "    {",
                     "        for (int i = 0; i < 4; i++)",
                     "        {",
                     "            vec3 v = texture2D(BaseTexture, uv + vec2(float(i) * FragmentToPixel.x, "
                     "float(j) * FragmentToPixel.y)).rgb;",
                     "            float d = sqrt(dot(v, v));",
                     "            if (d > DepthOfField_MinNoBlur.x)",
                     "                result = min(d, result);",
                     "        }",
                     "    }",
                     "    gl_FragColor = vec4(result, result, result, 1.0);",
                     "}"});
}

std::vector<std::string> adaptFragment()
{
    // 0.25 and 0.75 are the centres of the two texels. Time is used directly as the blend
    // fraction: from 10 towards 1024, Time 0.01 gives 20.14. It must stay within 0..1, since mix
    // extrapolates beyond that.
    return postText(postFragmentHead(CalculateAdaptedDoFMaterialDesc, EPostAnnotations::FirstAndThird),
                    {"void main()",
                     "{",
                     "    float current = clamp(texture2D(BaseTexture, vec2(0.25, 0.5)).x, 0.0, 1024.0);",
                     "    float previous = clamp(texture2D(BaseTexture, vec2(0.75, 0.5)).x, 0.0, 1024.0);",
                     "    float adapted = mix(previous, current, Time);",
                     "    gl_FragColor = vec4(adapted, adapted, adapted, 1.0);",
                     "}"});
}

std::vector<std::string> copyBackFragment()
{
    return postText(postFragmentHead(CopyBackAdaptedDoFMaterialDesc, EPostAnnotations::FirstAndThird),
                    {"void main()", "{", "    gl_FragColor = texture2D(BaseTexture, vec2(0.0, 0.0));", "}"});
}

} // namespace

// The header's extern declarations give these const objects external linkage; const alone would
// keep them local.
const SPostMaterialDesc GenerateDoFImageMaterialDesc{"GenerateDoFImage", kGenerateDoFImage};
const SPostMaterialDesc MinDoFImageMaterialDesc{"MinDoFImage", kMinDoFImage};
const SPostMaterialDesc CalculateAdaptedDoFMaterialDesc{"CalculateAdaptedDoF", kCalculateAdaptedDoF};
const SPostMaterialDesc CopyBackAdaptedDoFMaterialDesc{"CopyBackAdaptedDoF", kBaseTextureOnly};

const SPostProgramDesc GenerateDoFImageDesc{"GenerateDoFImage", &GenerateDoFImageMaterialDesc, &commonVertex,
                                            &generateFragment};
const SPostProgramDesc MinDoFImageDesc{"MinDoFImage", &MinDoFImageMaterialDesc, &commonVertex, &minFragment};
const SPostProgramDesc CalculateAdaptedDoFDesc{"CalculateAdaptedDoF", &CalculateAdaptedDoFMaterialDesc,
                                               &commonVertex, &adaptFragment};
const SPostProgramDesc CopyBackAdaptedDoFDesc{"CopyBackAdaptedDoF", &CopyBackAdaptedDoFMaterialDesc, &commonVertex,
                                              &copyBackFragment};

ORB_POST_FACTORY(GenerateDoFImage)
ORB_POST_FACTORY(MinDoFImage)
ORB_POST_FACTORY(CalculateAdaptedDoF)
ORB_POST_FACTORY(CopyBackAdaptedDoF)
