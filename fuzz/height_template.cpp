// Fuzz target: height templates of the terrain generators. The input is
// written as an image file of a mounted folder and read by a step modifier as
// the generators read "generator/*.jpg"; its profile must hold values in
// [0, 1] (or be empty for an unreadable image), and the modifier must map
// every height, at any blend and profile scale, to a number without reading
// outside the profile: at blend 0 the incoming height itself (a profile of
// fewer than two entries, a height below the water) or a height from the
// water level to the world height.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include <FreeImage.h>
#include "bitmap/BitmapFile.h"
#include "io/FileSystem.h"
#include "text/TextConvert.h"
#include "voxel/generate/HeightModifiers.h"

namespace {

std::string g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    initialiseImageLibrary();
    FreeImage_SetPluginEnabled(FIF_RAW, FALSE); // see image_file.cpp
    g_folder = fuzzScratchFolder();
    CFileSystem::getInstance()->addArchive(fromUtf8(g_folder), CQelString(u"filesystem"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(g_folder + "template.jpg", data, size))
        return 0;
    CStepModifier step(CQelString(u"template.jpg"));
    const Array<float>& profile = step.getProfile();
    for (float v : profile)
        if (!(v >= 0.0f && v <= 1.0f))
            __builtin_trap(); // a profile height outside [0, 1]
    if (step.getLastIndex() != static_cast<float>(profile.size() - 1))
        __builtin_trap();

    TModifierSample s{};
    s.waterLevel = 96.0f;
    s.worldHeight = 256.0f;
    s.baseLevel = 40.0f;
    s.relief = 100.0f;
    s.riverBed = 80.0f;
    const float blends[3] = {0.0f, 0.5f, 1.0f};
    const float scales[3] = {1.0f, 2.5f, -1.0f};
    for (int k = 0; k < 9; ++k) {
        step.blend = blends[k % 3];
        step.profileScale = scales[k / 3];
        for (float h : {-20.0f, 96.0f, 97.0f, 150.0f, 255.9f, 256.0f, 1e6f}) {
            s.height = h;
            const float r = step.modify(s);
            bool sound = std::isfinite(r);
            if (step.blend == 0.0f) // the height itself is looked up
                sound = (profile.size() < 2 || h < s.waterLevel) ? r == h
                                                                 : (r >= s.waterLevel && r <= s.worldHeight);
            if (!sound)
                __builtin_trap(); // a height the profile cannot give
        }
    }
    return 0;
}
