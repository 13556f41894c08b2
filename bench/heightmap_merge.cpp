// The height-map world's merge: three pictures of one size (height,
// vegetation, climate) decoded and their red channels merged, mirrored, into
// one RGBA base image (mergeHeightMapImages), against FreeImage decoding the
// same three files alone, one after the other. RGB PNGs with a pattern that
// does not compress away. Reported: ours_ns, ref_ns, ratio = ref / ours, and
// the peak resident memory each side adds (ours_peak_mb, ref_peak_mb; the
// kernel's high-water mark, reset before each side). The reference does less
// work (no conversion, no merge): a cost unit.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <FreeImage.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "menu/OstrelCreateFromImage.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

std::string makePicture(const std::string& folder, int side, int seed)
{
    const std::string path = folder + "/source" + std::to_string(seed) + ".png";
    FIBITMAP* image = FreeImage_Allocate(side, side, 24);
    for (int y = 0; y < side; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < side; ++x) {
            row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 7 + y * seed);
            row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y * 3 ^ x);
            row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>((x * y) >> 3);
        }
    }
    FreeImage_Save(FIF_PNG, image, path.c_str(), PNG_Z_BEST_SPEED);
    FreeImage_Unload(image);
    return path;
}

// Resets the resident-memory high-water mark; the resident size now.
double resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    std::string key;
    double value = 0;
    while (status >> key)
        if (key == "VmRSS:" && status >> value)
            return value / 1024.0;
    return 0;
}

double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    double value = 0;
    while (status >> key)
        if (key == "VmHWM:" && status >> value)
            return value / 1024.0;
    return 0;
}

void BM_HeightMapMerge_CostUnitFreeImageDecode(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    testsupport::TempFolder folder;
    std::string paths[3];
    for (int i = 0; i < 3; ++i)
        paths[i] = makePicture(folder.path(), side, i + 1);
    QuietLog quiet;
    PairTimer t;
    double oursPeak = 0, refPeak = 0;
    for (auto _ : state) {
        double base = resetPeak();
        t.ours += PairTimer::time([&] {
            SHeightMapMerge merged = mergeHeightMapImages(fromUtf8(paths[0]), fromUtf8(paths[1]), fromUtf8(paths[2]));
            if (!merged.image)
                state.SkipWithError("the merge failed");
            benchmark::DoNotOptimize(merged.image.get());
        });
        oursPeak = std::max(oursPeak, peakMegabytes() - base);
        base = resetPeak();
        t.ref += PairTimer::time([&] {
            for (const std::string& path : paths) {
                FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
                benchmark::DoNotOptimize(FreeImage_GetBits(image));
                FreeImage_Unload(image);
            }
        });
        refPeak = std::max(refPeak, peakMegabytes() - base);
    }
    t.report(state, static_cast<double>(side) * side);
    state.counters["ours_peak_mb"] = oursPeak;
    state.counters["ref_peak_mb"] = refPeak;
}
BENCHMARK(BM_HeightMapMerge_CostUnitFreeImageDecode)->Arg(512)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
