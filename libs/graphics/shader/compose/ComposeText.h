// Text side of shader composition: the destinations a module or property
// writes its GLSL lines into, the line and number helpers every GLSL writer
// uses, the sampler-name and version-text tables, and the value sources
// through which a generator hands an expression to a module.
//
// Every line written ends with a line feed and a flush of the stream. Numbers
// in GLSL text are written without the locale in the shortest form with six
// significant digits; where GLSL 1.10 wants a float, glslFloat adds the ".0"
// that an integral value would otherwise lack ("3" is refused where a float
// is required outside a constructor).
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "core/QelOB.h"

// Abstract text target of composed GLSL.
class COutputDestination : public ReferenceQelOB {
public:
    ~COutputDestination() override = default;
    virtual std::ostream& getStream() = 0;
};

// An in-memory destination; the composed text is its contents.
class CSimpleDestination : public COutputDestination {
public:
    std::ostream& getStream() override { return m_stream; }
    std::string getText() const { return m_stream.str(); }

private:
    std::ostringstream m_stream;
};

// Writes the line, a line feed, and flushes. A null destination writes nothing.
void writeLine(COutputDestination* destination, std::string_view line);

// A float literal of GLSL 1.10: the shortest six-significant-digit form, with
// ".0" appended when that form is integral ("3" -> "3.0", "1e+06" stays).
// NaN is written "0.0" and the infinities as the largest float, so the text
// always compiles.
std::string glslFloat(double value);
// A decimal integer without leading zeros.
std::string glslInt(int64_t value);

// Sampler codes: 0 "sampler1D", 1 "sampler2D", 2 "sampler3D", 3 "samplerCube",
// 4 "sampler2DRect", 5 "sampler1DShadow", 6 "sampler2DShadow"; any other code
// gives an empty name.
const char* getSamplerTypeName(int32_t code);
// GLSL version codes: 0 "XXX", 1 "110", 2 "120", 3 "130", 4 "140", 5 "150",
// 6 "330", 7 "400", 8 "410", 9 "420", 10 "430"; any other code gives an empty
// text. A stage writes "#version" only for a largest code above 0.
const char* getGLSLVersionText(int32_t code);

// --- value sources
// writeCode would write the lines that compute the value into the named
// temporary; no source of the program computes anything, so it writes
// nothing. The bases return "none!!!" as their expression.
class CVector2Source : public ReferenceQelOB {
public:
    virtual void writeCode(COutputDestination* /*destination*/, const std::string& /*variable*/) {}
    virtual std::string getExpression() { return "none!!!"; }
};
class CVector3Source : public ReferenceQelOB {
public:
    virtual void writeCode(COutputDestination* /*destination*/, const std::string& /*variable*/) {}
    virtual std::string getExpression() { return "none!!!"; }
};
class CVector4Source : public ReferenceQelOB {
public:
    virtual void writeCode(COutputDestination* /*destination*/, const std::string& /*variable*/) {}
    virtual std::string getExpression() { return "none!!!"; }
};
class CSamplerSource : public ReferenceQelOB {
public:
    virtual void writeCode(COutputDestination* /*destination*/, const std::string& /*variable*/) {}
    virtual std::string getExpression() { return "none!!!"; }
};

// Sources of one fixed expression, e.g. "gl_TexCoord[0].xy".
class CStdVector2Source : public CVector2Source {
public:
    explicit CStdVector2Source(std::string expression) : m_expression(std::move(expression)) {}
    std::string getExpression() override { return m_expression; }

private:
    std::string m_expression;
};
class CStdVector3Source : public CVector3Source {
public:
    explicit CStdVector3Source(std::string expression) : m_expression(std::move(expression)) {}
    std::string getExpression() override { return m_expression; }

private:
    std::string m_expression;
};
class CStdVector4Source : public CVector4Source {
public:
    explicit CStdVector4Source(std::string expression) : m_expression(std::move(expression)) {}
    std::string getExpression() override { return m_expression; }

private:
    std::string m_expression;
};
