// Fuzz target: far-view information files read the way loading meets them,
// as a file on disk through the inflating stream. A refused file must leave
// the far data's samples as they were; an accepted one must fill full 256 x
// 256 arrays and save and read back to the same samples.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"
#include "voxel/far/FarData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    rememberMainThread();
    const std::string base = fuzzScratchFolder() + "/fardatap0xp0";
    if (!fuzzWriteFile(base + ".info", data, size))
        return 0;
    qel_refptr<COzeFarData> far(new COzeFarData(CIntBox(0, 0, 0, 1024, 1024, 1024), CIVector2(0, 0), nullptr));
    far->allocateArrays();
    far->m_heights.get(17, 3) = 4711;
    const int result = far->loadFiles(fromUtf8(base));
    if (result != 0) {
        if (far->m_heights.width() != 256 || far->m_heights.get(17, 3) != 4711)
            __builtin_trap();
        return 0;
    }
    if (far->m_heights.width() != 256 || far->m_heights.height() != 256 || far->m_reserved.width() != 256 ||
        far->m_normals.size() != 256 * 256 * 3)
        __builtin_trap();
    const unsigned short sample = far->m_heights.get(200, 100);
    const unsigned char normal = far->m_normals[(100 * 256 + 200) * 3 + 1];
    const std::string copy = fuzzScratchFolder() + "/fardatap1xp0";
    if (far->saveFiles(fromUtf8(copy)) != 0)
        __builtin_trap();
    qel_refptr<COzeFarData> back(new COzeFarData(CIntBox(0, 0, 0, 1024, 1024, 1024), CIVector2(1, 0), nullptr));
    if (back->loadFiles(fromUtf8(copy)) != 0 || back->m_heights.get(200, 100) != sample ||
        back->m_normals[(100 * 256 + 200) * 3 + 1] != normal)
        __builtin_trap();
    return 0;
}
