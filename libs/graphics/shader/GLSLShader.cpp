/*
 * Takes one shader stage from creation to deletion: the constructor makes the object, setSource
 * stores and uploads the text, and compile builds the last upload, printing the log and a numbered
 * listing if that fails. The handle ties these together: while it is 0, no method makes an OpenGL
 * call. readGLSLInfoLog needs just a handle, so it also works outside the class.
 */
#include "shader/GLSLShader.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "gl/GLApi.h"

std::string readGLSLInfoLog(uint32_t handle)
{
    // The length the driver reports counts the terminator.
    GLint length = 0;
    ORB_GL(glGetObjectParameterivARB)(handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 1)
        return {};
    std::string log(size_t(length), '\0');
    GLsizei written = 0;
    ORB_GL(glGetInfoLogARB)(handle, length, &written, log.data());
    // written leaves the terminator out, so a length of 12 yields at most 11 characters. The clamp
    // keeps a negative or too large count from reaching resize.
    log.resize(size_t(std::clamp<GLsizei>(written, 0, length - 1)));
    return log;
}

GLSLShader::GLSLShader(int32_t kind) : CBaseShader(kind)
{
    if (kind == kVertex)
        m_handle = ORB_GL(glCreateShaderObjectARB)(GL_VERTEX_SHADER_ARB);
    else if (kind == kFragment)
        m_handle = ORB_GL(glCreateShaderObjectARB)(GL_FRAGMENT_SHADER_ARB);
}

GLSLShader::~GLSLShader()
{
    if (m_handle)
        ORB_GL(glDeleteObjectARB)(m_handle);
}

void GLSLShader::setSource(const std::string& text)
{
    // Must come first, because the upload below reads m_source.
    CBaseShader::setSource(text);
    if (!m_handle)
        return;
    const GLcharARB* strings[1] = {m_source.data()};
    const GLint lengths[1] = {GLint(m_source.size())};
    ORB_GL(glShaderSourceARB)(m_handle, 1, strings, lengths);
}

bool GLSLShader::compile()
{
    if (!m_handle)
        return false;
    ORB_GL(glCompileShaderARB)(m_handle);
    GLint status = 0;
    ORB_GL(glGetObjectParameterivARB)(m_handle, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (status != 0) {
        m_compiled = true;
        return true;
    }
    std::cerr << getInfoLog() << std::endl;
    std::cerr << numberedListing(m_source) << std::flush;
    return false;
}

std::string GLSLShader::getInfoLog() { return m_handle ? readGLSLInfoLog(m_handle) : std::string(); }

std::string GLSLShader::numberedListing(const std::string& text)
{
    std::string out;
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%4d: ", ++number);
        out += prefix;
        out.append(text, start, end - start);
        out += '\n';
        start = end + 1;
    }
    return out;
}
