// GLSLShader: one GLSL stage on an ARB shader object. Every OpenGL call goes
// through the canvas's seam (gl/GLSeam.h); a current context with GLEW
// initialised is needed from construction to destruction.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/BaseProgram.h"

class GLSLShader : public CBaseShader {
public:
    // Kind 0 creates a vertex shader object, 1 a fragment shader object; any
    // other kind creates none (handle 0) and compiles nothing.
    explicit GLSLShader(int32_t kind);
    ~GLSLShader() override;
    GLSLShader(const GLSLShader&) = delete;
    GLSLShader& operator=(const GLSLShader&) = delete;

    // Compiles the text given last. On failure writes the driver's log and
    // then the numbered source listing to standard error and returns false;
    // the shader keeps its text and may be given new text and compiled again.
    bool compile() override;
    // The driver's whole log of the last compile.
    std::string getInfoLog() override;
    // Stores the text and hands it to OpenGL with its exact length (it need
    // not end in a line feed).
    void setSource(const std::string& text) override;

    uint32_t getHandle() const { return m_handle; }

    // The listing written after a failed compile: the text split at line
    // feeds (an empty line between two line feeds counts, a text ending in a
    // line feed has no empty last line), each line as its number right-aligned
    // in four characters, ": ", the line and a line feed.
    static std::string numberedListing(const std::string& text);

private:
    uint32_t m_handle = 0;
};

// The info log of a shader or program object, as long as the driver wrote it.
std::string readGLSLInfoLog(uint32_t handle);
