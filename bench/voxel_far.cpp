// Far view benchmarks, each against a reference in the same run:
//   far mesh level   COzeCreateMeshJob::executeJob building the levels of one
//                    detail (1: levels 0-3 ... 4: level 3 alone) over rolling
//                    heights, against a plain regular-grid triangulation of
//                    the same samples (one vertex per sample, two triangles
//                    per cell, no skirts, no occupancy, no water); counters
//                    triangles (ours, all levels) and ref_triangles
//   info save/load   the far data's information file saved with rotation /
//                    loaded through the inflating file stream, against zlib
//                    compress + one fwrite / one fread + uncompress of the
//                    same 458,785 bytes
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "text/TextConvert.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

class DetailController : public CWorldControllerStandIn {
public:
    int getFarMeshDetail() const override { return detail; }
    int detail = 1;
};

qel_refptr<COzeFarData> rollingFarData()
{
    qel_refptr<COzeFarData> far(new COzeFarData(CIntBox(0, 0, 0, 1024, 1024, 1024), CIVector2(0, 0), nullptr));
    far->allocateArrays();
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i) {
            const double h = 400.0 + 80.0 * std::sin(i * 0.05) * std::cos(j * 0.04);
            far->m_heights.get(i, j) = static_cast<unsigned short>(h * 16.0);
            unsigned char* n = &far->m_normals[(j * 256 + i) * 3];
            n[0] = 127;
            n[1] = 255;
            n[2] = 127;
        }
    return far;
}

struct SRefVertex {
    float p[3], n[3], uv[2];
};

// The reference: every sample of a level a vertex, two triangles per cell.
size_t gridTriangulation(const COzeFarData& far, int step, std::vector<SRefVertex>& vertices,
                         std::vector<uint32_t>& indices)
{
    const int cells = 256 / step;
    vertices.clear();
    indices.clear();
    for (int l = 0; l <= cells; ++l)
        for (int m = 0; m <= cells; ++m) {
            const int a = std::min(m * step, 255), b = std::min(l * step, 255);
            const float h = far.m_heights.get(a, b) * 65537.0f / 1048576.0f;
            const unsigned char* n = &far.m_normals[(b * 256 + a) * 3];
            vertices.push_back(SRefVertex{{0.125f + a, 0.25f + h * 0.25f, 0.125f + b},
                                          {n[0] * 0.007843138f - 1, n[1] * 0.007843138f - 1, n[2] * 0.007843138f - 1},
                                          {a / 256.0f, b / 256.0f}});
        }
    for (int l = 0; l < cells; ++l)
        for (int m = 0; m < cells; ++m) {
            const uint32_t p0 = uint32_t(l * (cells + 1) + m), p1 = p0 + 1, p3 = p0 + uint32_t(cells + 1), p2 = p3 + 1;
            indices.insert(indices.end(), {p0, p1, p3, p1, p2, p3});
        }
    return indices.size() / 3;
}

void BM_FarMeshLevels(benchmark::State& state)
{
    rememberMainThread();
    QuietLog quiet;
    DetailController controller;
    controller.detail = static_cast<int>(state.range(0));
    qel_refptr<COzeFarData> far = rollingFarData();
    PairTimer timer;
    size_t ours = 0, ref = 0;
    std::vector<SRefVertex> vertices;
    std::vector<uint32_t> indices;
    for (auto _ : state) {
        qel_refptr<COzeCreateMeshJob> job(
            new COzeCreateMeshJob(far.get(), nullptr, nullptr, nullptr, nullptr, &controller, nullptr));
        timer.ours += PairTimer::time([&] { job->executeJob(0, 0); });
        ours = 0;
        for (const auto& level : job->getLevels())
            ours += level->m_terrainIndices.size() / 3;
        timer.ref += PairTimer::time([&] {
            ref = 0;
            for (int k = controller.detail - 1; k <= 3; ++k)
                ref += gridTriangulation(*far, 1 << k, vertices, indices);
            benchmark::DoNotOptimize(indices.data());
        });
    }
    timer.report(state, 1);
    state.counters["levels"] = 4 - (controller.detail - 1);
    state.counters["triangles"] = double(ours);
    state.counters["ref_triangles"] = double(ref);
}
BENCHMARK(BM_FarMeshLevels)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

std::string scratch()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orb_bench_far";
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::vector<uint8_t> rawInfo(COzeFarData& far)
{
    std::vector<uint8_t> raw(458785);
    size_t pos = 0;
    auto put = [&](const void* p, size_t n) {
        std::memcpy(raw.data() + pos, p, n);
        pos += n;
    };
    const int32_t head[2] = {0x2312001, 21};
    put(head, 8);
    const uint8_t body = 1;
    put(&body, 1);
    const int32_t size[2] = {256, 256};
    put(size, 8);
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i)
            put(&far.m_heights.get(i, j), 2);
    put(size, 8);
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i)
            put(&far.m_reserved.get(i, j), 2);
    put(size, 8);
    put(far.m_normals.getData(), 196608);
    return raw;
}

void BM_FarInfoSave(benchmark::State& state)
{
    rememberMainThread();
    QuietLog quiet;
    qel_refptr<COzeFarData> far = rollingFarData();
    const std::string base = scratch() + "/fardatap0xp0";
    const std::string refPath = scratch() + "/reference.info";
    const std::vector<uint8_t> raw = rawInfo(*far);
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { benchmark::DoNotOptimize(far->saveFiles(fromUtf8(base))); });
        timer.ref += PairTimer::time([&] {
            uLongf length = uLongf(packed.size());
            compress(packed.data(), &length, raw.data(), uLong(raw.size()));
            FILE* f = std::fopen(refPath.c_str(), "wb");
            std::fwrite(packed.data(), 1, length, f);
            std::fclose(f);
        });
    }
    timer.report(state, 1);
}
BENCHMARK(BM_FarInfoSave)->Unit(benchmark::kMillisecond);

void BM_FarInfoLoad(benchmark::State& state)
{
    rememberMainThread();
    QuietLog quiet;
    qel_refptr<COzeFarData> far = rollingFarData();
    const std::string base = scratch() + "/fardatap0xp0";
    far->saveFiles(fromUtf8(base));
    const std::string path = base + ".info";
    std::vector<uint8_t> packed(std::filesystem::file_size(path)), raw(458785);
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { benchmark::DoNotOptimize(far->loadFiles(fromUtf8(base))); });
        timer.ref += PairTimer::time([&] {
            FILE* f = std::fopen(path.c_str(), "rb");
            const size_t n = std::fread(packed.data(), 1, packed.size(), f);
            std::fclose(f);
            uLongf length = uLongf(raw.size());
            uncompress(raw.data(), &length, packed.data(), uLong(n));
            benchmark::DoNotOptimize(raw.data());
        });
    }
    timer.report(state, 1);
}
BENCHMARK(BM_FarInfoLoad)->Unit(benchmark::kMillisecond);

} // namespace
