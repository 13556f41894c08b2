// Software bitmap and canvas benchmarks, each against a reference in the same
// run:
//   pool          a canvas acquired from and given back to the thread's pool
//                 against constructing and destroying a canvas
//   half size     CBinBitmap::createHalfSize of a 512 x 512 RGBA bitmap
//                 against a plain 2 x 2 byte average of the same pixels
//   convert       createNewFormat at the same size (RGBA to BGRA) against
//                 a plain swizzle of the same bytes
//   segment       DrawSegment copying a bitmap in the canvas's own format
//                 against memcpy of the same bytes
//   stretch       DrawStretch of a 256 x 256 RGBA bitmap onto 512 x 512,
//                 bilinear with the normal blend, against pixman's bilinear
//                 scaled OVER composite of the same pixels
//   transform     the canvas's vertex transform (the fixed-function vertex
//                 program on the vertex drawer, 512 vertices) against a flat
//                 4 x 4 loop writing the same vertex layout
//   rotate        DrawRotate of a 64 x 64 bitmap against DrawStretch of the
//                 same rectangle; also counts program rebuilds per call
//   triangles     a frame of textured, depth-tested triangles (bilinear,
//                 repeating texture) drawn by the canvas's 3D path against
//                 the same frame drawn by Mesa's llvmpipe on the calling
//                 thread (timed up to glFinish; the program's main sets
//                 LP_NUM_THREADS=0 unless the caller set it); the set-up
//                 checks that both give the same picture; also reports the
//                 pixels rasterised per second of each side. Needs a display
//                 (Xvfb will do).
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/Log.h"
#include "core/Random.h"
#include "gl/GLApi.h"
#include "gl/GLTestWindow.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

namespace {

// Times both sides once per iteration and reports them through PairTimer.
template <class Ours, class Ref>
void compare(benchmark::State& state, Ours ours, Ref ref)
{
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time(ours);
        timer.ref += PairTimer::time(ref);
    }
    timer.report(state, 1.0);
}

qel_refptr<CBinBitmap> pattern(int side)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(side, side, 3);
    for (int64_t i = 0; i < b->getDataSize(); ++i)
        b->getPixels()[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    return b;
}

void BM_PoolAcquireRelease(benchmark::State& state)
{
    CObjectContainer* pool = getThreadCanvasPool();
    compare(
        state,
        [&] {
            ReferenceQelOB* c = pool->acquire();
            benchmark::ClobberMemory();
            pool->release(c);
        },
        [] {
            qel_refptr<CBinCanvas> c = new CBinCanvas(nullptr);
            benchmark::DoNotOptimize(c.get());
        });
}
BENCHMARK(BM_PoolAcquireRelease);

void BM_HalfSize(benchmark::State& state)
{
    const int side = 512;
    qel_refptr<CBinBitmap> b = pattern(side);
    // The plain average; like ours it makes a new image every time.
    auto plainHalf = [&] {
        const uint8_t* s = b->getPixels();
        const int half = side / 2;
        std::vector<uint8_t> out(static_cast<size_t>(half) * half * 4);
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 4; ++c) {
                    const size_t r0 = (size_t(2 * y) * side + 2 * x) * 4 + c;
                    const size_t r1 = r0 + size_t(side) * 4;
                    out[(size_t(y) * half + x) * 4 + c] =
                        static_cast<uint8_t>((s[r0] + s[r0 + 4] + s[r1] + s[r1 + 4] + 2) / 4);
                }
        return out;
    };
    {
        qel_refptr<CBinBitmap> half = b->createHalfSize();
        const std::vector<uint8_t> plain = plainHalf();
        if (std::memcmp(half->getPixels(), plain.data(), plain.size()) != 0) {
            state.SkipWithError("createHalfSize and the plain average differ");
            return;
        }
    }
    compare(
        state,
        [&] {
            qel_refptr<CBinBitmap> half = b->createHalfSize();
            benchmark::DoNotOptimize(half->getPixels());
        },
        [&] {
            std::vector<uint8_t> out = plainHalf();
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(BM_HalfSize);

// R, G, B, A bytes to B, G, R, A.
void swizzleRGBAtoBGRA(const uint8_t* in, uint8_t* out, size_t bytes)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        out[i + 3] = in[i + 3];
    }
}

void BM_ConvertSameSize(benchmark::State& state)
{
    const int side = 256;
    qel_refptr<CBinBitmap> b = pattern(side);
    std::vector<uint8_t> copy(static_cast<size_t>(b->getDataSize()));
    {
        // The swizzle must give the converted bitmap's bytes.
        CQelBitmap* converted = b->createNewFormat(side, side, 4);
        CBitmapLock lk;
        converted->lock(lk);
        swizzleRGBAtoBGRA(b->getPixels(), copy.data(), copy.size());
        const bool same = lk.data && std::memcmp(lk.data, copy.data(), copy.size()) == 0;
        converted->unlock(lk);
        converted->decRef();
        if (!same) {
            state.SkipWithError("the conversion and the swizzle differ");
            return;
        }
    }
    compare(
        state,
        [&] {
            CQelBitmap* converted = b->createNewFormat(side, side, 4);
            benchmark::ClobberMemory();
            if (converted)
                converted->decRef();
        },
        [&] {
            std::vector<uint8_t> out(copy.size());
            swizzleRGBAtoBGRA(b->getPixels(), out.data(), out.size());
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(BM_ConvertSameSize);

void BM_DrawSegmentSameFormat(benchmark::State& state)
{
    const int side = 512;
    qel_refptr<CBinBitmap> source = pattern(side);
    std::vector<uint8_t> surface(static_cast<size_t>(side) * side * 4);
    std::vector<uint8_t> copy(surface.size());
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    canvas->setSurface(surface.data(), side, side, side * 4, 32, 3);
    compare(
        state,
        [&] {
            canvas->DrawSegment(0, 0, 0, 0, float(side), float(side), source.get(), di_normal());
            benchmark::DoNotOptimize(surface.data());
        },
        [&] {
            std::memcpy(copy.data(), source->getPixels(), copy.size());
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BM_DrawSegmentSameFormat);

void BM_DrawStretchBilinear(benchmark::State& state)
{
    const int from = 256, to = 512;
    qel_refptr<CBinBitmap> source = pattern(from);
    std::vector<uint8_t> ours(static_cast<size_t>(to) * to * 4, 0x40);
    std::vector<uint32_t> theirs(static_cast<size_t>(to) * to, 0x40404040u);
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    canvas->setSurface(ours.data(), to, to, to * 4, 32, 3);
    DrawInfo over; // bilinear (filter on) with the normal blend over the canvas
    over.blendingmode = 1;
    // RGBA bytes in memory are pixman's a8b8g8r8 on a little-endian machine.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, from, from,
                                                   reinterpret_cast<uint32_t*>(source->getPixels()), from * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, to, to, theirs.data(), to * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(from) / to), pixman_double_to_fixed(double(from) / to));
    pixman_image_set_transform(src, &scale);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    compare(
        state,
        [&] {
            canvas->DrawStretch(CRect(0, 0, float(to), float(to)), CRect(0, 0, float(from), float(from)), source.get(),
                                over);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, to, to);
            benchmark::DoNotOptimize(theirs.data());
        });
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_DrawStretchBilinear);

void BM_SoftVertexTransform(benchmark::State& state)
{
    const int n = 512;
    std::vector<float> positions(static_cast<size_t>(n) * 3);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<float>((i * 37) % 101) / 10.0f - 5.0f;
    CBinCanvas canvas(nullptr);
    CMatrix modelView;
    const float m[16] = {0.8f, -0.6f, 0, 1.5f, 0.6f, 0.8f, 0, -2, 0, 0, 1, -7, 0, 0, 0, 1};
    std::memcpy(modelView.m, m, sizeof m);
    canvas.setModelViewMatrix(modelView);
    canvas.setShaderParameter(0, 0, 3, 12, positions.data(), n);
    QelLogSink old = qelSetLogSink([](std::string_view) {});
    canvas.prepareFixedProgram();
    qelSetLogSink(old);
    const int stride = static_cast<int>(canvas.fixedProgram().vertexOutputs.size());
    std::vector<float> flat(static_cast<size_t>(n) * stride, 0.0f);
    auto plain = [&] {
        for (int v = 0; v < n; ++v) {
            const float* p = &positions[static_cast<size_t>(v) * 3];
            float* o = &flat[static_cast<size_t>(v) * stride];
            for (int r = 0; r < 3; ++r)
                o[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
        }
    };
    canvas.transformVertices(0, n);
    plain();
    for (int v = 0; v < n; ++v)
        for (int r = 0; r < 3; ++r)
            if (std::fabs(canvas.getVertexOutput()[v * stride + r] - flat[static_cast<size_t>(v) * stride + r]) >
                1e-4f) {
                state.SkipWithError("the vertex transform and the flat loop differ");
                return;
            }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            canvas.transformVertices(0, n);
            benchmark::DoNotOptimize(canvas.getVertexOutput());
        });
        timer.ref += PairTimer::time([&] {
            plain();
            benchmark::DoNotOptimize(flat.data());
        });
    }
    timer.report(state, n);
}
BENCHMARK(BM_SoftVertexTransform);

void BM_SoftDrawRotate(benchmark::State& state)
{
    const int side = 256;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4, 0);
    CBinCanvas canvas(nullptr);
    canvas.setSurface(pixels.data(), side, side, side * 4, 32, 3);
    qel_refptr<CBinBitmap> bitmap = pattern(64);
    CValueRect whole;
    for (int i = 0; i < 8; ++i)
        whole.m_value[i] = CVector4((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, 0.0f, 0.0f);
    int rebuilds = 0;
    QelLogSink old = qelSetLogSink([&rebuilds](std::string_view line) {
        if (line.find("Pixelshader") != std::string_view::npos)
            ++rebuilds;
    });
    // The frame: an upright copy of the bitmap's first pixel at (100, 100).
    canvas.DrawRotate(CVector2(100, 100), CVector2(64, 0), CVector2(0, 64), whole, bitmap.get(), di_normal());
    if (std::memcmp(&pixels[(100 * side + 100) * 4], bitmap->getPixels(), 3) != 0) {
        qelSetLogSink(old);
        state.SkipWithError("DrawRotate did not copy the bitmap");
        return;
    }
    rebuilds = 0;
    int64_t calls = 0;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            canvas.DrawRotate(CVector2(100, 100), CVector2(64, 0), CVector2(0, 64), whole, bitmap.get(),
                              di_normal());
        });
        timer.ref += PairTimer::time([&] {
            canvas.DrawStretch(CRect(100, 100, 164, 164), CRect(0, 0, 64, 64), bitmap.get(), di_normal());
        });
        ++calls;
    }
    qelSetLogSink(old);
    timer.report(state, 1.0);
    state.counters["rebuilds_per_call"] = calls > 0 ? static_cast<double>(rebuilds) / calls : 0.0;
}
BENCHMARK(BM_SoftDrawRotate);


// The textured, depth-tested frame: kTriangles random counter-clockwise
// triangles in view space (texture coordinates 0..2), 256 x 256 pixels.
struct TriangleScene {
    static constexpr int kSide = 256;
    static constexpr int kTriangles = 48;
    static constexpr float kFocal = 1.5f;

    TriangleScene()
    {
        CQelRandom random(7);
        auto uniform = [&](float low, float high) { return low + (high - low) * random.next() / 32767.0f; };
        for (int t = 0; t < kTriangles; ++t) {
            const float cx = uniform(-3, 3), cy = uniform(-3, 3), cz = uniform(-12, -4);
            std::array<std::array<float, 5>, 3> v;
            for (auto& p : v)
                p = {cx + uniform(-2.5f, 2.5f), cy + uniform(-2.5f, 2.5f), cz + uniform(-2, 2), uniform(0, 2),
                     uniform(0, 2)};
            // Counter-clockwise on the screen (y down).
            double sx[3], sy[3];
            for (int i = 0; i < 3; ++i)
                project(v[i].data(), sx[i], sy[i]);
            double cross = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
            if (cross > 0) {
                std::swap(v[1], v[2]);
                cross = -cross;
            }
            pixels += std::fabs(cross) / 2.0; // the screen area, what is rasterised
            for (const auto& p : v) {
                positions.insert(positions.end(), {p[0], p[1], p[2]});
                uvs.insert(uvs.end(), {p[3], p[4]});
            }
        }
        const float n = 1.0f, f = 2000.0f;
        const float m[16] = {kFocal, 0, 0, 0, 0, kFocal, 0, 0, 0, 0, (f + n) / (n - f), 2 * f * n / (n - f), 0, 0, -1, 0};
        std::memcpy(projection.m, m, sizeof m);
        texels.resize(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* t = &texels[(y * 64 + x) * 4];
                t[0] = static_cast<uint8_t>(x * 4);
                t[1] = static_cast<uint8_t>(y * 4);
                t[2] = static_cast<uint8_t>(((x / 8 + y / 8) & 1) * 200 + 20);
                t[3] = 255;
            }
    }
    static void project(const float* p, double& x, double& y)
    {
        x = p[0] * kFocal / -p[2] * (kSide / 2.0) + kSide / 2.0;
        y = -p[1] * kFocal / -p[2] * (kSide / 2.0) + kSide / 2.0;
    }
    int vertexCount() const { return kTriangles * 3; }

    std::vector<float> positions, uvs;
    std::vector<uint8_t> texels;
    CMatrix projection;
    double pixels = 0.0;
};

void BM_SoftTexturedTriangles(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    testsupport::resetGLTestState();
    TriangleScene scene;
    constexpr int side = TriangleScene::kSide;

    // Ours: the fixed-function program with a replacing texture stage.
    std::vector<uint8_t> surface(static_cast<size_t>(side) * side * 4);
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    canvas->setSurface(surface.data(), side, side, side * 4, 32, 3);
    canvas->allocateDepthBuffer();
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    texture->setSize(64, 64, 3);
    std::memcpy(texture->getPixels(), scene.texels.data(), scene.texels.size());
    canvas->setViewport(0, 0, side, side);
    canvas->setProjectionMatrix(scene.projection);
    canvas->setModelViewMatrix(CMatrix());
    canvas->bindTexture(0, texture.get());
    canvas->setTextureEnvMode(0, 1);
    canvas->setShaderParameter(0, 0, 3, 12, scene.positions.data(), scene.vertexCount());
    canvas->setShaderParameter(5, 0, 2, 8, scene.uvs.data(), scene.vertexCount());
    QuietLog quiet;
    auto ours = [&] {
        canvas->clearColor();
        canvas->clearDepth();
        canvas->drawArrays(0, 0, scene.vertexCount());
    };

    // llvmpipe: the same projection moved by half a pixel (its pixel centres
    // lie at half pixels) and texture coordinates by half a texel, depth
    // test less, in the bottom-left 256 x 256 of the window.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, scene.texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glViewport(0, 0, side, side);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(1.0f / side, -1.0f / side, 0.0f);
    glMultTransposeMatrixf(scene.projection.m);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f / 64, 0.5f / 64, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, scene.positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, scene.uvs.data());
    glClearColor(0, 0, 0, 0);
    auto theirs = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, scene.vertexCount());
        glFinish();
    };
    auto restore = [&] {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
        testsupport::resetGLTestState();
    };

    // The frame: both pictures agree but along edges and where triangles cut
    // each other (the depths differ in precision): here 140 of 65536 pixels.
    ours();
    theirs();
    std::vector<uint8_t> frame(surface.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    int drawn = 0, differ = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint8_t* a = &surface[(size_t(y) * side + x) * 4];
            const uint8_t* b = &frame[(size_t(side - 1 - y) * side + x) * 4];
            drawn += a[3] != 0;
            bool same = true;
            for (int k = 0; k < 3; ++k) // the window may keep no alpha
                same = same && std::abs(int(a[k]) - int(b[k])) <= 6;
            differ += !same;
        }
    if (drawn < side * side / 4 || differ > side * side / 100) {
        restore();
        state.SkipWithError(("the canvas's and llvmpipe's frames differ in " + std::to_string(differ) +
                             " pixels (" + std::to_string(drawn) + " drawn)")
                                .c_str());
        return;
    }

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time(ours);
        timer.ref += PairTimer::time(theirs);
    }
    restore();
    timer.report(state, scene.pixels);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_Mpix_s"] = timer.ours > 0 ? scene.pixels * n / timer.ours * 1e3 : 0.0;
    state.counters["llvmpipe_Mpix_s"] = timer.ref > 0 ? scene.pixels * n / timer.ref * 1e3 : 0.0;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.counters["llvmpipe_threads"] = threads ? std::atof(threads) : 0.0;
}
BENCHMARK(BM_SoftTexturedTriangles);

} // namespace
