// Reading a terrain segment file (format number, 131 x 131 heights, the two
// run-length coded grids, origin and elements) with CTerrainSegment::readFile
// against one fread of the same file into a buffer. The file mixes repeat
// and copy runs as a real segment does (smooth heights, a banded second grid,
// layer records with scattered holes). ratio = fread / ours.
// The fread decodes nothing: a cost unit, not a competitor, hence "CostUnit"
// in the name.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/RefPtr.h"
#include "scenegraph/Terrain.h"
#include "text/TextConvert.h"

namespace {

std::string scratchFile()
{
    const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/orb_bench_terrain_" + std::to_string(getpid()) + ".terr";
}

void put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }

// Repeat runs for three or more equal values, copy runs otherwise.
void runs(std::string& out, const std::vector<std::string>& values)
{
    size_t i = 0;
    while (i < values.size()) {
        size_t j = i;
        while (j < values.size() && j - i < 127 && values[j] == values[i])
            ++j;
        if (j - i >= 3) {
            out += char(0x80 | (j - i));
            out += values[i];
            i = j;
            continue;
        }
        size_t k = i;
        while (k < values.size() && k - i < 127 &&
               !(k + 2 < values.size() && values[k] == values[k + 1] && values[k] == values[k + 2]))
            ++k;
        k = std::max(k, i + 1);
        out += char(k - i);
        for (size_t m = i; m < k; ++m)
            out += values[m];
        i = k;
    }
}

std::string segmentFile()
{
    std::string out;
    const int32_t format = 1;
    const uint32_t stamp = 1;
    put(out, &format, 4);
    put(out, &stamp, 4);
    for (int z = -1; z < 130; ++z)
        for (int x = -1; x < 130; ++x) {
            const float h = 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f);
            put(out, &h, 4);
        }
    std::vector<std::string> grid, layers;
    for (int k = 0; k < CTerrainSegment::kGridValues; ++k) {
        const float v = float((k / 40) % 4);
        grid.emplace_back(reinterpret_cast<const char*>(&v), 4);
    }
    for (int k = 0; k < CTerrainSegment::kLayerRecords; ++k) {
        char rec[8] = {1, 2, 3, char(k % 997 == 0 ? 1 : 0), char((k / 300) % 3), 0, 0, 0};
        layers.emplace_back(rec, 8);
    }
    runs(out, grid);
    runs(out, layers);
    const int32_t tail[4] = {0, 0, 0, 0};
    put(out, tail, sizeof tail);
    return out;
}

void BM_TerrainSegmentRead_CostUnitFread(benchmark::State& state)
{
    QuietLog quiet;
    const std::string path = scratchFile();
    const std::string bytes = segmentFile();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const CQelString wide = fromUtf8(path);
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    std::vector<char> buffer(bytes.size());
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            qel_refptr<CTerrainSegment> segment = new CTerrainSegment(nullptr, terrain.get());
            if (segment->readFile(wide, true) != 0)
                state.SkipWithError("the segment did not read");
            benchmark::DoNotOptimize(segment->getHeight(64, 64));
        });
        timer.ref += PairTimer::time([&] {
            std::vector<char> copy(bytes.size()); // the segment allocates its grids too
            if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
                benchmark::DoNotOptimize(std::fread(copy.data(), 1, copy.size(), f));
                std::fclose(f);
            }
            benchmark::DoNotOptimize(copy.data());
        });
    }
    timer.report(state, 1);
    state.counters["file_bytes"] = double(bytes.size());
    std::filesystem::remove(path);
}
BENCHMARK(BM_TerrainSegmentRead_CostUnitFread)->Unit(benchmark::kMicrosecond);

} // namespace
