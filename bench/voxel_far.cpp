// Far view benchmarks, each against a reference in the same run:
//   far mesh level   COzeCreateMeshJob::executeJob building the levels of one
//                    detail (1: levels 0-3 ... 4: level 3 alone) over rolling
//                    heights (no big segment: every cell drawn), against a
//                    plain height-grid mesher with the same outputs (the
//                    level's heights as means of 2 x 2 means, one vertex per
//                    grid point, two triangles per cell, skirts round the
//                    border, water quads per segment column); the triangles
//                    of both must be the same; counters triangles (ours, all
//                    levels) and ref_triangles
//   info save/load   the far data's information file saved with rotation /
//                    loaded through the inflating file stream, against zlib
//                    compress + one fwrite / one fread + uncompress of the
//                    same 458,785 bytes
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <algorithm>
#include <array>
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

// The plain mesher of the reference: one level's terrain (vertices and
// triangles, skirts included) and water.
struct PlainLevel {
    std::vector<SFarMeshVertex> vertices, water;
    std::vector<uint32_t> indices, waterIndices;
};

void plainFarMesh(const COzeFarData& far, int detail, float waterHeight, int waterLevel,
                  std::vector<float> (&pyramid)[4], std::vector<PlainLevel>& out)
{
    // Heights in voxels, then each coarser level the mean of 2 x 2 of the
    // one below.
    pyramid[0].resize(65536);
    for (int b = 0; b < 256; ++b)
        for (int a = 0; a < 256; ++a)
            pyramid[0][size_t(b * 256 + a)] = farHeightToVoxels(far.m_heights.get(a, b));
    for (int j = 1; j <= 3; ++j) {
        const int w = 256 >> j, below = w * 2;
        pyramid[j].resize(size_t(w) * size_t(w));
        const std::vector<float>& s = pyramid[j - 1];
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(2 * y * below + 2 * x);
                pyramid[j][size_t(y * w + x)] = (s[i] + s[i + 1] + s[i + size_t(below)] + s[i + size_t(below) + 1]) * 0.25f;
            }
    }
    // The lowest height of each of the 8 x 8 segment columns.
    float lowest[64];
    for (float& l : lowest)
        l = 1024.0f;
    for (int b = 0; b < 256; ++b)
        for (int a = 0; a < 256; ++a) {
            float& l = lowest[(b / 32) * 8 + a / 32];
            l = std::min(l, pyramid[0][size_t(b * 256 + a)]);
        }
    out.clear();
    for (int k = detail - 1; k <= 3; ++k) {
        PlainLevel& level = out.emplace_back();
        const int e = 1 << k, cells = 256 >> k, side = cells + 1;
        const std::vector<float>& heights = pyramid[k];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (float(waterLevel) > lowest[r * 8 + c] || c == 7) {
                    const uint32_t w0 = uint32_t(level.water.size());
                    for (int corner = 0; corner < 4; ++corner) {
                        const int cx = c + (corner == 1 || corner == 2), rz = r + (corner >= 2);
                        SFarMeshVertex v;
                        v.position = CVector3(float(cx) * 32.0f, 0.25f + waterHeight, float(rz) * 32.0f);
                        v.normal = CVector3(0.0f, 1.0f, 0.0f);
                        v.uv = CVector2(v.position.x * 0.5f, v.position.z * 0.5f);
                        level.water.push_back(v);
                    }
                    level.waterIndices.insert(level.waterIndices.end(), {w0, w0 + 1, w0 + 2, w0 + 2, w0 + 3, w0});
                }
        level.vertices.resize(size_t(side) * size_t(side));
        for (int l = 0; l <= cells; ++l)
            for (int m = 0; m <= cells; ++m) {
                const int a = m * e, b = l * e;
                const float h = heights[size_t((std::min(b, 256 - e) >> k) * cells + (std::min(a, 256 - e) >> k))];
                const unsigned char* n = &far.m_normals[size_t(std::min(b, 255) * 256 + std::min(a, 255)) * 3];
                SFarMeshVertex& v = level.vertices[size_t(l * side + m)];
                v.position = CVector3(0.125f + float(a), 0.25f + h * 0.25f, 0.125f + float(b));
                v.normal = CVector3(n[0] * 0.007843138f - 1.0f, n[1] * 0.007843138f - 1.0f, n[2] * 0.007843138f - 1.0f);
                v.uv = CVector2(float(a) / 256.0f, float(b) / 256.0f);
            }
        auto T = [&](int m, int l) { return uint32_t(l * side + m); };
        for (int l = 0; l < cells; ++l)
            for (int m = 0; m < cells; ++m)
                level.indices.insert(level.indices.end(),
                                     {T(m, l), T(m + 1, l), T(m, l + 1), T(m + 1, l), T(m + 1, l + 1), T(m, l + 1)});
        // Skirts: the border points again, 4 units lower.
        std::vector<int> skirt(size_t(side) * size_t(side), -1);
        auto S = [&](int m, int l) {
            int& slot = skirt[size_t(l * side + m)];
            if (slot < 0) {
                SFarMeshVertex v = level.vertices[T(m, l)];
                v.position.y -= 4.0f;
                slot = int(level.vertices.size());
                level.vertices.push_back(v);
            }
            return uint32_t(slot);
        };
        auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
            level.indices.insert(level.indices.end(), {a, b, c, c, d, a});
        };
        for (int l = 0; l < cells; ++l) {
            quad(T(0, l + 1), S(0, l + 1), S(0, l), T(0, l));
            quad(T(cells, l), S(cells, l), S(cells, l + 1), T(cells, l + 1));
        }
        for (int m = 0; m < cells; ++m)
            quad(T(m, 0), S(m, 0), S(m + 1, 0), T(m + 1, 0));
        for (int m = 0; m < cells; ++m)
            quad(T(m + 1, cells), S(m + 1, cells), S(m, cells), T(m, cells));
    }
}

// Whether two triangle lists draw the same triangles (as sets: the plain
// mesher lists its skirts side by side).
bool sameTriangles(const std::vector<SFarMeshVertex>& va, const std::vector<uint32_t>& ia,
                   const std::vector<SFarMeshVertex>& vb, const std::vector<uint32_t>& ib)
{
    if (ia.size() != ib.size())
        return false;
    using Key = std::array<float, 24>;
    auto keys = [](const std::vector<SFarMeshVertex>& v, const std::vector<uint32_t>& idx) {
        std::vector<Key> out(idx.size() / 3);
        for (size_t t = 0; t < out.size(); ++t)
            for (int c = 0; c < 3; ++c)
                std::memcpy(out[t].data() + c * 8, &v[idx[t * 3 + size_t(c)]], sizeof(SFarMeshVertex));
        std::sort(out.begin(), out.end());
        return out;
    };
    return keys(va, ia) == keys(vb, ib);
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
    std::vector<float> pyramid[4];
    std::vector<PlainLevel> plain;
    qel_refptr<COzeCreateMeshJob> job;
    for (auto _ : state) {
        job = new COzeCreateMeshJob(far.get(), nullptr, nullptr, nullptr, nullptr, &controller, nullptr);
        timer.ours += PairTimer::time([&] { job->executeJob(0, 0); });
        timer.ref += PairTimer::time([&] {
            plainFarMesh(*far, controller.detail, controller.getSeaLevel(), job->getWaterLevel(), pyramid, plain);
            benchmark::DoNotOptimize(plain.data());
        });
    }
    timer.report(state, 1);
    ours = ref = 0;
    bool same = job->getLevels().size() == plain.size();
    for (size_t i = 0; i < plain.size() && same; ++i) {
        const CHeightMapCreator& level = *job->getLevels()[i];
        ours += level.m_terrainIndices.size() / 3;
        ref += plain[i].indices.size() / 3;
        same = sameTriangles(level.m_terrainVertices, level.m_terrainIndices, plain[i].vertices, plain[i].indices) &&
               sameTriangles(level.m_waterVertices, level.m_waterIndices, plain[i].water, plain[i].waterIndices);
    }
    state.counters["levels"] = 4 - (controller.detail - 1);
    state.counters["triangles"] = double(ours);
    state.counters["ref_triangles"] = double(ref);
    if (!same)
        state.SkipWithError("the far mesh and the plain mesher differ");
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
