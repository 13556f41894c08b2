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
//   map job         COzeCreateMapJob::executeJob over the 8 x 8 column
//                   records of a big segment (rolling ground, a lake, four
//                   far materials), against a plain loop over the copied
//                   cells already unpacked into one flat array (heights,
//                   colours with the water blend, normals, light, rows
//                   upside down into a float image); the pixels of both must
//                   agree within one level; per big segment
//   texture job     COzeCreateMeshTextureJob::executeJob over the same
//                   records, against the plain loop of the far heights,
//                   normals and colours; heights and normal bytes must be
//                   equal; per big segment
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
#include <memory>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "containers/Array2D.h"
#include "containers/ZipArray.h"
#include "core/QelOB.h"
#include "resource/BitmapReference.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarImageJobs.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/storage/FarMaterialPalette.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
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

// This process's own folder for the far files: a fixed name under the shared
// temporary folder would be rewritten by another benchmark run meanwhile.
std::string scratch()
{
    static const testsupport::TempFolder folder;
    return folder.path();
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

// --- the image jobs of one big segment

// Four far materials; 70 (the water's) past them clamps to the last.
class PaletteController : public CWorldControllerStandIn {
public:
    int getFarMaterialCount() const override { return 4; }
    CVector4 getFarMaterialColour(int material, int x, int z) const override
    {
        const float v = float((x + 3 * z) % 32) / 64.0f;
        return CVector4(0.2f + 0.2f * float(material), 0.5f - v, 0.3f + v, 1.0f);
    }
};

// A big segment whose 64 column records hold rolling ground with a lake;
// cells also kept flat, (global x, global z) at x * 1024 + z.
struct FarSegment {
    PaletteController controller;
    qel_refptr<COzeVoxelStorage> storage;
    std::vector<TGenerationInfo> cells = std::vector<TGenerationInfo>(size_t(1024) * 1024);

    FarSegment()
    {
        rememberMainThread();
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        if (!storage->isValid())
            return;
        storage->createBigSegment(CIVector2(0, 0));
        for (int cz = 0; cz < 8; ++cz)
            for (int cx = 0; cx < 8; ++cx) {
                ZipArray2D<TGenerationInfo>& grid = storage->getSegmentData(CIVector2(cx, cz))->m_cells;
                grid.setSize(128, 128);
                for (int x = 0; x < 128; ++x)
                    for (int z = 0; z < 128; ++z) {
                        const int gx = cx * 128 + x, gz = cz * 128 + z;
                        TGenerationInfo c{};
                        const int top = int(300.0 + 60.0 * std::sin(gx * 0.011) * std::cos(gz * 0.007));
                        c.setTopHeight(uint32_t(top));
                        c.setWaterHeight(top < 280 ? 280u : 0u);
                        c.setSurface(1, uint32_t((gx / 96 + gz / 64) % 5));
                        grid.get(x, z) = c;
                        cells[size_t(gx) * 1024 + size_t(gz)] = c;
                    }
                grid.compress();
            }
    }
    COzeFarData* far() const { return storage->getRoot()->getFarDataEntry(CIVector2(0, 0)); }
    const TGenerationInfo& at(int gx, int gz) const { return cells[size_t(gx) * 1024 + size_t(gz)]; }
};

CVector3 plainNormal(float h, float r, float l, float f, float b)
{
    auto cross = [](const CVector3& a, const CVector3& c) {
        return CVector3(a.y * c.z - a.z * c.y, a.z * c.x - a.x * c.z, a.x * c.y - a.y * c.x);
    };
    auto unit = [](const CVector3& v) {
        const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return n >= 0.00001f ? CVector3(v.x / n, v.y / n, v.z / n) : v;
    };
    const CVector3 R(1, r - h, 0), L(-1, l - h, 0), F(0, f - h, 1), B(0, b - h, -1);
    const CVector3 a = unit(cross(L, F)), c = unit(cross(B, L)), d = unit(cross(R, B)), e = unit(cross(F, R));
    return unit(CVector3(a.x + c.x + d.x + e.x, a.y + c.y + d.y + e.y, a.z + c.z + d.z + e.z));
}

// The map of the plain loop: float RGB, rows upside down.
void plainMap(const FarSegment& s, const CFarMaterialPalette& palette, std::vector<float>& heights,
              std::vector<CVector4>& image)
{
    heights.assign(65536, 0.0f);
    for (int pz = 0; pz < 256; ++pz)
        for (int px = 0; px < 256; ++px) {
            float sum = 0.0f;
            for (int b = 0; b < 4; ++b)
                for (int a = 0; a < 4; ++a) {
                    const TGenerationInfo& c = s.at(px * 4 + a, pz * 4 + b);
                    sum += float(std::max(c.topHeight(), c.waterHeight()));
                }
            heights[size_t(pz) * 256 + size_t(px)] = sum * 0.0625f;
        }
    auto H = [&](int x, int z) { return heights[size_t(std::clamp(z, 0, 255)) * 256 + size_t(std::clamp(x, 0, 255))]; };
    const CVector4 water(0.1f, 0.2f, 0.5f, 1.0f); // no material 70 in this table
    image.assign(65536, CVector4());
    for (int pz = 0; pz < 256; ++pz)
        for (int px = 0; px < 256; ++px) {
            CVector4 colour(0, 0, 0, 0);
            for (int b = 0; b < 4; ++b)
                for (int a = 0; a < 4; ++a) {
                    const TGenerationInfo& c = s.at(px * 4 + a, pz * 4 + b);
                    CVector4 m = palette.getColour(int(c.farMaterial()), px, pz);
                    if (c.topHeight() < c.waterHeight()) {
                        const float w =
                            std::clamp(float(c.waterHeight() - c.topHeight()) * 0.0625f * 0.7f + 0.3f, 0.0f, 1.0f);
                        m = CVector4(m.x + w * (water.x - m.x), m.y + w * (water.y - m.y), m.z + w * (water.z - m.z), 1);
                    }
                    colour = CVector4(colour.x + m.x, colour.y + m.y, colour.z + m.z, 0);
                }
            const CVector3 n = plainNormal(H(px, pz), H(px + 1, pz), H(px - 1, pz), H(px, pz + 1), H(px, pz - 1));
            const float light = n.x * -0.40824828f + n.y * 0.81649655f + n.z * -0.40824828f;
            const float b = light < 0.0f ? 0.5f : 0.5f * light + 0.5f;
            image[size_t(255 - pz) * 256 + size_t(px)] =
                CVector4(b * colour.x / 16.0f, b * colour.y / 16.0f, b * colour.z / 16.0f, 1.0f);
        }
}

// Pixels of the bitmap further than one level from the plain image.
int differentPixels(CQelBitmap* bitmap, const std::vector<CVector4>& image)
{
    if (!bitmap)
        return 65536;
    Array2D<CVector4> pixels;
    bitmap->getAsArrayVec(pixels, nullptr);
    int wrong = 0;
    for (int row = 0; row < 256; ++row)
        for (int x = 0; x < 256; ++x) {
            const CVector4 a = pixels.get(x, row), b = image[size_t(row) * 256 + size_t(x)];
            wrong += std::abs(a.x - b.x) > 1.5f / 255.0f || std::abs(a.y - b.y) > 1.5f / 255.0f ||
                             std::abs(a.z - b.z) > 1.5f / 255.0f
                         ? 1
                         : 0;
        }
    return wrong;
}

// Times the job that make starts on the segment's far data against the
// reference, then counts what differs between the last job (after its
// finishJob) and the reference's results (check).
template <class Job, class Make, class Reference, class Check>
void timeImageJob(benchmark::State& state, Make make, Reference reference, Check check)
{
    QuietLog quiet;
    // The one voxel world of the process while it lives.
    FarSegment segment;
    if (!segment.storage->isValid()) {
        state.SkipWithError("another voxel world exists");
        return;
    }
    const std::shared_ptr<const CFarMaterialPalette> palette = segment.controller.getFarMaterialPalette();
    PairTimer timer;
    qel_refptr<Job> job;
    for (auto _ : state) {
        job = nullptr;
        job = make(*segment.far());
        timer.ours += PairTimer::time([&] { job->executeJob(0, 0); });
        timer.ref += PairTimer::time([&] { reference(segment, *palette); });
    }
    job->finishJob();
    const int wrong = check(*job, *segment.far());
    job = nullptr;
    timer.report(state, 1);
    state.counters["ms_per_segment"] = timer.ours / double(state.iterations()) / 1e6;
    state.counters["different_pixels"] = wrong;
    if (wrong)
        state.SkipWithError("the job and the plain loop differ");
}

void BM_FarMapJob(benchmark::State& state)
{
    std::vector<float> heights;
    std::vector<CVector4> image;
    timeImageJob<COzeCreateMapJob>(
        state, [](COzeFarData& far) { return far.createMapJob(); },
        [&](const FarSegment& segment, const CFarMaterialPalette& palette) {
            plainMap(segment, palette, heights, image);
            benchmark::DoNotOptimize(image.data());
        },
        [&](COzeCreateMapJob&, COzeFarData& far) { return differentPixels(far.m_mapImage->getBitmap(), image); });
}
BENCHMARK(BM_FarMapJob)->Unit(benchmark::kMillisecond);

// The far heights, normals and colours of the plain loop.
void plainMeshTexture(const FarSegment& segment, const CFarMaterialPalette& palette,
                      std::vector<unsigned short>& heights, std::vector<unsigned char>& normals,
                      std::vector<CVector4>& image)
{
    for (int Z = 0; Z < 256; ++Z)
        for (int X = 0; X < 256; ++X) {
            int sum = 0;
            CVector4 colour(0, 0, 0, 0);
            for (int b = 0; b < 4; ++b)
                for (int a = 0; a < 4; ++a) {
                    const TGenerationInfo& c = segment.at(X * 4 + a, Z * 4 + b);
                    sum += int(c.topHeight());
                    const CVector4 m = palette.getColour(int(c.farMaterial()), X, Z);
                    colour = CVector4(colour.x + m.x, colour.y + m.y, colour.z + m.z, 0);
                }
            heights[size_t(Z) * 256 + size_t(X)] = uint16_t(std::clamp(int(double(sum) / 16.0 * 65535.0 / 4096.0), 0, 65535));
            image[size_t(255 - Z) * 256 + size_t(X)] = CVector4(colour.x / 16.0f, colour.y / 16.0f, colour.z / 16.0f, 1.0f);
        }
    auto h = [&](int x, int z) {
        return farHeightToVoxels(heights[size_t(std::clamp(z, 0, 255)) * 256 + size_t(std::clamp(x, 0, 255))]);
    };
    for (int Z = 0; Z < 256; ++Z)
        for (int X = 0; X < 256; ++X) {
            const CVector3 n = plainNormal(h(X, Z), h(X + 1, Z), h(X - 1, Z), h(X, Z + 1), h(X, Z - 1));
            unsigned char* out = &normals[(size_t(Z) * 256 + size_t(X)) * 3];
            const float c[3] = {n.x, n.y, n.z};
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::clamp(int((c[k] + 1.0f) * 127.5f), 0, 255));
        }
}

void BM_FarMeshTextureJob(benchmark::State& state)
{
    std::vector<unsigned short> heights(65536);
    std::vector<unsigned char> normals(65536 * 3);
    std::vector<CVector4> image(65536);
    timeImageJob<COzeCreateMeshTextureJob>(
        state, [](COzeFarData& far) { return far.createMeshTextureJob(); },
        [&](const FarSegment& segment, const CFarMaterialPalette& palette) {
            plainMeshTexture(segment, palette, heights, normals, image);
            benchmark::DoNotOptimize(normals.data());
        },
        [&](COzeCreateMeshTextureJob& job, COzeFarData& far) {
            const int differs = job.m_heights == heights && job.m_normals == normals ? 0 : 1;
            return differentPixels(far.m_meshTexture->getBitmap(), image) + differs;
        });
}
BENCHMARK(BM_FarMeshTextureJob)->Unit(benchmark::kMillisecond);

} // namespace
