#include "shader/GLSLProgram.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "gl/GLApi.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "shader/GLSLShader.h"

namespace {

// The program last bound through this file; null when none is.
GLSLProgram* g_current = nullptr;

// Every live holder of a suspended program, so that a destroyed program can
// be taken out of them.
std::vector<CSuspendedProgram*>& suspensions()
{
    static auto* list = new std::vector<CSuspendedProgram*>; // outlives every holder
    return *list;
}

// Stages of another implementation have no object to attach.
uint32_t handleOf(CBaseShader* shader)
{
    auto* glsl = dynamic_cast<GLSLShader*>(shader);
    return glsl ? glsl->getHandle() : 0;
}

} // namespace

GLSLProgram::GLSLProgram() { m_handle = ORB_GL(glCreateProgramObjectARB)(); }

GLSLProgram::~GLSLProgram()
{
    // A deleted program that is still bound goes on drawing, so the current
    // one is unbound first: the record and OpenGL stay in step.
    if (g_current == this)
        useNone();
    if (m_handle)
        ORB_GL(glDeleteObjectARB)(m_handle);
    for (CSuspendedProgram* s : suspensions())
        if (s->m_program == this)
            s->m_program = nullptr;
    m_vertex.release();
    m_fragment.release();
}

void GLSLProgram::setStage(qel_refptr<CBaseShader>& held, CBaseShader* shader)
{
    if (const uint32_t old = handleOf(held.get()))
        ORB_GL(glDetachObjectARB)(m_handle, old);
    if (shader != held.get())
        held = shader;
    if (const uint32_t added = handleOf(shader))
        ORB_GL(glAttachObjectARB)(m_handle, added);
}

void GLSLProgram::setFragmentShader(CBaseShader* shader) { setStage(m_fragment, shader); }
void GLSLProgram::setVertexShader(CBaseShader* shader) { setStage(m_vertex, shader); }

bool GLSLProgram::link()
{
    // Linking sets every uniform back to zero.
    m_sent.clear();
    ORB_GL(glLinkProgramARB)(m_handle);
    GLint status = 0;
    ORB_GL(glGetObjectParameterivARB)(m_handle, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status != 0)
        return true;
    std::cerr << getInfoLog() << std::endl;
    return false;
}

void GLSLProgram::use()
{
    if (g_current != this)
        ORB_GL(glUseProgramObjectARB)(m_handle);
    g_current = this;
}

std::string GLSLProgram::getInfoLog() { return readGLSLInfoLog(m_handle); }

void GLSLProgram::validate() { ORB_GL(glValidateProgramARB)(m_handle); }

int GLSLProgram::getUniformLocation(const char* name) const
{
    return ORB_GL(glGetUniformLocationARB)(m_handle, name);
}

// --- the values last sent, per program
//
// A uniform keeps its value in the program object from one use to the next,
// so a value that is sent again unchanged costs a call and changes nothing:
// each program remembers what it was sent (by location, the bits of up to
// four components) and skips the repeat. The setters act on the current
// program; when that is another one, the value is sent and the other's
// memory of the location forgotten. Linking again clears the memory.

bool GLSLProgram::sendNeeded(int location, uint8_t kind, const uint32_t (&bits)[4])
{
    GLSLProgram* target = g_current;
    if (target != this) {
        if (target)
            target->forgetUniform(location);
        return true;
    }
    if (location < 0 || location >= kMaxCachedUniform)
        return true;
    if (static_cast<size_t>(location) >= m_sent.size())
        m_sent.resize(static_cast<size_t>(location) + 1);
    SSentUniform& sent = m_sent[static_cast<size_t>(location)];
    if (sent.kind == kind && std::memcmp(sent.bits, bits, sizeof bits) == 0)
        return false;
    sent.kind = kind;
    std::memcpy(sent.bits, bits, sizeof bits);
    return true;
}

void GLSLProgram::forgetUniform(int location)
{
    if (location >= 0 && static_cast<size_t>(location) < m_sent.size())
        m_sent[static_cast<size_t>(location)].kind = 0;
}

namespace {

template <typename T>
void bitsOf(uint32_t (&bits)[4], T a, T b = T(), T c = T(), T d = T())
{
    static_assert(sizeof(T) == 4);
    const T values[4] = {a, b, c, d};
    std::memcpy(bits, values, sizeof bits);
}

} // namespace

void GLSLProgram::setUniform1f(int location, float x)
{
    uint32_t bits[4];
    bitsOf(bits, x);
    if (location != -1 && sendNeeded(location, 1, bits))
        ORB_GL(glUniform1fARB)(location, x);
}

void GLSLProgram::setUniform2f(int location, float x, float y)
{
    uint32_t bits[4];
    bitsOf(bits, x, y);
    if (location != -1 && sendNeeded(location, 2, bits))
        ORB_GL(glUniform2fARB)(location, x, y);
}

void GLSLProgram::setUniform3f(int location, float x, float y, float z)
{
    uint32_t bits[4];
    bitsOf(bits, x, y, z);
    if (location != -1 && sendNeeded(location, 3, bits))
        ORB_GL(glUniform3fARB)(location, x, y, z);
}

void GLSLProgram::setUniform4f(int location, float x, float y, float z, float w)
{
    uint32_t bits[4];
    bitsOf(bits, x, y, z, w);
    if (location != -1 && sendNeeded(location, 4, bits))
        ORB_GL(glUniform4fARB)(location, x, y, z, w);
}

void GLSLProgram::setUniformVec2(int location, const CVector2& v) { setUniform2f(location, v.x, v.y); }
void GLSLProgram::setUniformVec3(int location, const CVector3& v) { setUniform3f(location, v.x, v.y, v.z); }
void GLSLProgram::setUniformVec4(int location, const CVector4& v) { setUniform4f(location, v.x, v.y, v.z, v.w); }

void GLSLProgram::setUniform1i(int location, int x)
{
    uint32_t bits[4];
    bitsOf(bits, x);
    if (location != -1 && sendNeeded(location, 5, bits))
        ORB_GL(glUniform1iARB)(location, x);
}

void GLSLProgram::setUniform2i(int location, int x, int y)
{
    uint32_t bits[4];
    bitsOf(bits, x, y);
    if (location != -1 && sendNeeded(location, 6, bits))
        ORB_GL(glUniform2iARB)(location, x, y);
}

void GLSLProgram::setUniform3i(int location, int x, int y, int z)
{
    uint32_t bits[4];
    bitsOf(bits, x, y, z);
    if (location != -1 && sendNeeded(location, 7, bits))
        ORB_GL(glUniform3iARB)(location, x, y, z);
}

void GLSLProgram::setUniform4i(int location, int x, int y, int z, int w)
{
    uint32_t bits[4];
    bitsOf(bits, x, y, z, w);
    if (location != -1 && sendNeeded(location, 8, bits))
        ORB_GL(glUniform4iARB)(location, x, y, z, w);
}

void GLSLProgram::setUniformMatrix4(int location, const CMatrix& m)
{
    if (g_current && g_current != this)
        g_current->forgetUniform(location);
    else
        forgetUniform(location);
    if (location != -1)
        ORB_GL(glUniformMatrix4fvARB)(location, 1, GL_TRUE, m.m);
}

void GLSLProgram::bindAttribLocation(const char* name, int index)
{
    ORB_GL(glBindAttribLocationARB)(m_handle, GLuint(index), name);
}

int GLSLProgram::getAttribLocation(const char* name) const
{
    return ORB_GL(glGetAttribLocationARB)(m_handle, name);
}

void GLSLProgram::useProgram(GLSLProgram* program)
{
    if (program)
        program->use();
    else
        useNone();
}

bool GLSLProgram::isCurrent(const CBaseProgram* program) { return program == g_current; }

void GLSLProgram::useNone()
{
    if (glUseProgramObjectARB)
        ORB_GL(glUseProgramObjectARB)(0);
    g_current = nullptr;
}

GLSLProgram* GLSLProgram::current() { return g_current; }

bool GLSLProgram::isSupported() { return glUseProgramObjectARB != nullptr; }

// ---------------------------------------------------------------------------

CSuspendedProgram::CSuspendedProgram() { suspensions().push_back(this); }

CSuspendedProgram::~CSuspendedProgram()
{
    auto& list = suspensions();
    list.erase(std::find(list.begin(), list.end(), this));
}

void CSuspendedProgram::suspend()
{
    GLSLProgram* current = GLSLProgram::current();
    if (!current)
        return;
    GLSLProgram::useNone();
    m_program = current;
}

void CSuspendedProgram::resume()
{
    GLSLProgram* program = m_program;
    m_program = nullptr;
    if (program)
        program->use();
}
