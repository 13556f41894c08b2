// Fuzz target: a packed voxel box (Array3DYContainer<TOstrelData>) as it
// arrives from outside, the bytes of a memory stream and of a real file read
// into one. uncompress either takes the box (its cells then pack and unpack
// again to the same cells) or refuses it and stays compressed with the bytes
// it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "text/TextConvert.h"

namespace {

void checkBox(CMemoryStream* packed)
{
    qel_refptr<Array3DYContainer<TOstrelData>> box(new Array3DYContainer<TOstrelData>());
    box->setCompressed(packed);
    if (!box->uncompress()) {
        if (!box->isCompressed() || box->getCompressed() != packed)
            __builtin_trap();
        return;
    }
    if (box->isCompressed())
        __builtin_trap();
    const CIVector3 size = box->m_array.size();
    if (size.x < 0 || size.y < 0 || size.z < 0)
        __builtin_trap();
    const uint64_t bytes = box->m_array.getDataSize();
    std::vector<uint8_t> cells(bytes);
    if (bytes != 0)
        std::memcpy(cells.data(), box->m_array.getData(), bytes);
    const CIVector3 origin = box->m_origin;
    if (!box->compress() || !box->uncompress())
        __builtin_trap();
    if (box->m_origin != origin || box->m_array.size() != size || box->m_array.getDataSize() != bytes)
        __builtin_trap();
    if (bytes != 0 && std::memcmp(cells.data(), box->m_array.getData(), bytes) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    if (size > (1u << 20))
        return 0;
    {
        qel_refptr<CMemoryStream> packed(new CMemoryStream(false, 16));
        if (size != 0)
            packed->write(data, static_cast<int>(size));
        checkBox(packed.get());
    }
    const std::string path = fuzzScratchFolder() + "box.bin";
    if (!fuzzWriteFile(path, data, size))
        return 0;
    qel_refptr<CFileStream> file = new CFileStream(fromUtf8(path), false, false);
    qel_refptr<CMemoryStream> packed(new CMemoryStream(false, 16));
    std::vector<uint8_t> chunk(4096);
    for (;;) {
        const int n = file->read(chunk.data(), static_cast<int>(chunk.size()));
        if (n <= 0)
            break;
        packed->write(chunk.data(), n);
    }
    checkBox(packed.get());
    return 0;
}
