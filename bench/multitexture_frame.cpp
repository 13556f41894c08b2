// A fixed multitexture scene drawn as one frame: 64 quads, each a vertex
// blaster in buffer objects, with 8 textured engine materials bound through
// the multitexture mode in turn (the mode hands the scene manager the simple
// texture material of each). Reported per frame: OpenGL calls and draw calls
// counted at the call seam (independent of the machine), and the time
// against plain OpenGL drawing the same buffers with one texture bind per
// change and one glDrawElements per quad (ratio = reference / ours, above 1:
// ours is faster).
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include <vector>

#include "BenchSupport.h"
#include "engine/Material.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "engine/Texture.h"
#include "engine/VertexCollection.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLSeam.h"
#include "gl/ScreenRectangle.h"
#include "gl/VBOBuffer.h"
#include "gl/texture/GLBitmap.h"
#include "resource/BitmapReference.h"
#include "shader/forward/ForwardShader.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"

namespace {

constexpr int kMeshes = 64;
constexpr int kMaterials = 8;

struct Textured32 {
    float position[3], normal[3], uv[2];
};

void BM_MultiTextureFrame(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    scenemanager::SceneManager scene(canvas.get());
    RenderSettingsValues settings;
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(canvas.get(), &scene);
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    mode->attachScene(&scene, engine.get());

    std::vector<qel_refptr<CGLBitmap>> textures;
    std::vector<qel_refptr<CBitmapReference>> references;
    std::vector<CMaterial*> materials;
    for (int m = 0; m < kMaterials; ++m) {
        const CVector4 colour(float(m) / kMaterials, 0.5f, 1.0f - float(m) / kMaterials, 1.0f);
        textures.push_back(testsupport::makeFloatTexture(2, 2, {colour, colour, colour, colour}));
        references.push_back(new CBitmapReference(nullptr, nullptr, textures.back().get()));
        CMaterial* material = engine->createMaterial();
        material->flags = MultiTextureRenderMode::kMaterialTextured;
        material->getOrCreateTexture(CQelString(u"TEXTURE"))->setBitmap(references.back().get());
        materials.push_back(material);
    }

    qel_refptr<CQelVertexDescription> layout = makeVertexDescription(canvas.get(), forwardlayout::kTextured32);
    qel_refptr<VertexCommands> commands = new VertexCommands(1);
    commands->setCommand(0, 1, 0, 0, 6);
    std::vector<qel_refptr<VertexBlaster>> meshes;
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < kMeshes; ++i) {
        const float x = -1.0f + 0.25f * float(i % 8), y = -1.0f + 0.25f * float(i / 8);
        const Textured32 quad[4] = {{{x, y, 0}, {0, 0, 1}, {0, 0}},
                                    {{x + 0.2f, y, 0}, {0, 0, 1}, {1, 0}},
                                    {{x + 0.2f, y + 0.2f, 0}, {0, 0, 1}, {1, 1}},
                                    {{x, y + 0.2f, 0}, {0, 0, 1}, {0, 1}}};
        meshes.push_back(new VertexBlaster(6, 4, kIndexType16, layout.get(), commands.get(), canvas.get(), false));
        meshes.back()->setIndices(0, 6, indices);
        meshes.back()->setVertices(0, 4, quad);
    }

    auto ourFrame = [&] {
        for (int i = 0; i < kMeshes; ++i) {
            mode->bindMaterialIndexed(materials[size_t(i / (kMeshes / kMaterials))], 0, 0);
            meshes[size_t(i)]->draw(0, 0.0);
        }
        scene.setMaterialState(nullptr, true);
    };
    // The reference leaves OpenGL's state as it found it (the canvas caches
    // what it set).
    GLint arrayBinding = 0, elementBinding = 0;
    std::vector<GLuint> textureNames;
    auto referenceFrame = [&] {
        glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (int i = 0; i < kMeshes; ++i) {
            if (i % (kMeshes / kMaterials) == 0)
                glBindTexture(GL_TEXTURE_2D, textureNames[size_t(i / (kMeshes / kMaterials))]);
            auto* vertices = static_cast<CVBOVertexBuffer*>(meshes[size_t(i)]->getVertexBuffer());
            auto* elements = static_cast<CVBOIndexBuffer*>(meshes[size_t(i)]->getIndexBuffer());
            glBindBuffer(GL_ARRAY_BUFFER, vertices->getName());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements->getName());
            glVertexPointer(3, GL_FLOAT, 32, nullptr);
            glTexCoordPointer(2, GL_FLOAT, 32, reinterpret_cast<const void*>(24));
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glPopClientAttrib();
        glPopAttrib();
        glBindBuffer(GL_ARRAY_BUFFER, arrayBinding);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBinding);
    };
    // One frame of each first, so both start warm.
    ourFrame();
    glFinish();
    for (int m = 0; m < kMaterials; ++m) {
        textures[size_t(m)]->bind();
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        textureNames.push_back(GLuint(name));
    }
    ourFrame(); // the binds above went behind the canvas's back: settle again
    glFinish();
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBinding);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBinding);

    // Both sides draw the same picture.
    size_t differing = 0;
    const bool same = samePicture(drawnPicture(ourFrame), drawnPicture(referenceFrame), &differing);
    state.counters["differing_pixels"] = double(differing);
    if (!same) {
        state.SkipWithError("the multitexture frame and the plain OpenGL frame draw other pictures");
        return;
    }

    PairTimer timer;
    uint64_t calls = 0, draws = 0;
    for (auto _ : state) {
        orb::gl::GLCallCounter counter;
        timer.ours += PairTimer::time([&] {
            ourFrame();
            glFinish();
        });
        calls += counter.calls();
        draws += counter.drawCalls();
        timer.ref += PairTimer::time([&] {
            referenceFrame();
            glFinish();
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["gl_calls_per_frame"] = double(calls) / n;
    state.counters["draw_calls_per_frame"] = double(draws) / n;
    state.counters["ref_draw_calls_per_frame"] = kMeshes;
    timer.report(state, kMeshes);
}
BENCHMARK(BM_MultiTextureFrame)->Unit(benchmark::kMicrosecond);

} // namespace
