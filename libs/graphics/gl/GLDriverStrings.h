// The driver's description strings of the current OpenGL context: renderer,
// version, shading-language version and extensions. A string the driver
// does not give (no context, no shading language) stays empty and its
// flag is false.
#pragma once

#include <string>
#include <string_view>

struct SGLDriverStrings {
    std::string renderer;
    std::string version;
    std::string shader;
    std::string extensions;
    bool hasShader = false;
};

SGLDriverStrings readGLDriverStrings();

// Whether the renderer named by GL_RENDERER samples textures on the
// processor (Mesa's llvmpipe and softpipe, and its "Software Rasterizer"):
// there a compressed texture is decoded again on every read, which costs
// far more than reading the uncompressed texels it saves memory for.
bool rendererSamplesInSoftware(std::string_view renderer);
// The names that mark such a renderer, as GL_RENDERER contains them.
inline constexpr std::string_view kSoftwareRendererNames[] = {"llvmpipe", "softpipe", "Software Rasterizer"};
