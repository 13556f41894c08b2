// OpenGL calls of one material switch of composed programs: the draw
// protocol leaves the configuration in use and sets the uniforms of the next
// (program, float uniforms, textures on their units). Two cases: two
// materials on one configuration (one program, some values differ) and two
// configurations with the same property types (two programs). The reference
// is the hand-written switch that sends only what changed: the program when
// it differs, one glUniform1f per changed value, one unit selection and bind
// per changed texture.
//
// Reported per switch: gl_calls (ours), changed (uniforms and textures whose
// value changed), ref_calls (the hand-written switch), calls_ratio = gl_calls /
// ref_calls (0 when the reference sends nothing), extra_calls = gl_calls -
// ref_calls, and the times ours_ns, ref_ns and ratio = ref / ours.
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestWindow.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"

namespace {

constexpr int kUniformTypeBase = 400;
constexpr int kTextureTypeBase = 440;
constexpr int kUniforms = 8;
constexpr int kTextures = 4;

// The values of the material being applied: the properties read them.
struct SMaterialValues {
    float uniforms[kUniforms] = {};
    CQelBitmap* textures[kTextures] = {};
};
const SMaterialValues* g_values = nullptr;

class FloatProperty : public CComposeUniformProperty {
public:
    explicit FloatProperty(int index) : m_index(index) {}
    FloatProperty* clone() const override { return new FloatProperty(m_index); }
    int32_t getPropertyType() const override { return kUniformTypeBase + m_index; }
    void writeDeclarations(COutputDestination* d, int32_t, CComposeContextInfo*) override
    {
        writeLine(d, "uniform float " + getTypeName() + ";");
    }
    void setUniforms(CPropertyLoadInfo& info) override
    {
        if (info.program && g_values)
            info.program->setUniform1f(location, g_values->uniforms[m_index]);
    }

private:
    int m_index;
};

class TextureProperty : public CComposeBaseTextureProperty {
public:
    explicit TextureProperty(int index) : m_index(index) {}
    TextureProperty* clone() const override { return new TextureProperty(m_index); }
    int32_t getPropertyType() const override { return kTextureTypeBase + m_index; }
    CQelBitmap* getTexture(CPropertyLoadInfo&) override { return g_values ? g_values->textures[m_index] : nullptr; }

private:
    int m_index;
};

class TextModule : public CComposeModul {
public:
    explicit TextModule(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    void writeMainCode(COutputDestination* d, CComposeContextInfo*) override
    {
        for (const std::string& l : m_lines)
            writeLine(d, l);
    }

private:
    std::vector<std::string> m_lines;
};

qel_refptr<CComposeShaderConfiguration> makeConfiguration(CQelCanvas* canvas, bool bias)
{
    qel_refptr<CComposeShaderConfiguration> c(new CComposeShaderConfiguration());
    c->vertexStage.addModule(new TextModule({"\tgl_TexCoord[0] = gl_MultiTexCoord0;", "\tgl_Position = ftransform();"}));
    std::string sum = std::string("\tgl_FragColor = vec4( ") + (bias ? "0.25" : "0.0");
    for (int i = 0; i < kUniforms; ++i)
        sum += " + qel_bench_u" + std::to_string(i);
    sum += " )";
    for (int i = 0; i < kTextures; ++i)
        sum += " + texture2D( qel_bench_t" + std::to_string(i) + ", gl_TexCoord[0].xy )";
    auto* fragment = new TextModule({sum + ";"});
    for (int i = 0; i < kUniforms; ++i)
        fragment->propertyList->addProperty(new FloatProperty(i));
    for (int i = 0; i < kTextures; ++i)
        fragment->propertyList->addProperty(new TextureProperty(i));
    c->fragmentStage.addModule(fragment);
    c->collectProperties();
    c->configureProperties();
    c->prepareTexCoords();
    c->build(canvas);
    c->markBuilt();
    return c;
}

qel_refptr<CGLBitmap> makeBitmap()
{
    qel_refptr<CGLBitmap> b(new CGLBitmap(true));
    b->setSize(16, 16, 3);
    b->bind();
    return b;
}

// Two materials: B differs from A in `changed` of the uniforms and textures
// (uniforms first).
void makeMaterials(SMaterialValues& a, SMaterialValues& b, const std::vector<qel_refptr<CGLBitmap>>& bitmaps,
                   int changed)
{
    for (int i = 0; i < kUniforms; ++i)
        a.uniforms[i] = b.uniforms[i] = 0.01f * float(i);
    for (int i = 0; i < kTextures; ++i)
        a.textures[i] = b.textures[i] = bitmaps[static_cast<size_t>(i)];
    for (int n = 0; n < changed; ++n) {
        if (n < kUniforms)
            b.uniforms[n] += 0.5f;
        else
            b.textures[n - kUniforms] = bitmaps[static_cast<size_t>(kTextures + n - kUniforms)];
    }
}

void BM_MaterialSwitch(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    const bool twoPrograms = state.range(0) != 0;
    const int changed = static_cast<int>(state.range(1));
    for (int i = 0; i < kUniforms; ++i)
        registerPropertyTypeName(kUniformTypeBase + i, "qel_bench_u" + std::to_string(i));
    for (int i = 0; i < kTextures; ++i)
        registerPropertyTypeName(kTextureTypeBase + i, "qel_bench_t" + std::to_string(i));

    qel_refptr<CGLCanvas> canvas(new CGLCanvas(nullptr));
    canvas->setDrawMode(0);
    std::vector<qel_refptr<CGLBitmap>> bitmaps;
    for (int i = 0; i < 2 * kTextures; ++i)
        bitmaps.push_back(makeBitmap());
    qel_refptr<CComposeShaderConfiguration> first = makeConfiguration(canvas, false);
    qel_refptr<CComposeShaderConfiguration> second = twoPrograms ? makeConfiguration(canvas, true) : first;
    if (!first->hasProgram() || !second->hasProgram()) {
        state.SkipWithError("the benchmark's program does not build");
        return;
    }
    SMaterialValues a, b;
    makeMaterials(a, b, bitmaps, changed);

    CComposeDrawProtocol protocol(canvas);
    auto applyOurs = [&](CComposeShaderConfiguration* c, const SMaterialValues& v) {
        g_values = &v;
        CPropertyLoadInfo info;
        info.configuration = c;
        protocol.apply(info);
    };
    // The hand-written switch to B after A: only what changed.
    GLSLProgram* programA = first->getProgram();
    GLSLProgram* programB = second->getProgram();
    std::vector<int> uniformLocations;
    for (int i = 0; i < kUniforms; ++i)
        uniformLocations.push_back(programB->getUniformLocation(("qel_bench_u" + std::to_string(i)).c_str()));
    auto applyRef = [&](GLSLProgram* from, GLSLProgram* to, const SMaterialValues& old, const SMaterialValues& v) {
        if (from != to)
            ORB_GL(glUseProgramObjectARB)(to->getHandle());
        for (int i = 0; i < kUniforms; ++i)
            if (from != to || old.uniforms[i] != v.uniforms[i])
                ORB_GL(glUniform1fARB)(uniformLocations[static_cast<size_t>(i)], v.uniforms[i]);
        for (int i = 0; i < kTextures; ++i)
            if (old.textures[i] != v.textures[i]) {
                ORB_GL(glActiveTextureARB)(GL_TEXTURE0_ARB + i);
                ORB_GL(glBindTexture)(GL_TEXTURE_2D, static_cast<CGLBitmap*>(v.textures[i])->bindAndGetName());
            }
    };

    PairTimer timer;
    uint64_t ourCalls = 0, refCalls = 0;
    for (auto _ : state) {
        applyOurs(first, a);
        orb::gl::GLCallCounter counter;
        timer.ours += PairTimer::time([&] { applyOurs(second, b); });
        ourCalls += counter.calls();
        protocol.end();

        GLSLProgram::useNone();
        GLSLProgram::useProgram(programA);
        counter.restart();
        timer.ref += PairTimer::time([&] { applyRef(programA, programB, a, b); });
        refCalls += counter.calls();
        GLSLProgram::useNone();
        // The canvas keeps its record of the active unit.
        glActiveTextureARB(GL_TEXTURE0_ARB + canvas->getActiveTextureUnit());
    }
    GLSLProgram::useNone();
    g_values = nullptr;
    const double n = static_cast<double>(state.iterations());
    state.counters["gl_calls"] = double(ourCalls) / n;
    state.counters["ref_calls"] = double(refCalls) / n;
    state.counters["changed"] = changed;
    state.counters["extra_calls"] = (double(ourCalls) - double(refCalls)) / n;
    state.counters["calls_ratio"] = refCalls ? double(ourCalls) / double(refCalls) : 0.0;
    timer.report(state, 1.0);
}

} // namespace

// (two programs, changed values): 8 float uniforms and 4 textures per program.
BENCHMARK(BM_MaterialSwitch)
    ->ArgNames({"two_programs", "changed"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({0, 12})
    ->Args({1, 0})
    ->Args({1, 12});
