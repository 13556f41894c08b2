// Vertex transforms of the software engine: CSoftEngine::transformVertex
// (a virtual call per vertex, position by the current matrix and normal by
// its cached inverse) against a flat loop that applies the same two 4 x 4
// arrays to the same vertices. Both sides transform 4,096 vertices per
// iteration and must agree to float precision; reported are ours_ns, ref_ns
// and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "core/Random.h"
#include "engine/SoftEngine.h"

namespace {

constexpr int kVertices = 4096;

std::vector<S3DPoint> makeVertices()
{
    CQelRandom rng(11);
    auto f = [&rng] { return static_cast<float>(rng.next()) / 16384.0f - 1.0f; };
    std::vector<S3DPoint> v;
    for (int i = 0; i < kVertices; ++i)
        v.emplace_back(f(), f(), f(), f(), f(), f(), 0.0f, 0.0f, 0.0f, i);
    return v;
}

void flatTransform(const float* m, const float* inv, std::vector<S3DPoint>& vertices)
{
    for (S3DPoint& p : vertices) {
        const float x = p.x, y = p.y, z = p.z;
        p.x = m[0] * x + m[1] * y + m[2] * z + m[3];
        p.y = m[4] * x + m[5] * y + m[6] * z + m[7];
        p.z = m[8] * x + m[9] * y + m[10] * z + m[11];
        const float nx = p.nx, ny = p.ny, nz = p.nz;
        p.nx = inv[0] * nx + inv[4] * ny + inv[8] * nz;
        p.ny = inv[1] * nx + inv[5] * ny + inv[9] * nz;
        p.nz = inv[2] * nx + inv[6] * ny + inv[10] * nz;
    }
}

void BM_TransformVertex(benchmark::State& state)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    engine->translate(1.5f, -2.0f, 0.25f);
    engine->rotate(20.0f, 35.0f, -10.0f);
    engine->scale(1.5f, 0.75f, 2.0f);
    CMatrix m, inv;
    engine->getMatrix(&m);
    engine->getInverseMatrix(&inv);

    const std::vector<S3DPoint> source = makeVertices();
    std::vector<S3DPoint> ours = source, ref = source;
    PairTimer timer;
    for (auto _ : state) {
        ours = source;
        ref = source;
        timer.ours += PairTimer::time([&] {
            CSoftEngine& e = *engine;
            for (S3DPoint& p : ours)
                e.transformVertex(&p);
        });
        timer.ref += PairTimer::time([&] { flatTransform(m.m, inv.m, ref); });
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(ref.data());
    }
    for (int i = 0; i < kVertices; ++i) {
        const float d = std::fabs(ours[i].x - ref[i].x) + std::fabs(ours[i].y - ref[i].y) +
                        std::fabs(ours[i].z - ref[i].z) + std::fabs(ours[i].nx - ref[i].nx) +
                        std::fabs(ours[i].ny - ref[i].ny) + std::fabs(ours[i].nz - ref[i].nz);
        if (!(d < 1e-4f)) {
            state.SkipWithError(("vertex " + std::to_string(i) + " differs from the flat loop").c_str());
            return;
        }
    }
    timer.report(state, kVertices);
}
BENCHMARK(BM_TransformVertex);

} // namespace
