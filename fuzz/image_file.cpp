// Fuzz target: image files through CQelBitmap. The input is written as a file
// of a mounted folder and loaded the ways the program loads images: as a
// colour image with its own size (read whole into memory first), as an alpha
// image (through a file stream), fitted into a bitmap of a fixed size, and as
// a deferred load that reads only the size. Every load must end with an image
// or the missing-image pattern, within the size limits, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bitmap/BitmapFile.h"
#include "bitmap/ImageHeader.h"
#include "FuzzSupport.h"
#include <FreeImage.h>
#include "core/Report.h"
#include "io/FileSystem.h"
#include "software/BinBitmap.h"
#include "text/TextConvert.h"

namespace {

std::string g_folder;

void checkWithinLimits(CQelBitmap& b)
{
    if (b.getWidth() > kMaxImageSide || b.getHeight() > kMaxImageSide)
        __builtin_trap(); // a picture beyond the limits was decoded
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    initialiseImageLibrary();
    // The image library probes every input it does not recognise with its
    // camera-raw reader last, which builds a decoder of several megabytes
    // and clears it each time: about half of each input's time went there.
    // That reader is not ours and nothing of the game is a camera-raw file.
    // ORB_FUZZ_CAMERA_RAW=1 keeps it, to fuzz the probe as the game runs it.
    const char* raw = std::getenv("ORB_FUZZ_CAMERA_RAW");
    if (!raw || std::string(raw) != "1")
        FreeImage_SetPluginEnabled(FIF_RAW, FALSE);
    g_folder = fuzzScratchFolder();
    CFileSystem::getInstance()->addArchive(fromUtf8(g_folder), CQelString(u"filesystem"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(g_folder + "input.img", data, size))
        return 0;
    const CQelString name(u"input.img");
    const int mode = static_cast<int>(size % 4);
    // The type the image library sees, so that an input of each is kept.
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<uint8_t*>(data), static_cast<DWORD>(size));
    fuzzLibraryFeature(static_cast<unsigned>(FreeImage_GetFileTypeFromMemory(memory, 0) + 1));
    FreeImage_CloseMemory(memory);

    CBinBitmap colour;
    colour.loadFromFile(name, true, true, mode);
    checkWithinLimits(colour);
    // What became of it: its layers, and whether it loaded.
    fuzzLibraryFeature(64 + static_cast<unsigned>(colour.getFormat()) * 2 + (colour.getLoadFailed() ? 1 : 0));

    CBinBitmap alpha;
    alpha.loadAlphaFromFile(name, true, true);
    checkWithinLimits(alpha);

    CBinBitmap fitted;
    fitted.setSize(40, 30, 3);
    fitted.loadFromFile(name, false, false, mode);
    if (fitted.getWidth() != 40 && fitted.getWidth() != 64)
        __builtin_trap(); // fitted to the bitmap, or the missing-image pattern

    CBinBitmap deferred;
    deferred.loadFromFileDeferred(name, false, true, mode);
    checkWithinLimits(deferred);
    return 0;
}
