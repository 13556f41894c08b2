// heightgen: draws the height templates of the terrain generators, and the
// example images that the form for a world from height maps proposes.
//
//   heightgen <folder>   writes <folder>/generator/med.jpg, vulkan.jpg,
//                        canyon.jpg and desert.jpg, and
//                        <folder>/seeds/examples/example1.jpg,
//                        example1vegetation.jpg and example1sun.jpg
//
// Each image is a skyline: below it the pixels are a bright rock colour, above
// it a dark sky. A step modifier reads, per image column, the first row from
// the top whose red exceeds one half; so the skyline of column x is the height
// (as a fraction of the range above the water) that the heights at x / (width
// - 1) of that range are moved to. Files are written through a temporary file
// and renamed into place; the output is the same on every run.
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr double kPi = 3.14159265358979323846;

double smoothstep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The skylines over u in [0, 1], each in [0, 1].
// Mediterranean hills: slightly below the incoming height, gentle shoulders.
double med(double u) { return 0.92 * std::pow(u, 1.25) + 0.025 * std::sin(u * 5.0 * kPi) * u; }
// A volcano: steep flanks up to a rim at 0.82, then a crater.
double vulkan(double u)
{
    if (u < 0.82)
        return 0.95 * std::pow(u / 0.82, 0.8);
    return 0.95 - 0.35 * smoothstep((u - 0.82) / 0.12);
}
// Canyon land: six plateaus with cliffs between them.
double canyon(double u)
{
    const double steps = 6.0;
    const double k = std::floor(u * steps);
    const double f = u * steps - k;
    return std::min(1.0, (k + smoothstep((f - 0.7) / 0.3)) / steps);
}
// Desert: low, with dunes.
double desert(double u) { return 0.28 * u + 0.035 * (1.0 - std::cos(u * 14.0 * kPi)) * 0.5 + 0.01; }

bool writeTemplate(const std::string& path, double (*skyline)(double))
{
    FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
    if (!bitmap)
        return false;
    for (int x = 0; x < kWidth; ++x) {
        const double p = std::clamp(skyline(static_cast<double>(x) / (kWidth - 1)), 0.0, 1.0);
        // The row whose profile value 1 - (row + 1) / height is nearest p.
        const int top = std::clamp(static_cast<int>(std::lround(kHeight * (1.0 - p))) - 1, 0, kHeight - 1);
        for (int y = 0; y < kHeight; ++y) {
            BYTE* d = FreeImage_GetScanLine(bitmap, kHeight - 1 - y) + x * 3; // stored bottom-up
            const bool rock = y >= top;
            // Rock darkens a little with depth, the sky with height; both stay
            // far from the threshold.
            const int shade = rock ? 215 - (y - top) * 40 / kHeight : 40 + y * 20 / kHeight;
            d[FI_RGBA_RED] = static_cast<BYTE>(shade);
            d[FI_RGBA_GREEN] = static_cast<BYTE>(rock ? shade - 25 : shade + 15);
            d[FI_RGBA_BLUE] = static_cast<BYTE>(rock ? shade - 55 : shade + 50);
        }
    }
    const bool ok = saveImageReplacing(bitmap, FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 | JPEG_BASELINE, path);
    FreeImage_Unload(bitmap);
    return ok;
}

// The example maps are grey (red = green = blue); the world reads red.
constexpr int kExampleSize = 256;

// An island: a round hill with a ridge across it, falling to the water at
// the edges.
double exampleHeight(double u, double v)
{
    const double dx = u - 0.5, dz = v - 0.5;
    const double r = std::sqrt(dx * dx + dz * dz) / 0.5;
    const double island = 1.0 - smoothstep((r - 0.35) / 0.6);
    const double ridge = 0.25 * std::exp(-std::pow((u + v - 1.0) / 0.18, 2.0));
    return std::clamp(0.15 + 0.55 * island + ridge * island, 0.0, 1.0);
}
// Dense vegetation in the middle band, thinning towards the north and south.
double exampleVegetation(double, double v) { return std::clamp(1.0 - std::abs(v - 0.5) * 1.6, 0.0, 1.0); }
// Warmer (brighter) to the east.
double exampleClimate(double u, double) { return 0.2 + 0.6 * u; }

bool writeExample(const std::string& path, double (*value)(double, double))
{
    FIBITMAP* bitmap = FreeImage_Allocate(kExampleSize, kExampleSize, 24);
    if (!bitmap)
        return false;
    for (int y = 0; y < kExampleSize; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, kExampleSize - 1 - y);
        for (int x = 0; x < kExampleSize; ++x) {
            const double w = value(double(x) / (kExampleSize - 1), double(y) / (kExampleSize - 1));
            const BYTE grey = static_cast<BYTE>(std::lround(std::clamp(w, 0.0, 1.0) * 255.0));
            row[x * 3 + FI_RGBA_RED] = row[x * 3 + FI_RGBA_GREEN] = row[x * 3 + FI_RGBA_BLUE] = grey;
        }
    }
    const bool ok = saveImageReplacing(bitmap, FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 | JPEG_BASELINE, path);
    FreeImage_Unload(bitmap);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: heightgen <game folder>\n"
                                   "Draws the terrain height templates into <game folder>/generator and the\n"
                                   "example height maps into <game folder>/seeds/examples.\n";
    if (const int end = toolargs::checkCommandLine(argc, argv, "heightgen", kUsage, 1); end >= 0)
        return end;
    const std::string folder = std::string(argv[1]) + "/generator";
    ::mkdir(argv[1], 0755);
    ::mkdir(folder.c_str(), 0755);
    struct {
        const char* name;
        double (*skyline)(double);
    } const templates[] = {{"med", med}, {"vulkan", vulkan}, {"canyon", canyon}, {"desert", desert}};
    FreeImage_Initialise(FALSE);
    int rc = 0;
    for (const auto& t : templates) {
        const std::string path = folder + "/" + t.name + ".jpg";
        if (!writeTemplate(path, t.skyline)) {
            std::fprintf(stderr, "heightgen: cannot write %s\n", path.c_str());
            rc = 1;
        }
    }
    const std::string examples = std::string(argv[1]) + "/seeds/examples";
    ::mkdir((std::string(argv[1]) + "/seeds").c_str(), 0755);
    ::mkdir(examples.c_str(), 0755);
    struct {
        const char* name;
        double (*value)(double, double);
    } const maps[] = {{"example1", exampleHeight}, {"example1vegetation", exampleVegetation},
                      {"example1sun", exampleClimate}};
    for (const auto& m : maps) {
        const std::string path = examples + "/" + m.name + ".jpg";
        if (!writeExample(path, m.value)) {
            std::fprintf(stderr, "heightgen: cannot write %s\n", path.c_str());
            rc = 1;
        }
    }
    FreeImage_DeInitialise();
    return rc;
}
