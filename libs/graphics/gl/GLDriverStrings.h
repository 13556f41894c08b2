// The driver's description strings of the current OpenGL context: renderer,
// version, shading-language version and extensions. A string the driver
// does not give (no context, no shading language) stays empty and its
// flag is false.
#pragma once

#include <string>

struct SGLDriverStrings {
    std::string renderer;
    std::string version;
    std::string shader;
    std::string extensions;
    bool hasShader = false;
};

SGLDriverStrings readGLDriverStrings();
