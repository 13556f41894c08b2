// Modules and properties of the composition suites: a module that writes the
// lines it is given, a property that writes tagged lines and notes every call
// in a shared list, and a texture property with a fixed bitmap. Clones keep
// the tag, the type and the shared list, so calls on the configuration's
// clones show up where the test looks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/RecordingCanvas.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"

namespace composetest {

using Calls = std::shared_ptr<std::vector<std::string>>;

inline Calls makeCalls() { return std::make_shared<std::vector<std::string>>(); }

// Writes "<tag> decl s<stage>" as its declarations, "<tag> main s<stage>" as
// main code (as GLSL comments), and notes bind, set, reset and instance calls.
class TagProperty : public CComposeBaseProperty {
public:
    TagProperty(int32_t type, std::string tag, Calls calls) : m_type(type), m_tag(std::move(tag)), m_calls(std::move(calls)) {}

    TagProperty* clone() const override { return new TagProperty(m_type, m_tag, m_calls); }
    int32_t getPropertyType() const override { return m_type; }
    void writeDeclarations(COutputDestination* d, int32_t stage, CComposeContextInfo*) override
    {
        writeLine(d, "// " + m_tag + " decl s" + std::to_string(stage));
    }
    void writeMainCode(COutputDestination* d, int32_t stage, CComposeContextInfo*) override
    {
        writeLine(d, "// " + m_tag + " main s" + std::to_string(stage));
    }
    void bindUniforms(CComposeShaderConfiguration*, GLSLProgram*) override { note("bind"); }
    void setUniforms(CPropertyLoadInfo&) override { note("set"); }
    void resetRenderState(CPropertyLoadInfo&) override { note("reset"); }
    void setInstanceUniforms(CPropertyLoadInfo&, int32_t a, int32_t b) override
    {
        note("instance " + std::to_string(a) + " " + std::to_string(b));
    }

    const std::string& tag() const { return m_tag; }

private:
    void note(const std::string& what)
    {
        if (m_calls)
            m_calls->push_back(m_tag + " " + what);
    }
    int32_t m_type;
    std::string m_tag;
    Calls m_calls;
};

// A sampler property of a registered type that binds one fixed bitmap.
class FixedTextureProperty : public CComposeBaseTextureProperty {
public:
    FixedTextureProperty(int32_t type, CQelBitmap* bitmap, int32_t sampler = 1)
        : m_type(type), m_bitmap(bitmap), m_sampler(sampler)
    {
    }
    FixedTextureProperty* clone() const override { return new FixedTextureProperty(m_type, m_bitmap, m_sampler); }
    int32_t getPropertyType() const override { return m_type; }
    CQelBitmap* getTexture(CPropertyLoadInfo&) override { return m_bitmap; }
    int32_t getSamplerType() const override { return m_sampler; }

private:
    int32_t m_type;
    CQelBitmap* m_bitmap;
    int32_t m_sampler;
};

// Writes the given lines; carries the given properties.
class LineModule : public CComposeModul {
public:
    explicit LineModule(std::vector<std::string> main, std::vector<std::string> declarations = {},
                        int32_t version = 0, int32_t transparency = 0)
        : m_main(std::move(main)), m_declarations(std::move(declarations)), m_version(version),
          m_transparency(transparency)
    {
    }
    LineModule* with(CComposeBaseProperty* property)
    {
        propertyList->addProperty(property);
        return this;
    }
    void writeDeclarations(COutputDestination* d, CComposeContextInfo*) override
    {
        for (const std::string& line : m_declarations)
            writeLine(d, line);
    }
    void writeMainCode(COutputDestination* d, CComposeContextInfo*) override
    {
        for (const std::string& line : m_main)
            writeLine(d, line);
    }
    int32_t getGLSLVersion() const override { return m_version; }
    int32_t getTransparencyKind() const override { return m_transparency; }

private:
    std::vector<std::string> m_main, m_declarations;
    int32_t m_version, m_transparency;
};

// The lines of a text (each ends in a line feed).
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A canvas that notes texture bindings and program changes, in order.
class BindingCanvas : public testsupport::RecordingCanvas {
public:
    void bindTexture(int unit, CQelBitmap* bitmap) override
    {
        calls.push_back("bind " + std::to_string(unit) + (bitmap ? " bitmap" : " none"));
    }
    void setProgram(CBaseProgram* program) override { calls.push_back(program ? "program" : "no program"); }
    std::vector<std::string> calls;
};

} // namespace composetest
