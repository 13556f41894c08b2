// The OpenGL canvas's state cache at work: one fixed frame (a 3D pass that
// sets the same render state for every one of 64 meshes drawn from a buffer
// object, then a 2D pass with nested windows) drawn through CGLCanvas, and
// the same frame as plain OpenGL calls that send every state every time.
// Reported per frame: OpenGL calls and draw calls counted at the call seam
// (independent of the machine), and the time of both with their ratio.
// A second benchmark does the same for a fixed 2D scene (windows of glyphs,
// fills, lines and bitmaps) drawn through the 2D batch.
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include <SDL/SDL.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "canvas/PenBrush.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/PaintControl.h"
#include "gl/texture/GLBitmap.h"
#include "vertex/VertexDescription.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 720;
constexpr int kMeshes = 64;

std::string openWindow()
{
    static const std::string result = [] {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return std::string("SDL_Init: ") + SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        if (!SDL_SetVideoMode(kWidth, kHeight, 32, SDL_OPENGL))
            return std::string("SDL_SetVideoMode: ") + SDL_GetError();
        const GLenum glew = glewInit();
        if (glew != GLEW_OK)
            return std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
        return std::string();
    }();
    return result;
}

// Whether the window is open; without one the benchmark stops with the reason.
bool windowOpen(benchmark::State& state)
{
    const std::string error = openWindow();
    if (error.empty())
        return true;
    state.SkipWithError(("no OpenGL window (is a display running?): " + error).c_str());
    return false;
}

// The canvas's frame ends with a swap through its paint control.
struct SwapControl : COpenGLPaintControl {
    void presentFrame() override { SDL_GL_SwapBuffers(); }
};

// A canvas on the window, its frames presented through control.
qel_refptr<CGLCanvas> makeWindowCanvas(SwapControl& control)
{
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(&control);
    canvas->setCanvasSize(kWidth, kHeight, kWidth, kHeight);
    return canvas;
}

// OpenGL calls and draw calls counted at the call seam.
struct FrameCounts {
    uint64_t calls = 0, draws = 0;
};

// The benchmark loop: each iteration draws one frame through the canvas and
// one reference frame, each timed up to glFinish and counted on its own;
// betweenIterations runs after both were counted.
template <class Ours, class Reference, class Between>
void timeFramePairs(benchmark::State& state, PairTimer& timer, FrameCounts& ours, FrameCounts& ref, Ours&& oursFrame,
                    Reference&& refFrame, Between&& betweenIterations)
{
    for (auto _ : state) {
        orb::gl::GLCallCounter counter;
        timer.ours += PairTimer::time([&] {
            oursFrame();
            glFinish();
        });
        ours.calls += counter.calls();
        ours.draws += counter.drawCalls();
        counter.restart();
        timer.ref += PairTimer::time([&] {
            refFrame();
            glFinish();
        });
        ref.calls += counter.calls();
        ref.draws += counter.drawCalls();
        betweenIterations();
    }
}

struct Vertex {
    float x, y, z;
    uint8_t r, g, b, a;
};

std::vector<Vertex> meshVertices()
{
    std::vector<Vertex> v;
    for (int i = 0; i < 32; ++i) {
        const float x = float(i % 8) * 0.2f - 0.8f, y = float(i / 8) * 0.2f - 0.8f;
        v.push_back({x, y, 0.5f, 200, 100, 50, 255});
        v.push_back({x + 0.1f, y, 0.5f, 200, 100, 50, 255});
        v.push_back({x, y + 0.1f, 0.5f, 200, 100, 50, 255});
    }
    return v;
}

// One frame through the canvas: the cache sends what changes only.
void canvasFrame(CGLCanvas& canvas, CQelVertexDescription* description, CQelVertexBuffer* buffer)
{
    canvas.beginPaint();
    canvas.setDrawMode(0);
    canvas.clear();
    canvas.setVertexDescription(description);
    canvas.setVertexBuffer(buffer);
    for (int i = 0; i < kMeshes; ++i) {
        canvas.setDepthMode(12);
        canvas.setBlendMode(i % 16 == 15 ? 1 : 0);
        canvas.setCullMode(2);
        canvas.setAlphaTestMode(0);
        canvas.setLighting(false);
        canvas.setFog(16);
        canvas.drawArraysFromBuffer(0, 0, 96);
    }
    canvas.setDrawMode(3);
    canvas.PushWindow(100, 100, 500, 400);
    canvas.PushWindow(10, 10, 200, 100);
    canvas.PopWindow();
    canvas.PopWindow();
    canvas.endPaint();
}

// The same frame with every state sent for every mesh.
void plainFrame(GLuint name)
{
    ORB_GL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < kMeshes; ++i) {
        ORB_GL(glEnable)(GL_DEPTH_TEST);
        ORB_GL(glDepthMask)(GL_TRUE);
        ORB_GL(glDepthFunc)(GL_LEQUAL);
        if (i % 16 == 15) {
            ORB_GL(glEnable)(GL_BLEND);
            ORB_GL(glBlendFunc)(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            ORB_GL(glDisable)(GL_BLEND);
        }
        ORB_GL(glEnable)(GL_CULL_FACE);
        ORB_GL(glCullFace)(GL_BACK);
        ORB_GL(glDisable)(GL_ALPHA_TEST);
        ORB_GL(glDisable)(GL_LIGHTING);
        ORB_GL(glDisable)(GL_FOG);
        ORB_GL(glBindBufferARB)(GL_ARRAY_BUFFER_ARB, name);
        ORB_GL(glVertexPointer)(3, GL_FLOAT, sizeof(Vertex), nullptr);
        ORB_GL(glColorPointer)(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(12));
        ORB_GL(glEnableClientState)(GL_VERTEX_ARRAY);
        ORB_GL(glEnableClientState)(GL_COLOR_ARRAY);
        ORB_GL(glDrawArrays)(GL_TRIANGLES, 0, 96);
    }
    ORB_GL(glBindBufferARB)(GL_ARRAY_BUFFER_ARB, 0);
    ORB_GL(glDisableClientState)(GL_VERTEX_ARRAY);
    ORB_GL(glDisableClientState)(GL_COLOR_ARRAY);
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    ORB_GL(glLoadIdentity)();
    ORB_GL(gluOrtho2D)(0.0, kWidth, kHeight, 0.0);
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
    ORB_GL(glLoadIdentity)();
    ORB_GL(glDisable)(GL_DEPTH_TEST);
    ORB_GL(glDisable)(GL_CULL_FACE);
    for (int w = 0; w < 2; ++w) {
        ORB_GL(glPushMatrix)();
        ORB_GL(glTranslatef)(100.0f, 100.0f, 0.0f);
        for (int p = 0; p < 4; ++p) {
            const GLdouble plane[4] = {p == 0 ? 1.0 : 0.0, p == 1 ? 1.0 : 0.0, 0.0, 0.0};
            ORB_GL(glEnable)(GL_CLIP_PLANE0 + p);
            ORB_GL(glClipPlane)(GL_CLIP_PLANE0 + p, plane);
        }
    }
    for (int w = 0; w < 2; ++w) {
        ORB_GL(glPopMatrix)();
        for (int p = 0; p < 4; ++p)
            ORB_GL(glDisable)(GL_CLIP_PLANE0 + p);
    }
    SDL_GL_SwapBuffers();
}

// The plain frame changes bindings and client arrays behind the canvas's
// back; they are put back to what the canvas's cache records.
void restoreCachedState()
{
    const GLArrayStateCache& cache = GLArrayStateCache::instance();
    glBindBuffer(GL_ARRAY_BUFFER, cache.getArrayBuffer());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cache.getElementBuffer());
    const GLArrayStateCache::FlagSet& arrays = cache.getCurrentArrays();
    if (arrays[0])
        glEnableClientState(GL_VERTEX_ARRAY);
    if (arrays[1])
        glEnableClientState(GL_COLOR_ARRAY);
}

void BM_GLCanvasFrame(benchmark::State& state)
{
    if (!windowOpen(state))
        return;
    QuietLog quiet;
    SwapControl control;
    qel_refptr<CGLCanvas> canvas = makeWindowCanvas(control);
    qel_refptr<CQelVertexDescription> description = canvas->createVertexDescription(sizeof(Vertex), 2);
    description->setElement(0, 0, 0, 3, 0);
    description->setElement(1, 2, 12, 4, 1);
    description->finish();
    const std::vector<Vertex> vertices = meshVertices();
    const int bytes = int(vertices.size() * sizeof(Vertex));
    qel_refptr<CQelVertexBuffer> buffer = canvas->createVertexBuffer(bytes, vertices.data(), 0, 0);
    GLuint plainBuffer = 0;
    glGenBuffers(1, &plainBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, plainBuffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STATIC_DRAW);
    restoreCachedState();

    // Warm up once so that both count a steady frame.
    canvasFrame(*canvas, description.get(), buffer.get());
    plainFrame(plainBuffer);
    restoreCachedState();
    canvasFrame(*canvas, description.get(), buffer.get());

    PairTimer timer;
    FrameCounts ours, ref;
    timeFramePairs(
        state, timer, ours, ref, [&] { canvasFrame(*canvas, description.get(), buffer.get()); },
        [&] { plainFrame(plainBuffer); }, [] { restoreCachedState(); });
    const double n = double(state.iterations());
    state.counters["gl_calls_per_frame"] = double(ours.calls) / n;
    state.counters["draw_calls_per_frame"] = double(ours.draws) / n;
    state.counters["ref_gl_calls_per_frame"] = double(ref.calls) / n;
    state.counters["ref_draw_calls_per_frame"] = double(ref.draws) / n;
    timer.report(state, 1.0);
    glDeleteBuffers(1, &plainBuffer);
}
BENCHMARK(BM_GLCanvasFrame)->Unit(benchmark::kMicrosecond);

// --- a fixed 2D scene: a background, 12 windows each with a frame, a title
// line, 40 glyphs from one atlas and an icon from a second bitmap, then a
// stretched HUD bar. Through the canvas it goes into the 384-vertex batch;
// the reference draws every primitive on its own in immediate mode and binds
// the texture of every bitmap draw, as drawing without the batch would.

constexpr int kWindows = 12;
constexpr int kGlyphs = 40;

qel_refptr<CGLBitmap> makeBenchBitmap(int size, const CVector4& colour)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(size, size, 3);
    b->fill(colour);
    return b;
}

void canvas2DFrame(CGLCanvas& canvas, CQelBitmap* atlas, CQelBitmap* icon)
{
    canvas.beginPaint();
    canvas.setDrawMode(0);
    canvas.setDrawMode(3);
    canvas.Brush()->setColor(CVector3(0.1f, 0.1f, 0.2f));
    canvas.RectangleFill(0, 0, kWidth, kHeight, di_normal());
    for (int w = 0; w < kWindows; ++w) {
        const float x = float(20 + (w % 4) * 230), y = float(20 + (w / 4) * 230);
        canvas.PushWindow(x, y, x + 220, y + 220);
        canvas.Brush()->setColor(CVector3(0.3f, 0.3f, 0.35f));
        canvas.RectangleFill(0, 0, 220, 220, di_normal());
        canvas.Line(0, 20, 220, 20);
        for (int g = 0; g < kGlyphs; ++g)
            canvas.DrawSegment(float(4 + (g % 20) * 10), float(30 + (g / 20) * 14), float((g % 8) * 8), 0, 8, 12,
                               atlas, di_alpha_combine());
        canvas.Draw(180, 180, icon, di_normal());
        canvas.PopWindow();
    }
    canvas.DrawStretch(CRect(0, 700, kWidth, 720), CRect(0, 0, 16, 16), icon, di_normal());
    canvas.endPaint();
}

void plainQuad(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2)
{
    ORB_GL(glBegin)(GL_QUADS);
    ORB_GL(glTexCoord2f)(u1, v1);
    ORB_GL(glVertex2f)(x1, y1);
    ORB_GL(glTexCoord2f)(u2, v1);
    ORB_GL(glVertex2f)(x2, y1);
    ORB_GL(glTexCoord2f)(u2, v2);
    ORB_GL(glVertex2f)(x2, y2);
    ORB_GL(glTexCoord2f)(u1, v2);
    ORB_GL(glVertex2f)(x1, y2);
    ORB_GL(glEnd)();
}

void plain2DFrame(GLuint atlas, GLuint icon)
{
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    ORB_GL(glLoadIdentity)();
    ORB_GL(gluOrtho2D)(0.0, kWidth, kHeight, 0.0);
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
    ORB_GL(glLoadIdentity)();
    ORB_GL(glDisable)(GL_DEPTH_TEST);
    ORB_GL(glDisable)(GL_CULL_FACE);
    ORB_GL(glColor4f)(0.1f, 0.1f, 0.2f, 1.0f);
    plainQuad(0, 0, kWidth, kHeight, 0, 0, 0, 0);
    for (int w = 0; w < kWindows; ++w) {
        const float x = float(20 + (w % 4) * 230), y = float(20 + (w / 4) * 230);
        ORB_GL(glPushMatrix)();
        ORB_GL(glTranslatef)(x, y, 0.0f);
        for (int p = 0; p < 4; ++p) {
            const GLdouble plane[4] = {p == 0 ? 1.0 : (p == 2 ? -1.0 : 0.0), p == 1 ? 1.0 : (p == 3 ? -1.0 : 0.0), 0.0,
                                       p < 2 ? 0.0 : 220.0};
            ORB_GL(glEnable)(GL_CLIP_PLANE0 + p);
            ORB_GL(glClipPlane)(GL_CLIP_PLANE0 + p, plane);
        }
        ORB_GL(glColor4f)(0.3f, 0.3f, 0.35f, 1.0f);
        plainQuad(0, 0, 220, 220, 0, 0, 0, 0);
        ORB_GL(glColor4f)(0.0f, 0.0f, 0.0f, 1.0f);
        ORB_GL(glBegin)(GL_LINES);
        ORB_GL(glVertex2f)(0.0f, 20.0f);
        ORB_GL(glVertex2f)(220.0f, 20.0f);
        ORB_GL(glEnd)();
        ORB_GL(glEnable)(GL_TEXTURE_2D);
        ORB_GL(glEnable)(GL_BLEND);
        ORB_GL(glBlendFunc)(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ORB_GL(glColor4f)(1.0f, 1.0f, 1.0f, 1.0f);
        for (int g = 0; g < kGlyphs; ++g) {
            ORB_GL(glBindTexture)(GL_TEXTURE_2D, atlas);
            const float gx = float(4 + (g % 20) * 10), gy = float(30 + (g / 20) * 14), u = float((g % 8) * 8) / 64.0f;
            plainQuad(gx, gy, gx + 8, gy + 12, u, 1.0f, u + 0.125f, 1.0f - 12.0f / 64.0f);
        }
        ORB_GL(glDisable)(GL_BLEND);
        ORB_GL(glBindTexture)(GL_TEXTURE_2D, icon);
        plainQuad(180, 180, 196, 196, 0, 1, 1, 0);
        ORB_GL(glDisable)(GL_TEXTURE_2D);
        ORB_GL(glPopMatrix)();
        for (int p = 0; p < 4; ++p)
            ORB_GL(glDisable)(GL_CLIP_PLANE0 + p);
    }
    ORB_GL(glEnable)(GL_TEXTURE_2D);
    ORB_GL(glBindTexture)(GL_TEXTURE_2D, icon);
    plainQuad(0, 700, kWidth, 720, 0, 1, 1, 0);
    ORB_GL(glBindTexture)(GL_TEXTURE_2D, 0);
    ORB_GL(glDisable)(GL_TEXTURE_2D);
    SDL_GL_SwapBuffers();
}

void BM_GLCanvas2DFrame(benchmark::State& state)
{
    if (!windowOpen(state))
        return;
    QuietLog quiet;
    SwapControl control;
    qel_refptr<CGLCanvas> canvas = makeWindowCanvas(control);
    qel_refptr<CGLBitmap> atlas = makeBenchBitmap(64, CVector4(1, 1, 1, 0.8f));
    qel_refptr<CGLBitmap> icon = makeBenchBitmap(16, CVector4(0.9f, 0.6f, 0.1f, 1));
    const GLuint atlasName = atlas->bindAndGetName(), iconName = icon->bindAndGetName();
    glBindTexture(GL_TEXTURE_2D, 0);

    canvas2DFrame(*canvas, atlas.get(), icon.get());
    plain2DFrame(atlasName, iconName);
    canvas2DFrame(*canvas, atlas.get(), icon.get());

    PairTimer timer;
    FrameCounts ours, ref;
    timeFramePairs(
        state, timer, ours, ref, [&] { canvas2DFrame(*canvas, atlas.get(), icon.get()); },
        [&] { plain2DFrame(atlasName, iconName); }, [] {});
    const double n = double(state.iterations());
    state.counters["gl_calls_per_frame"] = double(ours.calls) / n;
    state.counters["draw_calls_per_frame"] = double(ours.draws) / n;
    state.counters["ref_gl_calls_per_frame"] = double(ref.calls) / n;
    timer.report(state, 1.0);
    canvas->setDrawMode(0);
}
BENCHMARK(BM_GLCanvas2DFrame)->Unit(benchmark::kMicrosecond);

} // namespace
