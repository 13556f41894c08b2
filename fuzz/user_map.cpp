// Fuzz target: the height map of a world (CUserMapData) read from the
// terrain folder as opening a world reads it. Whatever the bytes, the map
// holds at least one cell and never more than its memory cap allows; a map
// that was refused is the one-cell default; an accepted small one has the
// cells of the same picture read whole into colours (the row-by-row
// conversion against the plain one).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include <FreeImage.h>
#include "bitmap/BitmapFile.h"
#include "io/FileSystem.h"
#include "text/TextConvert.h"
#include "voxel/world/UserMapData.h"

namespace {

bool sameCell(const SUserMapData& a, const SUserMapData& b)
{
    return a.height == b.height && a.level1 == b.level1 && a.level2 == b.level2;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    initialiseImageLibrary();
    FreeImage_SetPluginEnabled(FIF_RAW, FALSE); // see image_file.cpp
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = fuzzScratchFolder();
    if (!fuzzWriteFile(folder + "relief.png", data, size))
        return 0;
    CUserMapData map;
    const bool read = map.loadFromTerrainFolder(fromUtf8(folder), u"relief.png");
    const Array2D<SUserMapData>& cells = map.getCells();
    const int64_t w = cells.width(), h = cells.height();
    if (w < 1 || h < 1 || CUserMapData::memoryNeeded(w, h, 0) > CUserMapData::kMaxMemory)
        __builtin_trap(); // no cell, or more than the cap lets through
    if (!read) {
        if (w != 1 || h != 1 || !sameCell(cells.get(0, 0), SUserMapData{32767, 51, 127}))
            __builtin_trap(); // a refused map that is not the default one
        return 0;
    }
    if (w * h > (1 << 16))
        return 0;
    Array2D<CVector4> pixels;
    if (!loadArrayVecFromFile(kDiskPathMark + fromUtf8(folder + "relief.png"), pixels))
        __builtin_trap(); // the same bytes decode once and not again
    CUserMapData whole;
    whole.setFromPixels(pixels);
    if (whole.getCells().width() != w || whole.getCells().height() != h)
        __builtin_trap();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!sameCell(whole.getCells().get(x, y), cells.get(x, y)))
                __builtin_trap(); // the row-by-row conversion differs
    return 0;
}
