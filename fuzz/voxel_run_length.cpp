// Fuzz target: the run-length code of a full voxel leaf. The input is read
// as a code from memory and from a file; a code that is accepted must decode
// inside its cells, re-encode, and be written back and read again to the
// same cells. A refused code keeps its previous cells.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "voxel/RunLengthCode.h"

namespace {

void checkCode(CRunLengthCode& code, int result)
{
    if (result != 0) {
        if (result != kRunLengthMalformed || !code.isUniform() || *code.getVoxelPtr(1, 1, 1) != TOstrelData(3, 4, 5))
            __builtin_trap();
        return;
    }
    const int n = code.getEdge();
    const TOstrelData first = *code.getVoxelPtr(0, 0, 0);
    const TOstrelData last = *code.getVoxelPtr(n - 1, n - 1, n - 1);
    // Force a re-encode and read the result back.
    *code.getVoxelPtrForWrite(0, 0, 0) = first;
    CMemoryStream out;
    code.write(&out, 0, 0);
    out.seek(0, 0);
    CRunLengthCode back(8);
    if (back.read(&out, 0, 0) != 0 || back.getEdge() != n)
        __builtin_trap();
    if (*back.getVoxelPtr(0, 0, 0) != first || *back.getVoxelPtr(n - 1, n - 1, n - 1) != last)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    rememberMainThread();
    {
        qel_refptr<CMemoryStream> stream(new CMemoryStream(const_cast<uint8_t*>(data), static_cast<int>(size), false));
        CRunLengthCode code(8);
        code.fill(TOstrelData(3, 4, 5));
        checkCode(code, code.read(stream.get(), 0, 0));
    }
    const std::string path = fuzzScratchFolder() + "code.bin";
    if (!fuzzWriteFile(path, data, size))
        return 0;
    qel_refptr<CFileStream> file = new CFileStream(fromUtf8(path), false, false);
    CRunLengthCode code(4);
    code.fill(TOstrelData(3, 4, 5));
    checkCode(code, code.read(file.get(), 0, 0));
    return 0;
}
