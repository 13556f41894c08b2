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
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "core/Log.h"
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

} // namespace
