// Composing shader text against compiling it: 1,000 configurations (a
// vertex and a fragment stage of several modules each, with texture and
// tagged properties gathered into one clone per type) are made, their
// properties collected and both texts written; the reference is what the
// driver then does with the same 1,000 text pairs: compile both stages and
// link them. Every text differs (numbers per configuration), and Mesa's
// shader cache is switched off, so the driver compiles each one. Every
// composed pair must compile and link, or the benchmark stops with an error. Reported: ours_ns and
// ref_ns per batch of 1,000 and ratio = reference / ours (above 1: composing
// is cheaper than compiling, by that factor).
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
// The driver's compile and link is another job than composing: a cost unit,
// not a competitor, hence "CostUnit" in the name.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "gl/GLTestWindow.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"

namespace {

constexpr int kConfigurations = 1000;

// A sampler of a registered type.
class BenchTexture : public CComposeBaseTextureProperty {
public:
    explicit BenchTexture(int32_t type) : m_type(type) {}
    BenchTexture* clone() const override { return new BenchTexture(m_type); }
    int32_t getPropertyType() const override { return m_type; }

private:
    int32_t m_type;
};

// A vec4 uniform of a registered type, declared where present.
class BenchUniform : public CComposeUniformProperty {
public:
    explicit BenchUniform(int32_t type) : m_type(type) {}
    BenchUniform* clone() const override { return new BenchUniform(m_type); }
    int32_t getPropertyType() const override { return m_type; }
    void writeDeclarations(COutputDestination* d, int32_t, CComposeContextInfo*) override
    {
        writeLine(d, "uniform vec4 " + getTypeName() + ";");
    }

private:
    int32_t m_type;
};

// Lines with a scale that differs per configuration.
class ScaledModule : public CComposeModul {
public:
    ScaledModule(std::vector<std::string> declarations, std::vector<std::string> main, double scale)
        : m_declarations(std::move(declarations)), m_main(std::move(main)), m_scale(glslFloat(scale))
    {
    }
    void writeDeclarations(COutputDestination* d, CComposeContextInfo*) override
    {
        for (const std::string& line : m_declarations)
            writeLine(d, line);
    }
    void writeMainCode(COutputDestination* d, CComposeContextInfo*) override
    {
        for (std::string line : m_main) {
            for (size_t at = line.find('$'); at != std::string::npos; at = line.find('$'))
                line.replace(at, 1, m_scale);
            writeLine(d, line);
        }
    }

private:
    std::vector<std::string> m_declarations, m_main;
    std::string m_scale;
};

void registerNames()
{
    registerPropertyTypeName(940, "qel_bench_diffuse");
    registerPropertyTypeName(941, "qel_bench_normal");
    registerPropertyTypeName(942, "qel_bench_tint");
    registerPropertyTypeName(943, "qel_bench_light");
}

// The configuration of index i, filled; properties not yet collected.
qel_refptr<CComposeShaderConfiguration> makeConfiguration(int i)
{
    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    const double scale = 1.0 + i * 0.001;
    auto* start = new ScaledModule({"varying vec3 qel_view_normal;"},
                                   {"    vec4 qel_vertex = gl_Vertex;", "    vec3 qel_normal = gl_Normal;",
                                    "    vec4 qel_texcoord0 = gl_MultiTexCoord0;"},
                                   1.0);
    auto* sway = new ScaledModule({}, {"    qel_vertex.xz = qel_vertex.xz + qel_bench_tint.zw * $;"}, scale);
    sway->propertyList->addProperty(new BenchUniform(942));
    auto* end = new ScaledModule({}, {"    gl_Position\t\t= gl_ModelViewProjectionMatrix * qel_vertex;",
                                      "    gl_TexCoord[0]\t= qel_texcoord0;",
                                      "    qel_view_normal = gl_NormalMatrix * qel_normal;"},
                                 1.0);
    c->vertexStage.addModule(start);
    c->vertexStage.addModule(sway);
    c->vertexStage.addModule(end);

    auto* diffuse = new ScaledModule({"varying vec3 qel_view_normal;"},
                                     {"    vec4 colour = texture2D(qel_bench_diffuse, gl_TexCoord[0].xy) * $;"},
                                     scale);
    diffuse->propertyList->addProperty(new BenchTexture(940));
    diffuse->propertyList->addProperty(new BenchUniform(942));
    auto* normal = new ScaledModule(
        {}, {"    vec3 n = normalize(qel_view_normal + texture2D(qel_bench_normal, gl_TexCoord[0].xy).xyz - 0.5);"}, 1.0);
    normal->propertyList->addProperty(new BenchTexture(941));
    auto* light = new ScaledModule({}, {"    float lit = max(dot(n, qel_bench_light.xyz), 0.0) + $;",
                                        "    gl_FragColor = colour * qel_bench_tint * lit;"},
                                   0.1 + i * 0.0001);
    light->propertyList->addProperty(new BenchUniform(943));
    c->fragmentStage.addModule(diffuse);
    c->fragmentStage.addModule(normal);
    c->fragmentStage.addModule(light);
    return c;
}

// Ours: fill, collect, write both texts.
std::vector<std::pair<std::string, std::string>> composeAll()
{
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(kConfigurations);
    for (int i = 0; i < kConfigurations; ++i) {
        qel_refptr<CComposeShaderConfiguration> c = makeConfiguration(i);
        c->collectProperties();
        texts.emplace_back(c->writeStageText(0), c->writeStageText(1));
    }
    return texts;
}

// The reference: compile and link one pair; false when the driver refuses it.
bool compileAndLink(const std::pair<std::string, std::string>& text)
{
    qel_refptr<GLSLShader> vertex = new GLSLShader(CBaseShader::kVertex);
    vertex->setSource(text.first);
    qel_refptr<GLSLShader> fragment = new GLSLShader(CBaseShader::kFragment);
    fragment->setSource(text.second);
    if (!vertex->compile() || !fragment->compile())
        return false;
    qel_refptr<GLSLProgram> program = new GLSLProgram;
    program->setVertexShader(vertex.get());
    program->setFragmentShader(fragment.get());
    return program->link();
}

void BM_Compose_CostUnitCompileAndLink(benchmark::State& state)
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    registerNames();
    PairTimer timer;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> texts;
        timer.ours += PairTimer::time([&] { texts = composeAll(); });
        int linked = 0;
        timer.ref += PairTimer::time([&] {
            for (const auto& text : texts)
                linked += compileAndLink(text) ? 1 : 0;
        });
        if (linked != kConfigurations) {
            state.SkipWithError("a composed pair does not compile and link");
            return;
        }
    }
    timer.report(state, kConfigurations);
}

} // namespace

BENCHMARK(BM_Compose_CostUnitCompileAndLink)->Unit(benchmark::kMillisecond);
