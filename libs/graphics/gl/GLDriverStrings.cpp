/*
 * Copies the driver's strings out of OpenGL's own memory into a record, and judges a renderer name
 * by a case-sensitive substring search.
 */
#include "gl/GLDriverStrings.h"

#include "gl/GLApi.h"

namespace {

bool readString(GLenum name, std::string& out)
{
    const GLubyte* text = ORB_GL(glGetString)(name);
    // On null the target stays untouched, so in a fresh record it stays empty.
    if (!text)
        return false;
    out = reinterpret_cast<const char*>(text);
    return true;
}

} // namespace

SGLDriverStrings readGLDriverStrings()
{
    SGLDriverStrings strings;
    readString(GL_RENDERER, strings.renderer);
    readString(GL_VERSION, strings.version);
    strings.hasShader = readString(GL_SHADING_LANGUAGE_VERSION, strings.shader);
    readString(GL_EXTENSIONS, strings.extensions);
    return strings;
}

bool rendererSamplesInSoftware(std::string_view renderer)
{
    for (std::string_view name : kSoftwareRendererNames)
        if (renderer.find(name) != std::string_view::npos)
            return true;
    return false;
}
