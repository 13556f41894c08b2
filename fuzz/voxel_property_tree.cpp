// Fuzz target: the per-voxel property tree of a leaf. The first byte picks the
// root kind (low two bits, 3 included) and the cube edge (2 to 1024); the rest
// is read as a tree from memory and from a file, with and without temporary
// data. An accepted tree must write out and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "text/TextConvert.h"
#include "voxel/PropertyTree.h"

namespace {

std::string bytesOf(CSysIProperty* root)
{
    CMemoryStream out;
    root->write(&out, 0, 0);
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getLength()));
}

void check(const qel_refptr<CSysIProperty>& tree, int result, int kind, int edge)
{
    if ((tree != nullptr) != (result == 0))
        __builtin_trap();
    if (!tree)
        return;
    const std::string first = bytesOf(tree.get());
    CMemoryStream in(const_cast<char*>(first.data()), static_cast<int>(first.size()), false);
    int again = -1;
    qel_refptr<CSysIProperty> back = createPropertyFromStream(kind, &in, 0, edge, &again);
    if (!back || again != 0 || bytesOf(back.get()) != first)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    rememberMainThread();
    if (size < 1)
        return 0;
    const int kind = data[0] & 3;
    const int edge = 2 << ((data[0] >> 2) % 10);
    const int mode = (data[0] >> 6) & 1;
    {
        CMemoryStream in(const_cast<uint8_t*>(data + 1), static_cast<int>(size - 1), false);
        int result = 0;
        qel_refptr<CSysIProperty> tree = createPropertyFromStream(kind, &in, mode, edge, &result);
        check(tree, result, kind, edge);
    }
    const std::string path = fuzzScratchFolder() + "properties.bin";
    if (!fuzzWriteFile(path, data + 1, size - 1))
        return 0;
    qel_refptr<CFileStream> file = new CFileStream(fromUtf8(path), false, false);
    int result = 0;
    qel_refptr<CSysIProperty> tree = createPropertyFromStream(kind, file.get(), mode, edge, &result);
    check(tree, result, kind, edge);
    return 0;
}
