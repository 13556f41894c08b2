// CBaseShader and CBaseProgram: the interface of shader stages and programs
// as the canvases and the engine see them. The OpenGL implementation is
// shader/GLSLShader.h and shader/GLSLProgram.h; the software canvas has a
// program of its own behind the same interface. The defaults do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "core/QelOB.h"

// One stage (vertex or fragment) with its source text. Counted; destroyed
// through its reference count.
class CBaseShader : public ReferenceQelOB {
public:
    static constexpr int32_t kVertex = 0;
    static constexpr int32_t kFragment = 1;

    explicit CBaseShader(int32_t kind) : m_kind(kind) {}
    ~CBaseShader() override = default;

    // Returns whether the text compiled; the base compiles nothing.
    virtual bool compile() { return false; }
    virtual bool isCompiled() const { return m_compiled; }
    virtual std::string getInfoLog() { return {}; }
    virtual std::string getSource() const { return m_source; }
    // Stores the text; the shader then counts as not compiled.
    virtual void setSource(const std::string& text)
    {
        m_source = text;
        m_sourceSet = true;
        m_compiled = false;
    }
    // 0 vertex, 1 fragment.
    virtual int getShaderKind() const { return m_kind; }

    bool hasSource() const { return m_sourceSet; }

protected:
    bool m_sourceSet = false;
    bool m_compiled = false;
    std::string m_source;
    int32_t m_kind;
};

// A vertex and a fragment stage linked together, with uniform access in the
// implementations. Counted.
class CBaseProgram : public ReferenceQelOB {
public:
    ~CBaseProgram() override = default;

    // The program holds a counted reference to each attached stage.
    virtual void setFragmentShader(CBaseShader*) {}
    virtual CBaseShader* getFragmentShader() const { return nullptr; }
    virtual void setVertexShader(CBaseShader*) {}
    virtual CBaseShader* getVertexShader() const { return nullptr; }
    virtual bool link() { return false; }
    // Makes the program the one that draws.
    virtual void use() {}
    virtual std::string getInfoLog() { return {}; }
    virtual void validate() {}
    virtual bool firstCapability() const { return true; }
    virtual bool secondCapability() const { return true; }
    // How far the program can run: the OpenGL program gives 2, the software
    // program 1 with a pixel or vertex routine and 0 without.
    virtual int readiness() const = 0;
    // The kind of program: 2 for a GLSL program.
    virtual int getProgramType() const = 0;
};
