// The G-buffer programs of the terrain and the plants over a near slope: a
// block-sized grid of 51 200 triangles (153 600 16-bit indices, the walk
// view's nearest block has 151 596) in the compact 24-byte vertex, seen at
// 800 x 600 from a camera standing on it, so that about half of the
// triangles lie behind or beside the view and the rest cover a few pixels
// each. Drawn into the G-buffer's three targets with its depth buffer, as
// the render mode draws them: the programs of the render mode's generators
// (texture set 0 in the spare components of the position and the normal)
// against the same generators with the texture sets passed (the reference,
// the programs before), one draw of each in turns, each to a glFinish.
//
// BM_GBufferSlope, argument 0 the terrain (composed: texel x vertex colour
// with the fog factor), 1 the plants (alpha test and sway, composed):
// ours_ms, ref_ms (medians of the turns), ratio = ref / ours. Both draws are
// first checked to write the same texels in all three targets.
//
// The rasteriser's threads are the program's (LP_NUM_THREADS as the
// program was started, else 0: everything on the calling thread, which
// counts the whole work of a draw).
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "math/Matrix.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGenerators.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "vertex/VertexDescription.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kGrid = 161; // vertices a side: 160 x 160 quads
constexpr float kSpan = 32.0f;
constexpr float kScale = 1.0f / 512.0f; // the position decode's step

#pragma pack(push, 1)
struct CompactVertex {
    int16_t position[4];
    int16_t texCoord[2];
    uint8_t colour[4];
    int16_t tangent[2];
    uint8_t normal[4];
};
#pragma pack(pop)
static_assert(sizeof(CompactVertex) == 24);

float groundAt(float x, float z) { return 2.0f + 0.18f * z + 0.6f * std::sin(x * 0.9f) * std::cos(z * 0.7f); }

struct Slope {
    GLuint vertices = 0, indices = 0;
    GLsizei count = 0;

    Slope()
    {
        std::vector<CompactVertex> v;
        v.reserve(size_t(kGrid) * kGrid);
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const float x = kSpan * float(i) / float(kGrid - 1), z = kSpan * float(j) / float(kGrid - 1);
                const float y = groundAt(x, z);
                const float e = 0.05f;
                CVector3 n((groundAt(x - e, z) - groundAt(x + e, z)) / (2 * e), 1.0f,
                           (groundAt(x, z - e) - groundAt(x, z + e)) / (2 * e));
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                CompactVertex c{};
                c.position[0] = int16_t(std::lround(x / kScale));
                c.position[1] = int16_t(std::lround(y / kScale));
                c.position[2] = int16_t(std::lround(z / kScale));
                c.position[3] = 1;
                // An atlas tile's coordinates, as the terrain's run within [0, 1].
                const float u = 0.5f + 0.45f * std::sin(x * 0.37f), t = 0.5f + 0.45f * std::cos(z * 0.29f);
                c.texCoord[0] = int16_t(std::lround((u + 0.5f) * 16384.0f));
                c.texCoord[1] = int16_t(std::lround((t + 0.5f) * 16384.0f));
                c.colour[0] = uint8_t(200 + (i * 7) % 55);
                c.colour[1] = uint8_t(180 + (j * 5) % 75);
                c.colour[2] = uint8_t((i + j) % 4 == 0 ? 250 : 100 + (i * 3) % 100);
                c.colour[3] = 255;
                c.tangent[0] = int16_t(1000 * (i % 30) - 15000);
                c.tangent[1] = int16_t(700 * (j % 40) - 14000);
                c.normal[0] = uint8_t(std::lround((n.x / length * 0.5f + 0.5f) * 255.0f));
                c.normal[1] = uint8_t(std::lround((n.y / length * 0.5f + 0.5f) * 255.0f));
                c.normal[2] = uint8_t(std::lround((n.z / length * 0.5f + 0.5f) * 255.0f));
                v.push_back(c);
            }
        std::vector<uint16_t> index;
        for (int j = 0; j + 1 < kGrid; ++j)
            for (int i = 0; i + 1 < kGrid; ++i) {
                const uint16_t a = uint16_t(j * kGrid + i), b = uint16_t(a + 1), c = uint16_t(a + kGrid),
                               d = uint16_t(c + 1);
                for (uint16_t k : {a, c, b, b, c, d})
                    index.push_back(k);
            }
        count = GLsizei(index.size());
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(CompactVertex)), v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index.size() * sizeof(uint16_t)), index.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~Slope()
    {
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indices);
    }

    void draw() const
    {
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        const GLsizei stride = sizeof(CompactVertex);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(4, GL_SHORT, stride, at(offsetof(CompactVertex, position)));
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, at(offsetof(CompactVertex, colour)));
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, stride, at(offsetof(CompactVertex, normal)));
        for (int unit = 0; unit < 2; ++unit) {
            glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_SHORT, stride,
                              at(unit == 0 ? offsetof(CompactVertex, texCoord) : offsetof(CompactVertex, tangent)));
        }
        glMultiTexCoord4f(GL_TEXTURE0 + kPositionDecodeUnit, 0.0f, 0.0f, 0.0f, kScale);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        glMultiTexCoord4f(GL_TEXTURE0 + kPositionDecodeUnit, 0.0f, 0.0f, 0.0f, 1.0f);
        for (int unit = 1; unit >= 0; --unit) {
            glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
};

// The vertex layout levels of the slope benchmarks (the texture sets each
// level keeps), set afresh.
CVertexDescDestinationManager* slopeVertexLevels()
{
    CVertexDescDestinationManager* levels = CVertexDescDestinationManager::getInstance();
    levels->clear();
    const int32_t sets[] = {0, 0, 1, 2, 2, 3, 2};
    for (int32_t level = 0; level < 7; ++level)
        levels->setEntry(level, new CVertexDescInfo(nullptr, sets[level]));
    return levels;
}

// The terrain's material on the slope (the plants' with the alpha test and
// the sway), its diffuse colour read from the page, with vertex colours and
// the compact vertex.
qel_refptr<CAdvancedMaterial> slopeMaterial(CGLBitmap* page, bool plants)
{
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CBitmapColorSource> diffuse = new CBitmapColorSource;
    diffuse->setBitmap(page);
    material->setDiffuseSource(diffuse);
    material->setHasVertexColors(true);
    material->setCompactVertices(true);
    material->setMaterialType(plants ? 95 : 0);
    material->setAlphaTest(plants ? 1 : 0);
    material->setAnimationKind(plants ? 1 : 0);
    return material;
}

// The camera on the slope, eye height 1.7 m, looking up it, with back faces
// culled and the game's fog distances.
void lookUpTheSlope()
{
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFogf(GL_FOG_START, 20.0f);
    glFogf(GL_FOG_END, 125.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double nearPlane = 0.1, tanHalf = std::tan(35.0 * 3.14159265358979 / 180.0);
    glFrustum(-nearPlane * tanHalf * kWidth / kHeight, nearPlane * tanHalf * kWidth / kHeight, -nearPlane * tanHalf,
              nearPlane * tanHalf, nearPlane, 300.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(12.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(200.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(-14.0f, -(groundAt(14.0f, 9.0f) + 1.7f), -9.0f);
}

// The three targets with a depth buffer, as the G-buffer has them.
struct GBufferTargets {
    testsupport::FloatTarget positions{kWidth, kHeight};
    testsupport::FloatTarget normals{kWidth, kHeight};
    testsupport::FloatTarget colours{kWidth, kHeight};
    GLuint depth = 0;

    GBufferTargets()
    {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    ~GBufferTargets() { glDeleteRenderbuffers(1, &depth); }

    // Binds them, clears them and sets the camera: on the slope, eye height
    // 1.7 m, looking up it.
    bool bind()
    {
        if (!positions.bind())
            return false;
        CFrameBufferObject::current()->attachTexture(1, 0, normals.texture());
        CFrameBufferObject::current()->attachTexture(2, 0, colours.texture());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        CFrameBufferObject::current()->setDrawBuffers({0, 1, 2});
        glDepthMask(GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        lookUpTheSlope();
        return true;
    }
    void unbind()
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        CFrameBufferObject::current()->setDrawBuffers({0});
        positions.unbind();
    }
};

struct Programs {
    qel_refptr<CComposeShaderConfiguration> ours, reference;
    std::vector<qel_refptr<AdvancedShader_Material>> shaders;
};

void BM_GBufferSlope(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    const bool plants = state.range(0) == 1;
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    CVertexDescDestinationManager* levels = slopeVertexLevels();
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    global->time = 3.25;
    CMatrix view;
    view.m[3] = -14.0f;
    global->setViewMatrix(view);

    // A 512 x 512 page like the terrain's atlas page, mipmapped.
    qel_refptr<CGLBitmap> page = new CGLBitmap();
    page->setSize(512, 512, 3);
    CBitmapLock lock;
    page->lock(lock);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            lock.setPixel(x, y,
                          CVector4(float((x * 5) % 256) / 255.0f, float((y * 3) % 256) / 255.0f,
                                   float((x ^ y) % 256) / 255.0f, (x / 8 + y / 8) % 3 == 0 ? 0.2f : 1.0f));
    page->unlock(lock);
    qel_refptr<CAdvancedMaterial> material = slopeMaterial(page.get(), plants);

    Programs programs;
    programs.ours = global->composedGBufferGenerator.generate(material.get(), 0);
    qel_refptr<CDeferredNormalGenerator> withSets = new CDeferredNormalGenerator(true, false);
    programs.reference = withSets->create(nullptr, material.get(), 0);
    for (CComposeShaderConfiguration* c : {programs.ours.get(), programs.reference.get()}) {
        qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
        shader->setMaterial(material);
        shader->setCombination(3, c);
        shader->prepare(canvas);
        programs.shaders.push_back(shader);
        if (!c || !c->hasProgram()) {
            state.SkipWithError("a G-buffer program did not build");
            return;
        }
    }

    Slope slope;
    GBufferTargets targets;
    const auto draw = [&](CComposeShaderConfiguration* c) {
        c->getProgram()->use();
        CPropertyLoadInfo info;
        info.material = material;
        info.canvas = canvas;
        c->setUniforms(info);
        targets.bind();
        const auto t0 = std::chrono::steady_clock::now();
        slope.draw();
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        GLSLProgram::useNone();
        targets.unbind();
        return ms;
    };
    const auto texels = [&] {
        std::vector<std::vector<CVector4>> all;
        for (testsupport::FloatTarget* t : {&targets.positions, &targets.normals, &targets.colours})
            all.push_back(t->read());
        return all;
    };
    // The same texels first, and a slope that covers most of the view.
    draw(programs.reference.get());
    const std::vector<std::vector<CVector4>> want = texels();
    draw(programs.ours.get());
    const std::vector<std::vector<CVector4>> got = texels();
    size_t apart = 0, covered = 0;
    for (size_t t = 0; t < want.size(); ++t)
        for (size_t i = 0; i < want[t].size(); ++i) {
            apart += std::memcmp(&want[t][i], &got[t][i], sizeof(CVector4)) != 0;
            covered += t == 2 && want[t][i].x + want[t][i].y + want[t][i].z > 0.0f;
        }
    if (apart != 0 || covered < size_t(kWidth) * kHeight / 3 || glGetError() != GL_NO_ERROR) {
        char text[160];
        std::snprintf(text, sizeof text, "the programs' texels differ in %zu places (%zu of the view covered)", apart,
                      covered);
        state.SkipWithError(text);
        return;
    }

    std::vector<double> ours, reference;
    for (auto _ : state) {
        const bool oursFirst = ours.size() % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool takeOurs = (k == 0) == oursFirst;
            const double ms = draw(takeOurs ? programs.ours.get() : programs.reference.get());
            (takeOurs ? ours : reference).push_back(ms);
        }
        state.SetIterationTime((ours.back() + reference.back()) / 2000.0);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["ref_ms"] = median(reference);
    state.counters["ratio"] = median(reference) / std::max(1e-9, median(ours));
    state.counters["covered"] = double(covered);
    state.counters["triangles"] = double(slope.count / 3);

    programs = {};
    CDeferredGlobalData::shutdown();
    levels->clear();
}

BENCHMARK(BM_GBufferSlope)->Arg(0)->Arg(1)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

// BM_GBufferSlopeArms: the terrain's slope draw into the G-buffer's real
// target formats (position RGBA 32-bit float, normal and colour RGBA 8-bit,
// depth with stencil) with one thing changed at a time, the arms in turns
// (each draw to a glFinish): the page's size (512, the default's, 256, 128,
// Low's), its minification filter (trilinear, nearest mipmap, no mipmaps,
// nearest), the targets written (the colour alone, all but the colour) and
// the position target's format (16-bit floats, three 32-bit floats). ms
// counters: the medians of each arm; "base" and "base2" are the same arm,
// the spread of one run. The pixels differ between arms: this sizes parts
// of the draw, it compares no programs.
namespace {
struct Arm {
    const char* name;
    int page;       // the page's width and height
    GLint minify;   // its minification filter
    int buffers;    // 3 all targets, 1 the colour target alone, 2 all but the colour
    GLint position; // the position target's format
};
const Arm kArms[] = {
    {"base", 512, GL_LINEAR_MIPMAP_LINEAR, 3, GL_RGBA32F},
    {"page128", 128, GL_LINEAR_MIPMAP_LINEAR, 3, GL_RGBA32F},
    {"page256", 256, GL_LINEAR_MIPMAP_LINEAR, 3, GL_RGBA32F},
    {"mipnearest", 512, GL_LINEAR_MIPMAP_NEAREST, 3, GL_RGBA32F},
    {"nomip", 512, GL_LINEAR, 3, GL_RGBA32F},
    {"nearest", 512, GL_NEAREST, 3, GL_RGBA32F},
    {"colouronly", 512, GL_LINEAR_MIPMAP_LINEAR, 1, GL_RGBA32F},
    {"nocolour", 512, GL_LINEAR_MIPMAP_LINEAR, 2, GL_RGBA32F},
    {"pos16f", 512, GL_LINEAR_MIPMAP_LINEAR, 3, GL_RGBA16F},
    {"posrgb32f", 512, GL_LINEAR_MIPMAP_LINEAR, 3, GL_RGB32F},
    {"base2", 512, GL_LINEAR_MIPMAP_LINEAR, 3, GL_RGBA32F},
};
constexpr int kArmCount = int(sizeof(kArms) / sizeof(kArms[0]));

GLuint makePage(int size)
{
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            const int X = x * 512 / size, Y = y * 512 / size;
            p[0] = uint8_t((X * 5) % 256); p[1] = uint8_t((Y * 3) % 256); p[2] = uint8_t((X ^ Y) % 256); p[3] = 255;
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

GLuint makeTex(GLint format, GLenum type)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, format, 1024, 1024, 0, GL_RGBA, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

void BM_GBufferSlopeArms(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    CVertexDescDestinationManager* levels = slopeVertexLevels();
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    CMatrix view;
    view.m[3] = -14.0f;
    global->setViewMatrix(view);
    qel_refptr<CGLBitmap> page = new CGLBitmap();
    page->setSize(16, 16, 3);
    qel_refptr<CAdvancedMaterial> material = slopeMaterial(page.get(), false);
    qel_refptr<CComposeShaderConfiguration> program = global->composedGBufferGenerator.generate(material.get(), 0);
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    shader->setCombination(3, program.get());
    shader->prepare(canvas);
    if (!program || !program->hasProgram()) {
        state.SkipWithError("no program");
        return;
    }
    const GLuint pages[3] = {makePage(512), makePage(128), makePage(256)};
    const GLuint normal = makeTex(GL_RGBA8, GL_UNSIGNED_BYTE), colour = makeTex(GL_RGBA8, GL_UNSIGNED_BYTE);
    const GLuint positions[3] = {makeTex(GL_RGBA32F, GL_FLOAT), makeTex(GL_RGBA16F, GL_FLOAT), makeTex(GL_RGB32F, GL_FLOAT)};
    GLuint depth = 0, fbo = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1024, 1024);
    glGenFramebuffers(1, &fbo);
    Slope slope;
    std::vector<std::vector<double>> times(kArmCount);
    const auto draw = [&](const Arm& arm) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        const GLuint pos = arm.position == GL_RGBA32F ? positions[0] : arm.position == GL_RGBA16F ? positions[1] : positions[2];
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pos, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, normal, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        const GLenum all[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
        const GLenum only[3] = {GL_NONE, GL_NONE, GL_COLOR_ATTACHMENT2};
        const GLenum two[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_NONE};
        glDrawBuffers(3, arm.buffers == 3 ? all : arm.buffers == 1 ? only : two);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return 0.0;
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        lookUpTheSlope();
        program->getProgram()->use();
        CPropertyLoadInfo info;
        info.material = material;
        info.canvas = canvas;
        program->setUniforms(info);
        GLint unit = 0;
        glGetUniformiv(program->getProgram()->getHandle(),
                       glGetUniformLocation(program->getProgram()->getHandle(), "qel_material_diffuse"), &unit);
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const GLuint p = arm.page == 512 ? pages[0] : arm.page == 128 ? pages[1] : pages[2];
        glBindTexture(GL_TEXTURE_2D, p);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, arm.minify);
        glActiveTexture(GL_TEXTURE0);
        glFinish();
        const auto t0 = std::chrono::steady_clock::now();
        slope.draw();
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        GLSLProgram::useNone();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ms;
    };
    for (auto _ : state) {
        const int turn = int(times[0].size());
        for (int k = 0; k < kArmCount; ++k) {
            const int a = (k + turn) % kArmCount;
            times[size_t(a)].push_back(draw(kArms[a]));
        }
        state.SetIterationTime(0.01);
    }
    for (int a = 0; a < kArmCount; ++a) {
        std::vector<double> v = times[size_t(a)];
        std::sort(v.begin(), v.end());
        state.counters[kArms[a].name] = v.empty() ? 0.0 : v[v.size() / 2];
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(3, pages);
    glDeleteTextures(3, positions);
    glDeleteTextures(1, &normal);
    glDeleteTextures(1, &colour);
    program = {};
    shader = {};
    CDeferredGlobalData::shutdown();
    levels->clear();
}
BENCHMARK(BM_GBufferSlopeArms)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
} // namespace
