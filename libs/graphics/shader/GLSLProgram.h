// GLSLProgram: a vertex and a fragment GLSLShader linked into an ARB program
// object, with uniform access, and the process-wide record of the program
// that is current.
//
// The record is the only one there is: whatever binds or unbinds a program
// (the engine, the shader family, the GL canvas with its draw modes) goes
// through use, useProgram or useNone, so binding is skipped exactly when the
// program is already bound. Everything runs on the thread that owns the
// context; there is no lock.
//
// Calling order of a creator: construct the program; for each stage
// construct a GLSLShader, setSource, compile, setVertexShader or
// setFragmentShader; link; look up the uniform locations once and keep them.
// At draw time use (or useProgram), set the uniforms, draw, and useNone when
// the pass ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/BaseProgram.h"
#include "core/RefPtr.h"

class CMatrix;
struct CVector2;
struct CVector3;
struct CVector4;

class GLSLProgram : public CBaseProgram {
public:
    GLSLProgram();
    // Deletes the program object, unbinds it first when it is current (the
    // record becomes empty), then releases the vertex and the fragment shader.
    ~GLSLProgram() override;
    GLSLProgram(const GLSLProgram&) = delete;
    GLSLProgram& operator=(const GLSLProgram&) = delete;

    // Detaches the shader of that stage when there is one. The same shader
    // again is attached again; another one is referenced, the old one
    // released (which may destroy it), and attached unless it is null.
    void setFragmentShader(CBaseShader* shader) override;
    CBaseShader* getFragmentShader() const override { return m_fragment.get(); }
    void setVertexShader(CBaseShader* shader) override;
    CBaseShader* getVertexShader() const override { return m_vertex.get(); }

    // On failure writes the driver's log to standard error and returns false.
    bool link() override;
    // Binds the program unless it is current; it is current afterwards.
    void use() override;
    // The driver's whole log of the last link.
    std::string getInfoLog() override;
    void validate() override;
    int readiness() const override { return 2; }
    int getProgramType() const override { return 2; }

    // -1 when the linked program has no active uniform of that name.
    int getUniformLocation(const char* name) const;

    // The setters act on the current program (bind it first) and send
    // nothing for location -1. A value the current program was last sent at
    // that location (same setter, same bits) is not sent again: the program
    // keeps it. Matrices are always sent.
    void setUniform1f(int location, float x);
    void setUniform2f(int location, float x, float y);
    void setUniform3f(int location, float x, float y, float z);
    void setUniform4f(int location, float x, float y, float z, float w);
    void setUniformVec2(int location, const CVector2& v);
    void setUniformVec3(int location, const CVector3& v);
    void setUniformVec4(int location, const CVector4& v);
    // Also the texture unit of a sampler.
    void setUniform1i(int location, int x);
    void setUniform2i(int location, int x, int y);
    void setUniform3i(int location, int x, int y, int z);
    void setUniform4i(int location, int x, int y, int z, int w);
    // The matrix is stored by rows; it is sent with the transpose flag.
    void setUniformMatrix4(int location, const CMatrix& m);

    void bindAttribLocation(const char* name, int index);
    int getAttribLocation(const char* name) const;
    uint32_t getHandle() const { return m_handle; }

    // --- the current program
    // use on the program; null binds none (useNone).
    static void useProgram(GLSLProgram* program);
    static bool isCurrent(const CBaseProgram* program);
    // Unbinds whatever is bound, always with one call, and empties the record.
    static void useNone();
    static GLSLProgram* current();
    // True when the driver offers the ARB shader objects (GLEW must be
    // initialised).
    static bool isSupported();

private:
    void setStage(qel_refptr<CBaseShader>& held, CBaseShader* shader);
    // False when this program is current and was last sent the same value
    // of the same kind at the location (records it otherwise).
    bool sendNeeded(int location, uint8_t kind, const uint32_t (&bits)[4]);
    void forgetUniform(int location);

    // Locations at or above this are always sent.
    static constexpr int kMaxCachedUniform = 1024;
    struct SSentUniform {
        uint8_t kind = 0; // 0: nothing known
        uint32_t bits[4] = {};
    };
    std::vector<SSentUniform> m_sent;

    uint32_t m_handle = 0;
    qel_refptr<CBaseShader> m_fragment;
    qel_refptr<CBaseShader> m_vertex;
};

// Keeps the current program aside while a canvas draws without one (its 2D
// draw modes) and binds it again afterwards. The program is not owned: one
// destroyed in between is forgotten, never bound again.
class CSuspendedProgram {
public:
    CSuspendedProgram();
    ~CSuspendedProgram();
    CSuspendedProgram(const CSuspendedProgram&) = delete;
    CSuspendedProgram& operator=(const CSuspendedProgram&) = delete;

    // Unbinds the current program (useNone) and keeps it; nothing happens
    // when no program is current.
    void suspend();
    // Binds the kept program again (use) and forgets it.
    void resume();
    // Keeps this program instead (null: none), without binding anything.
    void replace(GLSLProgram* program) { m_program = program; }
    GLSLProgram* program() const { return m_program; }

private:
    friend class GLSLProgram;
    GLSLProgram* m_program = nullptr;
};
