// Fuzz target: world documents (".ozemap") read as opening a world meets them,
// a file on disk. A refused document must leave the settings as they were;
// an accepted one must hold settings the checks pass, write, and read back
// to the same settings (floats as their six-decimal text gives them back),
// and what was read back must write and read back exactly. The world menus'
// reader must agree on acceptance.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

namespace {

bool same(const SWorldSettings& a, const SWorldSettings& b)
{
    return a.halfWidth == b.halfWidth && a.halfHeight == b.halfHeight && a.seed == b.seed && a.meter == b.meter &&
           a.worldHeight == b.worldHeight && a.waterPosition == b.waterPosition && a.mapFile == b.mapFile &&
           std::memcmp(&a.landscapeStart, &b.landscapeStart, sizeof(float)) == 0 &&
           std::memcmp(&a.landscapeHeight, &b.landscapeHeight, sizeof(float)) == 0 &&
           std::memcmp(&a.gridSize, &b.gridSize, sizeof(float)) == 0 && a.worldName == b.worldName &&
           a.generatorVersion == b.generatorVersion && a.playerStart.x == b.playerStart.x &&
           a.playerStart.y == b.playerStart.y && a.playerStart.z == b.playerStart.z && a.mods == b.mods;
}

// Equal but for the floats, which may differ by what their stored text
// (six digits after the point) and the float's own rounding leave.
bool sameThroughText(const SWorldSettings& a, const SWorldSettings& b)
{
    const auto near = [](float x, float y) {
        return std::fabs(double(x) - double(y)) <= 5e-7 + std::fabs(double(y)) * 2.4e-7;
    };
    SWorldSettings floatsOfB = a;
    floatsOfB.landscapeStart = b.landscapeStart;
    floatsOfB.landscapeHeight = b.landscapeHeight;
    floatsOfB.gridSize = b.gridSize;
    floatsOfB.playerStart = b.playerStart;
    return same(floatsOfB, b) && near(a.landscapeStart, b.landscapeStart) &&
           near(a.landscapeHeight, b.landscapeHeight) && near(a.gridSize, b.gridSize) &&
           near(a.playerStart.x, b.playerStart.x) && near(a.playerStart.y, b.playerStart.y) &&
           near(a.playerStart.z, b.playerStart.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const std::string path = fuzzScratchFolder() + "/world.ozemap";
    if (!fuzzWriteFile(path, data, size))
        return 0;
    SWorldSettings settings;
    settings.worldName = u"before";
    const SWorldSettings before = settings;
    const int result = readWorldInfoDocument(fromUtf8(path), settings);
    const bool menuLoaded = COrbendalInfo(fromUtf8(path)).getLoaded();
    if (result != kWorldInfoOk) {
        if (!same(settings, before) || menuLoaded)
            __builtin_trap();
        return 0;
    }
    if (!menuLoaded || !checkWorldSettings(settings).isEmpty())
        __builtin_trap();
    const std::string copy = fuzzScratchFolder() + "/copy.ozemap";
    if (writeWorldInfoDocument(fromUtf8(copy), settings) != kWorldInfoOk)
        __builtin_trap();
    SWorldSettings back;
    if (readWorldInfoDocument(fromUtf8(copy), back) != kWorldInfoOk || !sameThroughText(back, settings))
        __builtin_trap();
    SWorldSettings again;
    if (writeWorldInfoDocument(fromUtf8(copy), back) != kWorldInfoOk ||
        readWorldInfoDocument(fromUtf8(copy), again) != kWorldInfoOk || !same(again, back))
        __builtin_trap();
    return 0;
}
