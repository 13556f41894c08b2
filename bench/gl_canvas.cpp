// The OpenGL canvas's state cache at work: one fixed frame (a 3D pass that
// sets the same render state for every one of 64 meshes drawn from a buffer
// object, then a 2D pass with nested windows) drawn through CGLCanvas, and
// the same frame as plain OpenGL calls that send every state every time,
// under the same projection, model-view matrix and viewport as the canvas's
// 3D mode. The set-up draws one frame of each into the back buffer and stops
// with an error unless both give the same pixels (and the meshes cover part
// of the window). Reported per frame: OpenGL calls and draw calls counted at
// the call seam (independent of the machine), and the time of both with
// ratio = reference / ours (above 1: ours is faster).
// A second benchmark does the same for a fixed 2D scene (windows of glyphs,
// fills, lines and bitmaps) drawn through the 2D batch, against what one
// writes by hand for such a scene: every primitive of the frame in client-side
// vertex arrays, the bitmaps in one texture atlas, drawn with four calls
// (fills, lines, opaque bitmaps, blended glyphs); the set-up checks that both
// show the same picture. It also reports drawing the same primitives one by one in
// immediate mode (ratio_immediate), which is what the batch saves.
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include <SDL/SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "canvas/PenBrush.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestWindow.h"
#include "gl/PaintControl.h"
#include "gl/texture/GLBitmap.h"
#include "vertex/VertexDescription.h"

namespace {

constexpr int kWidth = testsupport::kGLTestWidth;
constexpr int kHeight = testsupport::kGLTestHeight;
constexpr int kMeshes = 64;

// The canvas's frame ends with a swap through its paint control; the pixel
// check turns the swap off to read the frame back.
struct SwapControl : COpenGLPaintControl {
    bool present = true;
    void presentFrame() override
    {
        if (present)
            SDL_GL_SwapBuffers();
    }
};

// The back buffer's pixels (RGBA rows, bottom first).
std::vector<uint8_t> readBackBuffer()
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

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

// The canvas's 3D view: what its draw mode 0 loads, read back once.
struct View3D {
    GLfloat projection[16];
    GLfloat modelView[16];
    GLint viewport[4];
};

View3D canvasView(CGLCanvas& canvas)
{
    View3D v;
    canvas.setDrawMode(0);
    glGetFloatv(GL_PROJECTION_MATRIX, v.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, v.modelView);
    glGetIntegerv(GL_VIEWPORT, v.viewport);
    canvas.setDrawMode(3);
    return v;
}

// The same frame with every state sent for every mesh, under the canvas's
// 3D view.
void plainFrame(GLuint name, const View3D& view, bool present = true)
{
    ORB_GL(glViewport)(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    ORB_GL(glLoadMatrixf)(view.projection);
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
    ORB_GL(glLoadMatrixf)(view.modelView);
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
    if (present)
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
    if (!openBenchGLWindow(state))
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
    const View3D view = canvasView(*canvas);

    // Warm up once so that both count a steady frame.
    canvasFrame(*canvas, description.get(), buffer.get());
    plainFrame(plainBuffer, view);
    restoreCachedState();

    // Both must draw the same pixels, and the meshes must cover part of the
    // window (a reference that rasterises nothing measures nothing).
    control.present = false;
    canvasFrame(*canvas, description.get(), buffer.get());
    const std::vector<uint8_t> oursPixels = readBackBuffer();
    plainFrame(plainBuffer, view, false);
    const std::vector<uint8_t> refPixels = readBackBuffer();
    restoreCachedState();
    control.present = true;
    size_t differ = 0, covered = 0;
    for (size_t i = 0; i < oursPixels.size(); i += 4) {
        differ += std::memcmp(&oursPixels[i], &refPixels[i], 4) != 0;
        covered += std::memcmp(&oursPixels[i], &oursPixels[0], 4) != 0;
    }
    if (differ != 0 || covered < oursPixels.size() / 4 / 100) {
        state.SkipWithError(("the canvas frame and the reference frame differ: " + std::to_string(differ) +
                             " pixels differ, " + std::to_string(covered) + " pixels covered")
                                .c_str());
        glDeleteBuffers(1, &plainBuffer);
        return;
    }
    state.counters["covered_pixels"] = double(covered);
    canvasFrame(*canvas, description.get(), buffer.get());

    PairTimer timer;
    FrameCounts ours, ref;
    timeFramePairs(
        state, timer, ours, ref, [&] { canvasFrame(*canvas, description.get(), buffer.get()); },
        [&] { plainFrame(plainBuffer, view); }, [] { restoreCachedState(); });
    // The hand-written frames turned client arrays off behind the canvas's
    // cache: later canvases would draw without them.
    restoreCachedState();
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
// stretched HUD bar. Through the canvas it goes into the 384-vertex batch.

constexpr int kWindows = 12;
constexpr int kGlyphs = 40;

qel_refptr<CGLBitmap> makeBenchBitmap(int size, const CVector4& colour)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(size, size, 3);
    b->fill(colour);
    return b;
}

float windowX(int w) { return float(20 + (w % 4) * 230); }
float windowY(int w) { return float(20 + (w / 4) * 230); }
float glyphX(int g) { return float(4 + (g % 20) * 10); }
float glyphY(int g) { return float(30 + (g / 20) * 14); }

void canvas2DFrame(CGLCanvas& canvas, CQelBitmap* atlas, CQelBitmap* icon)
{
    canvas.beginPaint();
    canvas.setDrawMode(0);
    canvas.setDrawMode(3);
    canvas.Brush()->setColor(CVector3(0.1f, 0.1f, 0.2f));
    canvas.RectangleFill(0, 0, kWidth, kHeight, di_normal());
    for (int w = 0; w < kWindows; ++w) {
        const float x = windowX(w), y = windowY(w);
        canvas.PushWindow(x, y, x + 220, y + 220);
        canvas.Brush()->setColor(CVector3(0.3f, 0.3f, 0.35f));
        canvas.RectangleFill(0, 0, 220, 220, di_normal());
        canvas.Line(0, 20, 220, 20);
        for (int g = 0; g < kGlyphs; ++g)
            canvas.DrawSegment(glyphX(g), glyphY(g), float((g % 8) * 8), 0, 8, 12, atlas, di_alpha_combine());
        canvas.Draw(180, 180, icon, di_normal());
        canvas.PopWindow();
    }
    canvas.DrawStretch(CRect(0, 700, kWidth, 720), CRect(0, 0, 16, 16), icon, di_normal());
    canvas.endPaint();
}

// The state both hand-written 2D frames start from, whatever the canvas left.
void setPlain2DState()
{
    ORB_GL(glActiveTexture)(GL_TEXTURE0);
    ORB_GL(glClientActiveTexture)(GL_TEXTURE0);
    ORB_GL(glDisable)(GL_TEXTURE_2D);
    ORB_GL(glDisable)(GL_BLEND);
    ORB_GL(glDisable)(GL_ALPHA_TEST);
    ORB_GL(glDisable)(GL_DEPTH_TEST);
    ORB_GL(glDisable)(GL_CULL_FACE);
    ORB_GL(glDisable)(GL_LIGHTING);
    ORB_GL(glDisable)(GL_FOG);
}

// The scene drawn the way one writes it by hand: one 128 x 64 atlas texture
// (the 64 x 64 glyph page at the left, the icon's colour over 64..95 x 0..31),
// every primitive of the frame written into client-side vertex arrays and
// drawn with four calls: the fills and the lines without texture, the
// opaque bitmaps, then the blended glyphs.
class AtlasScene {
public:
    AtlasScene()
    {
        std::vector<uint8_t> texels(128 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                uint8_t* t = &texels[size_t(y * 128 + x) * 4];
                const std::array<uint8_t, 4> glyph = {255, 255, 255, 204}, icon = {230, 153, 26, 255},
                                             none = {0, 0, 0, 0};
                const auto& c = x < 64 ? glyph : (x < 96 && y < 32 ? icon : none);
                std::memcpy(t, c.data(), 4);
            }
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~AtlasScene() { glDeleteTextures(1, &m_texture); }
    AtlasScene(const AtlasScene&) = delete;
    AtlasScene& operator=(const AtlasScene&) = delete;

    void frame(bool present = true)
    {
        m_fills.clear();
        m_opaque.clear();
        m_lines.clear();
        m_glyphs.clear();
        const std::array<uint8_t, 4> background = {26, 26, 51, 255}, window = {77, 77, 89, 255},
                                     black = {0, 0, 0, 255}, white = {255, 255, 255, 255};
        // Texture coordinates: u over 128 texels, v over 64 (row 0 first).
        quad(m_fills, 0, 0, kWidth, kHeight, 0, 0, 0, 0, background);
        for (int w = 0; w < kWindows; ++w) {
            const float x = windowX(w), y = windowY(w);
            quad(m_fills, x, y, x + 220, y + 220, 0, 0, 0, 0, window);
            m_lines.push_back({x, y + 20, 0, 0, black});
            m_lines.push_back({x + 220, y + 20, 0, 0, black});
            for (int g = 0; g < kGlyphs; ++g) {
                const float gx = x + glyphX(g), gy = y + glyphY(g), u = float((g % 8) * 8) / 128;
                quad(m_glyphs, gx, gy, gx + 8, gy + 12, u, 0, u + 8.0f / 128, 12.0f / 64, white);
            }
            quad(m_opaque, x + 180, y + 180, x + 196, y + 196, 72.0f / 128, 8.0f / 64, 88.0f / 128, 24.0f / 64,
                 white);
        }
        quad(m_opaque, 0, 700, kWidth, 720, 72.0f / 128, 8.0f / 64, 88.0f / 128, 24.0f / 64, white);

        ORB_GL(glMatrixMode)(GL_PROJECTION);
        ORB_GL(glLoadIdentity)();
        ORB_GL(gluOrtho2D)(0.0, kWidth, kHeight, 0.0);
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
        ORB_GL(glLoadIdentity)();
        setPlain2DState();
        ORB_GL(glEnableClientState)(GL_VERTEX_ARRAY);
        ORB_GL(glEnableClientState)(GL_TEXTURE_COORD_ARRAY);
        ORB_GL(glEnableClientState)(GL_COLOR_ARRAY);
        draw(m_fills, GL_QUADS);
        draw(m_lines, GL_LINES);
        ORB_GL(glEnable)(GL_TEXTURE_2D);
        ORB_GL(glBindTexture)(GL_TEXTURE_2D, m_texture);
        draw(m_opaque, GL_QUADS);
        ORB_GL(glEnable)(GL_BLEND);
        ORB_GL(glBlendFunc)(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draw(m_glyphs, GL_QUADS);
        ORB_GL(glDisable)(GL_BLEND);
        ORB_GL(glDisableClientState)(GL_VERTEX_ARRAY);
        ORB_GL(glDisableClientState)(GL_TEXTURE_COORD_ARRAY);
        ORB_GL(glDisableClientState)(GL_COLOR_ARRAY);
        ORB_GL(glBindTexture)(GL_TEXTURE_2D, 0);
        ORB_GL(glDisable)(GL_TEXTURE_2D);
        if (present)
            SDL_GL_SwapBuffers();
    }

private:
    struct V {
        float x, y, u, v;
        std::array<uint8_t, 4> rgba;
    };
    static void quad(std::vector<V>& out, float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                     float v2, const std::array<uint8_t, 4>& c)
    {
        out.push_back({x1, y1, u1, v1, c});
        out.push_back({x2, y1, u2, v1, c});
        out.push_back({x2, y2, u2, v2, c});
        out.push_back({x1, y2, u1, v2, c});
    }
    static void draw(const std::vector<V>& v, GLenum mode)
    {
        ORB_GL(glVertexPointer)(2, GL_FLOAT, sizeof(V), &v[0].x);
        ORB_GL(glTexCoordPointer)(2, GL_FLOAT, sizeof(V), &v[0].u);
        ORB_GL(glColorPointer)(4, GL_UNSIGNED_BYTE, sizeof(V), v[0].rgba.data());
        ORB_GL(glDrawArrays)(mode, 0, GLsizei(v.size()));
    }

    GLuint m_texture = 0;
    std::vector<V> m_fills, m_opaque, m_lines, m_glyphs;
};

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

// Every primitive on its own in immediate mode, each window clipped by four
// planes, the texture bound when it changes: drawing without a batch.
void immediate2DFrame(GLuint atlas, GLuint icon, bool present = true)
{
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    ORB_GL(glLoadIdentity)();
    ORB_GL(gluOrtho2D)(0.0, kWidth, kHeight, 0.0);
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
    ORB_GL(glLoadIdentity)();
    setPlain2DState();
    ORB_GL(glColor4f)(0.1f, 0.1f, 0.2f, 1.0f);
    plainQuad(0, 0, kWidth, kHeight, 0, 0, 0, 0);
    for (int w = 0; w < kWindows; ++w) {
        ORB_GL(glPushMatrix)();
        ORB_GL(glTranslatef)(windowX(w), windowY(w), 0.0f);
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
        ORB_GL(glBindTexture)(GL_TEXTURE_2D, atlas);
        for (int g = 0; g < kGlyphs; ++g) {
            const float gx = glyphX(g), gy = glyphY(g), u = float((g % 8) * 8) / 64.0f;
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
    if (present)
        SDL_GL_SwapBuffers();
}

void BM_GLCanvas2DFrame(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    SwapControl control;
    qel_refptr<CGLCanvas> canvas = makeWindowCanvas(control);
    qel_refptr<CGLBitmap> atlas = makeBenchBitmap(64, CVector4(1, 1, 1, 0.8f));
    qel_refptr<CGLBitmap> icon = makeBenchBitmap(16, CVector4(0.9f, 0.6f, 0.1f, 1));
    const GLuint atlasName = atlas->bindAndGetName(), iconName = icon->bindAndGetName();
    glBindTexture(GL_TEXTURE_2D, 0);
    AtlasScene scene;

    canvas2DFrame(*canvas, atlas.get(), icon.get());
    scene.frame();
    immediate2DFrame(atlasName, iconName);
    // The hand-written frame must show the same scene: at most one pixel in
    // a hundred may differ by more than a rounding step (the atlas is
    // filtered where the canvas's bitmaps are not, lines end differently).
    control.present = false;
    canvas2DFrame(*canvas, atlas.get(), icon.get());
    const std::vector<uint8_t> oursPixels = readBackBuffer();
    glClearColor(1, 0, 1, 1); // a reference that draws nothing shows magenta
    glClear(GL_COLOR_BUFFER_BIT);
    scene.frame(false);
    const std::vector<uint8_t> refPixels = readBackBuffer();
    restoreCachedState();
    control.present = true;
    size_t differ = 0;
    for (size_t i = 0; i < oursPixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(oursPixels[i + c]) - int(refPixels[i + c])) > 2) {
                ++differ;
                break;
            }
    if (differ > oursPixels.size() / 4 / 100) {
        state.SkipWithError(("the canvas and the hand-written 2D frame differ in " + std::to_string(differ) + " pixels")
                                .c_str());
        return;
    }
    state.counters["differing_pixels"] = double(differ);
    canvas2DFrame(*canvas, atlas.get(), icon.get());

    PairTimer timer;
    FrameCounts ours, ref;
    double immediate = 0;
    timeFramePairs(
        state, timer, ours, ref, [&] { canvas2DFrame(*canvas, atlas.get(), icon.get()); }, [&] { scene.frame(); },
        [&] {
            immediate += PairTimer::time([&] {
                immediate2DFrame(atlasName, iconName);
                glFinish();
            });
        });
    // The hand-written frames turned client arrays off behind the canvas's
    // cache: later canvases would draw without them.
    restoreCachedState();
    const double n = double(state.iterations());
    state.counters["gl_calls_per_frame"] = double(ours.calls) / n;
    state.counters["draw_calls_per_frame"] = double(ours.draws) / n;
    state.counters["ref_gl_calls_per_frame"] = double(ref.calls) / n;
    state.counters["ref_draw_calls_per_frame"] = double(ref.draws) / n;
    state.counters["immediate_ns"] = immediate / n;
    state.counters["ratio_immediate"] = timer.ours > 0 ? immediate / timer.ours : 0;
    timer.report(state, 1.0);
    canvas->setDrawMode(0);
}
BENCHMARK(BM_GLCanvas2DFrame)->Unit(benchmark::kMicrosecond);

} // namespace
